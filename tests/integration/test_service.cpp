// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The server as a service: its settings file (every problem with its line
// and key, the command line over the file, secrets never shown), /health and
// /metrics for the allowed addresses only, a reload on SIGHUP of what can
// change (mail, monitoring) while the rest waits for a restart, and systemd
// told when it is ready, reloading and stopping.
#include "platform/rpc/connection.h"
#include "platform/rpc/error.h"
#include "remote/proxim.h"
#include "support/direct.h"
#include "support/postgres.h"
#include "support/serverfixture.h"
#include "support/smtpsink.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using testsupport::Direct;
using namespace Qt::StringLiterals;

namespace {

// Replaces the whole file (Truncate), so a shorter settings text written before a SIGHUP leaves
// nothing of the earlier one behind. A failed open is recorded as a test failure, but QVERIFY only
// returns from this helper, so the caller goes on to its next step.
void write(const QString &path, const QByteArray &text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// The outcome of one server run. code stays -1 unless the process ended normally, so a crash or a
// timeout fails any test that expects 0 or 2, and the output is still shown.
struct Run
{
    int code = -1;
    QString out, err;
};

// Runs the binary named by DALMIRO_SERVER_BIN to completion, waiting up to 60 seconds. Both output
// channels are read only after it has finished.
Run server(const QStringList &args)
{
    QProcess p;
    p.start(qEnvironmentVariable("DALMIRO_SERVER_BIN"), args);
    Run r;
    // A crash or a timeout keeps the code at -1.
    if (p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit)
        r.code = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// A status of 0 with an empty type and body means no reply came in time.
struct Page
{
    int status = 0;
    QByteArray type, body;
};

// A plain HTTP GET on loopback. QTest::qWaitFor spins the event loop for up to 20 seconds, so no
// separate QEventLoop is needed.
Page get(quint16 port, const QString &path)
{
    QNetworkAccessManager net;
    QNetworkReply *reply = net.get(QNetworkRequest(QUrl(u"http://127.0.0.1:%1%2"_s.arg(port).arg(path))));
    // On a timeout the empty Page is returned, and its status 0 fails every status comparison in
    // the tests.
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 20000))
        return {};
    // Status, Content-Type and body are read together, only once the reply has finished.
    Page p{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(),
           reply->readAll()};
    reply->deleteLater();
    return p;
}

// The value of one sample line of the Prometheus text, -1 when absent.
double sample(const QByteArray &text, const QString &series)
{
    // The series is matched together with its labels and a following space, so labels must be
    // written exactly as the server prints them. For the line "dalmiro_database_up 1" and the
    // series "dalmiro_database_up" (19 characters), mid(20) gives "1", which is 1.0. The space
    // also keeps a series from matching a longer name that starts with it.
    for (const QByteArray &line : text.split('\n')) {
        const QString l = QString::fromUtf8(line);
        if (l.startsWith(series + u' '))
            return l.mid(series.size() + 1).toDouble();
    }
    return -1;
}

// Writes one outbox row straight into the server's SQLite file and returns its id, or 0 if the
// open or the insert fails. The connection name depends on the subject, so every call gets its own
// name, and the 10-second busy timeout lets the insert wait while the server holds a write lock.
qint64 queueMail(const QString &database, const QString &subject)
{
    const QString name = u"q-"_s + subject;
    qint64 id = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(database);
        db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=10000"_s);
        if (db.open()) {
            QSqlQuery q(db);
            // Only the subject is bound. The other columns are fixed values that satisfy the
            // table.
            q.prepare(u"INSERT INTO giden_posta (idsi, baslik, konu, alanlar, zaman) VALUES ('PC', ?, 'x', '{}', datetime('now', 'localtime'))"_s);
            q.addBindValue(subject);
            if (q.exec())
                id = q.lastInsertId().toLongLong();
        }
    }
    // This is called after the block ends, so no QSqlDatabase or QSqlQuery still uses the
    // connection when Qt removes it.
    QSqlDatabase::removeDatabase(name);
    return id;
}

// A datagram socket standing in for systemd's notification socket.
class NotifySocket
{
public:
    // The path is cut to leave the last byte of sun_path as the terminator of the zero-filled
    // address. bound() reports whether bind succeeded, and the test checks it before it sets
    // NOTIFY_SOCKET.
    explicit NotifySocket(const QString &path) : m_path(path)
    {
        m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un a = {};
        a.sun_family = AF_UNIX;
        const QByteArray p = QFile::encodeName(path);
        std::memcpy(a.sun_path, p.constData(), size_t(std::min<qsizetype>(p.size(), sizeof a.sun_path - 1)));
        m_bound = ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    }
    // The socket file itself lives in the test's temporary directory and goes away with it.
    ~NotifySocket() { ::close(m_fd); }
    bool bound() const { return m_bound; }
    /// Messages received so far (waits up to ms for the first new one).
    QStringList receive(int ms)
    {
        // The first poll waits up to ms. After each datagram ms drops to 0, so the loop takes in
        // whatever is already queued without waiting again. The list returned holds every message
        // since construction, so callers index it from the first READY.
        pollfd p{m_fd, POLLIN, 0};
        while (::poll(&p, 1, ms) > 0) {
            char buffer[4096];
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            // An error or an empty datagram ends the drain.
            if (n <= 0)
                break;
            m_messages << QString::fromUtf8(buffer, n);
            ms = 0;
        }
        return m_messages;
    }

private:
    QString m_path;
    int m_fd = -1;
    bool m_bound = false;
    QStringList m_messages;
};

} // namespace

class TestService : public QObject
{
    Q_OBJECT

    QString m_pgWhy;

private slots:
    // Each row gives the file text, extra arguments, the expected exit code, strings that must
    // appear in the output and strings that must not. "@DIR" is replaced by the temporary
    // directory, and "@shipped" selects the packaged file.
    void settingsFile_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("hidden");
        // The two secrets appear here so that the "hidden" column can prove they never reach the
        // output, where they are shown as ****.
        const QByteArray good = "# settings\n[database]\ndatabase = /tmp/dalmiro-service-test.sqlite\n"
                                "pg = host=/nowhere dbname=x password=GIZLI-PG\n\n[mail]\nmail-host = 127.0.0.1\nmail-tls = none\n"
                                "mail-from = b2b@zelvar.example\nmail-to = siparis@zelvar.example\nmail-password = GIZLI-MAIL\n"
                                "port = 1\ndemo = evet\n";
        QTest::newRow("effective, with where each came from")
            << good << QStringList{u"--check-config"_s, u"--port"_s, u"9999"_s} << 0
            << QStringList{u"port = 9999"_s, u"komut satırı"_s, u"database = /tmp/dalmiro-service-test.sqlite"_s, u"CONF:3"_s,
                           u"pg = host=/nowhere dbname=x password=****"_s, u"mail-password = ****"_s, u"demo = true"_s,
                           u"mail-retry-first = 60"_s, u"varsayılan"_s}
            << QStringList{u"GIZLI"_s};
        QTest::newRow("every problem with its line and key")
            << QByteArray("port = 70000\nporty = 1\ninit = true\nmail-tls = ssl\ngarbage line\nport = 1\n"
                          "metrics-allow = 10.0.0.0/8 nonsense\ndemo = belki\n")
            << QStringList{u"--check-config"_s} << 2
            << QStringList{u"CONF:1: port: 0 ile 65535 arasında olmalı"_s, u"CONF:2: porty: bilinmeyen ayar"_s,
                           u"CONF:3: init: yalnızca komut satırında"_s, u"CONF:4: mail-tls: starttls, tls, none olmalı"_s,
                           u"CONF:5: \"anahtar = değer\" biçiminde değil"_s, u"CONF:6: port: ikinci kez verilmiş (ilki 1. satırda)"_s,
                           u"CONF:7: metrics-allow: \"nonsense\""_s, u"CONF:8: demo: true ya da false olmalı"_s}
            << QStringList{};
        // There is no --check-config here, so settingsFile passes a --database. The last check in
        // settingsFile then proves the server stopped before creating that file.
        QTest::newRow("a server does not start on it either")
            << QByteArray("port = 70000\n") << QStringList{} << 2 << QStringList{u"CONF:1: port: 0 ile 65535"_s} << QStringList{};
        QTest::newRow("mail settings that cannot work together")
            << QByteArray("mail-host = smtp.example.com\nmail-tls = none\nmail-from = a@zelvar.example\nmail-to = b@zelvar.example\n")
            << QStringList{u"--check-config"_s} << 2
            << QStringList{u"CONF:2: mail-tls: none yalnızca bu makinedeki"_s} << QStringList{};
        // The same file passes once --mail-tls starttls replaces the file's none.
        QTest::newRow("the command line's value is the one judged")
            << QByteArray("mail-host = smtp.example.com\nmail-tls = none\nmail-from = a@zelvar.example\nmail-to = b@zelvar.example\n")
            << QStringList{u"--check-config"_s, u"--mail-tls"_s, u"starttls"_s} << 0 << QStringList{u"mail-tls = starttls"_s}
            << QStringList{};
        QTest::newRow("a secret file that cannot be read")
            << QByteArray("\n\nmail-password-file = /nonexistent/mail.secret\n") << QStringList{u"--check-config"_s} << 2
            << QStringList{u"CONF:3: mail-password-file: /nonexistent/mail.secret okunamıyor"_s} << QStringList{};
        // settingsFile writes pg.secret with a blank inside it. The file's contents must not be
        // echoed in the complaint.
        QTest::newRow("a PostgreSQL password with a blank")
            << QByteArray("pg = host=/nowhere dbname=x user=y\npg-password-file = @DIR/pg.secret\n") << QStringList{u"--check-config"_s}
            << 2 << QStringList{u"CONF:2: pg-password-file: şifrede boşluk var"_s} << QStringList{u"iki kelime"_s};
        QTest::newRow("the settings the package ships")
            << QByteArray("@shipped") << QStringList{u"--check-config"_s} << 0
            << QStringList{u"database = /var/lib/dalmiro/dalmiro.sqlite"_s, u"metrics-allow = 127.0.0.1 ::1"_s} << QStringList{};
    }

    void settingsFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, hidden);
        QTemporaryDir dir;
        QString conf = dir.filePath(u"server.conf"_s);
        // pg.secret is written for every row, but only a row that names @DIR/pg.secret reads it.
        write(dir.filePath(u"pg.secret"_s), "iki kelime\n");
        if (file == "@shipped")
            conf = qEnvironmentVariable("DALMIRO_SOURCE_DIR") + u"/packaging/server.conf"_s;
        else
            write(conf, file.replace("@DIR", QFile::encodeName(dir.path())));
        // Runs without --check-config get a database path inside the temporary directory, so a
        // server that did start could never touch a shared file.
        const Run r = server(QStringList{u"--config"_s, conf} + args
                             + (args.contains(u"--check-config"_s) ? QStringList{} : QStringList{u"--database"_s, dir.filePath(u"d.sqlite"_s)}));
        QString all = r.out + r.err;
        // The temporary path is replaced with CONF so that expectations stay the same wherever the
        // directory is created.
        all.replace(conf, u"CONF"_s);
        QVERIFY2(r.code == code, qPrintable(u"exit %1\n%2"_s.arg(r.code).arg(all)));
        for (const QString &s : shown)
            QVERIFY2(all.contains(s), qPrintable(s + u" not in:\n"_s + all));
        for (const QString &s : hidden)
            QVERIFY2(!all.contains(s), qPrintable(s + u" shown:\n"_s + all));
        // A database file may exist only when the run was expected to succeed.
        QVERIFY(!QFile::exists(dir.filePath(u"d.sqlite"_s)) || code == 0);
    }

    void missingSettingsFile()
    {
        const Run r = server({u"--config"_s, u"/nonexistent/server.conf"_s, u"--check-config"_s});
        // A settings file that cannot be read ends the run with exit code 2, and the message on
        // stderr names the path.
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(u"/nonexistent/server.conf: ayar dosyası okunamıyor"_s), qPrintable(r.err));
    }

    // Only the allowed addresses read them; the counts follow what happened.
    void healthAndMetrics()
    {
        QTemporaryDir dir;
        const QString conf = dir.filePath(u"server.conf"_s);
        // The command line's ports (the fixture's) win over the file's.
        write(conf, "port = 1\nweb-port = -1\nmetrics-allow = 127.0.0.1\n");
        ServerFixture s;
        QVERIFY2(s.start({u"--config"_s, conf}), qPrintable(s.log()));
        // The port is not 1 and the web port is a real one, so neither of the file's values took
        // effect.
        QVERIFY(s.port() != 1 && s.webPort() > 0);

        Page health = get(s.webPort(), u"/health"_s);
        QCOMPARE(health.status, 200);
        QCOMPARE(health.body, QByteArray("ok\n"));

        const int carino = ServerFixture::DealerAccount;
        Direct dealer(s, ServerFixture::demoAccount(carino));
        // The basket is emptied so that this one add and this one order are the only calls the
        // counters below should see.
        dealer.clearBasket();
        dealer.add(150, 2, true);
        // The order is saved from a copy of the basket and counted with result "ok".
        QVERIFY(dealer.proxy()->SiparisKaydet(dealer.copy().release(), carino, 1, 3, u"ölçülen"_s, 5, 3));
        try {
            dealer.proxy()->OncekiSiparisler(1003); // another dealer's account
            QFAIL("another account's orders were served");
        } catch (const rpc::Error &e) {
            // This refusal is what makes the access_denied counter read 1.
            QCOMPARE(e.className(), u"EAccessDenied"_s);
        }
        // A wrong password is counted among the refusals.
        ServerFixture::Account wrong = ServerFixture::demoAccount(carino);
        wrong.password = u"YANLIS"_s;
        try {
            auto c = s.connectionAs(wrong);
            c->open();
            // The call has to go through sign-in, which fails on the wrong password.
            TServerMethods1Client(c.get()).SepetVer2(carino);
            QFAIL("a wrong password was served");
        } catch (const rpc::Error &) {
        }

        const Page m = get(s.webPort(), u"/metrics"_s);
        QCOMPARE(m.status, 200);
        // The Prometheus text exposition format announces version 0.0.4 in its Content-Type.
        QVERIFY2(m.type.startsWith("text/plain; version=0.0.4"), m.type.constData());
        // Well-formed: every line a comment or "name{labels} value".
        static const QRegularExpression line(u"^(#.*|[a-z_]+(\\{([a-z_]+=\"[^\"]*\",?)+\\})? -?[0-9.e+-]+(Inf)?)$"_s);
        for (const QByteArray &l : m.body.split('\n')) {
            if (!l.isEmpty())
                QVERIFY2(line.match(QString::fromUtf8(l)).hasMatch(), l.constData());
        }
        // The server was started by this test and each call was made once, so these counters must
        // read exactly 1.
        QCOMPARE(sample(m.body, u"dalmiro_calls_total{method=\"SiparisKaydet\",result=\"ok\"}"_s), 1.0);
        QCOMPARE(sample(m.body, u"dalmiro_calls_total{method=\"OncekiSiparisler\",result=\"access_denied\"}"_s), 1.0);
        QCOMPARE(sample(m.body, u"dalmiro_call_duration_seconds_count{method=\"SiparisKaydet\"}"_s), 1.0);
        QCOMPARE(sample(m.body, u"dalmiro_call_duration_seconds_bucket{method=\"SiparisKaydet\",le=\"+Inf\"}"_s), 1.0);
        QVERIFY(sample(m.body, u"dalmiro_db_commit_seconds_count"_s) >= 2); // the basket add and the order
        QVERIFY(sample(m.body, u"dalmiro_db_sync_seconds_count"_s) >= 1);
        QCOMPARE(sample(m.body, u"dalmiro_database_up"_s), 1.0);
        // sample returns -1 when a series is absent, so ">= 0" proves only that the series is
        // present.
        QVERIFY(sample(m.body, u"dalmiro_outbox_mails{state=\"waiting\"}"_s) >= 0);
        QVERIFY(sample(m.body, u"dalmiro_connections_total{kind=\"rpc\"}"_s) >= 0);
        QVERIFY(sample(m.body, u"process_open_fds"_s) > 0);
        QCOMPARE(sample(m.body, u"dalmiro_refusals_total{reason=\"signin_wrong_password\"}"_s), 1.0);

        // Anyone else: refused. (Loopback itself taken off the list.)
        write(conf, "metrics-allow = 10.9.9.9\n");
        ::kill(pid_t(s.pid()), SIGHUP);
        QTRY_VERIFY_WITH_TIMEOUT(s.log().contains(u"ayarlar yeniden yüklendi: metrics-allow"_s), 10000);
        QCOMPARE(get(s.webPort(), u"/metrics"_s).status, 403);
        // /health falls under the same allow list as /metrics.
        QCOMPARE(get(s.webPort(), u"/health"_s).status, 403);
    }

    // A reload applies the mail settings at once and tells what waits for a
    // restart; a file with a problem changes nothing.
    void reloadOnHangup()
    {
        // Two sinks make visible which mail-port is in effect, because each mail lands in only one
        // of them.
        SmtpSink first, second;
        QVERIFY(first.start());
        QVERIFY(second.start());
        QTemporaryDir dir;
        const QString conf = dir.filePath(u"server.conf"_s);
        const auto settings = [&](const SmtpSink &sink, const QByteArray &more = {}) -> QByteArray {
            return "mail-host = 127.0.0.1\nmail-tls = none\nmail-from = b2b@zelvar.example\nmail-to = siparis@zelvar.example\n"
                   "mail-poll = 100\nmail-port = "
                   + QByteArray::number(sink.serverPort()) + '\n' + more;
        };
        write(conf, settings(first));
        ServerFixture s;
        QVERIFY2(s.start({u"--config"_s, conf}), qPrintable(s.log()));
        QVERIFY(queueMail(s.databasePath(), u"Birinci"_s) > 0);
        // The first mail has to reach the first sink before the settings change.
        QTRY_COMPARE_WITH_TIMEOUT(first.mails().size(), 1, 15000);

        // max-connections cannot change on reload. It must be named as waiting for a restart while
        // mail-port is applied at once.
        write(conf, settings(second, "max-connections = 7\n"));
        ::kill(pid_t(s.pid()), SIGHUP);
        QTRY_VERIFY_WITH_TIMEOUT(s.log().contains(u"ayarlar yeniden yüklendi: mail-port"_s), 10000);
        QVERIFY2(s.log().contains(u"yeniden başlatınca geçerli olacak: max-connections"_s), qPrintable(s.log()));
        QVERIFY(queueMail(s.databasePath(), u"İkinci"_s) > 0);
        QTRY_COMPARE_WITH_TIMEOUT(second.mails().size(), 1, 15000);

        // A broken file: logged with its line, the settings stay.
        write(conf, settings(first, "mail-port = 0\n"));
        ::kill(pid_t(s.pid()), SIGHUP);
        QTRY_VERIFY_WITH_TIMEOUT(s.log().contains(u"ayarlar yeniden yüklenmedi"_s), 10000);
        QVERIFY2(s.log().contains(u"server.conf:7: mail-port: ikinci kez"_s), qPrintable(s.log()));
        QVERIFY(queueMail(s.databasePath(), u"Üçüncü"_s) > 0);
        QTRY_COMPARE_WITH_TIMEOUT(second.mails().size(), 2, 15000);
        // Nothing more went to the first sink, which shows the rejected file changed nothing.
        QCOMPARE(first.mails().size(), 1);
        QVERIFY(s.isRunning());
    }

    // systemd learns when the listeners are up, when a reload begins and
    // ends, and when the server stops.
    void notifiesSystemd()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"notify"_s);
        NotifySocket socket(path);
        QVERIFY(socket.bound());
        // NOTIFY_SOCKET is set only while the fixture starts the server and is unset before the
        // test goes on.
        qputenv("NOTIFY_SOCKET", QFile::encodeName(path));
        ServerFixture s;
        const bool started = s.start();
        qunsetenv("NOTIFY_SOCKET");
        QVERIFY2(started, qPrintable(s.log()));
        QStringList got = socket.receive(10000);
        // The first message must be READY=1 with a status that names the listening port.
        QVERIFY2(!got.isEmpty() && got.first().startsWith(u"READY=1\nSTATUS=port %1"_s.arg(s.port())), qPrintable(got.join(u'|')));
        ::kill(pid_t(s.pid()), SIGHUP);
        // Messages accumulate across calls, so three or more means READY, RELOADING and READY
        // again.
        QTRY_VERIFY_WITH_TIMEOUT(socket.receive(100).size() >= 3, 10000);
        got = socket.receive(0);
        // The reload is announced first with RELOADING=1 and is then followed by READY=1.
        QVERIFY2(got[1].startsWith(u"RELOADING=1"_s) && got[2].startsWith(u"READY=1"_s), qPrintable(got.join(u'|')));
        s.stop();
        got = socket.receive(2000);
        // After stop, the last message received must be STOPPING=1.
        QVERIFY2(got.last().startsWith(u"STOPPING=1"_s), qPrintable(got.join(u'|')));
    }

    // dalmiro-admin works on the database the server's settings name.
    void adminTakesTheDatabaseFromTheSettings()
    {
        ServerFixture s;
        QVERIFY2(s.start(), qPrintable(s.log()));
        QTemporaryDir dir;
        const QString conf = dir.filePath(u"server.conf"_s);
        // The admin tool is given only --config, so finding the queued subject in its list proves
        // it took the database path from the [database] section.
        write(conf, "[database]\ndatabase = " + s.databasePath().toUtf8() + "\nmail-host = relay.example\n");
        QVERIFY(queueMail(s.databasePath(), u"Ayarlardan"_s) > 0);
        QProcess p;
        p.start(qEnvironmentVariable("DALMIRO_ADMIN_BIN"), {u"--config"_s, conf, u"posta"_s, u"liste"_s});
        QVERIFY(p.waitForFinished(30000));
        // Both output channels are joined, so the subject may appear in either of them.
        const QString out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        QVERIFY2(p.exitCode() == 0 && out.contains(u"Ayarlardan"_s), qPrintable(out));
    }

    // /health says 503 when the database is gone, and why.
    void healthWithoutTheDatabase()
    {
        // When this returns an empty string, the reason stored in m_pgWhy is handed to
        // POSTGRES_UNAVAILABLE.
        const QString pg = scratchPostgres(u"health"_s, &m_pgWhy);
        if (pg.isEmpty())
            POSTGRES_UNAVAILABLE(m_pgWhy);
        ServerFixture s;
        QVERIFY2(s.start({u"--pg"_s, pg, u"--demo"_s}), qPrintable(s.log()));
        // The server starts out healthy on PostgreSQL.
        QCOMPARE(get(s.webPort(), u"/health"_s).status, 200);
        // The database goes away under the server.
        const QString name = QRegularExpression(u"dbname=(\\S+)"_s).match(pg).captured(1);
        const QString base = qEnvironmentVariable("DALMIRO_TEST_PG");
        {
            QSqlDatabase admin = QSqlDatabase::addDatabase(u"QPSQL"_s, u"dropper"_s);
            // The admin connection is built from the space-separated key=value words of
            // DALMIRO_TEST_PG. Only host, port, user and dbname are used.
            for (const QString &part : base.split(u' ', Qt::SkipEmptyParts)) {
                const QString key = part.section(u'=', 0, 0), value = part.section(u'=', 1);
                if (key == u"host")
                    admin.setHostName(value);
                else if (key == u"port")
                    admin.setPort(value.toInt());
                else if (key == u"user")
                    admin.setUserName(value);
                else if (key == u"dbname")
                    admin.setDatabaseName(value);
            }
            QVERIFY(admin.open());
            QSqlQuery q(admin);
            // WITH (FORCE) ends the other sessions on the database, including the server's own. A
            // plain DROP would fail while those sessions are still open.
            QVERIFY(q.exec(u"DROP DATABASE %1 WITH (FORCE)"_s.arg(name)));
        }
        // The connection is removed after the block, so nothing still uses it.
        QSqlDatabase::removeDatabase(u"dropper"_s);
        const Page health = get(s.webPort(), u"/health"_s);
        // Once its database is gone, /health answers 503, the body starts with the reason, and
        // /metrics reports database_up as 0.
        QCOMPARE(health.status, 503);
        QVERIFY2(QString::fromUtf8(health.body).startsWith(u"veritabanı yanıt vermiyor"_s), health.body.constData());
        QCOMPARE(sample(get(s.webPort(), u"/metrics"_s).body, u"dalmiro_database_up"_s), 0.0);
    }
};

QTEST_GUILESS_MAIN(TestService)
#include "test_service.moc"
