// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The real server under hostile or broken callers: connection caps, handshake
// and frame deadlines, memory that follows what arrives, a stopped server,
// and the web side's limits.
#include "core/utils.h"
#include "platform/rpc/connection.h"
#include "platform/rpc/error.h"
#include "platform/rpc/frame.h"
#include "remote/proxim.h"
#include "platform/dataset/dataset.h"
#include "support/fakeserver.h"
#include "support/network.h"
#include "support/serverfixture.h"

#include <QCborMap>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <sys/resource.h>

#include <csignal>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using Sockets = std::vector<std::unique_ptr<QTcpSocket>>;

// Opens count connections from a loopback address of their own (all of
// 127.0.0.0/8 is this machine), so the server counts them apart from the
// test's own calls.
Sockets openFrom(const QString &source, int count, quint16 port)
{
    Sockets sockets;
    for (int i = 0; i < count; ++i) {
        auto s = std::make_unique<QTcpSocket>();
        s->bind(QHostAddress(source), 0);
        s->connectToHost(QHostAddress::LocalHost, port);
        sockets.push_back(std::move(s));
    }
    for (auto &s : sockets)
        s->waitForConnected(5000);
    return sockets;
}

// Waits until the server has closed the socket; false when it is still open
// after ms.
bool closedWithin(QTcpSocket &s, int ms)
{
    QElapsedTimer t;
    t.start();
    while (s.state() == QAbstractSocket::ConnectedState && t.elapsed() < ms) {
        s.waitForReadyRead(std::max<int>(1, ms - int(t.elapsed())));
        s.readAll();
    }
    return s.state() != QAbstractSocket::ConnectedState;
}

int stillOpen(Sockets &sockets)
{
    int open = 0;
    for (auto &s : sockets) {
        s->waitForReadyRead(0);
        open += s->state() == QAbstractSocket::ConnectedState ? 1 : 0;
    }
    return open;
}

// A field of /proc/PID/status in KiB (VmData: the heap and every other
// private mapping, touched or not).
qint64 statusKiB(qint64 pid, const char *field)
{
    QFile f(u"/proc/%1/status"_s.arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpression re(QLatin1StringView(field) + u":\\s+(\\d+) kB"_s);
    return re.match(QString::fromLatin1(f.readAll())).captured(1).toLongLong();
}

QByteArray lengthPrefix(quint32 length)
{
    QByteArray prefix(4, '\0');
    qToBigEndian<quint32>(length, prefix.data());
    return prefix;
}

// Sends the greeting and waits for the answer.
bool greet(QTcpSocket &s)
{
    s.write(rawHelloFrame());
    if (!s.waitForBytesWritten(5000))
        return false;
    QByteArray got;
    while (got.size() < 4 || got.size() < 4 + qsizetype(qFromBigEndian<quint32>(got.constData()))) {
        if (!s.waitForReadyRead(5000))
            return false;
        got += s.readAll();
    }
    return got.contains("dalmiro-rpc");
}

// Opens count connections from source and greets each that is still open.
Sockets openGreeted(const QString &source, int count, quint16 port)
{
    Sockets sockets = openFrom(source, count, port);
    for (auto &s : sockets) {
        if (s->state() == QAbstractSocket::ConnectedState)
            greet(*s);
    }
    return sockets;
}

QString echo(rpc::Connection &c, const QString &text)
{
    TServerMethods1Client proxy(&c);
    return proxy.EchoString(text);
}

} // namespace

class TestAbuse : public QObject
{
    Q_OBJECT

    // Short deadlines and small caps, so each case takes a moment.
    ServerFixture strict;
    const int handshakeMs = 600;
    const int frameMs = 900;

    // The legitimate caller: connects and calls; how long it took, or -1
    // when it failed.
    static qint64 timedEcho(ServerFixture &server)
    {
        QElapsedTimer t;
        t.start();
        try {
            auto c = server.connection();
            c->open();
            return echo(*c, u"buradayım"_s) == u"buradayım"_s ? t.elapsed() : -1;
        } catch (const rpc::Error &) {
            return -1;
        }
    }

    // A server with small limits of every kind (its own, so each case starts
    // from nothing held).
    ServerFixture m_tight;
    ServerFixture *tight()
    {
        ServerFixture &server = m_tight;
        if (!server.isRunning()
            && !server.start({u"--idle-unsigned-timeout"_s, u"1000"_s, u"--idle-timeout"_s, u"5000"_s, u"--thread-expiry"_s,
                              u"300"_s, u"--max-pending-bytes"_s, QString::number(3 << 20), u"--max-web-connections"_s, u"10"_s,
                              u"--max-web-per-address"_s, u"4"_s, u"--max-per-user"_s, u"2"_s}))
            qWarning("%s", qPrintable(server.log()));
        return &server;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(strict.start({u"--handshake-timeout"_s, QString::number(handshakeMs), u"--frame-timeout"_s,
                               QString::number(frameMs), u"--max-per-address"_s, u"20"_s, u"--max-connections"_s, u"50"_s,
                               u"--max-frame"_s, QString::number(16 << 20)}),
                 qPrintable(strict.log()));
    }

    void legitimateCallWhileManyConnectionsHang()
    {
        // The default limits, with 300 callers from ten addresses hanging on:
        // silent, inside a greeting, and inside a request after greeting.
        ServerFixture server;
        QVERIFY2(server.start(), qPrintable(server.log()));
        Sockets hanging;
        for (int a = 0; a < 10; ++a) {
            Sockets some = openFrom(u"127.0.0.%1"_s.arg(a + 2), 30, server.port());
            for (int i = 0; i < int(some.size()); ++i) {
                QTcpSocket &s = *some[i];
                if (i % 3 == 1)
                    s.write(rawHelloFrame().left(7));
                if (i % 3 == 2 && greet(s))
                    s.write(lengthPrefix(200) + "\xa2");
                s.flush();
                hanging.push_back(std::move(some[i]));
            }
        }
        QCOMPARE(stillOpen(hanging), 300);
        const qint64 ms = timedEcho(server);
        QVERIFY2(ms >= 0 && ms < 1000, qPrintable(u"%1 ms"_s.arg(ms)));
        QCOMPARE(stillOpen(hanging), 300);
    }

    void connectionsOverTheCapsMakeWay()
    {
        // 20 per address, 50 in all. Callers that are not signed in and only
        // wait hold no place a newer caller needs: over a cap, the one that
        // waited longest is closed at once, nothing queues.
        Sockets first = openGreeted(u"127.0.1.1"_s, 30, strict.port());
        Sockets second = openGreeted(u"127.0.1.2"_s, 30, strict.port());
        QTRY_COMPARE_WITH_TIMEOUT(stillOpen(first) + stillOpen(second), 40, 1500);
        QCOMPARE(stillOpen(first), 20);
        Sockets third = openGreeted(u"127.0.1.3"_s, 15, strict.port());
        QTRY_COMPARE_WITH_TIMEOUT(stillOpen(first) + stillOpen(second) + stillOpen(third), 50, 1500);
        QCOMPARE(stillOpen(third), 15);

        // However full, the legitimate caller gets in at once, and so does a
        // signed-in dealer, who keeps its place.
        QVERIFY(timedEcho(strict) >= 0);
        auto dealer = strict.connectionAs(ServerFixture::demoAccount(ServerFixture::DealerAccount));
        dealer->open();
        TServerMethods1Client proxy(dealer.get());
        QCOMPARE(proxy.EchoString(u"bayi"_s), u"bayi"_s);
        Sockets fourth = openGreeted(u"127.0.1.4"_s, 20, strict.port());
        QTRY_COMPARE_WITH_TIMEOUT(stillOpen(fourth), 20, 1500);
        QCOMPARE(proxy.EchoString(u"hâlâ"_s), u"hâlâ"_s);
    }

    // Under the usual soft limit of 1024 open files (and with the hard limit
    // there too, so the server cannot raise it), floods of idle web and
    // remote-call connections are refused or make way; the server stays up
    // and serves a signed-in dealer.
    void withinTheFileLimit_data()
    {
        QTest::addColumn<QString>("limit");
        QTest::addColumn<QString>("said");
        QTest::newRow("soft limit 1024") << u"ulimit -S -n 1024"_s << u"(raised from 1024)"_s;
        QTest::newRow("hard limit 1024") << u"ulimit -n 1024"_s << u"open files up to 1024:"_s;
    }

    void withinTheFileLimit()
    {
        QFETCH(QString, limit);
        // This process needs some 1,500 descriptors of its own.
        rlimit own{};
        getrlimit(RLIMIT_NOFILE, &own);
        if (own.rlim_max != RLIM_INFINITY && own.rlim_max < 4096)
            QSKIP("the hard open-file limit of this test is below 4096");
        own.rlim_cur = own.rlim_max;
        setrlimit(RLIMIT_NOFILE, &own);

        QTemporaryDir dir;
        const QString real = qEnvironmentVariable("DALMIRO_SERVER_BIN");
        const QString wrapper = dir.filePath(u"limited-server"_s);
        QFile script(wrapper);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(u"#!/bin/bash\n%1 || exit 9\nexec \"%2\" \"$@\"\n"_s.arg(limit, real).toUtf8());
        script.close();
        QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        qputenv("DALMIRO_SERVER_BIN", wrapper.toUtf8());
        ServerFixture limited;
        const bool started = limited.start();
        qputenv("DALMIRO_SERVER_BIN", real.toUtf8());
        QVERIFY2(started, qPrintable(limited.log()));
        QFETCH(QString, said);
        QVERIFY2(limited.log().contains(said), qPrintable(limited.log()));

        // 1,100 idle web connections from 40 addresses, then 300 remote-call
        // connections that only say hello, from 10.
        Sockets web;
        for (int a = 0; a < 40; ++a) {
            Sockets some = openFrom(u"127.0.6.%1"_s.arg(a + 1), 28, limited.webPort());
            std::move(some.begin(), some.end(), std::back_inserter(web));
        }
        Sockets rpc;
        for (int a = 0; a < 10; ++a) {
            Sockets some = openGreeted(u"127.0.7.%1"_s.arg(a + 1), 30, limited.port());
            std::move(some.begin(), some.end(), std::back_inserter(rpc));
        }
        QVERIFY(limited.isRunning());
        QVERIFY(stillOpen(web) < 1100);

        auto dealer = limited.connectionAs(ServerFixture::demoAccount(ServerFixture::DealerAccount));
        dealer->open();
        TServerMethods1Client proxy(dealer.get());
        ds::DataSet basket;
        QVERIFY(basket.loadPacket(proxy.SepetVer2(ServerFixture::DealerAccount)));
        QVERIFY(limited.isRunning());
        QVERIFY(!limited.log().contains(u"Too many open files"_s));

        // The web side serves again once its callers leave.
        web.clear();
        QTRY_COMPARE_WITH_TIMEOUT(testsupport::httpCall(QUrl(u"http://127.0.0.1:%1/ip.php"_s.arg(limited.webPort()))).status, 200,
                                  5000);
    }

    // Not signed in, a connection waits seconds between calls; signed in,
    // longer; a user holds a few connections, the one that waited longest
    // making way.
    void idleLimits()
    {
        ServerFixture &server = *tight();
        QVERIFY(server.isRunning());
        const ServerFixture::Account demo = ServerFixture::demoAccount(ServerFixture::DealerAccount);
        std::vector<std::unique_ptr<rpc::Connection>> signedIn;
        for (int i = 0; i < 3; ++i) {
            signedIn.push_back(server.connectionAs(demo));
            signedIn.back()->open();
            QCOMPARE(echo(*signedIn.back(), u"ben"_s), u"ben"_s);
        }
        Sockets anonymous = openGreeted(u"127.0.8.1"_s, 1, server.port());
        QVERIFY(closedWithin(*anonymous.front(), 3000));
        // Longer than the short limit: the last two signed in are still there.
        QCOMPARE(echo(*signedIn[1], u"hâlâ"_s), u"hâlâ"_s);
        QCOMPARE(echo(*signedIn[2], u"hâlâ"_s), u"hâlâ"_s);
        // The first made way for the third: the user's third connection.
        QVERIFY_THROWS_EXCEPTION(rpc::Error, echo(*signedIn[0], u"yok"_s));
    }

    // Threads of connections gone end; the frames being received share a
    // budget, and a frame's memory goes back once it is done.
    void memoryAndThreadsAreGivenBack()
    {
        ServerFixture &server = *tight();
        QVERIFY(server.isRunning());
        const qint64 pid = server.pid();
        const auto threads = [pid] {
            QFile f(u"/proc/%1/status"_s.arg(pid));
            f.open(QIODevice::ReadOnly);
            return QRegularExpression(u"Threads:\\s+(\\d+)"_s).match(QString::fromLatin1(f.readAll())).captured(1).toInt();
        };
        const int before = threads();
        {
            Sockets many = openGreeted(u"127.0.8.3"_s, 40, server.port());
            QVERIFY(threads() >= before + 10);
        }
        QTRY_VERIFY_WITH_TIMEOUT(threads() <= before + 2, 5000);

        // Ten frames of nearly 1 MiB each, partly sent: the 3 MiB budget holds
        // three of them, the others are closed.
        const qint64 rss = statusKiB(pid, "VmRSS");
        Sockets senders = openGreeted(u"127.0.8.4"_s, 10, server.port());
        for (auto &s : senders) {
            s->write(lengthPrefix(1000000) + QByteArray(900000, '\x80'));
            s->flush();
        }
        QTRY_VERIFY_WITH_TIMEOUT(stillOpen(senders) <= 4, 5000);
        QVERIFY(stillOpen(senders) >= 2);
        const qint64 grown = statusKiB(pid, "VmRSS") - rss;
        QVERIFY2(grown < 16 * 1024, qPrintable(u"%1 KiB more for ten partly sent frames"_s.arg(grown)));
        senders.clear();
        QVERIFY(timedEcho(server) >= 0);
    }

    // The web side has caps of its own, like the remote-call port.
    void webConnectionsAreCapped()
    {
        ServerFixture &server = *tight();
        QVERIFY(server.isRunning());
        Sockets one = openFrom(u"127.0.9.1"_s, 6, server.webPort());
        QTRY_COMPARE_WITH_TIMEOUT(stillOpen(one), 4, 2000);
        Sockets more = openFrom(u"127.0.9.2"_s, 4, server.webPort());
        Sockets over = openFrom(u"127.0.9.3"_s, 4, server.webPort());
        QTRY_COMPARE_WITH_TIMEOUT(stillOpen(one) + stillOpen(more) + stillOpen(over), 10, 2000);
        one.clear();
        more.clear();
        over.clear();
        QTRY_COMPARE_WITH_TIMEOUT(testsupport::httpCall(QUrl(u"http://127.0.0.1:%1/ip.php"_s.arg(server.webPort()))).status, 200,
                                  5000);
        // The same caps on the TLS port, before any handshake.
        Sockets tls = openFrom(u"127.0.9.4"_s, 6, server.webTlsPort());
        QTRY_COMPARE_WITH_TIMEOUT(stillOpen(tls), 4, 2000);
    }

    // A path with a control character is no path: a NUL no longer cuts a
    // file name short.
    void controlCharactersInPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("NUL before a harmless extension") << u"/exe/ZelvarOtoSetup.exe%00.txt"_s << 400;
        QTest::newRow("a line break") << u"/exe/Zelvar%0D%0ASet-Cookie:%20x"_s << 400;
        QTest::newRow("the setup file itself") << u"/exe/ZelvarOtoSetup.exe"_s << 200;
    }

    void controlCharactersInPaths()
    {
        QFETCH(QString, path);
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, strict.webPort());
        QVERIFY(s.waitForConnected(5000));
        s.write("GET " + path.toLatin1() + " HTTP/1.1\r\nHost: x\r\n\r\n");
        QByteArray answer;
        while (!answer.contains("\r\n\r\n") && s.waitForReadyRead(3000))
            answer += s.readAll();
        QFETCH(int, status);
        const QByteArray expected = QByteArray("HTTP/1.1 ") + QByteArray::number(status);
        QVERIFY2(answer.startsWith(expected), answer.left(100).constData());
    }

    // --listen takes an address or a name that resolves to one; anything
    // else stops the server before it listens anywhere.
    void listenTakesAnAddressOrAName()
    {
        ServerFixture named;
        QVERIFY2(named.start({u"--listen"_s, u"localhost"_s}), qPrintable(named.log()));
        for (const quint16 port : {named.port(), named.webPort()}) {
            QTcpSocket elsewhere;
            elsewhere.connectToHost(QHostAddress(u"127.0.0.2"_s), port);
            QVERIFY(!elsewhere.waitForConnected(2000));
            QTcpSocket here;
            here.connectToHost(QHostAddress::LocalHost, port);
            QVERIFY(here.waitForConnected(2000));
        }
        QProcess typo;
        typo.setProcessChannelMode(QProcess::MergedChannels);
        typo.start(qEnvironmentVariable("DALMIRO_SERVER_BIN"),
                   {u"--database"_s, strict.databasePath(), u"--port"_s, u"0"_s, u"--web-port"_s, u"-1"_s, u"--listen"_s,
                    u"127.0.0.1x"_s});
        QVERIFY(typo.waitForFinished(30000));
        QCOMPARE(typo.exitCode(), 2);
        const QString said = QString::fromUtf8(typo.readAll());
        QVERIFY2(said.contains(u"--listen \"127.0.0.1x\""_s) && !said.contains(u"listening"_s), qPrintable(said));
    }

    void deadlinesCoverWholeFrames_data()
    {
        QTest::addColumn<bool>("greetFirst");
        QTest::addColumn<QByteArray>("trickle");
        QTest::addColumn<int>("deadline");
        QTest::newRow("silent before the greeting") << false << QByteArray() << handshakeMs;
        QTest::newRow("greeting trickled") << false << rawHelloFrame() << handshakeMs;
        QTest::newRow("request trickled") << true
                                          << rawFrame(QCborValue(QCborMap{{u"command"_s, u"TServerMethods1.EchoString"_s},
                                                                          {u"params"_s, QCborArray{u"x"_s}}})
                                                          .toCbor())
                                          << frameMs;
    }

    void deadlinesCoverWholeFrames()
    {
        QFETCH(bool, greetFirst);
        QFETCH(QByteArray, trickle);
        QFETCH(int, deadline);
        Sockets one = openFrom(u"127.0.2.1"_s, 1, strict.port());
        QTcpSocket &s = *one.front();
        if (greetFirst)
            QVERIFY(greet(s));
        QElapsedTimer t;
        t.start();
        // One byte every 50 ms: each arrival would renew a per-byte time-out.
        for (qsizetype i = 0; i < trickle.size() - 1 && s.state() == QAbstractSocket::ConnectedState; ++i) {
            s.write(trickle.mid(i, 1));
            s.waitForBytesWritten(1000);
            closedWithin(s, 50);
        }
        QVERIFY(closedWithin(s, 3 * deadline));
        QVERIFY2(t.elapsed() < deadline + 1000, qPrintable(u"closed after %1 ms"_s.arg(t.elapsed())));
        QVERIFY(timedEcho(strict) >= 0);
    }

    void largeAnnouncementsCostNothingUntilTheBytesCome()
    {
        const qint64 pid = strict.pid();
        QVERIFY(statusKiB(pid, "VmData") > 0);
        // Before the greeting: 16 MiB announced and sent is refused at its
        // length, whatever follows.
        Sockets early = openFrom(u"127.0.3.1"_s, 5, strict.port());
        QTest::qWait(200); // their threads are there before the measure
        const qint64 before = statusKiB(pid, "VmData");
        for (auto &s : early) {
            s->write(lengthPrefix(16 << 20));
            s->write(QByteArray(4 << 20, '\x80'));
        }
        QTest::qWait(300);
        const qint64 early16 = statusKiB(pid, "VmData") - before;
        QVERIFY2(early16 < 16 * 1024, qPrintable(u"%1 KiB more for 5 early 16 MiB frames"_s.arg(early16)));
        for (auto &s : early)
            QVERIFY(closedWithin(*s, 3000));

        // After the greeting: twenty requests announced at the 16 MiB cap with
        // a few bytes each hold only those bytes.
        Sockets greeted = openFrom(u"127.0.3.2"_s, 20, strict.port());
        for (auto &s : greeted)
            QVERIFY(greet(*s));
        const qint64 ready = statusKiB(pid, "VmData");
        for (auto &s : greeted) {
            s->write(lengthPrefix(16 << 20) + QByteArray(1000, '\x80'));
            s->waitForBytesWritten(1000);
        }
        QTest::qWait(300);
        const qint64 grown = statusKiB(pid, "VmData") - ready;
        QVERIFY2(grown < 20 * 1024, qPrintable(u"%1 KiB more for 20 announced 16 MiB frames"_s.arg(grown)));
        QCOMPARE(stillOpen(greeted), 20);
    }

    void stoppedServerCostsWhatARefusedConnectionCosts()
    {
        // A server that accepts (the kernel does that) but never answers.
        ServerFixture stopped;
        QVERIFY2(stopped.start(), qPrintable(stopped.log()));
        auto c = stopped.connection();
        c->open();
        c->close();
        QCOMPARE(::kill(pid_t(stopped.pid()), SIGSTOP), 0);
        const auto resume = qScopeGuard([&] { ::kill(pid_t(stopped.pid()), SIGCONT); });

        // The first attempt gives a busy server a few seconds to greet; the
        // attempts after one that was not greeted wait only briefly.
        QElapsedTimer t;
        t.start();
        QVERIFY_THROWS_EXCEPTION(rpc::Error, c->open());
        QVERIFY2(t.elapsed() < 4000, qPrintable(u"the first attempt took %1 ms"_s.arg(t.elapsed())));
        t.start();
        QVERIFY_THROWS_EXCEPTION(rpc::Error, c->open());
        QVERIFY2(t.elapsed() < 1000, qPrintable(u"an attempt after it took %1 ms"_s.arg(t.elapsed())));

        // The open-with-retry routine's eleven attempts, without its waits:
        // each costs less than the 500 ms wait that follows it.
        int attempts = 0;
        SetOpenRetryWait([&](int failed) { attempts = failed; });
        t.start();
        QVERIFY(!OpenWithRetry(*c, 0));
        SetOpenRetryWait({});
        QCOMPARE(attempts, OpenRetryAttempts);
        QVERIFY2(t.elapsed() < OpenRetryAttempts * OpenRetryWaitMs, qPrintable(u"%1 ms"_s.arg(t.elapsed())));

        ::kill(pid_t(stopped.pid()), SIGCONT);
        c->open();
        QCOMPARE(echo(*c, u"yine"_s), u"yine"_s);
    }

    void slowReplyAfterTheHandshakeStillArrives()
    {
        // The short deadline is for the handshake only; a reply may take long.
        FakeServer fake([](QTcpSocket &, rpc::FrameChannel &channel) {
            channel.read();
            QTest::qSleep(1200);
            channel.write(QCborMap{{u"values"_s, QCborArray{QCborValue(), u"geç"_s}}});
            channel.flush();
        });
        rpc::Connection c;
        c.setParam(u"HostName"_s, u"127.0.0.1"_s);
        c.setParam(u"Port"_s, QString::number(fake.port()));
        c.open();
        QCOMPARE(echo(c, u"x"_s), u"geç"_s);
    }

    void webSideRefusesLargeBodiesUnread()
    {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, strict.webPort());
        QVERIFY(s.waitForConnected(5000));
        // Only the head goes out; the answer must not wait for the body.
        s.write("POST /formmailgonder.aspx HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                "Content-Length: 209715200\r\n\r\n");
        QByteArray answer;
        while (!answer.contains("\r\n\r\n") && s.waitForReadyRead(3000))
            answer += s.readAll();
        QVERIFY2(answer.startsWith("HTTP/1.1 413"), answer.constData());
        QVERIFY(closedWithin(s, 3000));

        // The same form within the limit is read and answered.
        QTcpSocket ok;
        ok.connectToHost(QHostAddress::LocalHost, strict.webPort());
        QVERIFY(ok.waitForConnected(5000));
        ok.write("POST /formmailgonder.aspx HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                 "Content-Length: 11\r\n\r\nfirmaadi=A&");
        answer.clear();
        while (!answer.contains("</html>") && ok.waitForReadyRead(3000))
            answer += ok.readAll();
        QVERIFY2(answer.startsWith("HTTP/1.1 200"), answer.left(200).constData());
    }

    void webSideListensWhereItIsTold()
    {
        // The fixture says --listen 127.0.0.1: another address of this
        // machine finds nothing on the web port.
        QTcpSocket s;
        s.connectToHost(QHostAddress(u"127.0.0.2"_s), strict.webPort());
        QVERIFY(!s.waitForConnected(2000));
        QTcpSocket ok;
        ok.connectToHost(QHostAddress::LocalHost, strict.webPort());
        QVERIFY(ok.waitForConnected(2000));
    }
};

QTEST_GUILESS_MAIN(TestAbuse)
#include "test_abuse.moc"
