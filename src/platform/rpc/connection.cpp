// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "platform/rpc/connection.h"

#include "deployment.h"
#include "platform/rpc/error.h"
#include "platform/rpc/frame.h"
#include "platform/rpc/transport.h"

#include <QThread>

namespace rpc {

namespace {

// Only a positive integer is taken. Missing, malformed, zero or negative text gives the fallback,
// so "0" or "-1" for a timeout means the default.
int intParam(const QMap<QString, QString> &params, const QString &name, int fallback)
{
    bool ok = false;
    const int v = params.value(name).toInt(&ok);
    return ok && v > 0 ? v : fallback;
}

} // namespace

Connection::Connection()
{
    // Every connection starts with these defaults, and setParam can change any of them before
    // open(). TlsPins joins certificate and hash with a space and trims the result, so an empty
    // part leaves no stray space.
    m_params = {
        {QStringLiteral("ConnectionName"), QStringLiteral("DataSnapCONNECTION")},
        {QStringLiteral("DriverName"), QStringLiteral("DataSnap")},
        {QStringLiteral("DriverUnit"), QStringLiteral("Data.DBXDataSnap")},
        {QStringLiteral("LoginPrompt"), QStringLiteral("False")},
        {QStringLiteral("DatasnapContext"), QStringLiteral("datasnap/")},
        {QStringLiteral("HostName"), QStringLiteral("localhost")},
        {QStringLiteral("Port"), QStringLiteral("9090")},
        {QStringLiteral("CommunicationProtocol"), QStringLiteral("tcp/ip")},
        {QStringLiteral("Filters"), QStringLiteral("{}")},
        {QStringLiteral("DSProxyPort"), QStringLiteral("8090")},
        {QStringLiteral("ConnectTimeout"), QStringLiteral("5000")},
        {QStringLiteral("HandshakeTimeout"), QStringLiteral("3000")},
        {QStringLiteral("RetryHandshakeTimeout"), QStringLiteral("200")},
        {QStringLiteral("ReadTimeout"), QStringLiteral("30000")},
        {QStringLiteral("MaxFrameSize"), QStringLiteral("268435456")},
        // The distributor's certificate and where plain TCP may be used come
        // with the build.
        {QStringLiteral("TlsPins"), QString(deployment().serverCertificate + u' ' + deployment().serverCertificateSha256).trimmed()},
        {QStringLiteral("PlainTcp"), deployment().plainTcp},
    };
}

Connection::~Connection() = default;

void Connection::setParam(const QString &name, const QString &value)
{
    m_params.insert(name, value);
}

QString Connection::param(const QString &name) const
{
    return m_params.value(name);
}

QStringList Connection::paramNames() const
{
    return m_params.keys();
}

// Returns at once while a usable transport exists; a broken one is dropped and replaced. Every
// parameter is checked before any network work, and each bad one throws a connection error.
void Connection::open()
{
    if (isOpen())
        return;
    m_transport.reset();
    const QString protocol = param(QStringLiteral("CommunicationProtocol"));
    if (protocol.compare(QLatin1StringView("tcp/ip"), Qt::CaseInsensitive) != 0)
        throw Error(QString::fromUtf16(ConnectionErrorClass),
                    QStringLiteral("Desteklenmeyen iletişim protokolü: %1").arg(protocol));
    const QString host = param(QStringLiteral("HostName")).trimmed();
    bool portOk = false;
    const uint port = param(QStringLiteral("Port")).trimmed().toUInt(&portOk);
    // The port must parse as 1 to 65535. Text such as "0" or "70000" is rejected, as is an empty
    // host.
    if (host.isEmpty() || !portOk || port == 0 || port > 65535)
        throw Error(QString::fromUtf16(ConnectionErrorClass),
                    QStringLiteral("Sunucu adresi geçersiz: \"%1:%2\"").arg(host, param(QStringLiteral("Port"))));
    TransportOptions options;
    options.host = host;
    options.port = quint16(port);
    options.connectTimeoutMs = intParam(m_params, QStringLiteral("ConnectTimeout"), 5000);
    // A busy server may take a moment to greet and is waited for; when it did
    // not greet in that time, the next attempt on this connection (the
    // open-with-retry routine's) waits only briefly, so a hung server costs
    // one long wait, not eleven.
    const int patient = intParam(m_params, QStringLiteral("HandshakeTimeout"), 3000);
    const int quick = intParam(m_params, QStringLiteral("RetryHandshakeTimeout"), 200);
    // With the defaults, after a failed attempt whose greeting came late, the next open waits 200
    // ms. If RetryHandshakeTimeout were set to 5000, the min would cap it at 3000.
    options.handshakeTimeoutMs = m_greetingLate ? std::min(quick, patient) : patient;
    bool late = false;
    // The transport sets this flag when the greeting was late. It is kept only when construction
    // throws.
    options.lateGreeting = &late;
    options.readTimeoutMs = intParam(m_params, QStringLiteral("ReadTimeout"), 30000);
    // Unparsable text gives 0, so the 1024-byte floor applies.
    options.maxFrameSize = std::max<qint64>(1024, param(QStringLiteral("MaxFrameSize")).toLongLong());
    options.hello = hello();
    QString bad;
    // pinsFrom puts the offending text in bad, and any non-empty report stops the open.
    options.pins = pinsFrom(param(QStringLiteral("TlsPins")), &bad);
    if (!bad.isEmpty())
        throw Error(QString::fromUtf16(ConnectionErrorClass),
                    QStringLiteral("Sunucu sertifikasının parmak izi geçersiz: \"%1\"").arg(bad));
    bool known = false;
    options.plainTcp = plainTcpFrom(param(QStringLiteral("PlainTcp")), &known);
    if (!known)
        throw Error(QString::fromUtf16(ConnectionErrorClass),
                    QStringLiteral("PlainTcp parametresi geçersiz: \"%1\" (loopback, yes ya da no)").arg(param(QStringLiteral("PlainTcp"))));
    try {
        // A throwing constructor leaves m_transport null, so isOpen() stays false and the late
        // flag decides the next attempt's wait.
        m_transport = std::make_unique<Transport>(options);
    } catch (...) {
        m_greetingLate = late;
        throw;
    }
    // A successful open clears the flag, so a later failed open waits the full handshake time
    // again.
    m_greetingLate = false;
}

// Builds the greeting passed to the transport. Identity keys are added only for parameters that
// are set.
QCborMap Connection::hello() const
{
    QCborMap hello;
    hello.insert(QStringLiteral("hello"), QStringLiteral("dalmiro-rpc"));
    hello.insert(QStringLiteral("version"), ProtocolVersion);
    hello.insert(QStringLiteral("context"), param(QStringLiteral("DatasnapContext")));
    // Who is calling: nothing is sent for what is not set.
    static const std::pair<const char *, const char *> identity[] = {
        {"Workstation", "workstation"}, {"UserName", "user"}, {"Password", "password"}};
    for (const auto &[name, key] : identity) {
        const QString value = param(QLatin1StringView(name));
        if (!value.isEmpty())
            hello.insert(QLatin1StringView(key), value);
    }
    return hello;
}

void Connection::close()
{
    // Drops the transport. isOpen() is false afterwards, and open() builds a new one.
    m_transport.reset();
}

// A transport that reports itself broken counts as closed, which is what lets open() replace it.
bool Connection::isOpen() const
{
    return m_transport && !m_transport->isBroken();
}

// Copies only the parameters. The clone has no transport and must be opened on its own.
std::unique_ptr<Connection> Connection::clone() const
{
    auto copy = std::make_unique<Connection>();
    copy->m_params = m_params;
    return copy;
}

// Only a missing transport throws here. The check ties each transport to the thread that opened
// it.
Transport &Connection::transport()
{
    if (!m_transport)
        throw Error(QString::fromUtf16(ConnectionErrorClass), QStringLiteral("Sunucu bağlantısı açık değil."));
    // The old transport is abandoned, then open() builds a new one on this thread with the same
    // parameters. If that open throws, the connection is left closed.
    if (m_transport->thread() != QThread::currentThread()) {
        // A socket serves the thread that opened it; a connection handed on to
        // another thread is opened again there.
        m_transport->abandon();
        m_transport.reset();
        open();
    }
    return *m_transport;
}

} // namespace rpc
