// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "windowkit/remotecall.h"

#include "core/beklesinu.h"
#include "core/utils.h"
#include "platform/rpc/connection.h"
#include "platform/ui/messagedialog.h"
#include "remote/proxim.h"

namespace {

// Closes the connection when a call leaves, also by an error.
struct CloseOnExit
{
    rpc::Connection &connection;
    ~CloseOnExit() { connection.close(); }
};

} // namespace

bool callRemote(rpc::Connection &connection, const std::function<void(TServerMethods1Client &)> &call)
{
    if (!OpenWithRetry(connection, 1))
        return false;
    CloseOnExit closing{connection};
    TServerMethods1Client proxy(&connection);
    call(proxy);
    return true;
}

void callOnce(rpc::Connection &connection, const std::function<void(TServerMethods1Client &)> &call)
{
    connection.open();
    CloseOnExit closing{connection};
    TServerMethods1Client proxy(&connection);
    call(proxy);
}

void reportingErrors(const std::function<void()> &work)
{
    try {
        work();
    } catch (...) {
        ui::reportError(CurrentErrorText());
    }
}
