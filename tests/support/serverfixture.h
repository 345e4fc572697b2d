// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace rpc {
class Connection;
}

/// Starts the real dalmiro-server (env DALMIRO_SERVER_BIN) on free loopback
/// ports with a fresh seeded SQLite database in a temporary folder, and stops
/// it when destroyed:
///
///     ServerFixture server;
///     QVERIFY(server.start());
///     auto con = server.connection();   // HostName/Port set, not opened
///
/// The demo data has one account per customer type (see accountOfType) and
/// an account whose orders are refused (RefusedAccount).
class ServerFixture
{
public:
    struct Account
    {
        QString ident;    ///< workstation identifier
        QString user;
        QString password;
        int carino = 0;
        int customerType = 0;
    };

    static constexpr int DealerAccount = 1005;
    static constexpr int RefusedAccount = 1006;

    ServerFixture();
    ~ServerFixture();

    /// Starts the server and waits until it listens; false (with the reason
    /// in log()) when it did not come up.
    bool start(const QStringList &extraArgs = {});
    /// The same on a distributor's database without the demo data: empty
    /// tables, nothing that only the demo may serve.
    bool startWithoutDemo(const QStringList &extraArgs = {});
    /// Stops it gently (waits for the process to end).
    void stop();
    /// Ends it at once, as a crash would.
    void kill();
    /// Starts a stopped (or killed) server again on the same database and
    /// ports, as an operator would bring it back.
    bool restart();
    bool isRunning() const;
    /// The server's process id (0 when it is not running).
    qint64 pid() const;

    QString host() const { return QStringLiteral("127.0.0.1"); }
    quint16 port() const { return m_port; }
    quint16 webPort() const { return m_webPort; }
    /// The web side over TLS (the payment page), with a self-signed certificate.
    quint16 webTlsPort() const { return m_webTlsPort; }
    QString databasePath() const;
    QString filesDir() const;
    /// What the server wrote to stdout and stderr so far.
    QString log();

    /// A new, unopened connection to this server; it presents no identity,
    /// so only the methods open to anyone answer.
    std::unique_ptr<rpc::Connection> connection() const;
    /// A new, unopened connection signed in as the account's workstation
    /// and user, as the client is after its sign-in.
    std::unique_ptr<rpc::Connection> connectionAs(const Account &account) const;
    /// Points an existing connection at this server.
    void configure(rpc::Connection &connection) const;
    /// Points deployment() (public host, LAN address, ports, web hosts, the
    /// payment page) at this server.
    void applyToDeployment() const;
    /// The server's certificate (PEM, with its SHA-256 in a comment line), as
    /// --print-certificate gives it; empty when that failed.
    QString certificate();
    /// The SHA-256 pin of that certificate.
    QString certificatePin();

    /// The account number of a demo customer type (1-5).
    static int accountOfType(int customerType);
    /// The demo data's own workstation "DEMO-<carino>" and user of an
    /// account (1001-1006).
    static Account demoAccount(int carino);
    /// Registers a workstation identifier for the demo user of a customer
    /// type; the returned account says how to sign in.
    Account registerWorkstation(const QString &ident, int customerType = 5);
    /// Registers a workstation for a given account, user and password.
    Account registerWorkstationFor(const QString &ident, int carino, const QString &user, const QString &password);
    /// How a workstation signs in: the last registration this process made
    /// for it, else a demo workstation's published user and password.
    static Account knownAccount(const QString &ident);

private:
    bool runAdmin(const QStringList &args, QString *output = nullptr);
    bool launch(quint16 port, quint16 webPort, quint16 webTlsPort);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_process;
    QString m_log;
    QStringList m_extraArgs;
    quint16 m_port = 0;
    quint16 m_webPort = 0;
    quint16 m_webTlsPort = 0;
};
