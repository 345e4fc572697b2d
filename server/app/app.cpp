// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/app/app.h"

#include "platform/os/workstation.h"
#include "server/admin/users.h"
#include "server/app/mailoptions.h"
#include "server/app/service.h"
#include "server/app/stopsignal.h"
#include "server/app/systemd.h"
#include "server/demo/seed.h"
#include "server/mail/outbox.h"
#include "server/metrics/metrics.h"
#include "server/methods/methods.h"
#include "server/net/rpcserver.h"
#include "server/net/tlsidentity.h"
#include "server/rpc/call.h"
#include "server/rpc/dispatcher.h"
#include "server/store/searchindex.h"
#include "server/store/store.h"
#include "server/web/web.h"

#include <QCommandLineParser>
#include <QSslCertificate>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <thread>
#include <cstdio>

namespace server {

namespace {

void print(const QString &text)
{
    std::fputs(qPrintable(text + u'\n'), stdout);
    std::fflush(stdout);
}

void printError(const QString &text)
{
    std::fputs(qPrintable(QStringLiteral("dalmiro-server: ") + text + u'\n'), stderr);
}

// Read when /metrics is: the outbox by state and whether the database
// answers, on the thread that serves the request.
QByteArray scrapeExtras()
{
    QByteArray out = "# HELP dalmiro_database_up 1 when the database answers, 0 when not.\n# TYPE dalmiro_database_up gauge\n";
    try {
        const mail::Counts c = mail::counts(store::database());
        out += "dalmiro_database_up 1\n";
        out += "# HELP dalmiro_outbox_mails Outbox mails by delivery state.\n# TYPE dalmiro_outbox_mails gauge\n";
        out += "dalmiro_outbox_mails{state=\"waiting\"} " + QByteArray::number(c.waiting) + '\n';
        out += "dalmiro_outbox_mails{state=\"sending\"} " + QByteArray::number(c.sending) + '\n';
        out += "dalmiro_outbox_mails{state=\"sent\"} " + QByteArray::number(c.sent) + '\n';
        out += "dalmiro_outbox_mails{state=\"failed\"} " + QByteArray::number(c.failed) + '\n';
    } catch (const ServerError &) {
        store::closeThreadDatabase();
        out += "dalmiro_database_up 0\n";
    }
    return out;
}

} // namespace

int runServer(QCoreApplication &app)
{
    QCoreApplication::setApplicationName(QStringLiteral("dalmiro-server"));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Reference application server of the dalmiro ordering client."));
    p.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Remote-call port (default 9090; 0 picks a free one)."),
                                  QStringLiteral("N"), QStringLiteral("9090"));
    const QCommandLineOption webPort(QStringLiteral("web-port"), QStringLiteral("Web side port (default 8080; 0 picks a free one; -1 turns it off)."),
                                     QStringLiteral("N"), QStringLiteral("8080"));
    const QCommandLineOption webTlsPort(QStringLiteral("web-tls-port"),
                                        QStringLiteral("Port of the web side over TLS, the payment page's (default 8443; 0 picks a free one; -1 turns it off)."),
                                        QStringLiteral("N"), QStringLiteral("8443"));
    const QCommandLineOption listenAddress(QStringLiteral("listen"), QStringLiteral("Address to listen on (default: all)."),
                                           QStringLiteral("ADDRESS"));
    const QCommandLineOption database(QStringLiteral("database"), QStringLiteral("SQLite database file (created and initialised when new)."),
                                      QStringLiteral("FILE"));
    const QCommandLineOption pg(QStringLiteral("pg"), QStringLiteral("Use PostgreSQL with this connection string instead of SQLite."),
                                QStringLiteral("CONNECTION"));
    const QCommandLineOption files(QStringLiteral("files"), QStringLiteral("Folder of the web side's files."), QStringLiteral("DIR"));
    const QCommandLineOption size(QStringLiteral("size"), QStringLiteral("Stock items in a new demo catalogue (default 2000)."),
                                  QStringLiteral("N"), QStringLiteral("2000"));
    const QCommandLineOption orders(QStringLiteral("orders"),
                                    QStringLiteral("Extra orders of 20 lines in a new demo database, over the year before the demo orders for the demo dealer, or over the year up to today for the --customers customers in turn (default 0)."),
                                    QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption dealers(QStringLiteral("dealers"),
                                     QStringLiteral("On a demo database: load dealers 1 to N, each with its own account, user and"
                                                    " workstation, for the load generator (bench_load)."),
                                     QStringLiteral("N"));
    const QCommandLineOption customers(QStringLiteral("customers"),
                                       QStringLiteral("Extra customers in the first representative's portfolio in a new demo database (default 0)."),
                                       QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption init(QStringLiteral("init"), QStringLiteral("Create and initialise the database, then exit."));
    const QCommandLineOption demoData(QStringLiteral("demo"),
                                  QStringLiteral("A new database gets the demo data set, with the published demo workstations and passwords."));
    const QCommandLineOption reg(QStringLiteral("register"), QStringLiteral("Register a workstation identifier (with --user, --password, --customer), then exit."),
                                 QStringLiteral("IDENT"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("User name for --register."), QStringLiteral("NAME"));
    const QCommandLineOption password(QStringLiteral("password"), QStringLiteral("Password for --register."), QStringLiteral("PW"));
    const QCommandLineOption customer(QStringLiteral("customer"), QStringLiteral("Customer account number for --register."),
                                      QStringLiteral("CARINO"));
    const QCommandLineOption thisWorkstation(QStringLiteral("register-this-workstation"),
                                             QStringLiteral("Register this machine's workstation identifier for the demo dealer of a demo database, then exit."));
    const QCommandLineOption stdinWatch(QStringLiteral("exit-on-stdin-close"),
                                        QStringLiteral("Stop when standard input closes (for a parent process that may die)."));
    const QCommandLineOption plainTcp(QStringLiteral("plain-tcp"),
                                      QStringLiteral("Who may call without TLS: loopback (default), yes or no."),
                                      QStringLiteral("WHO"), QStringLiteral("loopback"));
    const QCommandLineOption printCertificate(QStringLiteral("print-certificate"),
                                              QStringLiteral("Print the server's TLS certificate and its SHA-256 (the clients' pin), then exit."));
    QList<QCommandLineOption> options{port, webPort, webTlsPort, listenAddress, database, pg, files, size, orders, customers, dealers,
                                      init, demoData, reg, user, password, customer, thisWorkstation,
                                      plainTcp, printCertificate, stdinWatch};
    options += limitOptions();
    options += mailOptions();
    options += serviceOptions();
    p.addOptions(options);
    // A settings file (--config) gives its values under the command line's.
    Settings settings;
    std::vector<config::Problem> problems;
    if (!loadSettings(app.arguments(), options, &settings, &problems)) {
        for (const config::Problem &problem : problems)
            printError(problem.text());
        return 2;
    }
    p.process(settings.arguments);
    if (p.isSet(QStringLiteral("check-config")))
        return checkConfig(p, options, settings);
    problems = checkServing(p, settings);
    if (!problems.empty()) {
        for (const config::Problem &problem : problems)
            printError(problem.text());
        return 2;
    }

    StoreConfig config;
    config.pgConnection = pgConnection(p);
    config.sqlitePath = p.value(database);
    if (config.sqlitePath.isEmpty() && !config.isPostgres()) {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/dalmiro-server");
        config.sqlitePath = dir + QStringLiteral("/dalmiro.sqlite");
    }
    const bool newDatabase = !config.isPostgres() && !QFileInfo::exists(config.sqlitePath);
    if (!config.isPostgres())
        QDir().mkpath(QFileInfo(config.sqlitePath).absolutePath());
    store::configure(config);

    TlsIdentity tls;
    bool demoDatabase = false;
    const int adminResult = [&]() -> int {
    try {
        QSqlDatabase db = store::database();
        const store::StartupLock startup(db);
        // Passwords and the TLS key live in it: a new database file is its
        // owner's alone (SQLite gives its log files the same mode).
        if (newDatabase)
            QFile::setPermissions(config.sqlitePath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        store::createSchema(db);
        if (!store::isInitialised(db)) {
            if (p.isSet(demoData)) {
                const int items = std::max(1, p.value(size).toInt());
                print(QStringLiteral("Örnek veriler yazılıyor (%1 stok)...").arg(items));
                seedDemo(db, items, [](int n) {
                    // Stopping mid-seed rolls the seed back; the next start seeds afresh.
                    if (stopRequested())
                        throw ServerError(QStringLiteral("Örnek veri yazımı durduruldu."));
                    print(QStringLiteral("  %1 stok yazıldı").arg(n));
                }, std::max(0, p.value(orders).toInt()), std::max(0, p.value(customers).toInt()));
            } else {
                initialiseDatabase(db);
                print(QStringLiteral("Veritabanı demo verisi olmadan kuruldu; cariler, kullanıcılar ve stoklar dağıtıcının"
                                     " verisinden gelir."));
            }
        } else if (store::isSeeded(db)) {
            upgradeDemo(db);
        } else if (p.isSet(demoData)) {
            printError(QStringLiteral("--demo: bu veritabanı demo verisi olmadan kurulmuş; demo verisi yazılmadı."));
        }
        if (p.isSet(dealers)) {
            // Their passwords are published: a production database gets none.
            if (!store::isSeeded(db)) {
                printError(QStringLiteral("--dealers yalnızca demo veritabanında kullanılabilir (--demo)."));
                return 1;
            }
            seedLoadDealers(db, std::max(0, p.value(dealers).toInt()));
        }
        demoDatabase = store::isSeeded(db);
        tls = ensureTlsIdentity(db);
        if (p.isSet(printCertificate)) {
            std::fputs(tls.certificatePem.constData(), stdout);
            print(QStringLiteral("# SHA-256: %1").arg(rpc::certificatePin(QSslCertificate(tls.certificatePem))));
            return 0;
        }
        // A catalogue from before the search index, or changed while the
        // server was down, is indexed now rather than on the first search.
        searchindex::catchUp(db, [](int n) {
            if (stopRequested())
                throw ServerError(QStringLiteral("Arama dizini kurulumu durduruldu."));
            print(QStringLiteral("  %1 stok dizinlendi").arg(n));
        });
        if (p.isSet(init)) {
            print(QStringLiteral("Veritabanı hazır."));
            return 0;
        }
        if (p.isSet(reg)) {
            bool ok = false;
            const int carino = p.value(customer).toInt(&ok);
            if (!ok || p.value(user).isEmpty() || p.value(password).isEmpty()) {
                printError(QStringLiteral("--register needs --user, --password and --customer."));
                return 2;
            }
            // Stored as given, as sign-in compares it today.
            admin::registerWorkstation(db, p.value(reg), p.value(user), p.value(password), carino);
            print(QStringLiteral("İş istasyonu %1 kaydedildi: kullanıcı %2, cari %3").arg(p.value(reg), p.value(user)).arg(carino));
            return 0;
        }
        if (p.isSet(thisWorkstation)) {
            // The demo credentials belong to the demo data only.
            if (!store::isSeeded(db)) {
                printError(QStringLiteral("--register-this-workstation yalnızca demo veritabanında kullanılabilir (--demo)."));
                return 1;
            }
            const QString ident = os::workstationId();
            if (ident.isEmpty()) {
                printError(QStringLiteral("Bu bilgisayarın iş istasyonu kimliği okunamadı."));
                return 1;
            }
            admin::registerWorkstation(db, ident, QStringLiteral("DEMO"), QStringLiteral("DEMO123"), demo::DealerAccount);
            print(QStringLiteral("Bu iş istasyonu (%1) demo bayi için kaydedildi.").arg(ident));
            print(QStringLiteral("Kullanıcı adı: DEMO   Şifre: DEMO123"));
            return 0;
        }
    } catch (const ServerError &e) {
        printError(e.message());
        return stopRequested() ? 0 : 1;
    }
    return stopRequested() ? 0 : -1;
    }();
    if (adminResult >= 0) {
        store::closeThreadDatabase();
        return adminResult;
    }

    const mail::DeliverySettings mailSetup = mailSettings(p);
    // /health and /metrics: who may read them, and what is read when they are.
    applyMonitoring(p);
    metrics::setScrapeExtras(scrapeExtras);
    const QString filesDir = p.isSet(files) ? p.value(files)
                                            : (config.isPostgres() ? QDir::currentPath() : QFileInfo(config.sqlitePath).absolutePath())
                                                  + QStringLiteral("/files");
    // DosyaIndir hands out the setup program the web side serves.
    setFilesFolder(filesDir);
    const QHostAddress address = p.isSet(listenAddress) ? QHostAddress(p.value(listenAddress)) : QHostAddress(QHostAddress::Any);
    auto rpcServer = std::make_unique<RpcServer>(defaultDispatcher());
    rpcServer->setLimits(limitsFrom(p));
    bool plainKnown = false;
    rpcServer->setPlainTcp(rpc::plainTcpFrom(p.value(plainTcp), &plainKnown));
    if (!plainKnown) {
        printError(QStringLiteral("--plain-tcp loopback, yes ya da no olmalı."));
        return 2;
    }
    if (!rpcServer->setTlsIdentity(tls.keyPem, tls.certificatePem))
        printError(QStringLiteral("TLS kullanılamıyor (OpenSSL yüklenemedi ya da anahtar bozuk); yalnızca düz TCP."));
    if (!rpcServer->listen(address, quint16(p.value(port).toUInt()))) {
        printError(QStringLiteral("port %1 dinlenemiyor: %2").arg(p.value(port), rpcServer->errorString()));
        return 1;
    }
    std::unique_ptr<WebSide> web;
    quint16 webBound = 0;
    quint16 webTlsBound = 0;
    if (p.value(webPort).toInt() >= 0) {
        if (provideSetupProgram(filesDir, demoDatabase))
            print(QStringLiteral("Demo kurulum dosyası kaldırıldı: bu veritabanı demo değil (%1/exe).").arg(filesDir));
        web = std::make_unique<WebSide>(filesDir);
        webBound = web->listen(address, quint16(p.value(webPort).toInt()));
        if (webBound == 0)
            printError(QStringLiteral("web portu %1 dinlenemiyor; web tarafı kapalı.").arg(p.value(webPort)));
        if (p.value(webTlsPort).toInt() >= 0) {
            QString why;
            webTlsBound = web->listenTls(address, quint16(p.value(webTlsPort).toInt()), tls, &why);
            if (webTlsBound == 0)
                printError(QStringLiteral("güvenli web portu %1 açılamadı (%2); ödeme sayfası yalnızca http ile.")
                               .arg(p.value(webTlsPort), why));
        }
    }
    if (p.isSet(stdinWatch)) {
        // A test or tool that started us and then died must not leave us behind.
        std::thread([] {
            char buffer[256];
            while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
            }
            QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
        }).detach();
    }
    // Paused while no relay is set, so that a reload can start it.
    auto mailer = std::make_unique<mail::MailDelivery>(mailSetup);
    quitOnStopSignal(app);
    QHash<QString, QString> applied = snapshot(p, options);
    reloadOnHangup(app, [&] { reloadSettings(settings.commandLine, options, &applied, *mailer); });
    const QString webPorts = !webBound ? QStringLiteral("web side off")
                             : webTlsBound ? QStringLiteral("web port %1, secure web port %2").arg(webBound).arg(webTlsBound)
                                           : QStringLiteral("web port %1").arg(webBound);
    print(QStringLiteral("dalmiro-server: listening on port %1, %2, database %3")
              .arg(rpcServer->serverPort())
              .arg(webPorts)
              .arg(config.isPostgres() ? QStringLiteral("PostgreSQL") : config.sqlitePath));
    systemd::ready(QStringLiteral("port %1, %2; posta %3")
                       .arg(rpcServer->serverPort())
                       .arg(webPorts, mailSetup.smtp.enabled() ? mailSetup.smtp.host : QStringLiteral("kapalı")));
    const int rc = app.exec();
    systemd::stopping();
    mailer.reset();
    // The serving threads end with their servers and close their database
    // connections as they go: the process must not end under them.
    rpcServer.reset();
    web.reset();
    store::closeThreadDatabase();
    store::waitForThreadDatabases();
    return rc;
}

} // namespace server
