// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The round trip most main-window requests make: open the connection (with
// one retry and its message), call through a proxy, close again.
#pragma once

#include <functional>

class TServerMethods1Client;
namespace rpc {
class Connection;
}

// Opens `connection`, hands `call` a proxy on it and closes the connection
// when the call returns or throws. False, without calling, when the
// connection would not open; the user has then been told.
bool callRemote(rpc::Connection &connection, const std::function<void(TServerMethods1Client &)> &call);

// One plain attempt to open `connection`, `call` with a proxy on it, and the
// connection closed again however the call ends; errors reach the caller.
void callOnce(rpc::Connection &connection, const std::function<void(TServerMethods1Client &)> &call);

// A remote error that no one handles on the way reaches the application's
// general error report instead of unwinding through the event loop.
void reportingErrors(const std::function<void()> &work);
