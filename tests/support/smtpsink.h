// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QTcpServer>

class QSslSocket;

/// A small SMTP server on loopback that keeps what it is sent, for tests of
/// the server's mail delivery. It lives on the test's thread: wait on it
/// with QTRY_VERIFY. Answers can be scripted per step to play a relay that
/// refuses, stalls or drops the line.
class SmtpSink : public QTcpServer
{
    Q_OBJECT

public:
    struct Mail
    {
        QString from;
        QStringList to;
        QByteArray data;
        QString user;     ///< who authenticated for it, if anyone
        bool overTls = false;

        /// A header's value, unfolded and with its encoded words decoded.
        QString header(const QString &name) const;
        /// The text body (base64 undone).
        QString body() const;
    };

    enum Step { MailFrom, RcptTo, EndOfData };

    /// Listens on 127.0.0.1 on a free port.
    bool start();
    /// The next `times` answers at `step` are `reply` (e.g. "451 4.3.0 later").
    void script(Step step, const QByteArray &reply, int times = 1);
    /// The next `times` mails' data is read but never answered: the line is
    /// closed instead, as a relay that accepted the data and died would.
    void dropAfterData(int times = 1);
    /// Offers STARTTLS with this certificate and key.
    void offerStartTls(const QSslConfiguration &tls);
    /// Accepts AUTH PLAIN for this user and password only.
    void requireLogin(const QString &user, const QString &password);

    const QList<Mail> &mails() const { return m_mails; }
    /// Every command line received, connection by connection ("#n" opens one).
    const QStringList &commands() const { return m_commands; }
    /// How many MAIL FROM commands (attempts at a mail) arrived.
    int attempts() const { return m_attempts; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    struct Session;
    void onLine(Session &s, const QByteArray &line);
    QByteArray scripted(Step step);

    QMap<Step, QList<QByteArray>> m_script;
    int m_drops = 0;
    QSslConfiguration m_tls;
    bool m_startTls = false;
    QString m_user, m_password;
    QList<Mail> m_mails;
    QStringList m_commands;
    int m_attempts = 0;
    int m_connections = 0;
};
