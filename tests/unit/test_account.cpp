// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The account pages' own logic: the statement's running balance and side
// letter, which window a statement row opens, the payment page's address,
// the receipt file written only when its size matches, and the payment
// page's reading of amounts.
#include "core/utils.h"
#include "deployment.h"
#include "mainwindow/Unit1.h"
#include "platform/dataset/dataset.h"
#include "platform/rpc/stream.h"
#include "server/methods/cardpayment.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

using Movements = QList<std::pair<double, double>>;

namespace {

// A statement as the server sends it, BAKIYE and D empty.
void fillStatement(ds::DataSet &set, const Movements &movements)
{
    // Fields are added in a fixed order, BORC, ALACAK, BAKIYE, D, so the setters here and the
    // checks in runningBalance can address them by index 0 to 3.
    set.addField(u"BORC"_s, ds::FieldType::Float);
    set.addField(u"ALACAK"_s, ds::FieldType::Float);
    set.addField(u"BAKIYE"_s, ds::FieldType::Float);
    set.addField(u"D"_s, ds::FieldType::Text);
    for (const auto &[borc, alacak] : movements) {
        const int row = set.appendRow();
        set.setFloat(row, 0, borc);
        set.setFloat(row, 1, alacak);
        // Zero and a blank are placeholders the routine under test must overwrite; a row it
        // skipped would still show them.
        set.setFloat(row, 2, 0.0);
        set.setText(row, 3, u" ");
    }
    set.open();
}

} // namespace

// Each slot ending in _data feeds rows to the slot of the same name without the suffix, and the
// column names given to addColumn must match the names read by QFETCH.
class TestAccount : public QObject
{
    Q_OBJECT

private slots:
    void runningBalance_data()
    {
        QTest::addColumn<Movements>("movements");
        QTest::addColumn<QList<double>>("balances");
        QTest::addColumn<QString>("sides");

        // The balance runs as debit minus credit: 100 gives 100 on side B, then 100 - 150 gives
        // -50 on side A.
        QTest::newRow("debit then larger credit") << Movements{{100, 0}, {0, 150}} << QList<double>{100, -50} << u"BA"_s;
        // In binary 0.1 + 0.2 - 0.3 is 5.55e-17: the side would read "B"
        // under a balance shown as 0,00.
        QTest::newRow("zero in decimal, not in binary")
            << Movements{{0.1, 0}, {0.2, 0}, {0, 0.3}} << QList<double>{0.1, 0.3, 0} << u"BB "_s;
        // Traced: -1500.10 is A, -1500.10 + 2300.20 = 800.10 is B, 800.10 - 800.10 = 0 is blank,
        // and a row that moves nothing stays at 0 and blank.
        QTest::newRow("credit side back to zero")
            << Movements{{0, 1500.10}, {2300.20, 0}, {0, 800.10}, {0.0, 0.0}} << QList<double>{-1500.10, 800.10, 0, 0}
            << u"AB  "_s;
        // 4250.35 is B, paying it all brings 0 and a blank, and a new 19.99 debit turns the side
        // back to B.
        QTest::newRow("settled account reopened")
            << Movements{{4250.35, 0}, {0, 4250.35}, {19.99, 0}} << QList<double>{4250.35, 0, 19.99} << u"B B"_s;
        // No per-row figures: 1000 debits of 0.01 and 10 credits of 1.00 come to 1000 - 1000 = 0
        // kuruş, so only the final check runs and the last row must read exactly 0 with a blank
        // side.
        QTest::newRow("many small amounts")
            << Movements(1000, {0.01, 0.0}) + Movements(10, {0.0, 1.0}) << QList<double>{} << QString();
        // With no rows, only the row count is checked; the routine must handle an empty statement.
        QTest::newRow("empty") << Movements{} << QList<double>{} << QString();
    }
    void runningBalance()
    {
        QFETCH(Movements, movements);
        QFETCH(QList<double>, balances);
        QFETCH(QString, sides);
        ds::DataSet set;
        fillStatement(set, movements);
        TForm1::EkstreBakiyeHesapla(set);
        QCOMPARE(set.recordCount(), movements.size());
        // Bounded by the expected list, so rows whose case gives no figures are checked only
        // through the final sum.
        for (int row = 0; row < balances.size(); ++row) {
            QCOMPARE(set.field(2)->asFloat(row), balances[row]);
            QCOMPARE(set.field(3)->asString(row), QString(sides[row]));
        }
        if (!movements.isEmpty()) {
            // The last balance is the movements' decimal sum, exactly.
            qint64 cents = 0;
            for (const auto &[borc, alacak] : movements)
                cents += qRound64(borc * 100) - qRound64(alacak * 100);
            const int last = set.recordCount() - 1;
            QCOMPARE(set.field(2)->asFloat(last), double(cents) / 100.0);
            QCOMPARE(set.field(3)->asString(last), cents > 0 ? u"B"_s : cents < 0 ? u"A"_s : u" "_s);
            // The routine must leave the cursor on the first row once it has walked the statement.
            QCOMPARE(set.recNo(), 0);
        }
    }

    void runningBalanceWithoutItsColumns()
    {
        ds::DataSet set;
        set.addField(u"BORC"_s, ds::FieldType::Float);
        set.setFloat(set.appendRow(), 0, 5.0);
        set.open();
        TForm1::EkstreBakiyeHesapla(set); // a server that forgot BAKIYE and D: nothing to write, no crash
        // Still one field: the routine does not add the columns it could not find.
        QCOMPARE(set.fieldCount(), 1);
    }

    void rowKind_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("kind");
        using K = TForm1::HareketTuru;
        // Collections and payments open the same kind of window, as do sales invoices and their
        // returns.
        QTest::newRow("collection") << u"Tahsilat"_s << int(K::Tahsilat);
        QTest::newRow("payment") << u"Tediye"_s << int(K::Tahsilat);
        QTest::newRow("invoice") << u"Toptan Satış Faturası"_s << int(K::Fatura);
        QTest::newRow("return invoice") << u"Toptan Satış İade Faturası"_s << int(K::Fatura);
        // Matching is exact: a different case, a trailing blank or a longer text all fall through
        // to Yok.
        QTest::newRow("lower case") << u"toptan satış faturası"_s << int(K::Yok);
        QTest::newRow("trailing blank") << u"Tahsilat "_s << int(K::Yok);
        QTest::newRow("longer collection text") << u"Tahsilat Fişi"_s << int(K::Yok);
        QTest::newRow("opening balance") << u"Devir Bakiyesi"_s << int(K::Yok);
        QTest::newRow("empty") << QString() << int(K::Yok);
    }
    void rowKind()
    {
        QFETCH(QString, type);
        QFETCH(int, kind);
        // Compared as int because the data rows store the enum values in an int column.
        QCOMPARE(int(TForm1::HareketTuruBul(type)), kind);
    }

    // The address is built whole and encoded once: "&" and "=" in the firm
    // name stay as they are, blanks and Turkish letters are escaped.
    void paymentAddress_data()
    {
        QTest::addColumn<int>("carino");
        QTest::addColumn<QString>("firm");
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QString>("query");

        // The branch name MERKEZ comes from the address builder, not from the inputs; blanks
        // become %20 and Turkish letters their UTF-8 bytes in percent form.
        QTest::newRow("demo dealer") << 1005 << u"DEMO OTO PARÇA LTD. ŞTİ."_s << u"14.210,90"_s
                                     << u"carino=1005&sube=MERKEZ&firmasi=DEMO%20OTO%20PAR%C3%87A%20LTD.%20%C5%9ET%C4%B0."
                                        u"&bakiye=14.210,90"_s;
        // The firm name "A&B=C Oto" keeps its & and =, so only its blank is escaped.
        QTest::newRow("ampersand and equals") << 1200 << u"A&B=C Oto"_s << u"-350,00"_s
                                              << u"carino=1200&sube=MERKEZ&firmasi=A&B=C%20Oto&bakiye=-350,00"_s;
        // Characters that would break the address are escaped: # as %23, quotes as %22, < and > as
        // %3C and %3E, and % itself as %25.
        QTest::newRow("unsafe characters") << 7 << u"Ç#1 \"Öz\" <Oto> %50"_s << u"0,00"_s
                                           << u"carino=7&sube=MERKEZ&firmasi=%C3%87%231%20%22%C3%96z%22%20%3COto%3E%20%2550"
                                              u"&bakiye=0,00"_s;
    }
    void paymentAddress()
    {
        QFETCH(int, carino);
        QFETCH(QString, firm);
        QFETCH(QString, balance);
        QFETCH(QString, query);
        // deployment() is shared settings changed in place; the copy is put back at the end so
        // later tests see the original host and port.
        const Deployment saved = deployment();
        deployment().paymentHost = u"odeme.example.com"_s;
        deployment().paymentPort = 443;
        const QString address = UrlEncode(TForm1::SanalPosAdresi(carino, firm, balance));
        QCOMPARE(address, u"https://odeme.example.com/pomika.html?"_s + query);
        // At 443 no port appears in the address; any other port, here 8443, is written after the
        // host.
        deployment().paymentPort = 8443;
        QVERIFY(UrlEncode(TForm1::SanalPosAdresi(carino, firm, balance))
                    .startsWith(u"https://odeme.example.com:8443/pomika.html?carino="_s));
        deployment() = saved;
    }

    void receiptFile_data()
    {
        QTest::addColumn<int>("sent");
        QTest::addColumn<qint64>("announced");
        QTest::addColumn<bool>("saved");
        QTest::newRow("as announced") << 5000 << qint64(5000) << true;
        QTest::newRow("exactly one chunk") << 1024 << qint64(1024) << true;
        // The file is kept only when the bytes received equal the announced size: 2047 of 2048 and
        // 3000 of 2048 both fail, as does 100 bytes when 0 was announced.
        QTest::newRow("one byte short") << 2047 << qint64(2048) << false;
        QTest::newRow("longer than announced") << 3000 << qint64(2048) << false;
        QTest::newRow("nothing announced") << 100 << qint64(0) << false;
    }
    void receiptFile()
    {
        QFETCH(int, sent);
        QFETCH(qint64, announced);
        QFETCH(bool, saved);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"sanalposodeme57.pdf"_s);
        QByteArray bytes(sent, 'x');
        // The first five bytes are overwritten in place, so the length stays at sent; every row
        // sends at least five bytes.
        bytes.replace(0, 5, "%PDF-");
        rpc::Stream stream(bytes);
        QCOMPARE(SaveAnnouncedStream(&stream, announced, path), saved);
        QCOMPARE(QFile::exists(path), saved);
        if (saved) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), bytes);
        }
        // No temporary file is left behind either way.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), saved ? 1 : 0);
    }

    void amountsOnThePaymentPage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("amount");
        QTest::addColumn<bool>("valid");
        QTest::newRow("balance text") << u"14.210,90"_s << 14210.90 << true;
        QTest::newRow("negative balance") << u"-350,00"_s << -350.0 << true;
        QTest::newRow("typed with a point") << u"1234.5"_s << 1234.5 << true;
        // Both separators are read: a point followed by three digits counts as grouping, so
        // "12.345" is 12345, while "1,234" is refused as a third decimal.
        QTest::newRow("thousands only") << u"12.345"_s << 12345.0 << true;
        QTest::newRow("with currency") << u" 99,99 TL"_s << 99.99 << true;
        QTest::newRow("three decimals") << u"1,234"_s << 0.0 << false;
        QTest::newRow("letters") << u"abc"_s << 0.0 << false;
        QTest::newRow("empty") << QString() << 0.0 << false;
    }
    void amountsOnThePaymentPage()
    {
        QFETCH(QString, text);
        QFETCH(double, amount);
        QFETCH(bool, valid);
        // An empty optional marks text that is not an amount, so the value is compared only on
        // valid rows.
        const std::optional<double> parsed = server::parseAmount(text);
        QCOMPARE(parsed.has_value(), valid);
        if (valid)
            QCOMPARE(*parsed, amount);
    }
};

QTEST_GUILESS_MAIN(TestAccount)
#include "test_account.moc"
