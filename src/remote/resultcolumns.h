// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include "platform/rpc/method.h"

#include <QHash>

namespace remote {

/// The columns of every rows and data-packet result whose columns are
/// declared, by method name. The catalogue hands them on as
/// MethodDef::columns; the server builds its answers from them and the
/// protocol document lists them.
const QHash<QString, std::vector<rpc::ResultColumn>> &declaredResultColumns();

} // namespace remote
