// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include "platform/rpc/method.h"

#include <QStringList>

#include <memory>

namespace remote {

/// The 99 methods of the server class TServerMethods1: names, parameters in
/// declaration order with type and direction, result kind and record classes.
/// The client proxy, the reference server and dalmiro-call all work from it.
const rpc::MethodCatalogue &catalogue();

/// The most customers a representative's customer search (CariAra) or status
/// list (CariSepetVer) answers with: the server stops there, and the client
/// tells the user that the list goes on.
inline constexpr int MaxCustomerRows = 1000;

/// The qualified class name of every record that travels, in a fixed order.
QStringList recordClassNames();

/// A new, empty record of the given qualified class name
/// ("baglantiu.TSonucBilgisi", "mobilstokunit.TMobilStok", ...), or nullptr.
std::unique_ptr<rpc::Record> createRecord(const QString &className);

} // namespace remote
