// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// Quick order's reading of pasted lists and its choice among the items a
// stock search answered.
#include "core/frequentitems.h"
#include "core/quickorder.h"
#include "platform/dataset/dataset.h"

#include <QTest>

using namespace quickorder;

namespace {

// A stock search's rows with the code columns the choice reads.
void addItem(ds::DataSet &rows, int stokno, const QString &kod, const QString &barkod, const QString &oem1,
             const QString &oem2 = {})
{
    // The fields are created on the first call only, so every row of one DataSet has the same
    // columns; OEM3, OEM4, OEMNO, FINISHKOD, ADI and KDVDAHIL are created but never filled here.
    if (rows.fieldCount() == 0) {
        for (const char *f : {"KOD", "BARKOD", "OEM1", "OEM2", "OEM3", "OEM4", "OEMNO", "FINISHKOD", "ADI"})
            rows.addField(QLatin1StringView(f), ds::FieldType::Text);
        rows.addField(QStringLiteral("STOK_STOKNO"), ds::FieldType::Integer);
        rows.addField(QStringLiteral("KDVDAHIL"), ds::FieldType::Float);
        // All fields are added before open, and rows are appended only after it.
        rows.open();
    }
    const int row = rows.appendRow();
    rows.setValue(row, rows.fieldIndex(QStringLiteral("KOD")), kod);
    rows.setValue(row, rows.fieldIndex(QStringLiteral("BARKOD")), barkod);
    rows.setValue(row, rows.fieldIndex(QStringLiteral("OEM1")), oem1);
    rows.setValue(row, rows.fieldIndex(QStringLiteral("OEM2")), oem2);
    // STOK_STOKNO carries the item number that the tests later compare with Candidate::stokno.
    rows.setValue(row, rows.fieldIndex(QStringLiteral("STOK_STOKNO")), stokno);
}

} // namespace

class TestQuickList : public QObject
{
    Q_OBJECT

private slots:
    // Each row is one pasted line and the single entry parse should make of it; an empty
    // quantityProblem or problem means no complaint is expected.
    void readsLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("code");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QString>("quantityProblem");
        QTest::addColumn<QString>("problem");

        QTest::newRow("tab") << "KRV-10001\t3" << "KRV-10001" << 3.0 << "" << "";
        QTest::newRow("semicolon") << "KRV-10001;12" << "KRV-10001" << 12.0 << "" << "";
        QTest::newRow("comma") << "KRV-10001,4" << "KRV-10001" << 4.0 << "" << "";
        // Outer blanks are trimmed and inner blanks stay in the code; the last blank-separated
        // number becomes the quantity.
        QTest::newRow("blanks, code with blanks") << "  432 988 55   2 " << "432 988 55" << 2.0 << "" << "";
        // A line with no quantity gets quantity 1 and no complaint.
        QTest::newRow("no quantity") << "8691000000008" << "8691000000008" << 1.0 << "" << "";
        QTest::newRow("spreadsheet row: code, name, quantity") << "F70003\tKarburatör\t5" << "F70003" << 5.0 << ""
                                                               << "";
        // An empty first cell is skipped: the code comes from the first cell with text and the
        // quantity from the last, here 7.
        QTest::newRow("empty first cell (merged)") << "\tF70003\t\t7" << "F70003" << 7.0 << "" << "";
        // A fractional quantity is kept as read, 2.5, but flagged as a quantity problem rather
        // than rejected.
        QTest::newRow("Turkish decimal for a whole unit") << "F70003;2,5" << "F70003" << 2.5
                                                          << "Adet tam sayı olmalı." << "";
        QTest::newRow("Turkish decimal after a comma") << "F70003,2,5" << "F70003" << 2.5
                                                       << "Adet tam sayı olmalı." << "";
        QTest::newRow("point decimal") << "F70003 2.5" << "F70003" << 2.5 << "Adet tam sayı olmalı." << "";
        // Here the point is a thousands separator, so "1.000" reads as 1000, not 1.0.
        QTest::newRow("Turkish thousands") << "F70003;1.000" << "F70003" << 1000.0 << "" << "";
        QTest::newRow("zero") << "F70003;0" << "F70003" << 0.0 << "Adet 0 olamaz." << "";
        QTest::newRow("negative") << "F70003;-3" << "F70003" << -3.0 << "Adet eksi olamaz." << "";
        // An out-of-range quantity is still stored as read; only the quantityProblem reports the
        // limit.
        QTest::newRow("1e9") << "F70003 1e9" << "F70003" << 1e9 << "Adet en çok 10000 olabilir." << "";
        // An unreadable quantity falls back to 1, and the problem quotes the text that failed.
        QTest::newRow("quantity no number") << "F70003;iki" << "F70003" << 1.0 << "Adet okunamadı: iki" << "";
        // A lone number becomes the code "5", and the complaint lands on problem, not
        // quantityProblem.
        QTest::newRow("only a quantity") << "5" << "5" << 1.0 << "" << "Kod en az 3 karakter olmalı.";
        QTest::newRow("Turkish letters and stray blanks") << "  şanzıman  yağ keçesi ;2" << "şanzıman  yağ keçesi"
                                                          << 2.0 << "" << "";
        // Quotes around cells are dropped from both the code and the quantity.
        QTest::newRow("quoted cell") << "\"F70003\";\"3\"" << "F70003" << 3.0 << "" << "";
    }

    void readsLines()
    {
        QFETCH(QString, line);
        const Parsed p = parse(line);
        // Every data row must give exactly one entry.
        QCOMPARE(p.entries.size(), 1);
        const Entry &e = p.entries.first();
        QTEST(e.code, "code");
        QTEST(e.quantity, "quantity");
        QTEST(e.quantityProblem, "quantityProblem");
        QTEST(e.problem, "problem");
    }

    // Blank lines, a header line and more lines than are taken.
    void boundsAndHeaders()
    {
        // The header line is counted in headers, not entries; empty and blank-only lines are
        // dropped; \r\n ends a line like \n.
        const Parsed p = parse(QStringLiteral("Stok Kodu;Adet\r\n\r\nKRV-10001;2\n   \nFRN-10002;1\n"));
        QCOMPARE(p.headers, 1);
        QCOMPARE(p.entries.size(), 2);
        QCOMPARE(p.entries.at(1).lineNo, 5);

        // A spreadsheet's title above its header goes with the header.
        const Parsed titled = parse(QStringLiteral("Atölye Sipariş Listesi\t\t\nStok Kodu\tAçıklama\tAdet\n"
                                                   "KRV-10001\tFiltre\t2\n"));
        // The title line and the header line both count as headers: 2.
        QCOMPARE(titled.headers, 2);
        QCOMPARE(titled.entries.size(), 1);
        QCOMPARE(titled.entries.first().quantity, 2.0);

        QString many;
        // Quantities run from 1 to 7, so every line is valid and only the line limit stops the
        // reading.
        for (int i = 0; i < 10000; ++i)
            many += QStringLiteral("KOD%1\t%2\n").arg(i).arg(i % 7 + 1);
        const Parsed big = parse(many);
        // Only MaxLines entries are taken, in input order; textLines still counts all 10000, and
        // left holds the rest.
        QCOMPARE(big.entries.size(), MaxLines);
        QCOMPARE(big.textLines, 10000);
        QCOMPARE(big.left, 10000 - MaxLines);
        QCOMPARE(big.entries.last().code, QStringLiteral("KOD%1").arg(MaxLines - 1));
    }

    void refusesBinary()
    {
        QByteArray bytes;
        // Because 37 and 256 share no factor, the bytes cycle through all 256 values; fromUtf8
        // turns the invalid sequences into replacement characters.
        for (int i = 0; i < 2048; ++i)
            bytes += char((i * 37) % 256);
        const Parsed p = parse(QString::fromUtf8(bytes));
        QVERIFY(p.binary);
        QVERIFY(p.entries.isEmpty());
    }

    void choosesItems()
    {
        ds::DataSet rows;
        // Items 1 and 2 share OEM1 "432 988 55"; item 3 has the same number in OEM2, written with
        // dashes.
        addItem(rows, 1, QStringLiteral("KRV-10001"), QStringLiteral("8691000000008"), QStringLiteral("432 988 55"));
        addItem(rows, 2, QStringLiteral("KRV-10002"), QStringLiteral("8691000000016"), QStringLiteral("432 988 55"));
        addItem(rows, 3, QStringLiteral("KRV-10003"), QStringLiteral("8691000000022"), QStringLiteral("276 801 22"),
                QStringLiteral("432-988-55"));

        // A code written without its dashes and in lower case is still it.
        Match m = match(rows, QStringLiteral("krv10002"));
        // Dashes and case are ignored, so "krv10002" matches item 2's KOD exactly, and only that
        // item.
        QVERIFY(m.exact);
        QCOMPARE(m.candidates.size(), 1);
        QCOMPARE(m.candidates.first().stokno, 2);

        // An OEM number three items share: all three to choose from.
        m = match(rows, QStringLiteral("43298855"));
        QVERIFY(m.exact);
        // Blanks and dashes are ignored on both sides, so all three items match the OEM number.
        QCOMPARE(m.candidates.size(), 3);

        // A reorder holds to its own item.
        m = match(rows, QStringLiteral("432 988 55"), 3);
        // The third argument narrows the match to stokno 3, even though all three items carry the
        // number.
        QCOMPARE(m.candidates.size(), 1);
        QCOMPARE(m.candidates.first().stokno, 3);

        // Text that names no code: what the search found, to choose from.
        m = match(rows, QStringLiteral("karbüratör"));
        // When nothing matches exactly, every row of the search is offered.
        QVERIFY(!m.exact);
        QCOMPARE(m.candidates.size(), 3);

        // The equivalents of item 1: the items sharing one of its OEM numbers.
        const QList<Candidate> same = equivalents(rows, candidateAt(rows, 0));
        // Item 1 itself is left out; items 2 and 3 come back in row order.
        QCOMPARE(same.size(), 2);
        QCOMPARE(same.at(0).stokno, 2);
        QCOMPARE(same.at(1).stokno, 3);
    }

    // A seeded history: an item bought often long ago, one bought a few
    // times lately, one bought once yesterday.
    void ranksHistory()
    {
        // The date is fixed so the ranking does not depend on the day the test runs.
        const QDate today(2026, 12, 13);
        ds::DataSet lines;
        lines.addField(QStringLiteral("STOKNO"), ds::FieldType::Integer);
        lines.addField(QStringLiteral("MIKTAR"), ds::FieldType::Float);
        lines.addField(QStringLiteral("VERILISTARIHI"), ds::FieldType::DateTime);
        lines.open();
        // Field indexes 0, 1 and 2 follow the addField order above, and every row gets the same
        // time of day.
        const auto add = [&](int stokno, double miktar, int daysAgo) {
            const int row = lines.appendRow();
            lines.setValue(row, 0, stokno);
            lines.setValue(row, 1, miktar);
            lines.setValue(row, 2, QDateTime(today.addDays(-daysAgo), QTime(10, 0)));
        };
        // These rows fall 700 to 763 days before today.
        for (int i = 0; i < 10; ++i)
            add(7, 4, 700 + i * 7);   // ten times, two years ago
        add(3, 2, 40);
        add(3, 5, 20);
        add(3, 2, 5);                 // three times this season, usually 2
        add(9, 1, 1);                 // once, yesterday
        // A row with stokno 0 is dropped from the ranking.
        add(0, 1, 1);                 // no item: left out

        const QList<frequentitems::Ranked> r = frequentitems::rank(lines, today);
        QCOMPARE(r.size(), 3);
        // Item 3, bought three times within 40 days, ranks above item 9 (once, yesterday) and
        // above item 7, which was bought ten times but long ago.
        QCOMPARE(r.at(0).stokno, 3);
        QCOMPARE(r.at(0).times, 3);
        // For quantities 2, 5 and 2 the usual quantity is 2, which is both the most frequent value
        // and the middle one.
        QCOMPARE(r.at(0).usual, 2.0);
        QCOMPARE(r.at(0).last, today.addDays(-5));
        // Rows are numbered from 0 in insertion order: item 7 fills rows 0 to 9 and item 3 fills
        // 10 to 12, so row 12 is its latest purchase, 5 days ago.
        QCOMPARE(r.at(0).row, 12);
        QCOMPARE(r.at(1).stokno, 9);
        QCOMPARE(r.at(2).stokno, 7);
        QCOMPARE(r.at(2).times, 10);
        QCOMPARE(r.at(2).usual, 4.0);
        // last is item 7's newest purchase, the i = 0 row, 700 days back.
        QCOMPARE(r.at(2).last, today.addDays(-700));
    }
};

QTEST_GUILESS_MAIN(TestQuickList)
#include "test_quicklist.moc"
