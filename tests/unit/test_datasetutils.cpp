// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "core/datasetutils.h"

#include <QTest>

using namespace Qt::StringLiterals;
using ds::FieldType;

class TestDataSetUtils : public QObject
{
    Q_OBJECT
private slots:
    void hasRows()
    {
        ds::DataSet set;
        // A DataSet with no fields that has never been opened reports no rows.
        QVERIFY(!HasRows(set));
        set.addField(u"A"_s, FieldType::Integer);
        set.open();
        // Once open, the set still has no rows until one is appended.
        QVERIFY(!HasRows(set));
        set.appendRow();
        QVERIFY(HasRows(set));
        set.close();
        // Closing makes HasRows false again even though a row was appended, so the result depends
        // on the set being open as well as on its row count.
        QVERIFY(!HasRows(set));
    }

    void selectedRow_data()
    {
        // "sec" holds the value stored in column 1 (SEC) of each row in order, "found" is what
        // SeciliSatirVar returns, and "row" is the record number it leaves the cursor on.
        QTest::addColumn<QVariantList>("sec");
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("row");
        QTest::newRow("empty") << QVariantList{} << false << -1;
        // No row holds 1, so nothing is found and the cursor ends on the last row, index 2, with
        // eof set.
        QTest::newRow("none ticked") << QVariantList{0, 0, QVariant()} << false << 2;
        // Rows 1 and 2 both hold 1, and the first match, row 1, is kept.
        QTest::newRow("second and third ticked") << QVariantList{0, 1, 1} << true << 1;
        QTest::newRow("first ticked") << QVariantList{1, 0} << true << 0;
        // Only the value 1 counts: row 0 holds 2 and is passed over, so the result is row 1.
        QTest::newRow("two is not one") << QVariantList{2, 1} << true << 1;
    }

    void selectedRow()
    {
        QFETCH(QVariantList, sec);
        QFETCH(bool, found);
        QFETCH(int, row);
        ds::DataSet set;
        set.addField(u"STOKNO"_s, FieldType::Integer);
        set.addField(u"SEC"_s, FieldType::Integer);
        set.open();
        for (const QVariant &v : sec)
            set.setValue(set.appendRow(), 1, v);
        if (!sec.isEmpty())
            set.setRecNo(int(sec.size()) - 1);
        QCOMPARE(SeciliSatirVar(set), found);
        QCOMPARE(set.recNo(), row);
        if (!found)
            QVERIFY(set.eof());
    }

    void floatFormatOnlyForPlainFloats()
    {
        ds::DataSet set;
        set.addField(u"FIYAT"_s, FieldType::Float);
        set.addField(u"KUR"_s, FieldType::Currency);
        set.addField(u"MIKTAR"_s, FieldType::Integer);
        set.addField(u"ADI"_s, FieldType::Text);
        set.addField(u"TUTAR"_s, FieldType::Float);
        FloatFormatUygula(set);
        QCOMPARE(set.field(0)->displayFormat(), u"#,###,##0.00"_s);
        QVERIFY(set.field(1)->displayFormat().isEmpty());
        QVERIFY(set.field(2)->displayFormat().isEmpty());
        QVERIFY(set.field(3)->displayFormat().isEmpty());
        QCOMPARE(set.field(4)->displayFormat(), u"#,###,##0.00"_s);
        set.setValue(set.appendRow(), 0, 1234.5);
        // displayText follows the default locale, so Turkish groups with "." and marks decimals
        // with ",": 1234.5 becomes "1.234,50".
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        QCOMPARE(set.field(0)->displayText(0), u"1.234,50"_s);
        // setDefault is process-wide, so the C locale is put back for the tests that follow.
        QLocale::setDefault(QLocale::c());
    }
};

QTEST_GUILESS_MAIN(TestDataSetUtils)
#include "test_datasetutils.moc"
