// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "platform/dataset/dataset.h"
#include "platform/rpc/connection.h"
#include "platform/rpc/error.h"
#include "platform/rpc/frame.h"
#include "platform/rpc/stream.h"
#include "remote/catalogue.h"
#include "remote/proxim.h"
#include "support/direct.h"
#include "support/fakeserver.h"
#include "support/serverfixture.h"

#include <QCborMap>
#include <QElapsedTimer>
#include <QImage>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QtEndian>

#include <functional>

using namespace Qt::StringLiterals;
#include <future>
#include <thread>


// One reference server serves every test; the signed-in dealer lives from initTestCase to
// cleanupTestCase, while con is opened afresh in init and dropped in cleanup, so no test inherits
// a connection another test left broken.
class TestRpc : public QObject
{
    Q_OBJECT

    ServerFixture server;
    // The demo dealer's connection, signed in.
    std::unique_ptr<rpc::Connection> con;
    // Holds the demo dealer's own signed-in connection and record; built once in initTestCase and
    // released in cleanupTestCase.
    std::unique_ptr<testsupport::Direct> dealer;

    // Each call returns a new owned copy of the dealer's record; callers release() it into proxy
    // calls, which take over records passed in, as recordsPassedInAreConsumed checks.
    std::unique_ptr<TSonucBilgisi> dealerSignIn() const { return dealer->copy(); }

    // A throwaway proxy per call, so a failing call leaves no result owned by a longer-lived
    // proxy; tests use it to show that a connection, or another one, still serves.
    QString echo(rpc::Connection &c, const QString &text)
    {
        TServerMethods1Client proxy(&c);
        return proxy.EchoString(text);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(server.start(), qPrintable(server.log()));
        dealer = std::make_unique<testsupport::Direct>(server, ServerFixture::demoAccount(ServerFixture::DealerAccount));
        // Signing in must have resolved to the dealer account, or every test that uses dealer
        // would run as someone else.
        QCOMPARE(dealer->carino(), ServerFixture::DealerAccount);
    }

    void cleanupTestCase()
    {
        dealer.reset();
    }

    void init()
    {
        // Opened before each test function and reset in cleanup, so state set on con, such as the
        // ReadTimeout changed in cloneCopiesParametersNotTheSocket, does not reach later tests.
        con = server.connectionAs(ServerFixture::demoAccount(ServerFixture::DealerAccount));
        con->open();
    }

    void cleanup()
    {
        con.reset();
    }

    void ordinalsFollowDeclarationOrder_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QStringList>("params");
        QTest::addColumn<QList<int>>("outOrdinals");
        QTest::addColumn<int>("resultOrdinal");
        // Ordinals count parameters in declaration order, and the result takes the next ordinal:
        // ResimVer5 has stokno at 0 and boy at 1, boy is Out, and the result sits at 2.
        QTest::newRow("ResimVer5") << u"ResimVer5"_s << QStringList{u"stokno"_s, u"boy"_s} << QList<int>{1} << 2;
        QTest::newRow("BelgeIndir2") << u"BelgeIndir2"_s << QStringList{u"sirano"_s, u"size"_s, u"adi"_s, u"bilgi"_s} << QList<int>{1, 2} << 4;
        QTest::newRow("MobilStokaraAdimli") << u"MobilStokaraAdimli"_s
                                            << QStringList{u"kod"_s, u"bilgi"_s, u"neresi"_s, u"nekadar"_s, u"ilk"_s, u"Adet"_s, u"kalan"_s, u"toplam"_s}
                                            << QList<int>{6, 7} << 8;
        QTest::newRow("BalonGetir2") << u"BalonGetir2"_s
                                     << QStringList{u"carino"_s, u"sepet"_s, u"yenistok"_s, u"kampnayali"_s, u"duyuru"_s, u"Bakiye"_s, u"dosya"_s}
                                     << QList<int>{1, 2, 3, 4, 5, 6} << 7;
        // A method without parameters puts its result at ordinal 0.
        QTest::newRow("KayanYaziGetir") << u"KayanYaziGetir"_s << QStringList{} << QList<int>{} << 0;
        // A method without a result reports -1 as its result ordinal.
        QTest::newRow("SepetSecimGuncelle (no result)") << u"SepetSecimGuncelle"_s << QStringList{u"sirano"_s, u"secim"_s}
                                                        << QList<int>{} << -1;
    }

    void ordinalsFollowDeclarationOrder()
    {
        QFETCH(QString, method);
        QFETCH(QStringList, params);
        QFETCH(QList<int>, outOrdinals);
        QFETCH(int, resultOrdinal);
        const rpc::MethodDef *m = remote::catalogue().find(method);
        QVERIFY(m);
        QStringList names;
        QList<int> outs;
        // Collects parameter names in catalogue order and the indices of those marked Out, for
        // comparison with the expected row.
        for (size_t i = 0; i < m->params.size(); ++i) {
            names << m->params[i].name;
            if (m->params[i].direction == rpc::Direction::Out)
                outs << int(i);
        }
        QCOMPARE(names, params);
        QCOMPARE(outs, outOrdinals);
        QCOMPARE(m->resultOrdinal(), resultOrdinal);
        // The wire command text is the method name behind a fixed "TServerMethods1." prefix.
        QCOMPARE(m->commandText(), u"TServerMethods1."_s + method);
    }

    void catalogueHas99UniqueMethods()
    {
        const rpc::MethodCatalogue &cat = remote::catalogue();
        // The catalogue must hold exactly 99 entries.
        QCOMPARE(cat.count(), 99);
        for (int i = 0; i < cat.count(); ++i) {
            // indexOf returns the first match, so a name listed twice would give the earlier index
            // at the later position and fail here.
            QCOMPARE(cat.indexOf(cat.at(i).name), i);
            // Methods returning an Object need a resultFactory so the proxy can build the returned
            // record.
            if (cat.at(i).result == rpc::ValueType::Object)
                QVERIFY2(cat.at(i).resultFactory, qPrintable(cat.at(i).name));
        }
    }

    // Every proxy method binds against its catalogue entry: a drift between
    // the two would be a usage error, never a call reaching the server.
    void everyProxyMethodReachesTheServer()
    {
        TServerMethods1Client p(con.get());
        qint64 i64 = 0;
        qint32 i32 = 0;
        QString text;
        bool flag = false;
        double d1 = 0, d2 = 0;
        int reached = 0;
        // A call counts as reached whether it returns or throws, unless it throws the usage-error
        // class, which the client raises when a proxy method and its catalogue entry disagree; a
        // failed check inside the lambda returns from the lambda only, so reached stays short and
        // the final count fails too.
        auto attempt = [&](const std::function<void()> &call) {
            try {
                call();
                ++reached;
            } catch (const rpc::Error &e) {
                QVERIFY2(e.className() != QString::fromUtf16(rpc::UsageErrorClass), qPrintable(e.message()));
                ++reached;
            }
        };
        const QString s = QStringLiteral("X");
        attempt([&] { p.CikisGonder(nullptr); });
        attempt([&] { p.SifremiUnuttum(s, i32); });
        attempt([&] { p.StokAra(s, s, 1); });
        attempt([&] { p.MobilStokaraGeri(s, nullptr, 0, 1, nullptr); });
        attempt([&] { p.MobilStokaraAdimli(s, nullptr, 0, 1, 0, 1, flag, i32); });
        attempt([&] { p.ResimVer6(1, i64); });
        attempt([&] { p.BuyukResimVer(1, i32); });
        attempt([&] { p.BalonGetir2(1, i32, i32, i32, i32, i32, i32); });
        attempt([&] { p.SepetEkle(nullptr, 1, 1, s, s, 1.0, 18.0, 1.0, 0.0, 1, 0); });
        attempt([&] { p.BakiyeFiyatDegistir(nullptr, 1, 1, 1, 1.0, 1.0, s, 1.0, 0.0); });
        attempt([&] { p.CariEkstreVer2(1, 1.0, 2.0); });
        attempt([&] { p.KurlariAl(d1, d2); });
        attempt([&] { p.BelgeIndir(1, i64, text); });
        attempt([&] { p.BelgeIndir2(1, i64, text, nullptr); });
        attempt([&] { p.RaporGetir(1, 1, 1, 1, s, 1.0, 2.0, i64); });
        attempt([&] { p.CarileriVer(); });
        attempt([&] { p.DSServerModuleCreate(nullptr); });
        attempt([&] { p.AcilisEkranlarVer2(); });
        // Eighteen attempts are made above, so every one must have been reached.
        QCOMPARE(reached, 18);
    }

    // A method that is no remote operation is refused by name, and the
    // refusal reaches the caller as an error of the server's text.
    void refusedMethodsSayWhich()
    {
        TServerMethods1Client p(con.get());
        try {
            // DSServerModuleCreate is in the catalogue but is refused by the server, and the error
            // text must name it.
            p.DSServerModuleCreate(nullptr);
            QFAIL("no error");
        } catch (const rpc::Error &e) {
            QVERIFY2(e.message().contains(QStringLiteral("DSServerModuleCreate")) && e.message().contains(QStringLiteral("çağrılamaz")),
                     qPrintable(e.message()));
        }
    }

    // Out values are only written by a call that returned.
    void failedCallLeavesOutValues()
    {
        TServerMethods1Client p(con.get());
        // The out variables start at -7 so that any write to them, even of zero, shows up after
        // the failed call.
        qint32 counts[6] = {-7, -7, -7, -7, -7, -7};
        // With account 1004 the call must fail, and none of its six out values may have been
        // written.
        QVERIFY_THROWS_EXCEPTION(rpc::Error, p.BalonGetir2(1004, counts[0], counts[1], counts[2], counts[3], counts[4], counts[5]));
        for (qint32 n : counts)
            QCOMPARE(n, -7);
    }

    void streamResultWithItsSize()
    {
        TServerMethods1Client p(con.get());
        qint64 boy = -1;
        // boy receives the stream's byte count as an out value, and it must equal what the stream
        // reports as its size.
        rpc::Stream *s = p.ResimVer5(5, boy);
        QVERIFY(s);
        QVERIFY(boy > 0);
        QCOMPARE(s->size(), boy);
        // The callers' copy loop: 1024-byte chunks until a short read.
        QByteArray all;
        char chunk[1024];
        qint64 n = 0;
        // Reads 1024 bytes at a time until a read comes back short: a 2500-byte picture reads
        // 1024, 1024 and 452 and stops; an exact multiple of 1024 ends on a read of 0, which
        // appends nothing.
        do {
            n = s->read(chunk, sizeof chunk);
            all.append(chunk, n);
        } while (n == qint64(sizeof chunk));
        QCOMPARE(qint64(all.size()), boy);
        // The bytes must decode as a JPEG, so the stream was delivered whole and in order.
        QVERIFY(!QImage::fromData(all, "JPEG").isNull());
    }

    void outValueWithNullResult()
    {
        TServerMethods1Client p(con.get());
        qint64 boy = -1;
        // A null stream result still writes its out value, here a size of 0.
        QVERIFY(p.ResimVer5(1, boy) == nullptr); // item 1 has no picture
        QCOMPARE(boy, qint64(0));
    }

    void nullSignInRecordReachesTheServerAndIsRefused()
    {
        TServerMethods1Client p(con.get());
        try {
            // A null sign-in record is sent to the server rather than stopped in the client, and
            // the server refuses it with EAccessDenied and a fixed text.
            p.StokAraGetir(QStringLiteral("FREN"), nullptr);
            QFAIL("no error");
        } catch (const rpc::Error &e) {
            QCOMPARE(e.className(), QStringLiteral("EAccessDenied"));
            QCOMPARE(e.message(), QStringLiteral("Oturum bilgisi gönderilmedi."));
        }
    }

    void resultsLiveUntilTheMethodRunsAgain()
    {
        // liveCount counts every rpc::Record alive, so differences from this starting value show
        // exactly which records the proxy keeps and frees.
        const int before = rpc::Record::liveCount();
        TSonucBilgisi copy;
        {
            TServerMethods1Client p(con.get());
            TSonucBilgisi *first = p.BuyukGetir(QStringLiteral("DEMO-1005"));
            QVERIFY(first);
            QCOMPARE(first->CARINO(), 1005);
            copy.Kopyala(*first);
            // Two more records: the result the proxy holds and the local copy.
            QCOMPARE(rpc::Record::liveCount(), before + 2);
            // Running BuyukGetir again frees the first result before holding the second, so the
            // count does not grow and first must not be used from here on.
            TSonucBilgisi *second = p.BuyukGetir(QStringLiteral("DEMO-1005"));
            // The first record was freed when the method ran again.
            QCOMPARE(rpc::Record::liveCount(), before + 2);
            QCOMPARE(second->CARINO(), 1005);
        }
        // Freeing the proxy frees what it returned; the copy lives on.
        QCOMPARE(rpc::Record::liveCount(), before + 1);
        // The copy holds its own values and stays readable after the proxy and its results are
        // gone.
        QCOMPARE(copy.CARINO(), 1005);
        QCOMPARE(copy.ADI(), QStringLiteral("DEMO"));
    }

    void recordsPassedInAreConsumed()
    {
        const int before = rpc::Record::liveCount();
        {
            TServerMethods1Client p(con.get());
            // A record passed in is freed by the proxy once the call is made, so the count returns
            // to its starting value.
            p.StokAraGetir(QStringLiteral("FREN"), dealerSignIn().release());
            QCOMPARE(rpc::Record::liveCount(), before);
            // Also when the call fails.
            QVERIFY_THROWS_EXCEPTION(rpc::Error, p.SepetEkle2(dealerSignIn().release(), 1005, 999999, QString(), QString(), 1.0, 18.0,
                                                              1.0, 0.0, 5, 0, 0.0, 0.0, 0.0));
            QCOMPARE(rpc::Record::liveCount(), before);
        }
        {
            // With false as the second argument this proxy leaves kept to its owner: after the
            // call the count still includes kept, and the stack object is destroyed normally at
            // the end of the scope.
            TServerMethods1Client notOwner(con.get(), false);
            TSonucBilgisi kept;
            kept.Kopyala(dealer->bilgi());
            notOwner.StokAraGetir(QStringLiteral("FREN"), &kept);
            QCOMPARE(rpc::Record::liveCount(), before + 1);
        }
    }

    void unregisteredWorkstationIsNotKnown()
    {
        auto c = server.connection();
        // A connection whose Workstation parameter names no registered workstation still opens and
        // can call BuyukGetir.
        c->setParam(QStringLiteral("Workstation"), QStringLiteral("NO-SUCH-WORKSTATION"));
        c->open();
        TServerMethods1Client p(c.get());
        TSonucBilgisi *b = p.BuyukGetir(QStringLiteral("NO-SUCH-WORKSTATION"));
        QVERIFY(b);
        // The unknown workstation gets a record back rather than an error, with Varmi false and
        // Version 14.
        QVERIFY(!b->Varmi());
        QCOMPARE(b->Version(), 14);
    }

    void nilConnectionIsRefused()
    {
        try {
            // The constructor itself throws on a null connection, so no proxy is ever built.
            TServerMethods1Client p(nullptr);
            QFAIL("no error");
        } catch (const rpc::Error &e) {
            QCOMPARE(e.message(), QStringLiteral("Connection cannot be nil.  Make sure the connection has been opened."));
        }
    }

    void remoteErrorsCarryClassAndText_data()
    {
        QTest::addColumn<double>("miktar");
        QTest::addColumn<int>("stokno");
        QTest::addColumn<QString>("needle");
        // The three quantity rows share one needle, so zero, negative and NaN quantities must each
        // be refused with text mentioning Miktar; item 987654 is one the seeded data does not
        // hold.
        QTest::newRow("zero quantity") << 0.0 << 2 << u"Miktar"_s;
        QTest::newRow("negative quantity") << -3.0 << 2 << u"Miktar"_s;
        QTest::newRow("not a number") << qQNaN() << 2 << u"Miktar"_s;
        QTest::newRow("unknown item") << 1.0 << 987654 << u"stok bulunamadı"_s;
    }

    void remoteErrorsCarryClassAndText()
    {
        QFETCH(double, miktar);
        QFETCH(int, stokno);
        QFETCH(QString, needle);
        TServerMethods1Client p(con.get());
        try {
            // Every row must be refused with the EBadRequest class and text containing the row's
            // needle.
            p.SepetEkle2(dealerSignIn().release(), 1005, stokno, QString(), QString(), miktar, 18.0, 1.0, 0.0, 5, 0, 0.0, 0.0, 0.0);
            QFAIL("no error");
        } catch (const rpc::Error &e) {
            QCOMPARE(e.className(), QStringLiteral("EBadRequest"));
            QVERIFY2(e.message().contains(needle), qPrintable(e.message()));
        }
        // The connection stays usable after a remote error.
        QCOMPARE(echo(*con, QStringLiteral("sonra")), QStringLiteral("sonra"));
    }

    void connectFailureIsATurkishError()
    {
        rpc::Connection c;
        c.setParam(QStringLiteral("HostName"), QStringLiteral("127.0.0.1"));
        // Port 1 has no listener, so open() must fail at the TCP connect.
        c.setParam(QStringLiteral("Port"), QStringLiteral("1")); // nothing listens there
        try {
            c.open();
            QFAIL("opened");
        } catch (const rpc::Error &e) {
            // A failed connect carries the connection error class, a Turkish text prefix, and
            // leaves the connection closed, not half-open.
            QCOMPARE(e.className(), QString::fromUtf16(rpc::ConnectionErrorClass));
            QVERIFY2(e.message().startsWith(QStringLiteral("Sunucuya bağlanılamadı")), qPrintable(e.message()));
        }
        QVERIFY(!c.isOpen());
    }

    void searchTextIsOnlyData_data()
    {
        // A text that finds what another finds (quotes around a word are
        // punctuation, not syntax), or nothing when that is empty.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sameAs");
        // Rows with an empty sameAs must find exactly as many rows as an unloaded DataSet holds;
        // double quotes around a word must find the same rows as the bare word.
        QTest::newRow("quote") << QStringLiteral("FREN' OR '1'='1") << QString();
        QTest::newRow("double quote") << QStringLiteral("\"FREN\"") << QStringLiteral("FREN");
        QTest::newRow("percent") << QStringLiteral("%") << QString();
        QTest::newRow("underscore") << QStringLiteral("___") << QString();
        QTest::newRow("semicolon") << QStringLiteral("x; DROP TABLE stok; --") << QString();
        // A 10,000-character search text must be answered, not refused, with the same count as an
        // unloaded set.
        QTest::newRow("10,000 chars") << QString(10000, u'A') << QString();
    }

    void searchTextIsOnlyData()
    {
        QFETCH(QString, text);
        QFETCH(QString, sameAs);
        TServerMethods1Client p(con.get());
        ds::DataSet set;
        QVERIFY(set.loadPacket(p.StokAraGetir(text, dealerSignIn().release())));
        // IND1 being present shows a real result packet came back, not an empty or error answer.
        QVERIFY(set.fieldIndex(QStringLiteral("IND1")) >= 0);
        ds::DataSet same;
        // same stays unloaded when sameAs is empty, so its record count is the baseline for those
        // rows.
        if (!sameAs.isEmpty())
            QVERIFY(same.loadPacket(p.StokAraGetir(sameAs, dealerSignIn().release())));
        QCOMPARE(set.recordCount(), same.recordCount());
        // The catalogue is still there.
        QVERIFY(set.loadPacket(p.StokAraGetir(QStringLiteral("FREN"), dealerSignIn().release())));
        QVERIFY(set.recordCount() > 0);
    }

    void searchFindsByCodeBarcodeOemAndWord()
    {
        TServerMethods1Client p(con.get());
        ds::DataSet all;
        QVERIFY(all.loadPacket(p.StokAraGetir(QStringLiteral("FREN"), dealerSignIn().release())));
        QVERIFY(all.recordCount() > 0);
        const int row = 0;
        // Values are read from the first row of the FREN search; that row's STOK_STOKNO is the
        // item each key below must find.
        auto col = [&](const char *n) { return all.value(row, all.fieldIndex(QLatin1StringView(n))).toString(); };
        const QString stokno = col("STOK_STOKNO");
        // The item must be found by its full code, its barcode, its OEM1 number, and the first six
        // characters of its code in lower case, so search matches on a prefix and ignores case.
        for (const QString &key : {col("KOD"), col("BARKOD"), col("OEM1"), col("KOD").left(6).toLower()}) {
            ds::DataSet found;
            QVERIFY(found.loadPacket(p.StokAraGetir(key, dealerSignIn().release())));
            bool hit = false;
            // Any row with the same STOK_STOKNO counts as a hit; other rows may match the key as
            // well.
            for (int r = 0; r < found.recordCount(); ++r)
                hit = hit || found.value(r, found.fieldIndex(QStringLiteral("STOK_STOKNO"))).toString() == stokno;
            QVERIFY2(hit, qPrintable(key));
        }
    }

    void basketWritesShowInTheNextRead()
    {
        // Account 1003 starts with no seeded basket, so the single line added below is the only
        // one SepetVer2 returns.
        const testsupport::Direct s(server, ServerFixture::demoAccount(1003)); // an account without a seeded basket
        const int account = s.carino();
        const int giver = s.bilgi().Sirano();
        TServerMethods1Client p(&s.connection());
        // SepetEkle2 answers 1 for one line written.
        QCOMPARE(p.SepetEkle2(s.copy().release(), account, 7, QString(), QString(), 3.0, 18.0, 0.01, 99.0, giver, 0, 0.0, 0.0, 0.0), 1);
        ds::DataSet basket;
        QVERIFY(basket.loadPacket(p.SepetVer2(account)));
        QCOMPARE(basket.recordCount(), 1);
        auto v = [&](const char *n) { return basket.value(0, basket.fieldIndex(QLatin1StringView(n))); };
        QCOMPARE(v("STOKNO").toInt(), 7);
        QCOMPARE(v("MIKTAR").toDouble(), 3.0);
        QCOMPARE(v("SEC").toInt(), 0);
        // The stored price is the server's, not what the client sent.
        QVERIFY(v("BIRIMFIYAT").toDouble() > 1.0);
        // Amounts add up.
        const double tutar = v("TUTAR").toDouble();
        // Amounts are rounded to cents: a unit price of 12.5 and quantity 3 give 37.5 as TUTAR;
        // NETTUTAR is TUTAR less INDIRIMTUTAR, rounded the same way; with NETTUTAR 37.5 and KDV
        // 18, VERGITUTARI is round(37.5 × 18) / 100 = 6.75.
        QCOMPARE(tutar, std::round(3.0 * v("BIRIMFIYAT").toDouble() * 100) / 100);
        QCOMPARE(std::round((tutar - v("INDIRIMTUTAR").toDouble()) * 100) / 100, v("NETTUTAR").toDouble());
        QCOMPARE(v("VERGITUTARI").toDouble(), std::round(v("NETTUTAR").toDouble() * v("KDV").toDouble()) / 100);
        const int sirano = v("SIRANO").toInt();

        // Ticks the line first, then updates it; both changes must show in the next read.
        p.SepetSecimGuncelle(sirano, 1);
        QCOMPARE(p.SepetGuncelle2(s.copy().release(), account, 0, QString(), QString(), 5.0, 18.0, 1.0, 0.0, giver, sirano, 0.0, 0.0, 0.0), 1);
        QVERIFY(basket.loadPacket(p.SepetVer2(account)));
        QCOMPARE(v("SEC").toInt(), 1);
        QCOMPARE(v("MIKTAR").toDouble(), 5.0);

        // Deleting the line answers 1, and the basket reads empty afterwards.
        QCOMPARE(p.SepetSatirSil(s.copy().release(), sirano, QStringLiteral("x")), 1);
        QVERIFY(basket.loadPacket(p.SepetVer2(account)));
        QCOMPARE(basket.recordCount(), 0);

        p.SepetEkle2(s.copy().release(), account, 8, QString(), QString(), 1.0, 18.0, 1.0, 0.0, giver, 0, 0.0, 0.0, 0.0);
        p.SepetEkle2(s.copy().release(), account, 9, QString(), QString(), 1.0, 18.0, 1.0, 0.0, giver, 0, 0.0, 0.0, 0.0);
        // SepetHepsiniSil answers how many lines it removed: the two just added.
        QCOMPARE(p.SepetHepsiniSil(s.copy().release()), 2);
        QVERIFY(basket.loadPacket(p.SepetVer2(account)));
        QCOMPARE(basket.recordCount(), 0);
    }

    void orderTakesTheTickedLines()
    {
        const testsupport::Direct s(server, ServerFixture::demoAccount(1004));
        const int account = s.carino();
        const int giver = s.bilgi().Sirano();
        TServerMethods1Client p(&s.connection());
        // An account that may order answers with an empty text.
        QCOMPARE(p.SiparisAlinirmi(account), QString());
        p.SepetEkle2(s.copy().release(), account, 20, QString(), QString(), 2.0, 18.0, 1.0, 0.0, giver, 0, 0.0, 0.0, 0.0);
        p.SepetEkle2(s.copy().release(), account, 21, QString(), QString(), 1.0, 18.0, 1.0, 0.0, giver, 0, 0.0, 0.0, 0.0);
        ds::DataSet basket;
        QVERIFY(basket.loadPacket(p.SepetVer2(account)));
        QCOMPARE(basket.recordCount(), 2);
        const int first = basket.value(0, basket.fieldIndex(QStringLiteral("SIRANO"))).toInt();
        const double firstNet = basket.value(0, basket.fieldIndex(QStringLiteral("NETTUTAR"))).toDouble();

        // Nothing ticked: no order.
        QVERIFY(!p.SiparisKaydet(s.copy().release(), account, 1, 3, QStringLiteral("not"), giver, 3));
        p.SepetSecimGuncelle(first, 1);
        // Only the ticked line, the first added (item 20), is ordered; item 21 stays in the
        // basket, as the next read shows.
        QVERIFY(p.SiparisKaydet(s.copy().release(), account, 2, 3, QStringLiteral("Acil lütfen"), giver, 3));

        QVERIFY(basket.loadPacket(p.SepetVer2(account)));
        QCOMPARE(basket.recordCount(), 1);
        QCOMPARE(basket.value(0, basket.fieldIndex(QStringLiteral("STOKNO"))).toInt(), 21);

        // Opens the server's SQLite file under its own connection name, so the order written over
        // RPC can be checked row by row.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(server.databasePath());
        QVERIFY(db.open());
        {
            QSqlQuery q(db);
            // Joins the order with its lines for account 1004 and the note sent above, grouped per
            // order; exactly one such order must exist.
            QVERIFY(q.exec(QStringLiteral("SELECT s.teslimid, s.aciklama, s.net, s.toplam, s.indirim, COUNT(l.idno),"
                                          " SUM(l.nettutar), MAX(l.stokno), s.verenid FROM siparis s JOIN siparis_satir l"
                                          " ON l.siparisno = s.siparisno WHERE s.carino = 1004 AND s.aciklama = 'Acil lütfen'"
                                          " GROUP BY s.siparisno")));
            QVERIFY(q.next());
            // The second SiparisKaydet argument is stored as teslimid; the order has one line, its
            // net equals the basket line's NETTUTAR, its item is 20 and its verenid is the giver
            // passed in.
            QCOMPARE(q.value(0).toInt(), 2);
            QCOMPARE(q.value(1).toString(), QStringLiteral("Acil lütfen"));
            QCOMPARE(q.value(5).toInt(), 1);
            QCOMPARE(q.value(6).toDouble(), firstNet);
            QCOMPARE(q.value(7).toInt(), 20);
            QCOMPARE(q.value(8).toInt(), giver);
            // net exceeds toplam less indirim because tax is added on top.
            QVERIFY(q.value(2).toDouble() > q.value(3).toDouble() - q.value(4).toDouble()); // tax on top
            QVERIFY(!q.next());
        }
        db.close();
        // The handle is cleared before removeDatabase, since Qt warns and keeps the connection
        // while a QSqlDatabase still refers to it.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
    }

    void refusedAccountExplainsAndTakesNoOrder()
    {
        const testsupport::Direct s(server, ServerFixture::demoAccount(ServerFixture::RefusedAccount));
        const int account = s.carino();
        TServerMethods1Client p(&s.connection());
        // The refused account is told so in text, while adding to its basket still works.
        QVERIFY(p.SiparisAlinirmi(account).contains(QStringLiteral("siparişiniz alınamıyor")));
        p.SepetEkle2(s.copy().release(), account, 30, QString(), QString(), 1.0, 18.0, 1.0, 0.0, s.bilgi().Sirano(), 0, 0.0, 0.0, 0.0);
        ds::DataSet basket;
        QVERIFY(basket.loadPacket(p.SepetVer2(account)));
        p.SepetSecimGuncelle(basket.value(0, basket.fieldIndex(QStringLiteral("SIRANO"))).toInt(), 1);
        // Even with a ticked line the order is refused, and the line stays in the basket.
        QVERIFY(!p.SiparisKaydet(s.copy().release(), account, 1, 3, QString(), s.bilgi().Sirano(), 3));
        QVERIFY(basket.loadPacket(p.SepetVer2(account)));
        QCOMPARE(basket.recordCount(), 1);
    }

    void noticesAndRequests()
    {
        TServerMethods1Client p(con.get());
        QVERIFY(!p.KayanYaziGetir().trimmed().isEmpty());
        QVERIFY(p.AcilisReklamAdet() > 0);
        qint64 size = 0;
        rpc::Stream *banner = p.BannerResimVer(size);
        QVERIFY(banner && size > 0);
        // The banner must arrive whole, with exactly the announced size, and decode as a GIF.
        const QByteArray gif = banner->readAll();
        QCOMPARE(qint64(gif.size()), size);
        QVERIFY(!QImage::fromData(gif, "GIF").isNull());
        ds::DataSet *counts = p.BalonGetir(dealerSignIn().release());
        QVERIFY(counts);
        QCOMPARE(counts->recordCount(), 1);
        QCOMPARE(counts->fieldCount(), 5);
        // The first of the five count fields reflects the dealer's seeded basket, so at least 3;
        // field 4 is typed Float.
        QVERIFY(counts->value(0, 0).toInt() >= 3); // the seeded basket
        QCOMPARE(counts->field(4)->type(), ds::FieldType::Float);
        ds::DataSet delivery;
        delivery.copyFrom(*p.TeslimVer());
        QVERIFY(delivery.recordCount() >= 2);
        TMobilCariBilgisi *card = p.MobilCariBilgisiGetir(0, QStringLiteral("DEMO-1005"));
        QVERIFY(card);
        QCOMPARE(card->CARINO(), 1005);
        QCOMPARE(card->KULLANICIADI(), QStringLiteral("DEMO"));
        // Sixteen text fields carrying Turkish letters, quotes and a non-ASCII mail address, so
        // every field must travel as text.
        QStringList sixteen{QStringLiteral("DEMO-1005")};
        for (int i = 1; i < 16; ++i)
            sixteen << (i == 14 ? QStringLiteral("alan14.ş@örnek.example") : QStringLiteral("alan %1 'ş'").arg(i));
        QCOMPARE(p.MailGonserCariNormal(sixteen[0], sixteen[1], sixteen[2], sixteen[3], sixteen[4], sixteen[5], sixteen[6],
                                        sixteen[7], sixteen[8], sixteen[9], sixteen[10], sixteen[11], sixteen[12],
                                        sixteen[13], sixteen[14], sixteen[15], QStringLiteral("konu")),
                 1);
    }

    void textsTravelWholeAndReverseByCharacter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reversed");
        // Reversal works on whole characters, not UTF-16 units: a surrogate pair stays whole, a
        // combining accent stays after its letter, and the two-code-point flag keeps its order.
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("turkish") << u"ığüşöç İ"_s << u"İ çöşüğı"_s;
        QTest::newRow("outside the BMP") << u"a\U0001F600b"_s << u"b\U0001F600a"_s;
        QTest::newRow("accent after its letter") << u"e\u0301x"_s << u"xe\u0301"_s;
        QTest::newRow("flag") << u"TR\U0001F1F9\U0001F1F7!"_s << u"!\U0001F1F9\U0001F1F7RT"_s;
    }

    void textsTravelWholeAndReverseByCharacter()
    {
        QFETCH(QString, text);
        QFETCH(QString, reversed);
        TServerMethods1Client p(con.get());
        QCOMPARE(p.EchoString(text), text);
        QCOMPARE(p.ReverseString(text), reversed);
    }

    void badFramesCloseOnlyThatConnection_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("answered");
        // This row sends no hello frame, so the server answers the first frame it cannot read with
        // an error.
        QTest::newRow("garbage body") << rawFrame(QByteArray("\xff\xfe\x00garbage", 10)) << true;
        QTest::newRow("not a map") << (rawHelloFrame() + rawFrame(QCborValue(42).toCbor())) << true;
        QTest::newRow("unknown command") << (rawHelloFrame() + rawFrame(QCborValue(QCborMap{{QStringLiteral("command"), QStringLiteral("TServerMethods1.Yok")},
                                                                                      {QStringLiteral("params"), QCborArray{}}})
                                                                       .toCbor()))
                                         << true;
        QTest::newRow("wrong parameter count")
            << (rawHelloFrame() + rawFrame(QCborValue(QCborMap{{QStringLiteral("command"), QStringLiteral("TServerMethods1.EchoString")},
                                                         {QStringLiteral("params"), QCborArray{1, 2}}})
                                         .toCbor()))
            << true;
        QTest::newRow("wrong parameter type")
            << (rawHelloFrame() + rawFrame(QCborValue(QCborMap{{QStringLiteral("command"), QStringLiteral("TServerMethods1.ResimVer5")},
                                                         {QStringLiteral("params"), QCborArray{QStringLiteral("x"), QCborValue()}}})
                                         .toCbor()))
            << true;
        // A length prefix of 0x7fffffff is refused without any answer: the server closes the
        // socket instead of waiting for the body.
        QTest::newRow("oversized length") << QByteArray("\x7f\xff\xff\xff", 4) << false;
        QTest::newRow("bad handshake") << rawFrame(QCborValue(QCborMap{{QStringLiteral("hello"), QStringLiteral("other")}}).toCbor())
                                       << true;
        // A hello naming protocol version 1 is answered with an error.
        QTest::newRow("older protocol version") << rawHelloFrame(1) << true;
    }

    void badFramesCloseOnlyThatConnection()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, answered);
        QTcpSocket raw;
        raw.connectToHost(server.host(), server.port());
        QVERIFY(raw.waitForConnected(5000));
        raw.write(bytes);
        QVERIFY(raw.waitForBytesWritten(5000));
        QByteArray got;
        QElapsedTimer t;
        t.start();
        // Reads for up to five seconds or until the server closes; a row expecting an answer stops
        // as soon as "error" shows up.
        while (t.elapsed() < 5000 && raw.state() == QAbstractSocket::ConnectedState) {
            if (raw.waitForReadyRead(100))
                got += raw.readAll();
            if (answered && got.contains("error"))
                break;
        }
        got += raw.readAll();
        // The reply must contain "error" exactly when the row expects an answer; a silent refusal
        // must also have closed the socket.
        QCOMPARE(got.contains("error"), answered);
        if (!answered)
            QVERIFY(raw.state() != QAbstractSocket::ConnectedState);
        // Other callers are still served.
        QCOMPARE(echo(*con, QStringLiteral("hâlâ burada")), QStringLiteral("hâlâ burada"));
    }

    void serverDyingMidCallIsAnErrorNotAHang()
    {
        // The fake server reads the request frame and aborts the socket without replying.
        FakeServer fake([](QTcpSocket &socket, rpc::FrameChannel &channel) {
            channel.read();
            socket.abort();
        });
        rpc::Connection c;
        c.setParam(QStringLiteral("HostName"), QStringLiteral("127.0.0.1"));
        c.setParam(QStringLiteral("Port"), QString::number(fake.port()));
        c.open();
        QElapsedTimer t;
        t.start();
        // The call must throw within five seconds and leave the connection closed.
        QVERIFY_THROWS_EXCEPTION(rpc::Error, echo(c, QStringLiteral("x")));
        QVERIFY(t.elapsed() < 5000);
        QVERIFY(!c.isOpen());
    }

    void realServerKilledIsAnErrorNotAHang()
    {
        ServerFixture doomed;
        QVERIFY2(doomed.start(), qPrintable(doomed.log()));
        auto c = doomed.connection();
        c->open();
        QCOMPARE(echo(*c, QStringLiteral("önce")), QStringLiteral("önce"));
        // After the kill the next call must fail quickly, and reopening must fail too since
        // nothing listens on that port any more.
        doomed.kill();
        QElapsedTimer t;
        t.start();
        QVERIFY_THROWS_EXCEPTION(rpc::Error, echo(*c, QStringLiteral("sonra")));
        QVERIFY(t.elapsed() < 5000);
        QVERIFY_THROWS_EXCEPTION(rpc::Error, c->open());
    }

    void silentServerTimesOut()
    {
        FakeServer fake([](QTcpSocket &socket, rpc::FrameChannel &channel) {
            // The fake server reads the request and then says nothing, keeping the socket open for
            // up to five seconds.
            channel.read();
            socket.waitForDisconnected(5000);
        });
        rpc::Connection c;
        c.setParam(QStringLiteral("HostName"), QStringLiteral("127.0.0.1"));
        c.setParam(QStringLiteral("Port"), QString::number(fake.port()));
        // With ReadTimeout set to 300, the call must give up with a "yanıt vermedi" error in well
        // under three seconds, long before the fake server hangs up.
        c.setParam(QStringLiteral("ReadTimeout"), QStringLiteral("300"));
        c.open();
        QElapsedTimer t;
        t.start();
        try {
            echo(c, QStringLiteral("x"));
            QFAIL("no error");
        } catch (const rpc::Error &e) {
            QVERIFY2(e.message().contains(QStringLiteral("yanıt vermedi")), qPrintable(e.message()));
        }
        QVERIFY(t.elapsed() < 3000);
    }

    void oversizedReplyIsRefusedUnread()
    {
        FakeServer fake([](QTcpSocket &socket, rpc::FrameChannel &channel) {
            channel.read();
            // Only a length prefix far beyond any reply size is sent; the client must refuse it on
            // the prefix alone rather than try to read or allocate the body.
            socket.write(QByteArray("\xff\xff\xff\xf0", 4));
            socket.waitForBytesWritten(1000);
            socket.waitForDisconnected(5000);
        });
        rpc::Connection c;
        c.setParam(QStringLiteral("HostName"), QStringLiteral("127.0.0.1"));
        c.setParam(QStringLiteral("Port"), QString::number(fake.port()));
        c.open();
        try {
            echo(c, QStringLiteral("x"));
            QFAIL("no error");
        } catch (const rpc::Error &e) {
            QVERIFY2(e.message().contains(QStringLiteral("çok büyük")), qPrintable(e.message()));
        }
    }

    void streamCutShortReadsShort()
    {
        FakeServer fake([](QTcpSocket &socket, rpc::FrameChannel &channel) {
            channel.read();
            // The reply's values follow ResimVer5's ordinals: null for stokno, 1 << 20 (1048576)
            // for boy at 1, and at 2 a stream announced as 1048576 bytes, of which only 100000 are
            // sent before the fake server disconnects.
            QCborArray values{QCborValue(), qint64(1 << 20), QCborMap{{QStringLiteral("stream"), qint64(1 << 20)}}};
            channel.write(QCborMap{{QStringLiteral("values"), values}});
            channel.write(QCborValue(QByteArray(100000, 'x')));
            channel.flush();
            socket.disconnectFromHost();
        });
        rpc::Connection c;
        c.setParam(QStringLiteral("HostName"), QStringLiteral("127.0.0.1"));
        c.setParam(QStringLiteral("Port"), QString::number(fake.port()));
        c.open();
        TServerMethods1Client p(&c);
        qint64 boy = 0;
        rpc::Stream *s = p.ResimVer5(1, boy);
        QCOMPARE(boy, qint64(1 << 20));
        // A cut-off stream returns what arrived, 100000 bytes, rather than throwing, and the
        // connection is then closed.
        QCOMPARE(s->readAll().size(), 100000);
        QVERIFY(!c.isOpen());
    }

    void streamLeftUnreadDoesNotDisturbTheNextCall()
    {
        TServerMethods1Client p(con.get());
        qint64 size = 0;
        rpc::Stream *banner = p.BannerResimVer(size);
        char head[10];
        // Only 10 bytes are taken; the rest of the banner stays unread when the next call starts.
        QCOMPARE(banner->read(head, 10), qint64(10));
        // The rest of the banner is still on the wire; the next call waits for it.
        QCOMPARE(p.EchoString(QStringLiteral("sıradaki")), QStringLiteral("sıradaki"));
        // The call in between did not eat the banner's remaining bytes: exactly size - 10 are
        // still readable.
        QCOMPARE(banner->readAll().size(), size - 10);
    }

    void manyClientsAtOnce()
    {
        std::vector<std::future<int>> results;
        for (int t = 0; t < 8; ++t) {
            // Eight threads, each on its own clone of con, open, echo and close 25 times; every
            // thread must get all 25 texts back unchanged.
            results.push_back(std::async(std::launch::async, [this, t] {
                auto c = con->clone();
                int ok = 0;
                for (int i = 0; i < 25; ++i) {
                    c->open();
                    const QString text = QStringLiteral("%1-%2").arg(t).arg(i);
                    ok += echo(*c, text) == text ? 1 : 0;
                    c->close();
                }
                return ok;
            }));
        }
        for (auto &r : results)
            QCOMPARE(r.get(), 25);
    }

    void concurrentBasketWritesAllLand()
    {
        const testsupport::Direct s(server, ServerFixture::demoAccount(1003));
        const int account = s.carino();
        // Empties account 1003's basket first, so the count below reflects only this test's
        // writes.
        TServerMethods1Client(&s.connection()).SepetHepsiniSil(s.copy().release());
        std::vector<std::future<int>> results;
        for (int t = 0; t < 4; ++t) {
            results.push_back(std::async(std::launch::async, [&s, t, account] {
                auto c = s.connection().clone();
                c->open();
                TServerMethods1Client p(c.get());
                int ok = 0;
                // Each thread adds ten distinct items, numbered 100 + t * 10 + i: thread 2's
                // fourth line is item 123, so the 40 items never overlap.
                for (int i = 0; i < 10; ++i)
                    ok += p.SepetEkle2(s.copy().release(), account, 100 + t * 10 + i, QString(), QString(), 1.0, 18.0, 1.0,
                                       0.0, s.bilgi().Sirano(), 0, 0.0, 0.0, 0.0);
                return ok;
            }));
        }
        for (auto &r : results)
            QCOMPARE(r.get(), 10);
        TServerMethods1Client p(&s.connection());
        ds::DataSet basket;
        QVERIFY(basket.loadPacket(p.SepetVer2(account)));
        // All 40 concurrent additions must be present; none may be lost or merged.
        QCOMPARE(basket.recordCount(), 40);
    }

    void connectionHandedToAnotherThreadStillWorks()
    {
        // con was opened in the test thread and is used here from another, for a single call.
        auto answer = std::async(std::launch::async, [this] { return echo(*con, QStringLiteral("öteki")); });
        QCOMPARE(answer.get(), QStringLiteral("öteki"));
    }

    void cloneCopiesParametersNotTheSocket()
    {
        con->setParam(QStringLiteral("ReadTimeout"), QStringLiteral("1234"));
        auto c = con->clone();
        // The clone starts closed: it copies parameters, not the open socket.
        QVERIFY(!c->isOpen());
        QCOMPARE(c->param(QStringLiteral("ReadTimeout")), QStringLiteral("1234"));
        // Defaults set by the connection, not by the test, are copied along with the ReadTimeout
        // changed just above.
        QCOMPARE(c->param(QStringLiteral("DatasnapContext")), QStringLiteral("datasnap/"));
        QCOMPARE(c->param(QStringLiteral("CommunicationProtocol")), QStringLiteral("tcp/ip"));
    }
};

QTEST_GUILESS_MAIN(TestRpc)
#include "test_rpc.moc"
