// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QJsonValue>

namespace rpc {

/// A callback object passed to a remote method. It travels as null: this
/// transport does not call back into the client. The caller keeps ownership.
class Callback
{
public:
    virtual ~Callback() = default;
    virtual QJsonValue Execute(const QJsonValue &arg) = 0;
};

} // namespace rpc
