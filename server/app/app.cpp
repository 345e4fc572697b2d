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
#include "server/methods/requestlimits.h"
#include "server/net/filelimit.h"
#include "server/net/rpcserver.h"
#include "server/net/tlsidentity.h"
#include "server/rpc/call.h"
#include "server/rpc/dispatcher.h"
#include "server/rpc/signinguard.h"
#include "server/store/passwords.h"
#include "server/store/searchindex.h"
#include "server/store/store.h"
#include "server/web/paymentpage.h"
#include "server/web/web.h"

#include <QCommandLineParser>
#include <QSslCertificate>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QStandardPaths>

#include <optional>
#include <thread>
#include <cstdio>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace server {

namespace {

// Writes the text and a newline to standard output and flushes at once, so progress lines such as
// the seeding and indexing counts show up as they happen even when output goes to a pipe or a log.
void print(const QString &text)
{
    std::fputs(qPrintable(text + u'\n'), stdout);
    std::fflush(stdout);
}

// Every error line carries the program name in front, so it can be told apart from other
// processes' output in a shared log.
void printError(const QString &text)
{
    std::fputs(qPrintable(QStringLiteral("dalmiro-server: ") + text + u'\n'), stderr);
}

// --listen: an address, or a host name that resolves to one (an IPv4 one
// first); anything else is refused rather than read as "every interface".
std::optional<QHostAddress> listenAddressFrom(const QString &text)
{
    // The option has no default value, so a --listen that is not given arrives here as an empty
    // string, the only input that maps to every interface.
    if (text.isEmpty())
        return QHostAddress(QHostAddress::Any);
    QHostAddress address;
    if (address.setAddress(text))
        return address;
    // The lookup blocks until it ends, but it runs once before the event loop starts, so no served
    // connection waits on it.
    const QHostInfo info = QHostInfo::fromName(text);
    // A failed lookup, or one that yields no address, gives nullopt; the caller then prints the
    // text and exits with 2.
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty())
        return std::nullopt;
    for (const QHostAddress &a : info.addresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            return a;
    }
    // Reached only when every answer is IPv6: the first one is used, in the resolver's order.
    return info.addresses().first();
}

// The help text's %1 and the option's default both come from the same fallback, so they cannot
// disagree: "(default %1)" with 8 reads "(default 8)", and p.value() returns "8" when the option
// is not given.
QCommandLineOption numberOption(const QString &name, const QString &text, const QString &value, qint64 fallback)
{
    return QCommandLineOption(name, text.arg(fallback), value, QString::number(fallback));
}

// Read when /metrics is: the outbox by state and whether the database
// answers, on the thread that serves the request.
QByteArray scrapeExtras()
{
    // The header of the up gauge is written before the database is tried, so that whichever sample
    // follows, 1 or 0, has its HELP and TYPE lines.
    QByteArray out = "# HELP dalmiro_database_up 1 when the database answers, 0 when not.\n# TYPE dalmiro_database_up gauge\n";
    try {
        // Any ServerError from this query, on this thread's connection, counts as the database
        // being down.
        const mail::Counts c = mail::counts(store::database());
        out += "dalmiro_database_up 1\n";
        out += "# HELP dalmiro_outbox_mails Outbox mails by delivery state.\n# TYPE dalmiro_outbox_mails gauge\n";
        out += "dalmiro_outbox_mails{state=\"waiting\"} " + QByteArray::number(c.waiting) + '\n';
        out += "dalmiro_outbox_mails{state=\"sending\"} " + QByteArray::number(c.sending) + '\n';
        out += "dalmiro_outbox_mails{state=\"sent\"} " + QByteArray::number(c.sent) + '\n';
        out += "dalmiro_outbox_mails{state=\"failed\"} " + QByteArray::number(c.failed) + '\n';
    } catch (const ServerError &) {
        // This thread's connection is dropped after the failure, so the next scrape on the thread
        // does not start from it.
        store::closeThreadDatabase();
        // When the database is down, the outbox series are left out entirely rather than reported
        // as zero.
        out += "dalmiro_database_up 0\n";
    }
    return out;
}

} // namespace

// Parses the options, prepares the database and handles the one-shot admin commands, then sizes
// the limits, starts the servers and runs the event loop. Exit codes: 2 for bad options, 1 for a
// failure, 0 for a finished one-shot command or a stop during setup.
int runServer(QCoreApplication &app)
{
    QCoreApplication::setApplicationName(QStringLiteral("dalmiro-server"));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Reference application server of the dalmiro ordering client."));
    p.addHelpOption();
    // With 0 the port actually bound is read back later through serverPort() and printed.
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Remote-call port (default 9090; 0 picks a free one)."),
                                  QStringLiteral("N"), QStringLiteral("9090"));
    // Any negative value turns the web side off, because webOn only tests for >= 0; --web-tls-port
    // -1 turns off only the TLS side.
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
    // One list serves the parser, the settings file, the config check, the snapshot and the hangup
    // reload; an option left out of it is unknown to all of these.
    QList<QCommandLineOption> options{port, webPort, webTlsPort, listenAddress, database, pg, files, size, orders, customers, dealers,
                                      init, demoData, reg, user, password, customer, thisWorkstation,
                                      plainTcp, printCertificate, stdinWatch};
    options += limitOptions();
    // Default-constructed only to read its defaults into the help text; the cost actually used is
    // set from the parsed values further down. The same holds for guard, requests, payments and
    // webDefaults.
    const passwords::Cost cost;
    const QCommandLineOption passwordMemory = numberOption(
        QStringLiteral("password-memory"), QStringLiteral("Memory one password hash uses, in KiB (default %1)."),
        QStringLiteral("KIB"), cost.memoryKiB);
    const QCommandLineOption passwordPasses = numberOption(
        QStringLiteral("password-passes"), QStringLiteral("Passes over that memory per hash (default %1)."), QStringLiteral("N"),
        cost.passes);
    const signin::Policy guard;
    const QCommandLineOption signinFree = numberOption(
        QStringLiteral("signin-free"), QStringLiteral("Wrong passwords for one user before it must wait (default %1)."),
        QStringLiteral("N"), guard.freeUserFailures);
    const QCommandLineOption signinFreeAddress = numberOption(
        QStringLiteral("signin-free-address"),
        QStringLiteral("Wrong passwords from one address, whatever the user, before it must wait (default %1)."),
        QStringLiteral("N"), guard.freeAddressFailures);
    const QCommandLineOption signinDelay = numberOption(
        QStringLiteral("signin-delay"),
        QStringLiteral("Milliseconds the first wait after them lasts; each further failure doubles it (default %1)."),
        QStringLiteral("MS"), guard.firstDelayMs);
    const QCommandLineOption signinMaxDelay = numberOption(
        QStringLiteral("signin-max-delay"), QStringLiteral("Longest wait in milliseconds (default %1)."), QStringLiteral("MS"),
        guard.maxDelayMs);
    const RequestLimits requests;
    const QCommandLineOption requestsHour = numberOption(
        QStringLiteral("requests-per-hour"),
        QStringLiteral("Request mails and forms one workstation may send in an hour (default %1)."), QStringLiteral("N"),
        requests.perWorkstationHour);
    const QCommandLineOption requestsDay = numberOption(
        QStringLiteral("requests-per-day"), QStringLiteral("The same in a day (default %1)."), QStringLiteral("N"),
        requests.perWorkstationDay);
    const QCommandLineOption requestsAddress = numberOption(
        QStringLiteral("requests-per-address"), QStringLiteral("The same from one address in an hour (default %1)."),
        QStringLiteral("N"), requests.perAddressHour);
    const PaymentLimits payments;
    const QCommandLineOption paymentCeiling = numberOption(
        QStringLiteral("payment-ceiling"),
        QStringLiteral("Most the payment page takes in one payment, in TL, however much is owed (default %1)."),
        QStringLiteral("TL"), qint64(payments.ceiling));
    const WebLimits webDefaults;
    const QCommandLineOption webConnections = numberOption(
        QStringLiteral("max-web-connections"),
        QStringLiteral("Web connections open at once, plain and TLS (default %1, less when the open-file limit does not allow"
                       " as many)."),
        QStringLiteral("N"), webDefaults.maxConnections);
    const QCommandLineOption webPerAddress = numberOption(
        QStringLiteral("max-web-per-address"), QStringLiteral("Of those, from one address (default %1)."), QStringLiteral("N"),
        webDefaults.maxPerAddress);
    options += {passwordMemory, passwordPasses, signinFree, signinFreeAddress, signinDelay, signinMaxDelay, requestsHour, requestsDay,
                requestsAddress, paymentCeiling, webConnections, webPerAddress};
    options += mailOptions();
    options += serviceOptions();
    p.addOptions(options);
    // A settings file (--config) gives its values under the command line's.
    Settings settings;
    std::vector<config::Problem> problems;
    // The settings file is merged under the command line first; when that fails, every problem is
    // printed and the run ends with 2 before the parser sees anything.
    if (!loadSettings(app.arguments(), options, &settings, &problems)) {
        for (const config::Problem &problem : problems)
            printError(problem.text());
        return 2;
    }
    // The merged argument list is processed, not app.arguments(), so values from the settings file
    // count as given. For --help or an unknown option, process() ends the program itself.
    p.process(settings.arguments);
    // A config check returns before any database is opened or any port is bound.
    if (p.isSet(QStringLiteral("check-config")))
        return checkConfig(p, options, settings);
    problems = checkServing(p, settings);
    if (!problems.empty()) {
        for (const config::Problem &problem : problems)
            printError(problem.text());
        return 2;
    }
    // Set before anything is hashed (clear passwords, --register), so every hash made in this run
    // uses this cost. The floors also catch bad input: "--password-passes abc" gives toInt() 0,
    // which becomes 1, and memory below 8 KiB becomes 8.
    passwords::setCost({unsigned(std::max(1, p.value(passwordPasses).toInt())),
                        unsigned(std::max(8, p.value(passwordMemory).toInt()))});

    StoreConfig config;
    config.pgConnection = pgConnection(p);
    config.sqlitePath = p.value(database);
    // The default path is used only when neither --database nor a PostgreSQL connection was given.
    if (config.sqlitePath.isEmpty() && !config.isPostgres()) {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/dalmiro-server");
        config.sqlitePath = dir + QStringLiteral("/dalmiro.sqlite");
    }
    // Tested before anything opens the database, because opening a SQLite file creates it; a
    // PostgreSQL database never counts as new here.
    const bool newDatabase = !config.isPostgres() && !QFileInfo::exists(config.sqlitePath);
    // The folder is created first because SQLite cannot create a file in a folder that does not
    // exist.
    if (!config.isPostgres())
        QDir().mkpath(QFileInfo(config.sqlitePath).absolutePath());
    store::configure(config);

    TlsIdentity tls;
    bool demoDatabase = false;
    // Run at once as a lambda, so the many early returns share one exit path: a result >= 0 ends
    // the run with that code, and -1 goes on to serve.
    const int adminResult = [&]() -> int {
    try {
        QSqlDatabase db = store::database();
        // Held until the lambda returns or throws, so schema creation, seeding, hashing and the
        // admin commands all run under it.
        const store::StartupLock startup(db);
        // Passwords and the TLS key live in it: a new database file is its
        // owner's alone (SQLite gives its log files the same mode).
        if (newDatabase)
            QFile::setPermissions(config.sqlitePath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // Run on every start, before the initialised test below, so an existing database also gets
        // whatever the schema adds.
        store::createSchema(db);
        // Three cases: a new database (seeded with --demo, otherwise initialised empty), a seeded
        // one (upgraded on every start), or an empty one asked for --demo (refused with a message,
        // then the run goes on).
        if (!store::isInitialised(db)) {
            if (p.isSet(demoData)) {
                // At least one item: "--size 0" seeds a catalogue of 1.
                const int items = std::max(1, p.value(size).toInt());
                print(QStringLiteral("Örnek veriler yazılıyor (%1 stok)...").arg(items));
                // The callback gets the running count; throwing out of it aborts the seed, and the
                // catch below turns that into exit 0 because a stop was requested.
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
            // A negative --dealers loads none.
            seedLoadDealers(db, std::max(0, p.value(dealers).toInt()));
        }
        // Recorded for the web side, which decides from it whether to keep the demo setup program.
        demoDatabase = store::isSeeded(db);
        // Passwords an older database, the demo seed or a tool stored as
        // typed are kept as their hashes from now on.
        if (const int hashed = store::hashClearPasswords(db))
            print(QStringLiteral("  %1 şifre özet olarak saklandı").arg(hashed));
        // Read from the database or created there; it is needed both for --print-certificate and
        // later for the remote-call and web TLS listeners.
        tls = ensureTlsIdentity(db);
        // Prints the PEM certificate and then a "# SHA-256:" line with the pin, and exits 0
        // without indexing or serving.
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
        // --init returns only after hashing, TLS and indexing, so the database it leaves is fully
        // prepared for serving.
        if (p.isSet(init)) {
            print(QStringLiteral("Veritabanı hazır."));
            return 0;
        }
        // --customer must parse as a number and --user and --password must be non-empty; otherwise
        // the run ends with 2 before the database is touched.
        if (p.isSet(reg)) {
            bool ok = false;
            const int carino = p.value(customer).toInt(&ok);
            if (!ok || p.value(user).isEmpty() || p.value(password).isEmpty()) {
                printError(QStringLiteral("--register needs --user, --password and --customer."));
                return 2;
            }
            // Stored as given, as sign-in compares it today.
            admin::registerWorkstation(db, p.value(reg), p.value(user), passwords::hash(p.value(password)), carino);
            print(QStringLiteral("İş istasyonu %1 kaydedildi: kullanıcı %2, cari %3").arg(p.value(reg), p.value(user)).arg(carino));
            return 0;
        }
        // Uses the fixed demo user and password and the demo dealer account, and only on a seeded
        // database.
        if (p.isSet(thisWorkstation)) {
            // The demo credentials belong to the demo data only.
            if (!store::isSeeded(db)) {
                printError(QStringLiteral("--register-this-workstation yalnızca demo veritabanında kullanılabilir (--demo)."));
                return 1;
            }
            // An empty identifier means it could not be read; the run ends with 1 rather than
            // registering an empty identifier.
            const QString ident = os::workstationId();
            if (ident.isEmpty()) {
                printError(QStringLiteral("Bu bilgisayarın iş istasyonu kimliği okunamadı."));
                return 1;
            }
            admin::registerWorkstation(db, ident, QStringLiteral("DEMO"), passwords::hash(QStringLiteral("DEMO123")),
                                       demo::DealerAccount);
            print(QStringLiteral("Bu iş istasyonu (%1) demo bayi için kaydedildi.").arg(ident));
            print(QStringLiteral("Kullanıcı adı: DEMO   Şifre: DEMO123"));
            return 0;
        }
    } catch (const ServerError &e) {
        printError(e.message());
        return stopRequested() ? 0 : 1;
    }
    // The normal result is -1, go on serving; a stop requested during setup ends the run with 0
    // instead.
    return stopRequested() ? 0 : -1;
    }();
    // For the admin results, this thread's connection is closed before returning; the serving path
    // keeps it until shutdown.
    if (adminResult >= 0) {
        store::closeThreadDatabase();
        return adminResult;
    }

    // --files wins; otherwise "files" beside the SQLite file, or under the current folder for
    // PostgreSQL. For example, /var/lib/d/dalmiro.sqlite gives /var/lib/d/files.
    const QString filesDir = p.isSet(files) ? p.value(files)
                                            : (config.isPostgres() ? QDir::currentPath() : QFileInfo(config.sqlitePath).absolutePath())
                                                  + QStringLiteral("/files");
    // DosyaIndir hands out the setup program the web side serves.
    setFilesFolder(filesDir);
    // Read now, but the delivery that uses it is created only after the servers are listening.
    const mail::DeliverySettings mailSetup = mailSettings(p);
    // /health and /metrics: who may read them, and what is read when they are.
    applyMonitoring(p);
    metrics::setScrapeExtras(scrapeExtras);
    // Resolved once: a later change of what the name resolves to does not move the listeners.
    const std::optional<QHostAddress> listenOn = listenAddressFrom(p.value(listenAddress));
    if (!listenOn) {
        printError(QStringLiteral("--listen \"%1\": bir adres değil ve bir adrese çözülemiyor.").arg(p.value(listenAddress)));
        return 2;
    }
    const QHostAddress address = *listenOn;
    signin::Policy policy;
    // 0 free failures is allowed, so the wait starts from the first wrong password.
    policy.freeUserFailures = std::max(0, p.value(signinFree).toInt());
    policy.freeAddressFailures = std::max(0, p.value(signinFreeAddress).toInt());
    // The first delay is at least 1 ms, and the longest is never below it: --signin-delay 500 with
    // --signin-max-delay 100 gives a longest wait of 500.
    policy.firstDelayMs = std::max(1, p.value(signinDelay).toInt());
    policy.maxDelayMs = std::max(policy.firstDelayMs, p.value(signinMaxDelay).toInt());
    signin::setPolicy(policy);
    // Each request limit is at least 1.
    setRequestLimits({std::max(1, p.value(requestsHour).toInt()), std::max(1, p.value(requestsDay).toInt()),
                      std::max(1, p.value(requestsAddress).toInt())});
    PaymentLimits paymentLimit;
    // At least 1 TL; a value that does not parse reads as 0.0 and so becomes 1.
    paymentLimit.ceiling = std::max(1.0, p.value(paymentCeiling).toDouble());
    setPaymentLimits(paymentLimit);
#ifdef __GLIBC__
    // Buffers up to 8 MiB (a request frame, a search's packet of 5,000 rows)
    // stay with the threads' heaps for the next call, and a heap keeps up to
    // 8 MiB it no longer uses: memory the system had to map afresh for
    // every call was faulted in page by page (a fault costs 13-22 us here,
    // some 50 a call with large results). Larger ones come from the system
    // and go back to it.
    mallopt(M_MMAP_THRESHOLD, 8 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 8 * 1024 * 1024);
#endif

    // Within the open-file limit: a process that runs out of descriptors
    // dies, so the connection caps leave room for everything else.
    const OpenFileLimit openFiles = raiseOpenFileLimit();
    const bool webOn = p.value(webPort).toInt() >= 0;
    RpcLimits limits = limitsFrom(p);
    WebLimits webLimits;
    webLimits.maxConnections = std::max(1, p.value(webConnections).toInt());
    webLimits.maxPerAddress = std::max(1, p.value(webPerAddress).toInt());
    // The web side asks for no connections when it is off. The plan's totals replace the
    // configured ones.
    const ConnectionPlan plan =
        planConnections(openFiles.now, limits.maxConnections, webOn ? webLimits.maxConnections : 0, config.isPostgres());
    limits.maxConnections = plan.rpcConnections;
    // The per-address cap cannot exceed the total: a plan of 50 connections with a per-address cap
    // of 200 gives 50.
    limits.maxPerAddress = std::min(limits.maxPerAddress, limits.maxConnections);
    webLimits.maxConnections = plan.webConnections;
    webLimits.maxPerAddress = std::min(webLimits.maxPerAddress, webLimits.maxConnections);
    // The "(raised from ...)" part is printed only when the limit changed.
    print(QStringLiteral("dalmiro-server: open files up to %1%2: %3 remote-call connections (%4 from one address, %5 per user),"
                         " %6")
              .arg(openFiles.now)
              .arg(openFiles.before != openFiles.now ? QStringLiteral(" (raised from %1)").arg(openFiles.before) : QString())
              .arg(limits.maxConnections)
              .arg(limits.maxPerAddress)
              .arg(limits.maxPerUser)
              .arg(webOn ? QStringLiteral("%1 web connections (%2 from one address)")
                               .arg(webLimits.maxConnections)
                               .arg(webLimits.maxPerAddress)
                         : QStringLiteral("web side off")));
    auto rpcServer = std::make_unique<RpcServer>(defaultDispatcher());
    rpcServer->setLimits(limits);
    bool plainKnown = false;
    // Any text other than loopback, yes or no leaves plainKnown false; this is checked before
    // listening, so a bad value ends the run with 2 without binding anything.
    rpcServer->setPlainTcp(rpc::plainTcpFrom(p.value(plainTcp), &plainKnown));
    if (!plainKnown) {
        printError(QStringLiteral("--plain-tcp loopback, yes ya da no olmalı."));
        return 2;
    }
    // A TLS failure does not stop the server: calls then come over plain TCP only, within what
    // --plain-tcp allows.
    if (!rpcServer->setTlsIdentity(tls.keyPem, tls.certificatePem))
        printError(QStringLiteral("TLS kullanılamıyor (OpenSSL yüklenemedi ya da anahtar bozuk); yalnızca düz TCP."));
    // A failed bind of the remote-call port ends the run with 1; failures of the web ports below
    // are only reported.
    if (!rpcServer->listen(address, quint16(p.value(port).toUInt()))) {
        printError(QStringLiteral("port %1 dinlenemiyor: %2").arg(p.value(port), rpcServer->errorString()));
        return 1;
    }
    std::unique_ptr<WebThread> web;
    quint16 webBound = 0;
    quint16 webTlsBound = 0;
    if (webOn) {
        // Done before the web thread starts serving files; a true result means a demo setup file
        // was removed because this database is not a demo one.
        if (provideSetupProgram(filesDir, demoDatabase))
            print(QStringLiteral("Demo kurulum dosyası kaldırıldı: bu veritabanı demo değil (%1/exe).").arg(filesDir));
        web = std::make_unique<WebThread>(filesDir, webLimits);
        const int tlsPort = p.value(webTlsPort).toInt();
        // Each bound port is 0 when it could not be opened; the TLS port is passed as an int so
        // that -1 reaches the web side unchanged.
        const WebThread::Ports bound = web->start(address, quint16(p.value(webPort).toInt()), tlsPort, tls);
        webBound = bound.plain;
        webTlsBound = bound.tls;
        // A failed plain port leaves the web side off; a TLS failure is reported only when a TLS
        // port was asked for.
        if (webBound == 0)
            printError(QStringLiteral("web portu %1 dinlenemiyor; web tarafı kapalı.").arg(p.value(webPort)));
        else if (tlsPort >= 0 && webTlsBound == 0)
            printError(QStringLiteral("güvenli web portu %1 açılamadı (%2); ödeme sayfası ödeme almıyor.")
                           .arg(p.value(webTlsPort), bound.tlsError));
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
    // The option values in force now; a reload compares against them and updates them through the
    // pointer.
    QHash<QString, QString> applied = snapshot(p, options);
    // Captures locals by reference; they live until runServer returns, which is after the event
    // loop ends.
    reloadOnHangup(app, [&] { reloadSettings(settings.commandLine, options, &applied, *mailer); });
    // webBound is 0 both when the web side is off and when its port could not be bound.
    const QString webPorts = !webBound ? QStringLiteral("web side off")
                             : webTlsBound ? QStringLiteral("web port %1, secure web port %2").arg(webBound).arg(webTlsBound)
                                           : QStringLiteral("web port %1").arg(webBound);
    print(QStringLiteral("dalmiro-server: listening on port %1, %2, database %3")
              .arg(rpcServer->serverPort())
              .arg(webPorts)
              .arg(config.isPostgres() ? QStringLiteral("PostgreSQL") : config.sqlitePath));
    // Sent only after every listener is bound, so the service manager sees the server as ready
    // only when it takes calls.
    systemd::ready(QStringLiteral("port %1, %2; posta %3")
                       .arg(rpcServer->serverPort())
                       .arg(webPorts, mailSetup.smtp.enabled() ? mailSetup.smtp.host : QStringLiteral("kapalı")));
    // Returns when quit is called: on a stop signal, or when standard input closes.
    const int rc = app.exec();
    systemd::stopping();
    // Delivery stops first, then the servers stop taking calls, and only then are the database
    // connections closed.
    mailer.reset();
    // The serving threads end with their servers and close their database
    // connections as they go: the process must not end under them.
    rpcServer.reset();
    web.reset();
    store::closeThreadDatabase();
    // Blocks until the other threads' connections are closed, so the process does not end under
    // them.
    store::waitForThreadDatabases();
    return rc;
}

} // namespace server
