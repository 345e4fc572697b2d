// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The worker side of loading a list: a result set filled over a connection.
#include "windowkit/listload.h"

#include "core/datasetutils.h"
#include "core/utils.h"
#include "platform/dataset/dataset.h"
#include "platform/rpc/connection.h"
#include "platform/rpc/error.h"
#include "remote/proxim.h"

namespace {

// Gives the set's controls back and closes the connection however the load ends.
struct LoadScope
{
    ds::DataSet &set;
    rpc::Connection &connection;
    ~LoadScope()
    {
        set.enableControls();
        connection.close();
    }
};

} // namespace

bool LoadList(ds::DataSet &set, rpc::Connection &connection,
              const std::function<void(TServerMethods1Client &, ds::DataSet &)> &fill, int &rows)
{
    if (!OpenWithRetry(connection, 0))
        return false;
    TServerMethods1Client proxy(&connection);
    set.disableControls();
    LoadScope scope{set, connection};
    fill(proxy, set);
    rows = set.recordCount();
    return true;
}

bool LoadListPacket(ds::DataSet &set, rpc::Connection &connection,
                    const std::function<QByteArray(TServerMethods1Client &)> &call, int &rows)
{
    return LoadList(
        set, connection,
        [&call](TServerMethods1Client &proxy, ds::DataSet &into) {
            if (!into.loadPacket(call(proxy)))
                throw rpc::Error(QStringLiteral("Sunucudan gelen liste okunamadı."));
            FloatFormatUygula(into);
        },
        rows);
}
