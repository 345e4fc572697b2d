// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "platform/dataset/dataset.h"
#include "platform/dataset/datasetmodel.h"
#include "platform/dataset/packetbuilder.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using ds::DataSet;
using ds::FieldType;

namespace {

// One field of every type, three rows: values, nulls and an edge row.
void fillSample(DataSet &set)
{
    // Field indexes 0 to 7 follow this order and are used by number throughout the tests: 2 is
    // FIYAT, 3 KUR, 4 ADI, 5 TARIH.
    set.addField(u"ID"_s, FieldType::Integer);
    set.addField(u"BIG"_s, FieldType::LargeInt);
    set.addField(u"FIYAT"_s, FieldType::Float);
    set.addField(u"KUR"_s, FieldType::Currency);
    set.addField(u"ADI"_s, FieldType::Text);
    set.addField(u"TARIH"_s, FieldType::DateTime);
    set.addField(u"SEC"_s, FieldType::Boolean);
    set.addField(u"RESIM"_s, FieldType::Blob);
    const QDateTime when(QDate(2024, 3, 1), QTime(13, 45, 10));
    int r = set.appendRow();
    set.setValue(r, 0, 7);
    set.setValue(r, 1, Q_INT64_C(9000000000));
    set.setValue(r, 2, 1234.5);
    set.setValue(r, 3, 36.25);
    set.setValue(r, 4, u"Fren balatası ÇĞİÖŞÜ"_s);
    set.setValue(r, 5, when);
    set.setValue(r, 6, true);
    // The length is passed explicitly so the leading zero byte is stored rather than ending the
    // string.
    set.setValue(r, 7, QByteArray("\x00\x01\xff", 3));
    // Nothing is written to the second row, so every field stays null; valuesKeepTheirTypes checks
    // each of them.
    set.appendRow(); // all null
    r = set.appendRow();
    // Written as -2147483647 - 1 because the literal 2147483648 does not fit in an int; the
    // smallest int is the edge value.
    set.setValue(r, 0, -2147483647 - 1);
    // Writing an invalid QVariant leaves ADI null on this row, which valuesKeepTheirTypes checks.
    set.setValue(r, 4, QVariant());
    set.setValue(r, 2, -0.005);
}

} // namespace

class TestDataSet : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs cleanup after every test function; numberFormats and the display tests change
    // the process-wide default locale, and this puts back C.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void valuesKeepTheirTypes()
    {
        DataSet set;
        fillSample(set);
        QCOMPARE(set.recordCount(), 3);
        QVERIFY(set.active());
        // An Integer field gives back a QVariant of type Int, not a wider one.
        QCOMPARE(set.value(0, 0).typeId(), QMetaType::Int);
        QCOMPARE(set.value(0, 0).toInt(), 7);
        QCOMPARE(set.value(0, 1).toLongLong(), Q_INT64_C(9000000000));
        QCOMPARE(set.value(0, 2).toDouble(), 1234.5);
        QCOMPARE(set.value(0, 3).toDouble(), 36.25);
        QCOMPARE(set.value(0, 4).toString(), u"Fren balatası ÇĞİÖŞÜ"_s);
        QCOMPARE(set.value(0, 5).toDateTime(), QDateTime(QDate(2024, 3, 1), QTime(13, 45, 10)));
        QCOMPARE(set.value(0, 6).toBool(), true);
        QCOMPARE(set.value(0, 7).toByteArray(), QByteArray("\x00\x01\xff", 3));
        QCOMPARE(set.value(2, 0).toInt(), -2147483647 - 1);
        // The all-null row must read as null, as an invalid QVariant and as empty display text for
        // every field type.
        for (int f = 0; f < set.fieldCount(); ++f) {
            QVERIFY2(set.field(f)->isNull(1), qPrintable(set.field(f)->name()));
            QVERIFY(!set.value(1, f).isValid());
            QVERIFY(set.field(f)->displayText(1).isEmpty());
        }
        QVERIFY(set.field(4)->isNull(2));
        // Rows outside 0..2 read as null rather than failing.
        QVERIFY(set.field(0)->isNull(-1));
        QVERIFY(set.field(0)->isNull(3));
    }

    void conversions_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("input");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("asString");
        QTest::newRow("int from text") << int(FieldType::Integer) << QVariant(u" 42 "_s) << true << u"42"_s;
        QTest::newRow("int from rounded double") << int(FieldType::Integer) << QVariant(2.6) << true << u"3"_s;
        // 3000000000 does not fit an Integer field: the write is refused and the earlier 1 stays.
        QTest::newRow("int overflow") << int(FieldType::Integer) << QVariant(Q_INT64_C(3000000000)) << false << u"1"_s;
        QTest::newRow("int from words") << int(FieldType::Integer) << QVariant(u"abc"_s) << false << u"1"_s;
        QTest::newRow("int from bool") << int(FieldType::Integer) << QVariant(true) << true << u"1"_s;
        QTest::newRow("float from C text") << int(FieldType::Float) << QVariant(u"2.5"_s) << true << u"2.5"_s;
        QTest::newRow("float from words") << int(FieldType::Float) << QVariant(u"x"_s) << false << u"1"_s;
        QTest::newRow("text from int") << int(FieldType::Text) << QVariant(12) << true << u"12"_s;
        QTest::newRow("bool from text") << int(FieldType::Boolean) << QVariant(u"true"_s) << true << u"True"_s;
        QTest::newRow("bool from junk") << int(FieldType::Boolean) << QVariant(u"evet"_s) << false << u"True"_s;
        QTest::newRow("date from text") << int(FieldType::DateTime) << QVariant(u"05.01.2025"_s) << true
                                        << u"05.01.2025"_s;
        // The whole part counts days and the fraction the time of day, so .5 gives noon; the
        // refused date row shows the earlier 1.0 as 31.12.1899.
        QTest::newRow("date from day number") << int(FieldType::DateTime) << QVariant(45658.5) << true
                                              << u"01.01.2025 12:00:00"_s;
        QTest::newRow("date from junk") << int(FieldType::DateTime) << QVariant(u"dün"_s) << false
                                        << u"31.12.1899"_s;
    }

    void conversions()
    {
        QFETCH(int, type);
        QFETCH(QVariant, input);
        QFETCH(bool, accepted);
        QFETCH(QString, asString);
        DataSet set;
        set.addField(u"F"_s, FieldType(type));
        set.appendRow();
        // A known value first, so that a refused write can be seen to change nothing.
        QVERIFY(set.setValue(0, 0, FieldType(type) == FieldType::DateTime ? QVariant(1.0) : QVariant(1)));
        QCOMPARE(set.setValue(0, 0, input), accepted);
        QCOMPARE(set.field(0)->asString(0), asString);
    }

    void badAddressesAreRefused()
    {
        DataSet set;
        set.addField(u"A"_s, FieldType::Integer);
        // The set has no rows yet, so row 0 is out of range.
        QVERIFY(!set.setValue(0, 0, 1));
        set.appendRow();
        QVERIFY(!set.setValue(0, 1, 1));
        QVERIFY(!set.setValue(-1, 0, 1));
        QVERIFY(set.setValue(0, 0, 1));
        // Field names are looked up without regard to case.
        QCOMPARE(set.fieldIndex(u"a"_s), 0);
        QCOMPARE(set.fieldIndex(u"B"_s), -1);
        // A missing field gives an invalid handle that reads 0 and refuses writes instead of
        // failing.
        QVERIFY(!set.FieldByName(u"B"_s).isValid());
        QCOMPARE(set.FieldByName(u"B"_s).AsInteger(), 0);
        QVERIFY(!set.FieldByName(u"B"_s).setValue(3));
    }

    void repeatedAndEmptyNamesStayApart()
    {
        DataSet set;
        QCOMPARE(set.addField(u"TUTAR"_s, FieldType::Float), 0);
        // A name equal to an earlier one but for case gets "_1" appended, and an empty name
        // becomes COLUMN with its 1-based position: index 2 gives COLUMN3.
        QCOMPARE(set.addField(u"tutar"_s, FieldType::Float), 1);
        QCOMPARE(set.addField(QString(), FieldType::Text), 2);
        QCOMPARE(set.field(1)->name(), u"tutar_1"_s);
        QCOMPARE(set.field(2)->name(), u"COLUMN3"_s);
        // A field added to a set with rows starts null on every row.
        set.appendRow();
        QCOMPARE(set.addField(u"YENI"_s, FieldType::Integer), 3);
        QVERIFY(set.field(3)->isNull(0));
        QVERIFY(set.setValue(0, 3, 5));
    }

    void cursorWalksAndLocates()
    {
        DataSet set;
        set.addField(u"KOD"_s, FieldType::Text);
        set.addField(u"SEC"_s, FieldType::Integer);
        // On an empty set first() finds nothing: eof is set and recNo is -1.
        set.first();
        QVERIFY(set.eof());
        QCOMPARE(set.recNo(), -1);
        for (int i = 0; i < 3; ++i) {
            const int r = set.appendRow();
            set.setValue(r, 0, u"K%1"_s.arg(i));
            set.setValue(r, 1, i == 2 ? 1 : 0);
        }
        // Created after the rows exist, so it counts only the moves made by the walk below.
        QSignalSpy moved(&set, &DataSet::currentChanged);
        QStringList seen;
        for (set.first(); !set.eof(); set.next())
            seen << set.FieldByName(u"KOD"_s).AsString();
        QCOMPARE(seen, QStringList({u"K0"_s, u"K1"_s, u"K2"_s}));
        QCOMPARE(set.recNo(), 2);
        // Two moves, row 0 to 1 and 1 to 2; the last next() sets eof without moving, as recNo 2
        // shows, and the walk's first() raised none.
        QCOMPARE(moved.count(), 2);
        QVERIFY(set.locate(u"KOD"_s, u"K1"_s));
        QCOMPARE(set.recNo(), 1);
        QVERIFY(!set.eof());
        // Values are matched with their case while field names are not: "k1" fails here, yet "sec"
        // at the next lookups finds SEC.
        QVERIFY(!set.locate(u"KOD"_s, u"k1"_s));
        QVERIFY(!set.locate(u"YOK"_s, 1));
        // A failed locate leaves the cursor where it was.
        QCOMPARE(set.recNo(), 1);
        // The text "1" matches the integer 1 in SEC, so values are compared after conversion.
        QVERIFY(set.locate(u"sec"_s, u"1"_s));
        QCOMPARE(set.recNo(), 2);
        set.deleteRow(2);
        // Deleting the current last row moves the cursor to the new last row.
        QCOMPARE(set.recNo(), 1);
        QCOMPARE(set.FieldByName(u"KOD"_s).AsString(), u"K1"_s);
        // Rows go but fields stay, so FieldByName still finds KOD and reads it as null.
        set.emptyDataSet();
        QCOMPARE(set.recNo(), -1);
        QVERIFY(set.eof());
        QCOMPARE(set.fieldCount(), 2);
        QVERIFY(set.FieldByName(u"KOD"_s).IsNull());
    }

    void editPostAndCancel()
    {
        DataSet set;
        set.addField(u"MIKTAR"_s, FieldType::Float);
        set.addField(u"ACIKLAMA"_s, FieldType::Text);
        set.appendRow();
        set.setValue(0, 0, 1.0);
        set.setValue(0, 1, u"eski"_s);
        set.edit();
        QVERIFY(set.editing());
        // Between edit() and post() the handle's writes go to the current row.
        QVERIFY(set.FieldByName(u"MIKTAR"_s).setValue(5));
        QVERIFY(set.FieldByName(u"ACIKLAMA"_s).setValue(u"yeni"_s));
        set.post();
        QVERIFY(!set.editing());
        QCOMPARE(set.value(0, 0).toDouble(), 5.0);
        set.edit();
        set.FieldByName(u"MIKTAR"_s).setValue(QVariant());
        set.FieldByName(u"ACIKLAMA"_s).setValue(u"vazgeç"_s);
        // cancel() drops both pending writes, the null and the text, and the posted 5 and "yeni"
        // stay.
        set.cancel();
        QCOMPARE(set.value(0, 0).toDouble(), 5.0);
        QCOMPARE(set.value(0, 1).toString(), u"yeni"_s);
    }

    void typedWritesStoreAsGiven_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("setter");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("integer") << int(FieldType::Integer) << u"integer"_s << true << QVariant(-7);
        QTest::newRow("float") << int(FieldType::Float) << u"float"_s << true << QVariant(2.5);
        QTest::newRow("currency") << int(FieldType::Currency) << u"float"_s << true << QVariant(2.5);
        QTest::newRow("text") << int(FieldType::Text) << u"text"_s << true << QVariant(u"Fren ÇĞ"_s);
        // An empty string is stored as a value, not as null.
        QTest::newRow("empty text is not null") << int(FieldType::Text) << u"empty"_s << true << QVariant(u""_s);
        // Typed setters do not convert, unlike setValue: an integer into a Float field, a float
        // into LargeInt or text into a Blob is refused.
        QTest::newRow("integer into float") << int(FieldType::Float) << u"integer"_s << false << QVariant();
        QTest::newRow("float into large int") << int(FieldType::LargeInt) << u"float"_s << false << QVariant();
        QTest::newRow("text into blob") << int(FieldType::Blob) << u"text"_s << false << QVariant();
    }

    void typedWritesStoreAsGiven()
    {
        QFETCH(int, type);
        QFETCH(QString, setter);
        QFETCH(bool, accepted);
        QFETCH(QVariant, stored);
        DataSet set;
        set.addField(u"F"_s, FieldType(type));
        set.appendRow();
        QSignalSpy changes(&set, &DataSet::valueChanged);
        // Picks the setter the row names; each branch returns the setter's accepted flag.
        auto write = [&](int row, int field) {
            if (setter == u"integer")
                return set.setInteger(row, field, -7);
            if (setter == u"float")
                return set.setFloat(row, field, 2.5);
            return set.setText(row, field, setter == u"empty" ? u""_s : u"Fren ÇĞ"_s);
        };
        // Rows 1 and -1 and field 1 are out of range; the spy count checked below shows these
        // refusals emit nothing.
        QVERIFY(!write(1, 0));
        QVERIFY(!write(-1, 0));
        QVERIFY(!write(0, 1));
        QCOMPARE(write(0, 0), accepted);
        QCOMPARE(changes.count(), accepted ? 1 : 0);
        // A refused write leaves the new row null.
        QCOMPARE(set.field(0)->isNull(0), !accepted);
        QCOMPARE(set.value(0, 0), stored);
        DataSet back;
        // The stored value must also survive a trip through a packet.
        QVERIFY(back.loadPacket(set.toPacket()));
        QCOMPARE(back.value(0, 0), stored);
    }

    void textSurvivesManyRewritesAndDeletes()
    {
        // Rewrites leave dead text in the column's blob; it must be reclaimed
        // without mixing up the live values.
        DataSet set;
        set.addField(u"T"_s, FieldType::Text);
        // 50 rows rewritten in 40 rounds leave many dead texts to reclaim.
        for (int r = 0; r < 50; ++r)
            set.appendRow();
        for (int round = 0; round < 40; ++round) {
            for (int r = 0; r < set.recordCount(); ++r)
                set.setValue(r, 0, u"satır %1 tur %2 "_s.arg(r).arg(round).repeated(3));
        }
        set.deleteRow(0);
        set.deleteRow(10);
        QCOMPARE(set.recordCount(), 48);
        // After deleting row 0 the old row 1 is at index 0; deleting index 10 then removes the old
        // row 11, so index 10 holds the old row 12 and index 47 the old row 49.
        QCOMPARE(set.value(0, 0).toString(), u"satır 1 tur 39 "_s.repeated(3));
        QCOMPARE(set.value(10, 0).toString(), u"satır 12 tur 39 "_s.repeated(3));
        DataSet copy;
        QVERIFY(copy.loadPacket(set.toPacket()));
        QCOMPARE(copy.value(47, 0).toString(), u"satır 49 tur 39 "_s.repeated(3));
    }

    void packetRoundTrip()
    {
        DataSet set;
        fillSample(set);
        // ADI on row 2 becomes an empty string instead of null, so the round trip must keep empty
        // and null apart, as checked after loading.
        set.setValue(2, 4, u""_s);
        const QByteArray packet = set.toPacket();
        DataSet back;
        QSignalSpy resets(&back, &DataSet::reset);
        QVERIFY(back.loadPacket(packet));
        // Loading emits reset exactly once, leaves the set active and puts the cursor on the first
        // row.
        QCOMPARE(resets.count(), 1);
        QVERIFY(back.active());
        QCOMPARE(back.recNo(), 0);
        QCOMPARE(back.fieldCount(), set.fieldCount());
        QCOMPARE(back.recordCount(), set.recordCount());
        for (int f = 0; f < set.fieldCount(); ++f) {
            QCOMPARE(back.field(f)->name(), set.field(f)->name());
            QCOMPARE(back.field(f)->type(), set.field(f)->type());
            for (int r = 0; r < set.recordCount(); ++r) {
                QCOMPARE(back.field(f)->isNull(r), set.field(f)->isNull(r));
                QCOMPARE(back.value(r, f), set.value(r, f));
            }
        }
        QVERIFY(!back.field(4)->isNull(2));
        // Encoding what was decoded gives the same bytes back.
        QCOMPARE(back.toPacket(), packet);

        // Loading the packet of a set with no fields succeeds and drops all fields, leaving recNo
        // at -1.
        DataSet empty;
        QVERIFY(back.loadPacket(empty.toPacket()));
        QCOMPARE(back.fieldCount(), 0);
        QCOMPARE(back.recNo(), -1);
    }

    // The server writes packets with PacketBuilder and the client reads them
    // as result sets: both must speak the same format, byte for byte.
    void builtPacketEqualsTheSetsOwn()
    {
        DataSet set;
        fillSample(set);
        ds::PacketBuilder rows;
        for (int f = 0; f < set.fieldCount(); ++f)
            rows.addField(set.field(f)->name(), set.field(f)->type());
        for (int r = 0; r < set.recordCount(); ++r) {
            rows.appendRow();
            for (int f = 0; f < set.fieldCount(); ++f) {
                const ds::Field *field = set.field(f);
                // Null cells are skipped, so the built packet must mark them null exactly as
                // toPacket does.
                if (field->isNull(r))
                    continue;
                switch (field->type()) {
                case FieldType::Integer:
                case FieldType::LargeInt:
                // Booleans travel as integers here, so their packet form must be the integer one.
                case FieldType::Boolean: rows.setInteger(f, field->asLargeInt(r)); break;
                case FieldType::Float:
                case FieldType::Currency: rows.setFloat(f, field->asFloat(r)); break;
                case FieldType::Text:
                    // The second write replaces the first, and the finished bytes must hold no
                    // trace of it.
                    rows.setText(f, u"first write is replaced"_s);
                    rows.setText(f, field->asString(r));
                    break;
                // Dates are handed over as milliseconds since the epoch.
                case FieldType::DateTime: rows.setDateTime(f, field->asDateTime(r).toMSecsSinceEpoch()); break;
                case FieldType::Blob: rows.setBytes(f, field->asBytes(r)); break;
                }
            }
        }
        QCOMPARE(rows.finish(), set.toPacket());
    }

    // Packets of the first version (UTF-16 text) are still read.
    void firstVersionPacketsAreRead()
    {
        const QString text = u"Şanzıman 😀"_s;
        // The same 16-byte header that head() builds below, with one field and one row.
        QByteArray p("DSPK\x01\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00", 16);
        // One field definition in the layout described in
        // widePacketDecodesAndRefusesRepeatedNames, named ADI, followed by a null flag.
        p += QByteArray("\x04\x03\x00", 3) + QByteArray("ADI");
        p += QByteArray(1, '\0'); // not null
        // Offsets count UTF-16 code units: the emoji takes two, so the 11 units of the text give
        // offsets 0 and 11, followed by 22 bytes.
        const quint32 offsets[2] = {0, quint32(text.size())};
        p.append(reinterpret_cast<const char *>(offsets), sizeof offsets);
        p.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        DataSet set;
        QVERIFY(set.loadPacket(p));
        QCOMPARE(set.value(0, 0).toString(), text);
        // Written back as the current version, which reads the same.
        DataSet again;
        QVERIFY(again.loadPacket(set.toPacket()));
        QCOMPARE(again.value(0, 0).toString(), text);
        // The byte at index 4 held 1 in the input; the rewrite carries 2 there.
        QCOMPARE(set.toPacket().at(4), char(2));
    }

    void garbledPacketsAreRefused()
    {
        DataSet set;
        fillSample(set);
        const QByteArray good = set.toPacket();
        DataSet back;
        // Every truncation must fail and leave an empty, closed set.
        for (qsizetype n = 0; n < good.size(); ++n) {
            QVERIFY2(!back.loadPacket(good.left(n)), qPrintable(QString::number(n)));
            QCOMPARE(back.fieldCount(), 0);
            QVERIFY(!back.active());
        }
        // One extra trailing byte is refused too, so a packet must be exactly as long as its
        // contents.
        QVERIFY(!back.loadPacket(good + '\0'));
        // Flipped bytes may still decode to some set, but never crash or overrun.
        QRandomGenerator rng(20240301);
        for (int i = 0; i < 3000; ++i) {
            QByteArray bad = good;
            // Each attempt changes between one and four bytes, in turn as i runs.
            for (int k = 0; k < 1 + i % 4; ++k)
                bad[rng.bounded(int(bad.size()))] = char(rng.bounded(256));
            // A packet that still loads is read cell by cell through displayText to reach all its
            // decoded data.
            if (back.loadPacket(bad)) {
                for (int f = 0; f < back.fieldCount(); ++f)
                    for (int r = 0; r < back.recordCount(); ++r)
                        (void)back.field(f)->displayText(r);
            }
        }
    }

    // A result tens of thousands of columns wide decodes whole; a repeated
    // name is still found when the two stand at opposite ends.
    void widePacketDecodesAndRefusesRepeatedNames()
    {
        constexpr int Columns = 32000;
        DataSet wide;
        for (int f = 0; f < Columns; ++f)
            wide.addField(u"C%1"_s.arg(f, 5, 10, QChar(u'0')), f % 2 ? FieldType::Integer : FieldType::Text);
        QCOMPARE(wide.fieldCount(), Columns);
        wide.appendRow();
        wide.setValue(0, 0, u"ilk"_s);
        wide.setValue(0, Columns - 1, 7);
        const QByteArray packet = wide.toPacket();

        DataSet back;
        QVERIFY(back.loadPacket(packet));
        QCOMPARE(back.fieldCount(), Columns);
        // The lookup finds the far end without regard to case.
        QCOMPARE(back.fieldIndex(u"c31999"_s), Columns - 1);
        QCOMPARE(back.FieldByName(u"C00000"_s).AsString(), u"ilk"_s);
        QCOMPARE(back.value(0, Columns - 1).toInt(), 7);
        DataSet copy;
        // A copy keeps working name lookups, and clear() drops them.
        copy.copyFrom(back);
        QCOMPARE(copy.fieldIndex(u"C15000"_s), 15000);
        copy.clear();
        QCOMPARE(copy.fieldIndex(u"C15000"_s), -1);

        // Each definition is a type byte, a 2-byte length and 6 name bytes.
        QByteArray repeated = packet;
        // Worked: 16 header bytes plus 31999 earlier definitions of 9 bytes gives 288007, and 3
        // more skips the type byte and length, so the last name starts at 288010.
        const qsizetype lastName = 16 + qsizetype(Columns - 1) * 9 + 3;
        QCOMPARE(repeated.mid(lastName, 6), QByteArray("C31999"));
        // The renamed last field now equals the first but for case; the load is refused and leaves
        // no fields and no lookup entries.
        repeated.replace(lastName, 6, "c00000");
        QVERIFY(!back.loadPacket(repeated));
        QCOMPARE(back.fieldCount(), 0);
        QCOMPARE(back.fieldIndex(u"C00000"_s), -1);
    }

    void hugeCountsDoNotAllocate_data()
    {
        QTest::addColumn<QByteArray>("packet");
        // Eight bytes as given, then the field count and the row count as four bytes each in host
        // byte order.
        auto head = [](quint32 fields, quint32 rows) {
            QByteArray b("DSPK\x01\x00\x00\x00", 8);
            b.append(reinterpret_cast<const char *>(&fields), 4);
            b.append(reinterpret_cast<const char *>(&rows), 4);
            return b;
        };
        // Each packet claims more than it carries; loading must fail from the counts and lengths
        // alone instead of allocating for them.
        QTest::newRow("fields") << head(0xFFFFFFFF, 1);
        QTest::newRow("rows") << head(1, 0x7FFFFFFF) + QByteArray("\x00\x01\x00X", 4) + QByteArray(64, '\0');
        QTest::newRow("rows without fields") << head(0, 5);
        QTest::newRow("text length") << head(1, 1) + QByteArray("\x04\x01\x00X\x00", 5)
                                            + QByteArray("\x00\x00\x00\x00\xff\xff\xff\x7f", 8);
        QTest::newRow("offsets go back") << head(1, 2) + QByteArray("\x04\x01\x00X\x00", 5)
                                                + QByteArray("\x00\x00\x00\x00\x02\x00\x00\x00\x01\x00\x00\x00", 12)
                                                + QByteArray(4, 'a');
        QTest::newRow("unknown type") << head(1, 0) + QByteArray("\x09\x01\x00X", 4);
        QTest::newRow("shared text past its blob") << head(1, 1) + QByteArray("\x08\x01\x00X\x00", 5)
                                                        + QByteArray("\x00\x00\x00\x00\x05\x00\x00\x00", 8)
                                                        + QByteArray("\x02\x00\x00\x00", 4) + QByteArray(4, 'a');
        QTest::newRow("wrong version") << QByteArray("DSPK\x07\x00\x00\x00", 8) + QByteArray(8, '\0');
    }

    void hugeCountsDoNotAllocate()
    {
        QFETCH(QByteArray, packet);
        DataSet set;
        // Refused with no rows left behind.
        QVERIFY(!set.loadPacket(packet));
        QCOMPARE(set.recordCount(), 0);
    }

    void copyFromTakesFieldsAndRows()
    {
        DataSet source;
        fillSample(source);
        DataSet target;
        target.copyFrom(source);
        QCOMPARE(target.fieldCount(), source.fieldCount());
        QCOMPARE(target.recordCount(), 3);
        QCOMPARE(target.value(0, 4), source.value(0, 4));
        // Nulls are copied as nulls.
        QVERIFY(target.field(2)->isNull(1));
        // A second copy of the same shape keeps the formats the window set.
        target.field(2)->setDisplayFormat(u"#,###,##0.00"_s);
        source.setValue(0, 2, 10.0);
        target.copyFrom(source);
        QCOMPARE(target.field(2)->displayFormat(), u"#,###,##0.00"_s);
        QCOMPARE(target.field(2)->displayText(0), u"10.00"_s);
        // The copy is independent of its source.
        source.setValue(0, 4, u"değişti"_s);
        QCOMPARE(target.value(0, 4).toString(), u"Fren balatası ÇĞİÖŞÜ"_s);
        // Another shape redefines the fields.
        DataSet other;
        other.addField(u"X"_s, FieldType::Text);
        // A different shape replaces the fields and leaves no rows, yet the set stays active.
        target.copyFrom(other);
        QCOMPARE(target.fieldCount(), 1);
        QCOMPARE(target.recordCount(), 0);
        QVERIFY(target.active());
    }

    void sharedTextsTravelOnce()
    {
        // A thousand rows naming three items: each text is held and sent once.
        const QStringList items{u"FREN BALATASI ÖN"_s, u"YAĞ FİLTRESİ"_s, QString()};
        DataSet shared;
        DataSet copied;
        // Both sets get the same layout; shared reuses stored texts, copied writes each one anew,
        // and the two must read alike.
        for (DataSet *set : {&shared, &copied}) {
            set->addField(u"ADI"_s, FieldType::Text);
            set->addField(u"NO"_s, FieldType::Integer);
        }
        for (int r = 0; r < 1000; ++r) {
            for (DataSet *set : {&shared, &copied}) {
                set->appendRow();
                set->setInteger(r, 1, r);
            }
            copied.setText(r, 0, items[r % 3]);
            if (r < 3)
                shared.setText(r, 0, items[r]);
            else
                QVERIFY(shared.shareText(r, 0, r % 3));
        }
        QVERIFY(!shared.shareText(5, 1, 0)); // not a text field
        // Changing or removing one row leaves the rows that shared with it.
        shared.setValue(4, 0, u"DEĞİŞTİ"_s);
        copied.setValue(4, 0, u"DEĞİŞTİ"_s);
        shared.deleteRow(1);
        copied.deleteRow(1);
        for (int r = 0; r < shared.recordCount(); ++r)
            QCOMPARE(shared.value(r, 0), copied.value(r, 0));

        const QByteArray packet = shared.toPacket();
        // Sending each text once must make the packet less than half the size of the one with
        // every text written out.
        QVERIFY(packet.size() * 2 < copied.toPacket().size());
        DataSet back;
        QVERIFY(back.loadPacket(packet));
        DataSet copy;
        copy.copyFrom(back);
        for (int r = 0; r < copied.recordCount(); ++r) {
            QCOMPARE(back.value(r, 0), copied.value(r, 0));
            QCOMPARE(back.field(0)->isNull(r), copied.field(0)->isNull(r));
            QCOMPARE(copy.value(r, 0), copied.value(r, 0));
        }
        // Sharing survives decoding: encoding the loaded set gives the same bytes.
        QCOMPARE(back.toPacket(), packet);
        // Rewrites of shared rows are reclaimed without mixing values up.
        for (int round = 0; round < 20; ++round)
            back.setValue(round * 7, 0, u"tur %1"_s.arg(round).repeated(20));
        QCOMPARE(back.value(7, 0).toString(), u"tur 1"_s.repeated(20));
        QCOMPARE(back.value(8, 0), copied.value(8, 0));
        // Prefixes at every 97th length must be refused.
        for (qsizetype n = 0; n < packet.size(); n += 97)
            QVERIFY(!back.loadPacket(packet.left(n)));
    }

    void takeOverMovesRows()
    {
        DataSet source;
        fillSample(source);
        DataSet target;
        target.copyFrom(source);
        target.field(2)->setDisplayFormat(u"#,###,##0.00"_s);
        const QVariant text = source.value(0, 4);
        QSignalSpy resets(&target, &DataSet::reset);
        // takeOver emits one reset, moves the rows, keeps the target's display format and leaves
        // the source without fields and inactive.
        target.takeOver(source);
        QCOMPARE(resets.count(), 1);
        QCOMPARE(target.recordCount(), 3);
        QCOMPARE(target.value(0, 4), text);
        QCOMPARE(target.field(2)->displayFormat(), u"#,###,##0.00"_s);
        QCOMPARE(source.fieldCount(), 0);
        QVERIFY(!source.active());
    }

    void numberFormats_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        // Under tr_TR the grouping mark is a point and the decimal mark a comma; under C the
        // reverse.
        const QString money = u"#,###,##0.00"_s;
        QTest::newRow("tr grouped") << u"tr_TR"_s << money << 1234.5 << u"1.234,50"_s;
        QTest::newRow("tr millions") << u"tr_TR"_s << money << 1234567.891 << u"1.234.567,89"_s;
        QTest::newRow("tr small") << u"tr_TR"_s << money << 0.5 << u"0,50"_s;
        QTest::newRow("tr negative") << u"tr_TR"_s << money << -1234.5 << u"-1.234,50"_s;
        // -0.004 rounds to zero and is shown without a minus sign.
        QTest::newRow("tr rounds to zero") << u"tr_TR"_s << money << -0.004 << u"0,00"_s;
        QTest::newRow("C grouped") << u"C"_s << money << 1234.5 << u"1,234.50"_s;
        QTest::newRow("C plain") << u"C"_s << u"0.00"_s << 1234.5 << u"1234.50"_s;
        // Decimals written as # appear only when needed: 2.5 stays 2.5.
        QTest::newRow("optional decimals") << u"C"_s << u"0.##"_s << 2.5 << u"2.5"_s;
        // With no decimals 12345.6 rounds to 12346, grouped as 12.346.
        QTest::newRow("no decimals") << u"tr_TR"_s << u"#,##0"_s << 12345.6 << u"12.346"_s;
        QTest::newRow("literal suffix") << u"tr_TR"_s << u"#,##0.00 'TL'"_s << 99.0 << u"99,00 TL"_s;
        QTest::newRow("percent prefix") << u"C"_s << u"%0"_s << 18.0 << u"%18"_s;
        // The second section serves negatives: -3.25 shows as 3.3 in parentheses, its own sign
        // dropped.
        QTest::newRow("negative section") << u"C"_s << u"0.0;(0.0)"_s << -3.25 << u"(3.3)"_s;
        // 0.01 at one decimal rounds to zero and takes the third section, so the quoted text
        // replaces the number.
        QTest::newRow("zero section") << u"C"_s << u"0.0;-0.0;'yok'"_s << 0.01 << u"yok"_s;
        QTest::newRow("padded") << u"C"_s << u"000"_s << 7.0 << u"007"_s;
    }

    void numberFormats()
    {
        QFETCH(QString, locale);
        QFETCH(QString, pattern);
        QFETCH(double, value);
        QFETCH(QString, expected);
        // setDefault changes the locale for the whole process; cleanup restores C after each row.
        QLocale::setDefault(QLocale(locale));
        QCOMPARE(ds::formatNumber(value, pattern), expected);
    }

    void displayTextFollowsFieldFormatAndLocale()
    {
        DataSet set;
        fillSample(set);
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        // Without a display format the Turkish decimal comma is used but no grouping.
        QCOMPARE(set.field(2)->displayText(0), u"1234,5"_s);
        set.field(2)->setDisplayFormat(u"#,###,##0.00"_s);
        QCOMPARE(set.field(2)->displayText(0), u"1.234,50"_s);
        QCOMPARE(set.field(3)->displayText(0), u"36,25"_s);
        QCOMPARE(set.field(0)->displayText(0), u"7"_s);
        // Dates show as day.month.year with hours, minutes and seconds.
        QCOMPARE(set.field(5)->displayText(0), u"01.03.2024 13:45:10"_s);
        QCOMPARE(set.FieldByName(u"ADI"_s).DisplayText(), u"Fren balatası ÇĞİÖŞÜ"_s);
        QLocale::setDefault(QLocale::c());
        // The same pattern under C groups with commas, while asString stays free of locale and
        // grouping.
        QCOMPARE(set.field(2)->displayText(0), u"1,234.50"_s);
        QCOMPARE(set.field(2)->asString(0), u"1234.5"_s);
    }

    void modelFollowsTheSet()
    {
        DataSet set;
        fillSample(set);
        ds::DataSetModel model(&set);
        // The tester checks the model's consistency on every change and reports any fault as a
        // test failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.columnCount(), 8);
        QCOMPARE(model.headerData(4, Qt::Horizontal).toString(), u"ADI"_s);
        // Display text, EditRole and RawValueRole all come from the field; a null cell has no raw
        // value, and number cells are right-aligned.
        QCOMPARE(model.index(0, 2).data().toString(), u"1234.5"_s);
        QCOMPARE(model.index(0, 2).data(Qt::EditRole).toDouble(), 1234.5);
        QCOMPARE(model.index(0, 2).data(ds::DataSetModel::RawValueRole).toDouble(), 1234.5);
        QVERIFY(!model.index(1, 2).data(ds::DataSetModel::RawValueRole).isValid());
        QVERIFY(model.index(0, 2).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);

        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        set.setValue(1, 0, 3);
        // One write emits one dataChanged, and appended or deleted rows change rowCount at once.
        QCOMPARE(changed.count(), 1);
        set.appendRow();
        QCOMPARE(model.rowCount(), 4);
        set.deleteRow(0);
        QCOMPARE(model.rowCount(), 3);
        // Edits through the model are refused until setEditable(true).
        QVERIFY(!model.setData(model.index(0, 0), 5));
        model.setEditable(true);
        QVERIFY(model.setData(model.index(0, 0), 5));
        QCOMPARE(set.value(0, 0).toInt(), 5);

        // Bindings choose, order and caption the columns; unknown fields stay empty.
        model.setBindings({{u"ADI"_s, u"Adı"_s}, {u"id"_s, {}}, {u"YOK"_s, u"Yok"_s}});
        QCOMPARE(model.columnCount(), 3);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), u"Adı"_s);
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), u"ID"_s);
        QCOMPARE(model.columnOfField(u"ID"_s), 1);
        QCOMPARE(model.fieldOfColumn(2), -1);
        QVERIFY(!model.index(0, 2).data().isValid());

        set.clear();
        QCOMPARE(model.rowCount(), 0);
        // With no set the model reports no rows.
        model.setDataSet(nullptr);
        QCOMPARE(model.rowCount(), 0);
    }

    void disabledControlsHoldTheViewUntilTheOuterEnable()
    {
        DataSet set;
        set.addField(u"N"_s, FieldType::Integer);
        set.appendRow();
        ds::DataSetModel model(&set);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // Disabling is counted: two disables need two enables before the view follows again.
        set.disableControls();
        set.disableControls();
        QVERIFY(set.controlsDisabled());
        set.emptyDataSet();
        for (int i = 0; i < 5; ++i)
            set.setValue(set.appendRow(), 0, i);
        // While disabled the model keeps reporting the old single row and emits nothing, though
        // the set now holds five.
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(changed.count(), 0);
        set.enableControls();
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(resets.count(), 0);
        set.enableControls();
        QVERIFY(!set.controlsDisabled());
        // The second enable brings one modelReset instead of a signal per change.
        QCOMPARE(resets.count(), 1);
        QCOMPARE(model.rowCount(), 5);
        QCOMPARE(model.index(4, 0).data().toString(), u"4"_s);
        set.enableControls(); // one too many is harmless
        QVERIFY(!set.controlsDisabled());
        // Nothing changed while disabled: no needless reset.
        set.disableControls();
        set.enableControls();
        QCOMPARE(resets.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestDataSet)
#include "test_dataset.moc"
