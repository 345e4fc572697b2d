// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "signin/adressorgu.h"

#include "deployment.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QTcpSocket>
#include <QThread>

namespace {

// Each wait for more bytes may take this long, so a server that goes quiet fails 1.5 s after its
// last bytes. Connecting alone may take 15 s, which also bounds how long a cancelled lookup stays
// blocked.
constexpr int LookupReadTimeoutMs = 1500;
constexpr int LookupConnectTimeoutMs = 15000;
constexpr int LookupRetryWaitMs = 1000;
// The address service answers a few bytes; anything larger is not an address.
constexpr qsizetype MaxResponseBytes = 64 * 1024;

// Guards attemptObserver, because the test seam may set it while a worker lookup is reading it.
QMutex observerMutex;
std::function<void()> attemptObserver;

void noteAttempt()
{
    // The observer runs while the lock is held, so it must not call
    // SetPublicAddressAttemptObserver itself or the non-recursive mutex blocks for ever.
    QMutexLocker lock(&observerMutex);
    if (attemptObserver)
        attemptObserver();
}

// Decodes a chunked body; std::nullopt when it is cut short or malformed.
std::optional<QByteArray> dechunk(const QByteArray &raw)
{
    QByteArray body;
    qsizetype pos = 0;
    // Each round reads one hexadecimal size line, drops any extension after a semicolon, then
    // copies that many bytes. For "5 CRLF hello CRLF 0 CRLF CRLF": size 5, body "hello", pos moves
    // from 3 to 3+5+2 = 10, the next line says 0, and the body returns.
    for (;;) {
        const qsizetype eol = raw.indexOf("\r\n", pos);
        if (eol < 0)
            return std::nullopt;
        QByteArray sizeText = raw.mid(pos, eol - pos);
        const qsizetype semicolon = sizeText.indexOf(';');
        if (semicolon >= 0)
            sizeText.truncate(semicolon);
        bool ok = false;
        const qlonglong size = sizeText.trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0)
            return std::nullopt;
        pos = eol + 2;
        if (size == 0)
            return body;
        // Chunk data that runs past the received bytes means the transfer stopped early.
        if (raw.size() < pos + size)
            return std::nullopt;
        body += raw.mid(pos, size);
        pos += size + 2;
    }
}

} // namespace

std::optional<QString> HttpGetText(const QString &host, int port, const QString &path, int connectMs, int readMs,
                                   QString *error)
{
    auto fail = [error](const QString &why) -> std::optional<QString> {
        if (error)
            *error = why;
        return std::nullopt;
    };

    QTcpSocket socket;
    socket.connectToHost(host, quint16(port));
    if (!socket.waitForConnected(connectMs))
        return fail(socket.errorString());

    const QByteArray request = "GET " + path.toUtf8() + " HTTP/1.1\r\nHost: " + host.toUtf8() + ':'
        + QByteArray::number(port) + "\r\nAccept: text/plain, */*\r\nConnection: close\r\n\r\n";
    socket.write(request);
    if (!socket.waitForBytesWritten(readMs))
        return fail(socket.errorString());

    // Read until the server closes (we asked it to); each wait may take readMs.
    QByteArray raw;
    // Reading continues while the peer is connected or unread bytes remain. A remote close after
    // the last bytes is the normal end; any other failed wait is an error.
    while (socket.state() == QAbstractSocket::ConnectedState || socket.bytesAvailable() > 0) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(readMs)) {
            if (socket.error() == QAbstractSocket::RemoteHostClosedError)
                break;
            return fail(socket.errorString());
        }
        raw += socket.readAll();
        // The check comes after each read, so the buffer can pass the cap by one read's bytes
        // before the answer is refused.
        if (raw.size() > MaxResponseBytes)
            return fail(QStringLiteral("Yanıt çok büyük"));
        // A complete body announced by length needs no close to finish.
        const qsizetype headerEnd = raw.indexOf("\r\n\r\n");
        if (headerEnd >= 0) {
            const QByteArray head = raw.left(headerEnd).toLower();
            const qsizetype at = head.indexOf("\r\ncontent-length:");
            if (at >= 0) {
                const qsizetype eol = head.indexOf("\r\n", at + 2);
                // The value starts 17 characters after the match, which is the CRLF plus
                // "content-length:". With the header ending at 100 and a length of 12, 116
                // received bytes give 116 - 100 - 4 = 12, and reading stops.
                const qlonglong length = head.mid(at + 17, eol < 0 ? -1 : eol - at - 17).trimmed().toLongLong();
                if (raw.size() - headerEnd - 4 >= length)
                    break;
            }
        }
    }
    socket.disconnectFromHost();

    const qsizetype headerEnd = raw.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return fail(QStringLiteral("Eksik yanıt"));
    const QList<QByteArray> lines = raw.left(headerEnd).split('\n');
    // Splitting on LF leaves the CR on each line, and trimming drops it; "HTTP/1.1 204 No Content"
    // gives code 204 and passes.
    const QList<QByteArray> status = lines.first().trimmed().split(' ');
    if (status.size() < 2 || !status.at(0).startsWith("HTTP/"))
        return fail(QStringLiteral("Geçersiz yanıt"));
    const int code = status.at(1).toInt();
    if (code < 200 || code > 299)
        return fail(QStringLiteral("Sunucu yanıtı: %1").arg(QString::fromLatin1(lines.first().trimmed())));

    qlonglong length = -1;
    bool chunked = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length")
            length = value.toLongLong();
        else if (name == "transfer-encoding" && value.toLower().contains("chunked"))
            chunked = true;
    }
    QByteArray body = raw.mid(headerEnd + 4);
    if (chunked) {
        const std::optional<QByteArray> decoded = dechunk(body);
        if (!decoded)
            return fail(QStringLiteral("Eksik yanıt"));
        body = *decoded;
    } else if (length >= 0) {
        if (body.size() < length)
            return fail(QStringLiteral("Eksik yanıt"));
        body.truncate(length);
    }
    return QString::fromUtf8(body);
}

QString PublicAddressLookup(const std::atomic_bool &cancelled)
{
    const QString host = deployment().ipServiceHost;
    const int port = deployment().webPort;
    // Host and port are read once, and a failure of any kind leads to another try after the wait.
    while (!cancelled) {
        noteAttempt();
        if (const std::optional<QString> answer = HttpGetText(host, port, QStringLiteral("/ip.php"),
                                                              LookupConnectTimeoutMs, LookupReadTimeoutMs))
            return answer->trimmed();
        // Wait in short steps so a closed window does not keep a worker.
        QElapsedTimer waited;
        waited.start();
        // Polling every 20 ms notices cancellation within about that time during the wait, but not
        // while HttpGetText is blocked.
        while (!cancelled && waited.elapsed() < LookupRetryWaitMs)
            QThread::msleep(20);
    }
    return {};
}

void SetPublicAddressAttemptObserver(std::function<void()> observer)
{
    QMutexLocker lock(&observerMutex);
    attemptObserver = std::move(observer);
}
