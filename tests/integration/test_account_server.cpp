// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The reference server's account methods and its payment page, over real
// TCP (and TLS for the page) against a freshly seeded database.
#include "common/money.h"
#include "platform/dataset/dataset.h"
#include "platform/rpc/connection.h"
#include "platform/rpc/error.h"
#include "platform/rpc/stream.h"
#include "remote/proxim.h"
#include "server/methods/cardpayment.h"
#include "support/network.h"
#include "support/serverfixture.h"

#include <QDate>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;
using testsupport::formBody;
using testsupport::httpCall;
using testsupport::HttpResult;

namespace {

// Tests the server's account RPC methods and its payment page end to end, over real TCP and, for
// the page, TLS. initTestCase starts one ServerFixture and opens one connection as the Dealer demo
// account, and every test shares it. Statements come back as DataSets that are copied and
// flattened into Movement rows, and balances are summed in whole cents so they compare exactly
// with what the server reports. Page tests first fetch the page for its one-time form key, then
// post the form and read the outcome from the HTML. All tests share one database, so they compare
// statement lengths before and after rather than relying on fixed counts.
constexpr int Dealer = ServerFixture::DealerAccount;

// The statement as rows of the columns the client reads.
struct Movement
{
    // Time of the movement; dealerStatement requires these to be non-decreasing down the statement
    // and never later than today.
    QDateTime tarih;
    QString turadi, evrak;
    // Debit and credit of one row; invoicesAddUp takes the larger of the two as the document's
    // amount.
    double borc, alacak;
    // Row id that FaturaGetir, FaturaAltGetir, Tahsilat and SanalposSiranoVer take. A
    // value-initialised Movement has 0 here, and callers test for that as "not found".
    int idno;
};

// Walks from first() to eof(), so the set's cursor ends past the last row; an empty set gives an
// empty list.
QList<Movement> movementsOf(ds::DataSet &set)
{
    QList<Movement> list;
    for (set.first(); !set.eof(); set.next()) {
        list.append({set.FieldByName(u"TARIH"_s).AsDateTime(), set.FieldByName(u"TURADI"_s).AsString(),
                     set.FieldByName(u"EVRAK"_s).AsString(), set.FieldByName(u"BORC"_s).AsFloat(),
                     set.FieldByName(u"ALACAK"_s).AsFloat(), set.FieldByName(u"IDNO"_s).AsInteger()});
    }
    return list;
}

// Sums debit minus credit in integer cents, rounding each side separately, so binary
// floating-point error cannot build up over many rows. For example, rows 10.10/0 and 0/0.05 give
// 1010 - 5 = 1005 cents, returned as 10.05.
double decimalBalance(const QList<Movement> &list)
{
    qint64 cents = 0;
    for (const Movement &m : list)
        cents += qRound64(m.borc * 100) - qRound64(m.alacak * 100);
    return double(cents) / 100.0;
}

QString formKey(const QString &page)
{
    // Matches the hidden anahtar input of the payment form, exactly 32 lower-case hex digits. A
    // page without a form yields an empty string, and the plain-http check relies on that.
    static const QRegularExpression key(u"name=\"anahtar\" value=\"([0-9a-f]{32})\""_s);
    return key.match(page).captured(1);
}

} // namespace

class TestAccountServer : public QObject
{
    Q_OBJECT

private:
    ServerFixture m_server;
    std::unique_ptr<rpc::Connection> m_con;

    // Fetches a fresh statement on every call and reads it from a local copy. The QList holds
    // values, so the result is a snapshot that later payments do not change.
    QList<Movement> statement(int carino)
    {
        TServerMethods1Client proxy(m_con.get());
        ds::DataSet *rows = proxy.CariEkstreVer(carino);
        ds::DataSet copy;
        copy.copyFrom(*rows);
        return movementsOf(copy);
    }
    // Returns the first statement row of the given type whose EVRAK starts with the prefix; the
    // default empty prefix matches any EVRAK. When nothing matches, the value-initialised Movement
    // comes back with idno 0.
    Movement first(int carino, const QString &type, const QString &evrakPrefix = {})
    {
        for (const Movement &m : statement(carino)) {
            if (m.turadi == type && m.evrak.startsWith(evrakPrefix))
                return m;
        }
        return {};
    }
    // Pays an amount for an account on the payment page; the receipt number.
    int payOnThePage(int carino, const QString &amount)
    {
        // The GET is needed only for its form key; the post below repeats the same account,
        // branch, firm and balance fields together with that key.
        const HttpResult page = httpCall(pageUrl(u"carino=%1&sube=MERKEZ&firmasi=FIRMA&bakiye=1,00"_s.arg(carino)));
        // The expiry is December two years ahead (two-digit year plus 2), so the card is still
        // valid whenever the test runs.
        const HttpResult paid = httpCall(
            pageUrl({}), formBody({{u"carino"_s, QString::number(carino)}, {u"sube"_s, u"MERKEZ"_s},
                                   {u"firmasi"_s, u"FIRMA"_s}, {u"bakiye"_s, u"1,00"_s}, {u"anahtar"_s, formKey(page.body)},
                                   {u"tutar"_s, amount}, {u"sahibi"_s, u"TEST"_s}, {u"kartno"_s, u"4111111111111111"_s},
                                   {u"skt"_s, u"12/%1"_s.arg(QDate::currentDate().year() % 100 + 2)}, {u"cvc"_s, u"123"_s}}));
        // Reads the receipt number from the result table. If the payment was refused the capture
        // is empty and toInt gives 0, which callers check for.
        static const QRegularExpression number(u"Makbuz No</td><td>(\\d+)<"_s);
        return number.match(paid.body).captured(1).toInt();
    }
    // tls chooses the https scheme and the TLS port, otherwise http and the plain web port. The
    // query is appended after "?", so the empty query used for form posts leaves a bare "?".
    QUrl pageUrl(const QString &query, bool tls = true) const
    {
        return QUrl(u"%1://127.0.0.1:%2/pomika.html?"_s.arg(tls ? u"https"_s : u"http"_s)
                        .arg(tls ? m_server.webTlsPort() : m_server.webPort())
                    + query);
    }

private slots:
    void initTestCase()
    {
        // A server that fails to start aborts the whole run, and its log becomes the failure
        // message.
        QVERIFY2(m_server.start(), qPrintable(m_server.log()));
        // Every page test except the plain-http one goes over TLS, so the TLS listener must have a
        // port.
        QVERIFY(m_server.webTlsPort() > 0);
        // The shared connection signs in as the dealer. The refusal cases depend on this account
        // having no rights over accounts 1003 and 1006.
        m_con = m_server.connectionAs(ServerFixture::demoAccount(Dealer));
        m_con->open();
    }

    // Every kind of movement the statement tells apart, in date order, adding
    // up to the balance the server reports and keeps on the customer card.
    void dealerStatement()
    {
        TServerMethods1Client proxy(m_con.get());
        ds::DataSet *rows = proxy.CariEkstreVer(Dealer);
        QVERIFY(rows);
        // All eleven columns the client reads must be present, including the ones Movement does
        // not keep.
        for (const QString &name : {u"CARINO"_s, u"TARIH"_s, u"TURADI"_s, u"EVRAK"_s, u"BORC"_s, u"ALACAK"_s, u"KUR"_s,
                                    u"BAKIYE"_s, u"D"_s, u"IDNO"_s, u"ACIKLAMA"_s})
            QVERIFY2(rows->findField(name), qPrintable(name));
        ds::DataSet copy;
        copy.copyFrom(*rows);
        const QList<Movement> list = movementsOf(copy);
        QStringList types;
        // Collects the types seen and checks each row against the one before it for date order.
        for (int i = 0; i < list.size(); ++i) {
            types << list[i].turadi;
            if (i > 0)
                QVERIFY(list[i - 1].tarih <= list[i].tarih);
            QVERIFY(list[i].tarih.date() <= QDate::currentDate());
        }
        for (const QString &type : {u"Devir Bakiyesi"_s, u"Toptan Satış Faturası"_s, u"Toptan Satış İade Faturası"_s,
                                    u"Tahsilat"_s, u"Tediye"_s, u"Virman Fişi"_s})
            QVERIFY2(types.contains(type), qPrintable(type));

        // The cent-exact sum of the rows must equal the server's own balance text, parsed as an
        // amount, and also the TLBAKIYE on the customer card fetched for DEMO-1005.
        const double balance = decimalBalance(list);
        QVERIFY(balance > 0);
        QCOMPARE(server::parseAmount(proxy.CariDurumVer(Dealer)), std::optional<double>(balance));
        TMobilCariBilgisi *card = proxy.MobilCariBilgisiGetir(0, u"DEMO-1005"_s);
        QVERIFY(card);
        QCOMPARE(card->TLBAKIYE(), balance);

        // Accounts without movements, as their representatives see them.
        auto rep = m_server.connectionAs(ServerFixture::demoAccount(1002));
        rep->open();
        TServerMethods1Client repProxy(rep.get());
        // An account without movements reports exactly "0,00". An empty statement still carries
        // all 11 columns, so a client can bind to the same fields either way.
        QCOMPARE(repProxy.CariDurumVer(1004), u"0,00"_s);
        ds::DataSet *none = repProxy.CariEkstreVer(1002);
        QCOMPARE(none->recordCount(), 0);
        QCOMPARE(none->fieldCount(), 11);
    }

    // Each invoice's totals match its lines and its statement row.
    void invoicesAddUp()
    {
        // Every row whose type contains Fatura is checked, sales and returns alike; the seeded
        // data must provide at least three of them.
        int invoices = 0;
        for (const Movement &m : statement(Dealer)) {
            if (!m.turadi.contains(u"Fatura"_s))
                continue;
            ++invoices;
            TServerMethods1Client proxy(m_con.get());
            ds::DataSet lines;
            lines.copyFrom(*proxy.FaturaGetir(Dealer, m.idno));
            ds::DataSet totals;
            totals.copyFrom(*proxy.FaturaAltGetir(m.idno));
            QVERIFY(lines.recordCount() > 0);
            QCOMPARE(totals.recordCount(), 1);
            double net = 0, tax = 0, gross = 0, discount = 0;
            for (lines.first(); !lines.eof(); lines.next()) {
                QCOMPARE(lines.FieldByName(u"EVRAKNO"_s).AsString(), m.evrak);
                QCOMPARE(lines.FieldByName(u"STOKHAR_HAREKETTIPI2"_s).AsString(), m.turadi);
                // Each running sum is rounded to money after every line, in long double, so the
                // totals can be compared with QCOMPARE exactly rather than within a tolerance.
                net = RoundMoney(static_cast<long double>(net) + lines.FieldByName(u"STOKHAR_NETTLTUTAR"_s).AsFloat());
                tax = RoundMoney(static_cast<long double>(tax) + lines.FieldByName(u"STOKHAR_TLVERGI"_s).AsFloat());
                gross = RoundMoney(static_cast<long double>(gross) + lines.FieldByName(u"STOKHAR_TLTUTAR"_s).AsFloat());
                discount = RoundMoney(static_cast<long double>(discount)
                                      + lines.FieldByName(u"STOKHAR_TOPLAMINDIRIM"_s).AsFloat());
            }
            totals.first();
            QCOMPARE(totals.FieldByName(u"TOPLAM"_s).AsFloat(), gross);
            QCOMPARE(totals.FieldByName(u"TOPLAMINDIRIM"_s).AsFloat(), discount);
            QCOMPARE(totals.FieldByName(u"MATRAH"_s).AsFloat(), net);
            QCOMPARE(totals.FieldByName(u"KDVTUTAR"_s).AsFloat(), tax);
            // The tax-inclusive total equals the statement amount, taken from whichever side of
            // the row, debit or credit, carries it.
            QCOMPARE(totals.FieldByName(u"KDVDAHIL"_s).AsFloat(), std::max(m.borc, m.alacak));
        }
        QVERIFY(invoices >= 3);
    }

    // Documents are only given out to those who may see their account, as the
    // kind they are, and an invoice only under its own account.
    void refusals()
    {
        // Both documents come from the dealer's own seeded statement. A missing one gives idno 0,
        // and the next check stops the test.
        const Movement invoice = first(Dealer, u"Toptan Satış Faturası"_s);
        const Movement collection = first(Dealer, u"Tahsilat"_s);
        QVERIFY(invoice.idno > 0 && collection.idno > 0);
        // Pays through the page for account 1003, so that a real receipt exists which the dealer
        // must not be able to read.
        const int otherReceipt = payOnThePage(1003, u"100,00"_s);
        QVERIFY(otherReceipt > 0);
        // One refusal case: a label for the failure output, the call to make, and the rpc::Error
        // class name and message fragment expected back.
        struct Case
        {
            const char16_t *what;
            std::function<void(TServerMethods1Client &)> call;
            const char16_t *className;
            const char16_t *says;
        };
        // The lambdas capture invoice, collection and otherReceipt by reference. They are called
        // only in the loop below, while those locals are still alive.
        const Case cases[] = {
            {u"invoice under another account", [&](TServerMethods1Client &p) { p.FaturaGetir(1003, invoice.idno); },
             u"EAccessDenied", u"1003 numaralı cari hesapta işlem yapma yetkiniz yok."},
            {u"collection as an invoice", [&](TServerMethods1Client &p) { p.FaturaGetir(Dealer, collection.idno); },
             u"EAccessDenied", u"fatura bulunamadı"},
            {u"totals of a collection", [&](TServerMethods1Client &p) { p.FaturaAltGetir(collection.idno); },
             u"EAccessDenied", u"fatura bulunamadı"},
            {u"invoice as a collection", [&](TServerMethods1Client &p) { p.Tahsilat(invoice.idno); }, u"EAccessDenied",
             u"tahsilat bulunamadı"},
            {u"another account's receipt", [&](TServerMethods1Client &p) {
                 // SAnalPosPdfVer returns the size through an out parameter, so each lambda needs
                 // a local to receive it.
                 qint64 boy = 0;
                 p.SAnalPosPdfVer(otherReceipt, boy);
             }, u"EAccessDenied", u"sanal pos dekontu bulunamadı"},
            {u"unknown receipt", [&](TServerMethods1Client &p) {
                 qint64 boy = 0;
                 p.SAnalPosPdfVer(987654, boy);
             }, u"EAccessDenied", u"sanal pos dekontu bulunamadı"},
            {u"another account's statement", [&](TServerMethods1Client &p) { p.CariEkstreVer(1003); }, u"EAccessDenied",
             u"yetkiniz yok"},
            {u"another account's balance", [&](TServerMethods1Client &p) { p.CariDurumVer(1006); }, u"EAccessDenied",
             u"yetkiniz yok"},
        };
        // Each case gets a fresh proxy over the same connection. A call that returns normally
        // fails the test with the case's label, and a refusal must match both the class name and
        // the message fragment.
        for (const Case &c : cases) {
            TServerMethods1Client proxy(m_con.get());
            try {
                c.call(proxy);
                QFAIL(qPrintable(QString::fromUtf16(c.what) + u" was answered"_s));
            } catch (const rpc::Error &e) {
                QCOMPARE(e.className(), QString::fromUtf16(c.className));
                QVERIFY2(e.message().contains(QString::fromUtf16(c.says)), qPrintable(e.message()));
            }
        }
        QVERIFY(m_con->isOpen()); // refusals are answers, not broken connections

        // A representative serving both accounts may see each, but an invoice
        // only under the account it belongs to.
        auto rep = m_server.connectionAs(ServerFixture::demoAccount(1001));
        // The representative of account 1001 serves both accounts, so the totals are given out.
        // Asking for the dealer's invoice under 1003 is then a bad request, not an access denial.
        rep->open();
        TServerMethods1Client proxy(rep.get());
        QVERIFY(proxy.FaturaAltGetir(invoice.idno));
        try {
            proxy.FaturaGetir(1003, invoice.idno);
            QFAIL("the dealer's invoice was answered under 1003");
        } catch (const rpc::Error &e) {
            QCOMPARE(e.className(), u"EBadRequest"_s);
            QVERIFY2(e.message().contains(u"fatura bu cari hesapta bulunamadı"_s), qPrintable(e.message()));
        }
    }

    void receipt()
    {
        // Seeded collections are told apart by document prefix: the SP- one is the card collection
        // whose single item is of kind Sanal Pos, and the THS- one is not. Both must exist.
        const Movement card = first(Dealer, u"Tahsilat"_s, u"SP-"_s);
        const Movement cash = first(Dealer, u"Tahsilat"_s, u"THS-"_s);
        QVERIFY(card.idno > 0 && cash.idno > 0);
        TServerMethods1Client proxy(m_con.get());
        // A collection without a card receipt reports receipt number 0. The card collection
        // reports a positive number, and that number is what names its PDF.
        QCOMPARE(proxy.SanalposSiranoVer(cash.idno), 0);
        const int sirano = proxy.SanalposSiranoVer(card.idno);
        QVERIFY(sirano > 0);
        ds::DataSet items;
        items.copyFrom(*proxy.Tahsilat(card.idno));
        QCOMPARE(items.recordCount(), 1);
        QCOMPARE(items.FieldByName(u"Cins"_s).AsString(), u"Sanal Pos"_s);
        QCOMPARE(items.FieldByName(u"Tutar"_s).AsFloat(), card.alacak);
        qint64 boy = 0;
        // The stream's length comes back through boy. Reading the whole stream must give exactly
        // that many bytes, starting with the PDF header and ending, once trailing whitespace is
        // trimmed, with the end-of-file marker.
        rpc::Stream *pdf = proxy.SAnalPosPdfVer(sirano, boy);
        QVERIFY(pdf && boy > 1000);
        const QByteArray bytes = pdf->readAll();
        QCOMPARE(bytes.size(), boy);
        QVERIFY(bytes.startsWith("%PDF-"));
        QVERIFY(bytes.trimmed().endsWith("%%EOF"));
    }

    // The date-ranged statement and its carried-over balance cut the same
    // history in two.
    void dateRangedStatement()
    {
        const QList<Movement> all = statement(Dealer);
        // Cuts the history at the day of the middle row; with 8 rows, that is row 4's day.
        // after.size() < all.size() then requires at least one row to fall before the cut.
        const QDate middle = all[all.size() / 2].tarih.date();
        // Both ranged methods take days as a double counted from this fixed origin, and the range
        // end below is counted the same way.
        const double dayZero = double(QDate(1899, 12, 30).daysTo(middle));
        TServerMethods1Client proxy(m_con.get());
        ds::DataSet head;
        head.copyFrom(*proxy.CariEkstreVer2Baslik(Dealer, dayZero));
        ds::DataSet rest;
        // The range runs from the cut day to today, so this part and the carried-over head
        // together should cover the whole statement.
        rest.copyFrom(*proxy.CariEkstreVer2(Dealer, dayZero, double(QDate(1899, 12, 30).daysTo(QDate::currentDate()))));
        QCOMPARE(head.recordCount(), 1);
        head.first();
        const QList<Movement> after = movementsOf(rest);
        QVERIFY(!after.isEmpty() && after.size() < all.size());
        // The carried-over balance plus the ranged rows' balance, rounded to money, must equal the
        // balance of all rows.
        QCOMPARE(RoundMoney(static_cast<long double>(head.FieldByName(u"BAKIYE"_s).AsFloat()) + decimalBalance(after)),
                 decimalBalance(all));
    }

    // Each row pairs a query that lacks a key or has a malformed one with a fragment the 400 page
    // must show. In the no-balance row the key name is expected HTML-escaped, with &quot; around
    // it.
    void pageKeys_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("problem");
        QTest::newRow("no keys") << QString() << u"eksik"_s;
        QTest::newRow("no balance") << u"carino=1005&sube=MERKEZ&firmasi=DEMO"_s << u"&quot;bakiye&quot; bilgisi eksik"_s;
        QTest::newRow("account not a number") << u"carino=10x5&sube=MERKEZ&firmasi=DEMO&bakiye=1,00"_s << u"cari numarası"_s;
        QTest::newRow("unknown account") << u"carino=424242&sube=MERKEZ&firmasi=DEMO&bakiye=1,00"_s << u"bulunamadı"_s;
        QTest::newRow("balance not a number") << u"carino=1005&sube=MERKEZ&firmasi=DEMO&bakiye=%3Cb%3E"_s << u"bakiye"_s;
        QTest::newRow("empty firm") << u"carino=1005&sube=MERKEZ&firmasi=&bakiye=1,00"_s << u"firma adı boş"_s;
    }
    // A page opened with a missing or malformed key says so and records nothing.
    void pageKeys()
    {
        QFETCH(QString, query);
        QFETCH(QString, problem);
        // Comparing the statement length before and after shows that a refused page records no
        // movement.
        const qsizetype before = statement(Dealer).size();
        const HttpResult page = httpCall(pageUrl(query));
        QCOMPARE(page.status, 400);
        QVERIFY2(page.body.contains(problem), qPrintable(page.body));
        QVERIFY(page.body.contains(u"Herhangi bir ödeme alınmadı"_s));
        // A refused page must offer no payment form at all.
        QVERIFY(!page.body.contains(u"<form"_s));
        QCOMPARE(statement(Dealer).size(), before);
    }

    // The firm name as the client's one-pass encoding delivers it: "&" and
    // "=" unescaped, "<" escaped; the page shows it whole and safely.
    void pageShowsTheAddress()
    {
        // %3C and %3E stand for < and >, while & and = are sent raw, so a plain query split would
        // cut the firm name at &. The page must still show A&B=C ŞAHİN whole, with <, > and &
        // HTML-escaped, and never emit a raw <b> tag.
        const QString query = u"carino=1005&sube=MERKEZ&firmasi=%3Cb%3EA&B=C%20%C5%9EAH%C4%B0N%3C/b%3E&bakiye=1.234,50"_s;
        const HttpResult page = httpCall(pageUrl(query));
        QCOMPARE(page.status, 200);
        QVERIFY2(page.body.contains(u"&lt;b&gt;A&amp;B=C ŞAHİN&lt;/b&gt;"_s), qPrintable(page.body));
        QVERIFY(!page.body.contains(u"<b>A"_s));
        // The balance appears both as text followed by TL and, unchanged, as a form field's value.
        QVERIFY(page.body.contains(u"1.234,50 TL"_s));
        QVERIFY(page.body.contains(u"value=\"1.234,50\""_s));
        QVERIFY(!formKey(page.body).isEmpty());
        // Over plain http the page takes no payment and issues no form.
        const HttpResult plain = httpCall(pageUrl(query, false));
        // Plain http is refused with 403, and the body carries no form key.
        QCOMPARE(plain.status, 403);
        QVERIFY(formKey(plain.body).isEmpty());
    }

    void cardChecks_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("expiry");
        QTest::addColumn<QString>("cvc");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("problem");
        // Two-digit year plus one gives a valid expiry for every row except the expired one,
        // whatever year the test runs.
        const QString nextYear = QString::number(QDate::currentDate().year() % 100 + 1);
        QTest::newRow("not a card number") << u"4111 1111 1111 1112"_s << u"12/"_s + nextYear << u"123"_s << u"10,00"_s
                                           << u"Kart numarası geçersiz"_s;
        QTest::newRow("a real-looking card") << u"4000 0000 0000 0002"_s << u"12/"_s + nextYear << u"123"_s
                                             << u"10,00"_s << u"yalnızca test kartlarını"_s;
        // 01/20 is already past for any run of this suite, so only the expiry check can fail this
        // row.
        QTest::newRow("expired") << u"4111111111111111"_s << u"01/20"_s << u"123"_s << u"10,00"_s << u"geçmiş"_s;
        QTest::newRow("bad security code") << u"4111111111111111"_s << u"12/"_s + nextYear << u"12"_s << u"10,00"_s
                                           << u"Güvenlik kodu"_s;
        // An amount of 0 is refused in the same way as a malformed one.
        QTest::newRow("no amount") << u"4111111111111111"_s << u"12/"_s + nextYear << u"123"_s << u"0"_s
                                   << u"tutar geçersiz"_s;
    }
    void cardChecks()
    {
        QFETCH(QString, card);
        QFETCH(QString, expiry);
        QFETCH(QString, cvc);
        QFETCH(QString, amount);
        QFETCH(QString, problem);
        // Each row runs the full flow: fetch a fresh key, then post with one bad field. The reply
        // must be 422 and carry the row's message.
        const qsizetype before = statement(Dealer).size();
        const HttpResult page = httpCall(pageUrl(u"carino=1005&sube=MERKEZ&firmasi=DEMO&bakiye=100,00"_s));
        const HttpResult sent = httpCall(
            pageUrl({}), formBody({{u"carino"_s, u"1005"_s}, {u"sube"_s, u"MERKEZ"_s}, {u"firmasi"_s, u"DEMO"_s},
                                   {u"bakiye"_s, u"100,00"_s}, {u"anahtar"_s, formKey(page.body)}, {u"tutar"_s, amount},
                                   {u"sahibi"_s, u"KEMAL TOPRAKÇI"_s}, {u"kartno"_s, card}, {u"skt"_s, expiry},
                                   {u"cvc"_s, cvc}}));
        QCOMPARE(sent.status, 422);
        QVERIFY2(sent.body.contains(problem), qPrintable(sent.body));
        QVERIFY(!sent.body.contains(card)); // the number is not sent back
        // A refused card must leave the statement the same length.
        QCOMPARE(statement(Dealer).size(), before);
    }

    // Paying on the page makes one collection with a receipt, however often
    // the form is sent.
    void paymentBecomesOneCollection()
    {
        const QList<Movement> before = statement(Dealer);
        // The balance before paying, used to check that the server deducts exactly the paid
        // amount.
        const double balanceBefore = decimalBalance(before);
        const HttpResult page = httpCall(pageUrl(u"carino=1005&sube=MERKEZ&firmasi=DEMO%20OTO&bakiye=100,00"_s));
        const QString key = formKey(page.body);
        QVERIFY(!key.isEmpty());
        // The identical body, key included, is posted twice below, so the second post must be
        // recognised as the same payment.
        const QByteArray body =
            formBody({{u"carino"_s, u"1005"_s}, {u"sube"_s, u"MERKEZ"_s}, {u"firmasi"_s, u"DEMO OTO"_s},
                      {u"bakiye"_s, u"100,00"_s}, {u"anahtar"_s, key}, {u"tutar"_s, u"1.250,75"_s},
                      {u"sahibi"_s, u"KEMAL TOPRAKÇI"_s}, {u"kartno"_s, u"4111 1111 1111 1111"_s},
                      {u"skt"_s, u"12/%1"_s.arg(QDate::currentDate().year() % 100 + 2)}, {u"cvc"_s, u"123"_s}});
        const HttpResult paid = httpCall(pageUrl({}), body);
        QCOMPARE(paid.status, 200);
        QVERIFY2(paid.body.contains(u"Ödemeniz alınmıştır"_s), qPrintable(paid.body));
        // "1.250,75" is read with "." as the thousands separator and "," as the decimal separator,
        // so the collection is 1250.75.
        QVERIFY(paid.body.contains(u"1.250,75 TL"_s));
        // The receipt shows the card with only its first six and last four digits.
        QVERIFY(paid.body.contains(u"4111 11** **** 1111"_s));
        QVERIFY(!paid.body.contains(u"4111 1111 1111 1111"_s));
        // Resending with the same key answers 200 with the already-received message instead of
        // recording a second collection.
        const HttpResult again = httpCall(pageUrl({}), body);
        QCOMPARE(again.status, 200);
        QVERIFY(again.body.contains(u"daha önce alınmıştır"_s));

        const QList<Movement> after = statement(Dealer);
        // Exactly one movement was added and it is the last row: a collection with an SP- document
        // number, the same number the receipt page printed.
        QCOMPARE(after.size(), before.size() + 1);
        const Movement added = after.last();
        QCOMPARE(added.turadi, u"Tahsilat"_s);
        QCOMPARE(added.alacak, 1250.75);
        QVERIFY(added.evrak.startsWith(u"SP-"_s));
        QVERIFY(paid.body.contains(added.evrak));
        TServerMethods1Client proxy(m_con.get());
        // The balance falls by the amount, rounded to money; for example, 5000.00 before gives
        // 3749.25 after.
        QCOMPARE(server::parseAmount(proxy.CariDurumVer(Dealer)),
                 std::optional<double>(RoundMoney(static_cast<long double>(balanceBefore) - 1250.75)));
        QVERIFY(proxy.SanalposSiranoVer(added.idno) > 0);
    }
};

// Runs the slots in declared order under a core application with no GUI.
QTEST_GUILESS_MAIN(TestAccountServer)
#include "test_account_server.moc"
