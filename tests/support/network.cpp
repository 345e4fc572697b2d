// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "support/network.h"

#include <QTcpServer>

namespace testsupport {

quint16 closedLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace testsupport
