// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QCborMap>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

namespace rpc {

class Transport;

/// A connection to the application server. Parameters are named texts, as
/// the windows set them; the defaults are those of the template connection:
///
/// | parameter | default |
/// |---|---|
/// | ConnectionName | "DataSnapCONNECTION" |
/// | DriverName | "DataSnap" |
/// | DriverUnit | "Data.DBXDataSnap" |
/// | LoginPrompt | "False" |
/// | DatasnapContext | "datasnap/" |
/// | HostName | "localhost" |
/// | Port | "9090" |
/// | CommunicationProtocol | "tcp/ip" |
/// | Filters | "{}" |
/// | DSProxyPort | "8090" (unused with tcp/ip) |
/// | ConnectTimeout | "5000" (milliseconds for the name lookup and TCP connect) |
/// | HandshakeTimeout | "3000" (milliseconds for TLS and the greeting; at least ten times the connect time) |
/// | RetryHandshakeTimeout | "200" (the same for an attempt right after one whose greeting did not come in time) |
/// | ReadTimeout | "30000" (milliseconds without any byte from the server) |
/// | MaxFrameSize | "268435456" (bytes; larger frames are refused) |
/// | TlsPins | the deployment's server certificate pins: SHA-256 fingerprints or PEM certificates; when set, the connection is TLS and the server must present one of these certificates |
/// | PlainTcp | the deployment's "loopback", "yes" or "no": where plain TCP may be used when TlsPins is empty |
/// | Workstation | not set (the workstation identifier the handshake presents) |
/// | UserName, Password | not set (the signed-in user's credentials the handshake presents) |
///
/// Thread rule: one thread at a time per connection (and per proxy and its
/// results). A worker clones the connection and uses the clone.
class Connection
{
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    void setParam(const QString &name, const QString &value);
    /// Empty when the parameter is not set.
    QString param(const QString &name) const;
    QStringList paramNames() const;

    /// One plain attempt: connects to HostName:Port and exchanges the
    /// handshake. Throws rpc::Error with a clear text on failure. Opening an
    /// open connection does nothing.
    void open();
    void close();
    bool isOpen() const;

    /// A new, unopened connection with the same parameters.
    std::unique_ptr<Connection> clone() const;

    /// The open transport (for the command layer); throws when not open.
    Transport &transport();

    /// The handshake's first frame: greeting, version, context and the
    /// identity parameters that are set.
    QCborMap hello() const;

private:
    QMap<QString, QString> m_params;
    std::unique_ptr<Transport> m_transport;
    bool m_greetingLate = false; ///< the last attempt connected but was not greeted in time
};

} // namespace rpc
