// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The methods the desktop client does not call (older desktop versions and
// the mobile app do), on the real server over TCP: each called as the demo
// dealer, as a representative for a customer of their portfolio, and on an
// account that is neither's (or, where no account is named, by a stranger),
// which is refused with nothing changed. Each answers what its newer sibling
// answers, in its own form; a write shows in the database.
#include "platform/dataset/dataset.h"
#include "platform/rpc/command.h"
#include "platform/rpc/connection.h"
#include "platform/rpc/error.h"
#include "platform/rpc/proxy.h"
#include "platform/rpc/stream.h"
#include "remote/baglantiu.h"
#include "remote/catalogue.h"
#include "remote/mobilstokunit.h"
#include "server/methods/methods.h"
#include "server/rpc/dispatcher.h"
#include "support/direct.h"
#include "support/serverfixture.h"

#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

constexpr int Dealer = 1005;        // DEMO, in PAZARLAMA1's portfolio
constexpr int Representative = 1001; // PAZARLAMA1
constexpr int Elsewhere = 1004;     // YORDAM: neither the dealer's nor in PAZARLAMA1's portfolio
constexpr int Item = 2;             // in the demo dealer's basket
constexpr int Pictured = 5;         // has a picture
// The search text used wherever "kod" appears in a call's words.
const QString SearchText = u"FILTRE"_s;

// One call's outcome: the command that ran (its proxy kept alive with it),
// its rows when it returns rows, or the error that refused it.
struct Answer
{
    // command points into this proxy, so the two must stay together in one Answer. A copied-out
    // command pointer is valid only as long as its Answer.
    std::unique_ptr<rpc::ProxyBase> proxy;
    rpc::ServerMethodCommand *command = nullptr;
    // Always allocated, so a check on a method that returns no rows sees a record count of 0
    // rather than dereferencing null.
    std::unique_ptr<ds::DataSet> rows = std::make_unique<ds::DataSet>();
    QString error;

    const rpc::MethodDef &method() const { return command->method(); }
    // The position of the result among the method's values, which is used to fetch its output.
    int result() const { return method().resultOrdinal(); }
    // The serialised rows. Two answers are equal when these bytes are.
    QByteArray packet() const { return rows->toPacket(); }
};

// Who calls, and for which account.
struct Caller
{
    // Not owned. It borrows a session's connection or the stranger's.
    rpc::Connection *connection = nullptr;
    TSonucBilgisi record; ///< the server's record of the caller, CARINO set to the account worked on
    // Used for the word "ws".
    QString workstation;
    // The account used for the words "acct", "order" and "line".
    int carino = 0;
};

} // namespace

// Forward-declared because Check takes a TestSiblings& before the class is defined.
class TestSiblings;
// Checks an answer; `before` and `after` are the row's probe read around the call.
using Check = std::function<void(TestSiblings &, const Caller &, Answer &, const QVariant &before, const QVariant &after)>;

// Lets a Check travel as a QTest data column.
Q_DECLARE_METATYPE(Check)

class TestSiblings : public QObject
{
    Q_OBJECT

public:
    // One server for every row. Writes pile up from row to row, so probes compare values before
    // and after a call rather than absolute values.
    ServerFixture server;
    std::unique_ptr<testsupport::Direct> dealer, representative;
    // Opened in initTestCase without signing in, and used for methods that name no account.
    std::unique_ptr<rpc::Connection> stranger;

    // A value read from the server's database beside it (invalid when none).
    QVariant sql(const QString &statement, const QVariantList &binds = {})
    {
        // The result is the first column of the first row, or true when the statement ran and
        // returned no row (an INSERT, for example), or invalid when opening, preparing or running
        // it failed. initTestCase relies on the true result to check its INSERT.
        QVariant result;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"beside"_s);
            db.setDatabaseName(server.databasePath());
            QSqlQuery q(db);
            if (db.open() && q.prepare(statement)) {
                for (const QVariant &b : binds)
                    q.addBindValue(b);
                if (q.exec())
                    result = q.next() ? q.value(0) : QVariant(true);
            }
        }
        // This comes after the block, so the QSqlDatabase and QSqlQuery are gone before their
        // connection is removed.
        QSqlDatabase::removeDatabase(u"beside"_s);
        return result;
    }

    // What any call might change.
    QString serverState()
    {
        // Joins the basket lines in sirano order, the number of orders, the remaining quantities,
        // the number of outbox rows, the number of users and their passwords into one string. An
        // unchanged string means none of these moved.
        return sql(u"SELECT (SELECT group_concat(sirano || ':' || carino || ':' || stokno || ':' || miktar || ':' || sec, ';')"
                   " FROM (SELECT * FROM sepet ORDER BY sirano)) || '|' || (SELECT COUNT(*) FROM siparis) || '|'"
                   " || (SELECT group_concat(kalan) FROM siparis_satir) || '|' || (SELECT COUNT(*) FROM giden_posta)"
                   " || '|' || (SELECT COUNT(*) FROM kullanici) || (SELECT group_concat(sifre) FROM kullanici)"_s)
            .toString();
    }

    Caller as(const testsupport::Direct &who, int carino)
    {
        // The connection stays the session's own, and only CARINO is swapped. So
        // as(*representative, Dealer) is the representative working on the dealer's account.
        Caller c{&who.connection(), {}, who.bilgi().BILGISAYARID(), carino};
        c.record.Kopyala(who.bilgi());
        c.record.setCARINO(carino);
        return c;
    }

    // Calls a method with its parameters given as words: rec (the caller's
    // record), acct (the account, as a number or as text), ws (the caller's
    // workstation), kod (a search text), item, pic (stock numbers), order, line
    // (the account's newest order and first basket line), price (the item's
    // list price), null; anything else is the value itself.
    Answer call(const Caller &who, const QString &method, const QStringList &words)
    {
        Answer a;
        // A new proxy for every call keeps each Answer independent of the ones before it.
        a.proxy = std::make_unique<rpc::ProxyBase>(who.connection, false, remote::catalogue());
        a.command = &a.proxy->command(method);
        const rpc::MethodDef &m = a.command->method();
        // A row whose word count does not match the parameters aborts the whole run, because it is
        // a mistake in the table and not in the server.
        if (qsizetype(m.params.size()) != words.size())
            qFatal("%s takes %d parameters", qPrintable(method), int(m.params.size()));
        for (int o = 0; o < words.size(); ++o) {
            const QString &w = words[o];
            const rpc::ValueType type = m.params[size_t(o)].type;
            // "null" and "rec" are checked before the type, so they work for a parameter of any
            // type.
            if (w == u"null"_s) {
                a.command->setNull(o);
            } else if (w == u"rec"_s) {
                a.command->setObject(o, &who.record);
            } else if (type == rpc::ValueType::Text) {
                // For example, "acct" for account 1005 gives the text "1005", and "ws" gives the
                // workstation.
                a.command->setText(o, w == u"acct"_s ? QString::number(who.carino)
                                      : w == u"ws"_s  ? who.workstation
                                      : w == u"kod"_s ? SearchText
                                                      : w);
            } else if (type == rpc::ValueType::Double) {
                // "price" reads Item's list price from stok. Any other word is converted directly,
                // so "18" becomes 18.0.
                a.command->setDouble(o, w == u"price"_s ? sql(u"SELECT fiyat FROM stok WHERE stokno = ?"_s, {Item}).toDouble()
                                                        : w.toDouble());
            } else {
                // "order" and "line" read the account's newest order and its first basket line. A
                // word such as "5" stays text until toInt gives 5.
                const QVariant n = w == u"acct"_s   ? QVariant(who.carino)
                                   : w == u"item"_s  ? QVariant(Item)
                                   : w == u"pic"_s   ? QVariant(Pictured)
                                   : w == u"order"_s ? sql(u"SELECT MAX(siparisno) FROM siparis WHERE carino = ?"_s, {who.carino})
                                   : w == u"line"_s  ? sql(u"SELECT MIN(sirano) FROM sepet WHERE carino = ?"_s, {who.carino})
                                                     : QVariant(w);
                a.command->setInt(o, n.toInt());
            }
        }
        // An error from execute becomes the text "ClassName: message", which lets callers test
        // startsWith("EAccessDenied").
        try {
            a.command->execute();
            // Reader and DataPacket results are copied into rows. Every other result stays on the
            // command, where checks read it by ordinal.
            if (m.result == rpc::ValueType::Reader)
                a.rows->copyFrom(*a.command->reader(a.result()));
            else if (m.result == rpc::ValueType::DataPacket)
                a.rows->loadPacket(a.command->dataPacket(a.result()));
        } catch (const rpc::Error &e) {
            a.error = e.className() + u": "_s + e.message();
        }
        return a;
    }

    // The answer is the sibling's, called with these words by the same caller.
    static Check sameAs(const QString &sibling, const QStringList &words)
    {
        // The sibling must succeed and return rows, so two empty answers cannot pass as equal.
        // Then the record counts and the serialised packets are compared byte for byte.
        return [sibling, words](TestSiblings &t, const Caller &who, Answer &a, const QVariant &, const QVariant &) {
            const Answer s = t.call(who, sibling, words);
            QVERIFY2(s.error.isEmpty(), qPrintable(s.error));
            QVERIFY2(s.rows->recordCount() > 0, qPrintable(sibling + u" has no rows to compare"_s));
            QCOMPARE(a.rows->recordCount(), s.rows->recordCount());
            QVERIFY2(a.packet() == s.packet(), qPrintable(a.method().name + u" differs from "_s + sibling));
        };
    }

    // The picture's bytes as ResimVer5 sends them.
    QByteArray picture(const Caller &who)
    {
        // The whole stream of ResimVer5 for Pictured. An error gives empty bytes, and those fail
        // any comparison with a real picture.
        Answer a = call(who, u"ResimVer5"_s, {u"pic"_s, u"null"_s});
        return a.error.isEmpty() ? a.command->stream(a.result())->readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(server.start(), qPrintable(server.log()));
        dealer = std::make_unique<testsupport::Direct>(server, ServerFixture::demoAccount(Dealer));
        representative = std::make_unique<testsupport::Direct>(server, ServerFixture::demoAccount(Representative));
        // The rows depend on the dealer's session being account Dealer.
        QCOMPARE(dealer->carino(), Dealer);
        stranger = server.connection();
        stranger->open();
        // A file published under the name KelvomaVer hands out.
        QVERIFY(sql(u"INSERT INTO dosya (ad, veri) VALUES ('kelvoma', ?)"_s, {QByteArray("KELVOMA\x01\x02", 9)}).isValid());
    }

    void everyMethodAnswers_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<bool>("dealerMay");
        QTest::addColumn<QString>("probe"); // read before and after each call; a call without one changes nothing
        QTest::addColumn<Check>("check");

        // The row is named after the method. The probe defaults to empty, meaning no change is
        // expected, and dealerMay defaults to true.
        const auto row = [](const char *method, const QStringList &words, const Check &check, const QString &probe = {},
                            bool dealerMay = true) {
            QTest::newRow(method) << QString::fromLatin1(method) << words << dealerMay << probe << check;
        };
        const QStringList search{u"kod"_s, u"rec"_s};
        const Check rowsFound = [](TestSiblings &, const Caller &, Answer &a, const QVariant &, const QVariant &) {
            QVERIFY(a.rows->recordCount() > 0);
        };

        // Sign-in and requests.
        row("CikisGonder", {u"rec"_s}, [](TestSiblings &, const Caller &, Answer &, const QVariant &, const QVariant &) {});
        // The probe counts outbox rows with this title. The call must add exactly one, and outputs
        // 1 and 2 must report a sent mail.
        row("SifremiUnuttum", {u"ws"_s, u"null"_s},
            [](TestSiblings &t, const Caller &who, Answer &a, const QVariant &before, const QVariant &after) {
                QVERIFY(a.command->boolValue(2));
                QCOMPARE(a.command->intValue(1), 1); // the demo users have a mail address
                QCOMPARE(after.toInt(), before.toInt() + 1);
                // The request carries who asked, never a password.
                const QString sent = t.sql(u"SELECT alanlar || konu FROM giden_posta ORDER BY id DESC"_s).toString();
                // The password of the user registered at the caller's workstation. It must be
                // non-empty, or the check that it is absent would prove nothing.
                const QString password = t.sql(u"SELECT k.sifre FROM istasyon i JOIN kullanici k ON k.sirano = i.kullanici"
                                               " WHERE i.bilgisayarid = ?"_s, {who.workstation}).toString();
                QVERIFY(sent.contains(who.record.ADI()));
                QVERIFY(!password.isEmpty() && !sent.contains(password));
            },
            u"SELECT COUNT(*) FROM giden_posta WHERE baslik = 'Şifremi Unuttum'"_s);

        // Stock searches: StokAraGetir's answer, whatever the form.
        row("StokAra", {u"kod"_s, u"acct"_s, u"5"_s}, sameAs(u"StokAraGetir"_s, search));
        for (const char *m : {"StokAraOskel", "StokAraTarnis", "StokAraTarnis2", "StokAraPevar", "Kovandi"})
            row(m, search, sameAs(u"StokAraGetir"_s, search));
        row("PevardeAra", {u"kod"_s}, [](TestSiblings &t, const Caller &who, Answer &a, const QVariant &, const QVariant &) {
            // Priced for the caller's own account.
            Caller own = who;
            // PevardeAra takes no record, so the reference call is made with CARINO reset to the
            // session's own account: Dealer for the dealer's connection, Representative for the
            // representative's.
            own.record.setCARINO(who.connection == &t.dealer->connection() ? Dealer : Representative);
            QVERIFY(a.packet() == t.call(own, u"StokAraGetir"_s, {u"kod"_s, u"rec"_s}).packet());
            QVERIFY(a.rows->recordCount() > 0);
        });
        // Item i is compared with StokAraGetir's row from + i on code, net price and price
        // including tax.
        const auto firstItems = [](TestSiblings &t, const Caller &who, const QList<rpc::Record *> &items, int from) {
            const Answer rows = t.call(who, u"StokAraGetir"_s, {u"kod"_s, u"rec"_s});
            for (int i = 0; i < items.size(); ++i) {
                const auto *item = static_cast<const TMobilStok *>(items[i]);
                QCOMPARE(item->Kod(), rows.rows->value(from + i, rows.rows->fieldIndex(u"KOD"_s)).toString());
                QCOMPARE(item->NetFiyat(), rows.rows->value(from + i, rows.rows->fieldIndex(u"NETFIYAT"_s)).toDouble());
                QCOMPARE(item->KDVliFiyat(), rows.rows->value(from + i, rows.rows->fieldIndex(u"KDVDAHIL"_s)).toDouble());
            }
        };
        const auto itemsOf = [](Answer &a) {
            QList<rpc::Record *> items;
            // A null result object gives an empty list, which then fails the size checks.
            auto *list = static_cast<TMobilStoklar *>(a.command->object(a.result()));
            for (int i = 0; list && i < list->Count(); ++i)
                items << list->Items(i);
            return items;
        };
        // Given 3 and 4, the answer holds four items, and these must be rows 3 to 6 of
        // StokAraGetir.
        row("MobilStokara", {u"kod"_s, u"rec"_s, u"3"_s, u"4"_s},
            [=](TestSiblings &t, const Caller &who, Answer &a, const QVariant &, const QVariant &) {
                const QList<rpc::Record *> items = itemsOf(a);
                QCOMPARE(items.size(), 4);
                firstItems(t, who, items, 3);
            });
        row("MobilStokaraGeri", {u"kod"_s, u"rec"_s, u"0"_s, u"7"_s, u"null"_s},
            [](TestSiblings &, const Caller &, Answer &a, const QVariant &, const QVariant &) {
                // The integer result must equal 7, the fourth word passed.
                QCOMPARE(a.command->intValue(a.result()), 7);
            });
        row("MobilStokaraAdimli", {u"kod"_s, u"rec"_s, u"1"_s, u"10"_s, u"8"_s, u"5"_s, u"null"_s, u"null"_s},
            [=](TestSiblings &t, const Caller &who, Answer &a, const QVariant &, const QVariant &) {
                // Of the ten items from the second on, the ninth and tenth; nothing after them.
                const QList<rpc::Record *> items = itemsOf(a);
                QCOMPARE(items.size(), 2);
                // Output 7 must read 10 and output 6 false. The two items are compared with rows 9
                // and 10.
                QCOMPARE(a.command->intValue(7), 10);
                QCOMPARE(a.command->boolValue(6), false);
                firstItems(t, who, items, 9);
            });
        row("MobilStokNoAra", {u"pic"_s, u"rec"_s}, [](TestSiblings &t, const Caller &who, Answer &a, const QVariant &, const QVariant &) {
            auto *item = static_cast<TMobilStok *>(a.command->object(a.result()));
            QVERIFY(item);
            QCOMPARE(item->StokNo(), Pictured);
            QCOMPARE(item->ResimVar(), 1);
            // The picture travels as hex text and must decode to ResimVer5's bytes.
            QCOMPARE(QByteArray::fromHex(item->Resim().toLatin1()), t.picture(who));
            QCOMPARE(item->AltGrup(), t.sql(u"SELECT altgrup FROM stok WHERE stokno = ?"_s, {Pictured}).toString());
        });
        row("DepartmanlariGetir", {}, [](TestSiblings &t, const Caller &, Answer &a, const QVariant &, const QVariant &) {
            int items = 0;
            for (int r = 0; r < a.rows->recordCount(); ++r)
                items += a.rows->value(r, 1).toInt();
            QVERIFY(a.rows->recordCount() > 1);
            QCOMPARE(items, t.sql(u"SELECT COUNT(*) FROM stok WHERE anagrup <> ''"_s).toInt());
        });
        row("AramaGonderAl", {u"rec"_s, u"ABC-404"_s, u"3"_s},
            [](TestSiblings &t, const Caller &who, Answer &, const QVariant &before, const QVariant &after) {
                // One search request is added to the outbox, and it carries the code sent and the
                // caller's account number.
                QCOMPARE(after.toInt(), before.toInt() + 1);
                const QString sent = t.sql(u"SELECT alanlar FROM giden_posta ORDER BY id DESC"_s).toString();
                QVERIFY(sent.contains(u"ABC-404"_s) && sent.contains(QString::number(who.carino)));
            },
            u"SELECT COUNT(*) FROM giden_posta WHERE baslik = 'Stok Arama İsteği'"_s);

        // Pictures: the bytes ResimVer5 sends, in other forms.
        row("ResimVer6", {u"pic"_s, u"null"_s}, [](TestSiblings &t, const Caller &who, Answer &a, const QVariant &, const QVariant &) {
            QByteArray bytes;
            // Each JSON number becomes one byte. Output 1 must give the total as a 64-bit length.
            for (const QJsonValue v : a.command->jsonArray(a.result()))
                bytes.append(char(v.toInt()));
            QCOMPARE(a.command->int64Value(1), qint64(bytes.size()));
            QCOMPARE(bytes, t.picture(who));
        });
        row("BuyukResimVer", {u"pic"_s, u"null"_s}, [](TestSiblings &t, const Caller &who, Answer &a, const QVariant &, const QVariant &) {
            // The picture comes as hex text, with its byte length in output 1.
            const QByteArray bytes = QByteArray::fromHex(a.command->text(a.result()).toLatin1());
            QCOMPARE(a.command->intValue(1), int(bytes.size()));
            QCOMPARE(bytes, t.picture(who));
        });
        row("KucukResimVer", {u"pic"_s}, [](TestSiblings &, const Caller &, Answer &a, const QVariant &, const QVariant &) {
            // The small picture is hex-encoded JPEG and is checked only for its size.
            const QImage small = QImage::fromData(QByteArray::fromHex(a.command->text(a.result()).toLatin1()), "JPEG");
            QCOMPARE(small.size(), QSize(120, 90)); // the 320 x 240 picture
        });
        // Only success and an unchanged state are checked.
        row("HttpResimVer", {u"pic"_s}, [](TestSiblings &, const Caller &, Answer &, const QVariant &, const QVariant &) {});

        // New and campaign lists.
        for (const char *m : {"PevarYenilerVer", "YenilerVerMobile"})
            row(m, {u"acct"_s}, sameAs(u"YenilerVer2"_s, {u"acct"_s}));
        for (const char *m : {"PevarKampanyaliVer", "KampanyaliVermMobil"})
            row(m, {u"acct"_s, u"5"_s}, sameAs(u"KampanyaliVer2"_s, {u"acct"_s, u"5"_s}));

        // Announcements and notices.
        const auto announcements = [](TestSiblings &t, const Caller &who) {
            TAcilisEkranlar copy;
            Answer list = t.call(who, u"AcilisEkranlarVer"_s, {});
            auto *all = static_cast<TAcilisEkranlar *>(list.command->object(list.result()));
            QList<QStringList> fields;
            for (int i = 0; all && i < all->Count(); ++i)
                fields << QStringList{QString::number(all->Items(i)->SiraNo()), all->Items(i)->Resim(),
                                      all->Items(i)->Baslik(), all->Items(i)->Arama()};
            return fields;
        };
        for (const char *m : {"DuyuruVer", "DuyuruVer2"})
            row(m, {}, [=](TestSiblings &t, const Caller &who, Answer &a, const QVariant &, const QVariant &) {
                const QList<QStringList> expected = announcements(t, who);
                QCOMPARE(a.rows->recordCount(), expected.size());
                for (int r = 0; r < a.rows->recordCount(); ++r) {
                    // DuyuruVer puts the picture in column 3 as raw bytes, compared as upper-case
                    // hex with the reference text, and swaps the title and search into columns 1
                    // and 2.
                    QCOMPARE(a.rows->value(r, 0).toString(), expected[r][0]);
                    QCOMPARE(a.rows->value(r, 3).toByteArray().toHex().toUpper(), expected[r][1].toLatin1());
                    QCOMPARE(a.rows->value(r, 1).toString(), expected[r][2]);
                    QCOMPARE(a.rows->value(r, 2).toString(), expected[r][3]);
                }
            });
        row("AcilisEkranlariVerData", {}, [=](TestSiblings &t, const Caller &who, Answer &a, const QVariant &, const QVariant &) {
            const QList<QStringList> expected = announcements(t, who);
            QCOMPARE(a.rows->recordCount(), expected.size());
            for (int r = 0; r < a.rows->recordCount(); ++r) {
                // This form keeps the reference's four fields in order, all as text.
                for (int f = 0; f < 4; ++f)
                    QCOMPARE(a.rows->value(r, f).toString(), expected[r][f]);
            }
        });
        row("AcilisEkranlarVer2", {}, [=](TestSiblings &t, const Caller &who, Answer &a, const QVariant &, const QVariant &) {
            const QList<QStringList> expected = announcements(t, who);
            auto *list = static_cast<TAcilisEkranlariki *>(a.command->object(a.result()));
            QVERIFY(list);
            // Only the count and the titles are compared for this form.
            QCOMPARE(list->Ekranlar().size(), expected.size());
            for (int i = 0; i < expected.size(); ++i)
                QCOMPARE(list->Ekranlar()[i]->Baslik(), expected[i][2]);
        });
        row("BalonGetir2", {u"acct"_s, u"null"_s, u"null"_s, u"null"_s, u"null"_s, u"null"_s, u"null"_s},
            [](TestSiblings &t, const Caller &who, Answer &a, const QVariant &, const QVariant &) {
                const Answer counts = t.call(who, u"BalonGetir"_s, {u"rec"_s});
                // The result must be 1. Outputs 1 to 5 must equal BalonGetir's first row, columns
                // 0 to 4, and output 6 must equal DosyaListesi2's row count.
                QCOMPARE(a.command->intValue(a.result()), 1);
                for (int i = 0; i < 5; ++i)
                    QCOMPARE(a.command->intValue(1 + i), counts.rows->value(0, i).toInt());
                QCOMPARE(a.command->intValue(6), t.call(who, u"DosyaListesi2"_s, {}).rows->recordCount());
                // A positive first count keeps the comparisons from passing on zeros alone.
                QVERIFY(a.command->intValue(1) > 0);
            });

        // Basket: reads as SepetVer2, writes as SepetEkle2 and SepetGuncelle2.
        row("SepetVer", {u"acct"_s}, sameAs(u"SepetVer2"_s, {u"acct"_s}));
        row("SepetMobilVer", {u"acct"_s}, [](TestSiblings &t, const Caller &who, Answer &a, const QVariant &, const QVariant &) {
            const Answer basket = t.call(who, u"SepetVer2"_s, {u"acct"_s});
            auto *lines = static_cast<TMobilSepetler *>(a.command->object(a.result()));
            QVERIFY(lines && basket.rows->recordCount() > 0);
            QCOMPARE(lines->Count(), basket.rows->recordCount());
            // Lines are matched by position with SepetVer2's rows, and every line must belong to
            // the account worked on.
            for (int r = 0; r < lines->Count(); ++r) {
                const TMobilSepet *line = lines->Items(r);
                QCOMPARE(line->SIRANO(), basket.rows->value(r, basket.rows->fieldIndex(u"SIRANO"_s)).toInt());
                QCOMPARE(line->STOKADI(), basket.rows->value(r, basket.rows->fieldIndex(u"STOKADI"_s)).toString());
                QCOMPARE(line->MIKTAR(), basket.rows->value(r, basket.rows->fieldIndex(u"MIKTAR"_s)).toDouble());
                QCOMPARE(line->KDVLITUTAR(), basket.rows->value(r, basket.rows->fieldIndex(u"KDVLITUTAR"_s)).toDouble());
                QCOMPARE(line->CARINO(), who.carino);
                QVERIFY(line->TARIH() > 40000); // a day number of this century
            }
        });
        // The basket quantity of stock 2, which is Item. everyMethodAnswers fills %1 with the
        // caller's account.
        const QString quantity = u"SELECT miktar FROM sepet WHERE carino = %1 AND stokno = 2"_s;
        // Both callers work on Dealer's basket. Each call adds 2 of Item at its list price, so a
        // quantity of 3 becomes 5, and then 7 on the second call.
        row("SepetEkle", {u"rec"_s, u"acct"_s, u"item"_s, u""_s, u""_s, u"2"_s, u"18"_s, u"price"_s, u"0"_s, u"0"_s, u"0"_s},
            [](TestSiblings &, const Caller &, Answer &a, const QVariant &before, const QVariant &after) {
                QCOMPARE(a.command->intValue(a.result()), 1);
                QCOMPARE(after.toDouble(), before.toDouble() + 2);
            },
            quantity);
        // "line" resolves to the account's first basket line, and the probe reads that same line,
        // which must then hold 7.
        row("SepetGuncelle",
            {u"rec"_s, u"acct"_s, u"item"_s, u""_s, u""_s, u"7"_s, u"18"_s, u"price"_s, u"0"_s, u"0"_s, u"line"_s},
            [](TestSiblings &, const Caller &, Answer &a, const QVariant &, const QVariant &after) {
                QCOMPARE(a.command->intValue(a.result()), 1);
                QCOMPARE(after.toDouble(), 7.0);
            },
            u"SELECT miktar FROM sepet WHERE sirano = (SELECT MIN(sirano) FROM sepet WHERE carino = %1)"_s);

        // Orders and balances.
        const auto list = [](const char *table) {
            // The row count must equal the table's, and row 0's name must equal the first name by
            // id, since sql returns only the first row.
            return [table](TestSiblings &t, const Caller &, Answer &a, const QVariant &, const QVariant &) {
                QCOMPARE(a.rows->recordCount(), t.sql(u"SELECT COUNT(*) FROM "_s + QLatin1StringView(table)).toInt());
                QCOMPARE(a.rows->value(0, 1).toString(), t.sql(u"SELECT adi FROM "_s + QLatin1StringView(table) + u" ORDER BY id"_s).toString());
            };
        };
        row("KargoVer", {}, list("kargo_cinsi"));
        row("KargolarVer", {u"1"_s}, list("kargo_firma"));
        for (const char *m : {"OncekiSiparisler2", "Oncekiler"})
            row(m, {u"acct"_s}, sameAs(u"OncekiSiparisler"_s, {u"acct"_s}));
        row("SiparisAyrintisi", {u"acct"_s, u"order"_s}, sameAs(u"SiparisAyrintisi2"_s, {u"acct"_s, u"order"_s}));
        row("BakiyelerVer", {u"acct"_s}, sameAs(u"BakiyelerVer2"_s, {u"acct"_s}));
        // The mobile app's confirmation of an order it sent: the caller's own
        // order's number (another account's order is refused).
        row("MobilSiparisKaydet", {u"order"_s}, [](TestSiblings &t, const Caller &who, Answer &a, const QVariant &, const QVariant &) {
            // "order" passed the account's newest order, and the result must echo that number.
            const int order = t.sql(u"SELECT MAX(siparisno) FROM siparis WHERE carino = ?"_s, {who.carino}).toInt();
            QVERIFY(order > 0);
            QCOMPARE(a.command->intValue(a.result()), order);
        });
        row("KurlariAl", {u"null"_s, u"null"_s}, [](TestSiblings &, const Caller &, Answer &a, const QVariant &, const QVariant &) {
            QCOMPARE(a.command->intValue(a.result()), 1);
            // QCOMPARE on doubles uses Qt's fuzzy comparison, so these values need not match to
            // the last bit.
            QCOMPARE(a.command->doubleValue(0), 34.825);
            QCOMPARE(a.command->doubleValue(1), 37.641);
        });

        // Files.
        row("DosyaIndir", {u"null"_s}, [](TestSiblings &t, const Caller &, Answer &a, const QVariant &, const QVariant &) {
            // The size in output 0 and the streamed bytes must both match the setup file in the
            // fixture's files directory.
            QFile setup(t.server.filesDir() + u"/exe/ZelvarOtoSetup.exe"_s);
            QVERIFY(setup.open(QIODevice::ReadOnly));
            QCOMPARE(a.command->int64Value(0), setup.size());
            QCOMPARE(a.command->stream(a.result())->readAll(), setup.readAll());
        });
        row("BelgeIndir2", {u"1"_s, u"null"_s, u"null"_s, u"rec"_s},
            [](TestSiblings &t, const Caller &who, Answer &a, const QVariant &, const QVariant &) {
                // The form that takes a record must match BelgeIndir for document 1 in size, in
                // the text of output 2 and in bytes.
                Answer one = t.call(who, u"BelgeIndir"_s, {u"1"_s, u"null"_s, u"null"_s});
                QVERIFY(a.command->int64Value(1) > 0);
                QCOMPARE(a.command->int64Value(1), one.command->int64Value(1));
                QCOMPARE(a.command->text(2), one.command->text(2));
                QCOMPARE(a.command->stream(a.result())->readAll(), one.command->stream(one.result())->readAll());
            });
        row("KelvomaVer", {}, [](TestSiblings &, const Caller &, Answer &a, const QVariant &, const QVariant &) {
            // The bytes stored by initTestCase must come back unchanged.
            QCOMPARE(a.command->stream(a.result())->readAll(), QByteArray("KELVOMA\x01\x02", 9));
        });

        // Representatives only: the portfolio as JSON, as CariAra lists it.
        row("CarileriVer", {}, [](TestSiblings &t, const Caller &who, Answer &a, const QVariant &, const QVariant &) {
            // There is one JSON object per CariAra row, each with as many keys as that row has
            // columns, and columns 0, 2 and 4 are spot-checked. dealerMay is false, so the dealer
            // must be refused.
            const Answer search = t.call(who, u"CariAra"_s, {u"rec"_s, u""_s});
            const QJsonArray customers = a.command->jsonArray(a.result());
            QCOMPARE(customers.size(), search.rows->recordCount());
            for (int r = 0; r < customers.size(); ++r) {
                const QJsonObject c = customers[r].toObject();
                QCOMPARE(c.size(), search.rows->fieldCount());
                QCOMPARE(c[u"CARINO"_s].toInt(), search.rows->value(r, 0).toInt());
                QCOMPARE(c[u"CARIADI"_s].toString(), search.rows->value(r, 2).toString());
                QCOMPARE(c[u"TLBAKIYE"_s].toDouble(), search.rows->value(r, 4).toDouble());
            }
            QVERIFY(!customers.isEmpty());
        }, {}, false);
    }

    // The rows above cover every catalogue method the desktop client does not
    // call that this server had left unanswered.
    void everyMethodAnswers()
    {
        QFETCH(QString, method);
        QFETCH(QStringList, words);
        QFETCH(bool, dealerMay);
        QFETCH(QString, probe);
        QFETCH(Check, check);

        // Both callers work on Dealer's account: the dealer on their own account, and the
        // representative on a customer in their portfolio.
        const struct
        {
            const char *who;
            Caller caller;
            bool may;
        } callers[] = {
            {"dealer", as(*dealer, Dealer), dealerMay},
            {"representative", as(*representative, Dealer), true},
        };
        for (const auto &c : callers) {
            const QString state = serverState();
            // A probe with %1 is read for the caller's account, here 1005 for both callers.
            const QString probed = probe.contains(u"%1"_s) ? probe.arg(c.caller.carino) : probe;
            const QVariant before = probe.isEmpty() ? QVariant() : sql(probed);
            Answer a = call(c.caller, method, words);
            // A refused caller must get EAccessDenied and leave the state exactly as it was.
            if (!c.may) {
                QVERIFY2(a.error.startsWith(u"EAccessDenied"_s), qPrintable(u"%1 as %2: %3"_s.arg(method, QLatin1StringView(c.who), a.error)));
                QCOMPARE(serverState(), state);
                continue;
            }
            QVERIFY2(a.error.isEmpty(), qPrintable(u"%1 as %2: %3"_s.arg(method, QLatin1StringView(c.who), a.error)));
            check(*this, c.caller, a, before, probe.isEmpty() ? QVariant() : sql(probed));
            // The run stops at the first failure, so the second caller does not run on top of a
            // broken state.
            if (QTest::currentTestFailed())
                return;
            // Only rows with a probe may change the state. Every other row must leave serverState
            // untouched.
            if (probe.isEmpty())
                QCOMPARE(serverState(), state);
        }

        // Refused with nothing changed: the dealer on an account that is not
        // theirs, or, where no account is named, a connection not signed in.
        static const QStringList namesAccount{u"rec"_s, u"acct"_s, u"ws"_s, u"order"_s, u"line"_s};
        const bool account = std::any_of(words.begin(), words.end(), [](const QString &w) { return namesAccount.contains(w); });
        Caller elsewhere = as(*dealer, Elsewhere);
        // The workstation must name the other account too, or a "ws" call would still point at the
        // dealer.
        if (words.contains(u"ws"_s))
            elsewhere.workstation = ServerFixture::demoAccount(Elsewhere).ident;
        if (!account) {
            elsewhere.connection = stranger.get();
            // The AcilisEkranlar methods name no account, so a connection that is not signed in is
            // allowed to call them.
            if (method.startsWith(u"AcilisEkranlar"_s))
                return; // open to anyone, as the opening announcements are
        }
        const QString state = serverState();
        const Answer refused = call(elsewhere, method, words);
        QVERIFY2(refused.error.startsWith(u"EAccessDenied"_s), qPrintable(method + u": "_s + refused.error));
        QCOMPARE(serverState(), state);
    }

    // A forgotten password is asked for before signing in, from the
    // workstation itself; an unregistered one has no user to ask for.
    void forgottenPasswordBeforeSignIn()
    {
        const int stored = sql(u"SELECT COUNT(*) FROM giden_posta"_s).toInt();
        // The first workstation is a registered demo one and the second is unknown. Each gets a
        // fresh connection that carries only the Workstation parameter, with an empty record and
        // account 0.
        for (const QString &ws : {ServerFixture::demoAccount(1003).ident, u"BILINMEYEN-1"_s}) {
            auto connection = server.connection();
            connection->setParam(u"Workstation"_s, ws);
            connection->open();
            Caller nobody{connection.get(), {}, ws, 0};
            Answer a = call(nobody, u"SifremiUnuttum"_s, {u"ws"_s, u"null"_s});
            QVERIFY2(a.error.isEmpty(), qPrintable(a.error));
            // Whether a workstation counts as registered follows from the "DEMO" prefix of the
            // demo idents.
            const bool registered = ws.startsWith(u"DEMO"_s);
            QCOMPARE(a.command->boolValue(2), registered);
            QCOMPARE(a.command->intValue(1), registered ? 1 : 0);
        }
        // Exactly one mail is stored in all, the one for the registered workstation.
        QCOMPARE(sql(u"SELECT COUNT(*) FROM giden_posta"_s).toInt(), stored + 1);
    }

    // Every catalogue method has a handler, but the module's own start-up,
    // which is no remote operation.
    void noMethodLeftUnanswered()
    {
        QStringList missing;
        // Every catalogue name without a handler in the default dispatcher is collected, except
        // DSServerModuleCreate.
        for (int i = 0; i < remote::catalogue().count(); ++i) {
            const QString name = remote::catalogue().at(i).name;
            if (!server::defaultDispatcher().has(name) && name != u"DSServerModuleCreate"_s)
                missing << name;
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u", "_s)));
    }
};

QTEST_GUILESS_MAIN(TestSiblings)
#include "test_siblings.moc"
