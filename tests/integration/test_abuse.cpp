// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The real server under hostile or broken callers: connection caps, handshake
// and frame deadlines, memory that follows what arrives, a stopped server,
// and the web side's limits.
#include "core/utils.h"
#include "platform/rpc/connection.h"
#include "platform/rpc/error.h"
#include "platform/rpc/frame.h"
#include "remote/proxim.h"
#include "support/fakeserver.h"
#include "support/serverfixture.h"

#include <QCborMap>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTest>
#include <QtEndian>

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

    void connectionsOverTheCapsAreRefusedAtOnce()
    {
        // 20 per address, 50 in all.
        Sockets first = openFrom(u"127.0.1.1"_s, 30, strict.port());
        Sockets second = openFrom(u"127.0.1.2"_s, 30, strict.port());
        QElapsedTimer t;
        t.start();
        int refused = 0;
        for (auto *group : {&first, &second})
            for (int i = 20; i < 30; ++i)
                refused += closedWithin(*(*group)[i], 1000) ? 1 : 0;
        QCOMPARE(refused, 20);
        QVERIFY2(t.elapsed() < 1500, "refused connections are closed at once, not queued");
        QCOMPARE(stillOpen(first) + stillOpen(second), 40);

        // Ten places left in all, whatever the address; then the legitimate
        // caller too is turned away at once rather than left waiting.
        Sockets third = openFrom(u"127.0.1.3"_s, 15, strict.port());
        QTRY_COMPARE_WITH_TIMEOUT(stillOpen(third), 10, 2000);
        t.start();
        QCOMPARE(timedEcho(strict), -1);
        QVERIFY(t.elapsed() < 1000);
        // Places are given back as hanging callers leave.
        third.clear();
        QTRY_VERIFY_WITH_TIMEOUT(timedEcho(strict) >= 0, 2000);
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
