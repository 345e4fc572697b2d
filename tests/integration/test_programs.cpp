// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The command-line programs as an operator runs them: dalmiro-server's
// start and stop, dalmiro-call's arguments.
#include "signin/dosyaindiru.h"
#include "support/network.h"
#include "support/serverfixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

struct Run
{
    int exitCode = -1;
    QByteArray out;
    QString err;
};

Run runCall(const QStringList &args)
{
    QProcess p;
    p.start(qEnvironmentVariable("DALMIRO_CALL_BIN"), args);
    Run r;
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        r.err = u"dalmiro-call did not finish"_s;
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace

class TestPrograms : public QObject
{
    Q_OBJECT

    ServerFixture server;

    QStringList at() const { return {u"--host"_s, server.host(), u"--port"_s, QString::number(server.port())}; }

private slots:
    void initTestCase()
    {
        QVERIFY2(server.start(), qPrintable(server.log()));
    }

    // A SIGTERM ends the server wherever it finds it: while it starts, before
    // its event loop runs or while it serves.
    void stopSignalEndsTheServerWheneverItComes()
    {
        const QString binary = qEnvironmentVariable("DALMIRO_SERVER_BIN");
        const QStringList args{u"--database"_s, server.databasePath(), u"--listen"_s, server.host(), u"--port"_s, u"0"_s,
                               u"--web-port"_s, u"-1"_s};
        qint64 startUpMs = 0;
        constexpr int Tries = 24;
        for (int i = 0; i < Tries; ++i) {
            QProcess p;
            p.setProcessChannelMode(QProcess::MergedChannels);
            QElapsedTimer clock;
            clock.start();
            p.start(binary, args);
            QVERIFY(p.waitForStarted());
            QByteArray log;
            QString when;
            if (i % 2 == 0) {
                // The moment it says it listens: its event loop is about to run.
                while (!log.contains("listening") && p.waitForReadyRead(20000))
                    log += p.readAll();
                QVERIFY2(log.contains("listening"), log.constData());
                startUpMs = std::max(startUpMs, clock.elapsed());
                when = u"right after it said it listens"_s;
            } else {
                // Anywhere in the start-up, and a little beyond.
                const qint64 delay = startUpMs * 5 / 4 * i / Tries;
                QThread::msleep(unsigned(delay));
                when = u"%1 ms after its start"_s.arg(delay);
            }
            p.terminate();
            QVERIFY2(p.waitForFinished(10000),
                     qPrintable(u"a SIGTERM %1 was lost: %2"_s.arg(when, QString::fromUtf8(log + p.readAll()))));
            // A signal before main() installs its handler ends it the default way.
            if (p.exitStatus() == QProcess::NormalExit)
                QCOMPARE(p.exitCode(), 0);
        }
    }

    // Seeding checks for a stop at each 50,000 items; stopped, it leaves no
    // half-seeded catalogue behind, and the next start seeds afresh.
    void stopSignalDuringSeedingRollsItBack()
    {
        QTemporaryDir dir;
        const QString binary = qEnvironmentVariable("DALMIRO_SERVER_BIN");
        const QStringList args{u"--database"_s, dir.filePath(u"seed.sqlite"_s), u"--init"_s, u"--demo"_s, u"--size"_s};
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(binary, args + QStringList{u"50000"_s});
        QByteArray log;
        while (!log.contains("yaz\xc4\xb1l\xc4\xb1yor") && p.waitForReadyRead(20000))
            log += p.readAll();
        p.terminate();
        QVERIFY(p.waitForFinished(60000));
        log += p.readAll();
        QCOMPARE(p.exitCode(), 0);
        QVERIFY2(log.contains("durduruldu") && !log.contains("50000 stok yaz"), log.constData());

        QProcess again;
        again.setProcessChannelMode(QProcess::MergedChannels);
        again.start(binary, args + QStringList{u"1"_s});
        QVERIFY(again.waitForFinished(60000));
        const QByteArray second = again.readAll();
        QCOMPARE(again.exitCode(), 0);
        QVERIFY2(second.contains("(1 stok)"), second.constData());
    }

    // The demo's stand-in setup file is served, signed with the demo's key,
    // by a demo database only; a distributor's server without an installer
    // of its own answers the update address with 404 (also where an older
    // version had left the stand-in in its folder).
    void demoSetupFileOnlyOnADemoDatabase()
    {
        const QUrl demoSetup(u"http://127.0.0.1:%1/exe/ZelvarOtoSetup.exe"_s.arg(server.webPort()));
        const testsupport::HttpResult setup = testsupport::httpCall(demoSetup);
        QCOMPARE(setup.status, 200);
        QVERIFY(setup.bytes.startsWith("MZ"));
        const testsupport::HttpResult sig = testsupport::httpCall(Tdosyaindir::SignatureAddress(demoSetup));
        QCOMPARE(sig.status, 200);
        QVERIFY(Tdosyaindir::SignedByDistributor(setup.bytes, sig.bytes)); // the build's default (demo) key

        ServerFixture production;
        QVERIFY2(production.startWithoutDemo(), qPrintable(production.log()));
        const QUrl there(u"http://127.0.0.1:%1/exe/ZelvarOtoSetup.exe"_s.arg(production.webPort()));
        QCOMPARE(testsupport::httpCall(there).status, 404);
        QCOMPARE(testsupport::httpCall(Tdosyaindir::SignatureAddress(there)).status, 404);
        production.stop();

        // The stand-in left behind by an older version is taken away.
        QVERIFY(QDir().mkpath(production.filesDir() + u"/exe"_s));
        QFile old(production.filesDir() + u"/exe/ZelvarOtoSetup.exe"_s);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(setup.bytes);
        old.close();
        QVERIFY2(production.restart(), qPrintable(production.log()));
        QCOMPARE(testsupport::httpCall(there).status, 404);
        QVERIFY(!QFile::exists(old.fileName()));
        QVERIFY(production.log().contains(u"Demo kurulum dosyası kaldırıldı"_s));
    }

    void webSideTurnedOffIsSaidSo()
    {
        ServerFixture noWeb;
        QVERIFY2(noWeb.start({u"--web-port"_s, u"-1"_s}), qPrintable(noWeb.log()));
        QCOMPARE(noWeb.webPort(), quint16(0));
        QVERIFY2(noWeb.log().contains(u"web side off"_s), qPrintable(noWeb.log()));
        QVERIFY(!noWeb.log().contains(u"web port"_s));
    }

    void negativeNumbersAreValues_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QJsonValue>("result");
        QTest::newRow("negative text") << QStringList{u"EchoString"_s, u"-5"_s} << QJsonValue(u"-5"_s);
        QTest::newRow("negative fraction") << QStringList{u"EchoString"_s, u"-.5"_s} << QJsonValue(u"-.5"_s);
        QTest::newRow("other dash text after --") << QStringList{u"EchoString"_s, u"--"_s, u"-abc"_s} << QJsonValue(u"-abc"_s);
        QTest::newRow("negative position") << QStringList{u"AcilisREklamVer"_s, u"-1"_s} << QJsonValue();
        QTest::newRow("characters outside the BMP")
            << QStringList{u"ReverseString"_s, u"a\U0001F600b"_s} << QJsonValue(u"b\U0001F600a"_s);
    }

    void negativeNumbersAreValues()
    {
        QFETCH(QStringList, args);
        QFETCH(QJsonValue, result);
        // Options stand before the values, and after them unless "--" ended
        // the options.
        QList<QStringList> lines{at() + args};
        if (!args.contains(u"--"_s))
            lines << args + at();
        for (const QStringList &line : lines) {
            const Run r = runCall(line);
            QVERIFY2(r.exitCode == 0, qPrintable(line.join(u' ') + u": "_s + r.err));
            QCOMPARE(QJsonDocument::fromJson(r.out).object().value(u"result"_s), result);
        }
    }

    void helpSaysHowValuesAreRead()
    {
        const Run r = runCall({u"--help"_s});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains("Negative numbers are values") && r.out.contains("EchoString -- -abc"), r.out.constData());
    }

    void signInFieldOfTheWrongKindIsRefused_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("text for a number") << u"{\"CARINO\":\"abc\"}"_s << u"CARINO alanı 32 bitlik tam sayı olmalı; verilen: \"abc\""_s;
        QTest::newRow("fraction for a number") << u"{\"CARINO\":1005.5}"_s << u"CARINO alanı 32 bitlik tam sayı olmalı"_s;
        QTest::newRow("beyond 32 bits") << u"{\"FCARINO\":99999999999}"_s << u"FCARINO alanı 32 bitlik tam sayı olmalı"_s;
        QTest::newRow("number for a text") << u"{\"ADI\":5}"_s << u"ADI alanı metin olmalı"_s;
        QTest::newRow("text for a truth value") << u"{\"Varmi\":\"evet\"}"_s << u"Varmi alanı true ya da false olmalı"_s;
        QTest::newRow("null for a number") << u"{\"MusteriTipi\":null}"_s << u"MusteriTipi alanı 32 bitlik tam sayı olmalı"_s;
        QTest::newRow("every kind right")
            << u"{\"CARINO\":1005,\"ADI\":\"DEMO\",\"Varmi\":true,\"SIFRE\":null,\"BILGISAYARID\":\"DEMO-1005\",\"Sirano\":5,"
               "\"MusteriTipi\":5}"_s
            << QString();
    }

    void signInFieldOfTheWrongKindIsRefused()
    {
        QFETCH(QString, json);
        QFETCH(QString, refusal);
        // Signed in as the demo dealer, whose record the JSON must then be.
        const Run r = runCall(at() + QStringList{u"--workstation"_s, u"DEMO-1005"_s, u"--user"_s, u"DEMO"_s, u"--password"_s,
                                                 u"DEMO123"_s, u"BalonGetir"_s, json});
        if (refusal.isEmpty()) {
            QVERIFY2(r.exitCode == 0, qPrintable(r.err));
            QVERIFY(QJsonDocument::fromJson(r.out).object().value(u"result"_s).isObject());
        } else {
            QCOMPARE(r.exitCode, 2);
            QVERIFY2(r.err.contains(refusal), qPrintable(r.err));
            QVERIFY(r.out.isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(TestPrograms)
#include "test_programs.moc"
