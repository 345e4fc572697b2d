// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "support/smtpsink.h"

#include <QRegularExpression>
#include <QSslSocket>

#include <memory>

// Per-connection state, held by a shared_ptr captured in the readyRead handler, so it lives as
// long as that handler's connection.
struct SmtpSink::Session
{
    // Owned by the sink as its parent; deleted once the peer disconnects.
    QSslSocket *socket = nullptr;
    QByteArray buffer;
    // While set, each line is message text until a line of a single '.'.
    bool inData = false;
    // While set, the next line is taken as the AUTH PLAIN credentials rather than a command.
    bool authWaiting = false;
    // The user who authenticated on this connection; copied into each accepted mail.
    QString user;
    Mail mail;
};

namespace {

// "=?UTF-8?B?...?=" words back into text.
QString decodeWords(const QString &value)
{
    // Matches one base64 UTF-8 encoded word plus the whitespace after it, so adjacent encoded
    // words join without a space.
    static const QRegularExpression word(QStringLiteral("=\\?UTF-8\\?B\\?([A-Za-z0-9+/=]*)\\?=\\s*"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype at = 0;
    auto it = word.globalMatch(value);
    QByteArray bytes;
    while (it.hasNext()) {
        const auto m = it.next();
        // Bytes of consecutive words are gathered and decoded together, so a UTF-8 character split
        // across two words comes out whole; plain text between words flushes them first.
        if (m.capturedStart() > at) {
            out += QString::fromUtf8(bytes) + value.mid(at, m.capturedStart() - at);
            bytes.clear();
        }
        bytes += QByteArray::fromBase64(m.captured(1).toLatin1());
        at = m.capturedEnd();
    }
    return out + QString::fromUtf8(bytes) + value.mid(at);
}

} // namespace

QString SmtpSink::Mail::header(const QString &name) const
{
    const qsizetype end = data.indexOf("\r\n\r\n");
    // With no blank line the whole data counts as headers; a line break followed by a space joins
    // the continuation to the line before.
    const QString head = QString::fromUtf8(data.left(end < 0 ? data.size() : end)).replace(QStringLiteral("\r\n "), QStringLiteral(" "));
    for (const QString &line : head.split(QStringLiteral("\r\n"))) {
        // The first line whose text before the first ':' matches the name, ignoring case, wins;
        // its value is everything after that colon.
        if (line.section(u':', 0, 0).compare(name, Qt::CaseInsensitive) == 0)
            return decodeWords(line.section(u':', 1).trimmed());
    }
    return QString();
}

QString SmtpSink::Mail::body() const
{
    const qsizetype end = data.indexOf("\r\n\r\n");
    // Everything after the blank line is stripped of line breaks and base64-decoded, so only a
    // base64 body reads back as text.
    QByteArray raw = data.mid(end + 4);
    raw.replace("\r\n", "");
    return QString::fromUtf8(QByteArray::fromBase64(raw));
}

bool SmtpSink::start()
{
    // Port 0 picks a free port; serverPort() tells which.
    return listen(QHostAddress::LocalHost, 0);
}

void SmtpSink::script(Step step, const QByteArray &reply, int times)
{
    // Replies are appended, so scripted answers for a step are used oldest first.
    for (int i = 0; i < times; ++i)
        m_script[step].append(reply);
}

void SmtpSink::dropAfterData(int times)
{
    // The count is shared by all connections, not tied to one.
    m_drops += times;
}

void SmtpSink::offerStartTls(const QSslConfiguration &tls)
{
    m_tls = tls;
    m_startTls = true;
}

void SmtpSink::requireLogin(const QString &user, const QString &password)
{
    m_user = user;
    m_password = password;
}

QByteArray SmtpSink::scripted(Step step)
{
    // Each reply is used once; an empty result means the step takes its normal answer.
    QList<QByteArray> &replies = m_script[step];
    return replies.isEmpty() ? QByteArray() : replies.takeFirst();
}

void SmtpSink::incomingConnection(qintptr descriptor)
{
    auto *socket = new QSslSocket(this);
    // The socket starts unencrypted even when TLS is configured; encryption begins only on
    // STARTTLS.
    socket->setSocketDescriptor(descriptor);
    if (m_startTls)
        socket->setSslConfiguration(m_tls);
    auto session = std::make_shared<Session>();
    session->socket = socket;
    // Connections are numbered from 1, and the marker precedes that connection's commands.
    m_commands << QStringLiteral("#%1").arg(++m_connections);
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QSslSocket::readyRead, this, [this, session] {
        session->buffer += session->socket->readAll();
        for (;;) {
            // Handles each complete CRLF line; a partial line waits for more data, and the loop
            // stops once a handler has closed or aborted the socket.
            const qsizetype eol = session->buffer.indexOf("\r\n");
            if (eol < 0 || session->socket->state() != QAbstractSocket::ConnectedState)
                break;
            const QByteArray line = session->buffer.left(eol);
            session->buffer.remove(0, eol + 2);
            onLine(*session, line);
        }
    });
    // The greeting is sent at once, before any command is read.
    socket->write("220 sink.test ESMTP\r\n");
}

void SmtpSink::onLine(Session &s, const QByteArray &line)
{
    QSslSocket &socket = *s.socket;
    if (s.inData) {
        if (line != ".") {
            // Dot-stuffing is undone (a line starting ".." loses one dot) and CRLF is restored, so
            // data holds the message as sent.
            s.mail.data += (line.startsWith("..") ? line.mid(1) : line) + "\r\n";
            return;
        }
        s.inData = false;
        // A pending drop wins over a scripted reply: the mail is not kept and no answer is sent.
        if (m_drops > 0) {
            --m_drops;
            socket.abort();
            return;
        }
        // A scripted end-of-data reply also means the mail is not kept.
        const QByteArray reply = scripted(EndOfData);
        if (!reply.isEmpty()) {
            socket.write(reply + "\r\n");
            return;
        }
        s.mail.overTls = socket.isEncrypted();
        s.mail.user = s.user;
        m_mails.append(s.mail);
        socket.write("250 2.0.0 queued\r\n");
        return;
    }
    if (s.authWaiting) {
        s.authWaiting = false;
        // The payload is authzid NUL user NUL password; only exactly three parts with matching
        // user and password pass, and either way the wait for credentials ends.
        const QList<QByteArray> parts = QByteArray::fromBase64(line).split('\0');
        const bool ok = parts.size() == 3 && QString::fromUtf8(parts[1]) == m_user && QString::fromUtf8(parts[2]) == m_password;
        m_commands << QStringLiteral("AUTH-DATA %1").arg(ok ? QStringLiteral("ok") : QStringLiteral("wrong"));
        if (ok)
            s.user = m_user;
        socket.write(ok ? "235 2.7.0 ok\r\n" : "535 5.7.8 wrong\r\n");
        return;
    }
    m_commands << QString::fromUtf8(line);
    // The verb is the first word up to any ':', upper-cased: "mail FROM:<a@b>" gives "MAIL".
    const QByteArray verb = line.split(' ').first().split(':').first().toUpper();
    if (verb == "EHLO") {
        QByteArray reply = "250-sink.test\r\n";
        // STARTTLS is advertised only before encryption, AUTH only when a login is required.
        if (m_startTls && !socket.isEncrypted())
            reply += "250-STARTTLS\r\n";
        if (!m_user.isEmpty())
            reply += "250-AUTH PLAIN\r\n";
        socket.write(reply + "250 8BITMIME\r\n");
    } else if (verb == "HELO" || verb == "NOOP" || verb == "RSET") {
        // These discard any mail in progress.
        s.mail = Mail();
        socket.write("250 ok\r\n");
    } else if (verb == "STARTTLS" && m_startTls && !socket.isEncrypted()) {
        socket.write("220 2.0.0 go ahead\r\n");
        // Flushing sends the 220 in clear before the handshake starts.
        socket.flush();
        socket.startServerEncryption();
    } else if (verb == "AUTH" && !m_user.isEmpty()) {
        const QList<QByteArray> words = line.split(' ');
        // With an initial response as the third word, that word is handled as if it were the next
        // line.
        const QByteArray initial = words.value(2);
        if (initial.isEmpty()) {
            s.authWaiting = true;
            socket.write("334 \r\n");
        } else {
            s.authWaiting = true;
            onLine(s, initial);
        }
    } else if (verb == "MAIL") {
        // Every MAIL is counted, including those refused below.
        ++m_attempts;
        // Without a successful AUTH on this connection, MAIL is refused before any scripted reply
        // is consumed.
        if (!m_user.isEmpty() && s.user.isEmpty()) {
            socket.write("530 5.7.0 authentication required\r\n");
            return;
        }
        const QByteArray reply = scripted(MailFrom);
        if (!reply.isEmpty()) {
            socket.write(reply + "\r\n");
            return;
        }
        s.mail = Mail();
        // The address is what follows the ':' with angle brackets removed: "MAIL FROM:<a@b>" gives
        // "a@b".
        s.mail.from = QString::fromUtf8(line.mid(line.indexOf(':') + 1)).trimmed().remove(u'<').remove(u'>');
        socket.write("250 ok\r\n");
    } else if (verb == "RCPT") {
        const QByteArray reply = scripted(RcptTo);
        if (!reply.isEmpty()) {
            socket.write(reply + "\r\n");
            return;
        }
        // Recipients accumulate until the next MAIL, HELO, NOOP or RSET starts the mail afresh.
        s.mail.to << QString::fromUtf8(line.mid(line.indexOf(':') + 1)).trimmed().remove(u'<').remove(u'>');
        socket.write("250 ok\r\n");
    } else if (verb == "DATA") {
        s.inData = true;
        socket.write("354 go ahead\r\n");
    } else if (verb == "QUIT") {
        socket.write("221 bye\r\n");
        // The disconnect triggers the socket's deleteLater.
        socket.disconnectFromHost();
    } else {
        // Any other line, including STARTTLS or AUTH when they are not offered, gets 502.
        socket.write("502 5.5.2 unknown\r\n");
    }
}
