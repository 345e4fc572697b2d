// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QAtomicInt>
#include <QTcpServer>
#include <QThreadPool>

namespace server {

class Dispatcher;

/// The remote-call listener: each accepted connection is served on a pool
/// thread of its own with blocking frame I/O and that thread's database
/// connection. A bad connection is closed with a logged reason; the others
/// go on being served.
class RpcServer : public QTcpServer
{
    Q_OBJECT
public:
    explicit RpcServer(Dispatcher &dispatcher, QObject *parent = nullptr);
    ~RpcServer() override;

    /// Largest request frame accepted (bytes).
    void setMaxFrameSize(qint64 bytes) { m_maxFrameSize = bytes; }
    /// How long a connection may stay silent between requests.
    void setIdleTimeout(int ms) { m_idleTimeoutMs = ms; }

    /// Stops accepting, ends the connection threads and waits for them.
    void shutdown();

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    void serve(qintptr socketDescriptor);

    Dispatcher &m_dispatcher;
    QThreadPool m_pool;
    QAtomicInt m_stopping{0};
    qint64 m_maxFrameSize = 16 * 1024 * 1024;
    int m_idleTimeoutMs = 10 * 60 * 1000;
};

} // namespace server
