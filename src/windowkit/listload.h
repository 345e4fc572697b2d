// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The worker side of loading a list, which the list pages share.
#pragma once

#include <QByteArray>

#include <functional>

class TServerMethods1Client;
namespace ds {
class DataSet;
}
namespace rpc {
class Connection;
}

// Fills `set` over `connection`, opened with the retry routine without its
// message: `fill` makes the call and writes the set while the set's controls
// are disabled, and the connection is closed again, also after an error.
// False when the connection did not open; errors of `fill` leave it.
bool LoadList(ds::DataSet &set, rpc::Connection &connection,
              const std::function<void(TServerMethods1Client &, ds::DataSet &)> &fill, int &rows);

// LoadList with a data packet from `call`; the set's plain floats get the
// display format. Bytes that are no packet are an error.
bool LoadListPacket(ds::DataSet &set, rpc::Connection &connection,
                    const std::function<QByteArray(TServerMethods1Client &)> &call, int &rows);
