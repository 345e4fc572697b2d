// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "remote/baglantiu.h"
#include "remote/mobilstokunit.h"

#include <QTest>

class TestRecords : public QObject
{
    Q_OBJECT
private slots:
    void newSignInRecordSpeaksForRoleOneVersionOne()
    {
        // A default-built TSonucBilgisi has MusteriTipi 1 and Version 1, no CARINO, no name, and
        // Varmi false.
        TSonucBilgisi b;
        QCOMPARE(b.MusteriTipi(), 1);
        QCOMPARE(b.Version(), 1);
        QCOMPARE(b.CARINO(), 0);
        QVERIFY(!b.Varmi());
        QVERIFY(b.ADI().isEmpty());
    }

    void newStockItemIsOneAdetAtEighteenPercent()
    {
        // A default-built TMobilStok has unit ADET and a KDV of 18.
        TMobilStok s;
        QCOMPARE(s.Birim(), QStringLiteral("ADET"));
        QCOMPARE(s.KDV(), 18.0);
    }

    void fieldsTravelInDeclarationOrderUnderTheirNames()
    {
        const auto &m = TSonucBilgisi::staticMeta();
        // The meta lists 20 fields in declaration order, and each name keeps its F prefix and its
        // case, as Fcarikod at index 11 shows.
        QCOMPARE(m.fields.size(), size_t(20));
        QCOMPARE(QLatin1String(m.fields.front().name), QLatin1String("FBILGISAYARID"));
        QCOMPARE(QLatin1String(m.fields[11].name), QLatin1String("Fcarikod"));
        QCOMPARE(QLatin1String(m.fields.back().name), QLatin1String("FVersion"));
        // className is the unit name, a dot, then the type name.
        QCOMPARE(m.className, QStringLiteral("baglantiu.TSonucBilgisi"));
        // These field counts pin each record's layout; adding or dropping a field breaks them.
        QCOMPARE(TMobilStok::staticMeta().fields.size(), size_t(35));
        QCOMPARE(QLatin1String(TMobilStok::staticMeta().fields[23].name), QLatin1String("FKampnayali"));
        QCOMPARE(TMobilSepet::staticMeta().fields.size(), size_t(53));
        QCOMPARE(TMobilCariBilgisi::staticMeta().fields.size(), size_t(30));
        QCOMPARE(TSiparisDipAyrinti::staticMeta().fields.size(), size_t(8));
        QCOMPARE(TTusSonuclari::staticMeta().fields.size(), size_t(6));
        QCOMPARE(TAcilisEkran::staticMeta().fields.size(), size_t(4));
    }

    void kopyalaCopiesEveryFieldThroughTheMeta()
    {
        // Fill every field of a source through the meta, copy, compare field
        // by field: a field left out of Kopyala shows up here.
        auto fill = [](rpc::Record &r) {
            // Every field is filled with a value that differs by index, so a field copied into the
            // wrong slot also fails the comparison.
            const auto &fields = r.meta().fields;
            for (size_t i = 0; i < fields.size(); ++i) {
                switch (fields[i].type) {
                case rpc::FieldType::Text: r.setValue(int(i), QStringLiteral("t%1").arg(i)); break;
                case rpc::FieldType::Int: r.setValue(int(i), int(i) + 100); break;
                case rpc::FieldType::Bool: r.setValue(int(i), true); break;
                // Any other field type gets a double.
                default: r.setValue(int(i), double(i) + 0.5); break;
                }
            }
        };
        TSonucBilgisi a, b;
        fill(a);
        b.Kopyala(a);
        // 20 is TSonucBilgisi's field count from the meta test above.
        for (int i = 0; i < 20; ++i)
            QCOMPARE(b.value(i), a.value(i));

        TMobilSepet s, t;
        fill(s);
        t.Kopyala(s);
        // 53 is TMobilSepet's field count.
        for (int i = 0; i < 53; ++i)
            QCOMPARE(t.value(i), s.value(i));
    }

    void stockCopyKeepsPKodAndDpKod()
    {
        TMobilStok src, dst;
        src.setKod(QStringLiteral("ABC-1"));
        src.setPKod(QStringLiteral("P-SRC"));
        src.setDpKod(QStringLiteral("D-SRC"));
        src.setFiyat(12.5);
        dst.setPKod(QStringLiteral("P-DST"));
        // TMobilStok::Kopyala copies Kod and Fiyat but leaves the target's own PKod and DpKod
        // alone: dst keeps P-DST, and DpKod stays at its empty default rather than becoming D-SRC.
        dst.Kopyala(src);
        QCOMPARE(dst.Kod(), QStringLiteral("ABC-1"));
        QCOMPARE(dst.Fiyat(), 12.5);
        QCOMPARE(dst.PKod(), QStringLiteral("P-DST"));
        QCOMPARE(dst.DpKod(), QString());
    }

    void copyOntoItselfChangesNothing()
    {
        TSonucBilgisi b;
        b.setADI(QStringLiteral("ALİ"));
        b.setCARINO(42);
        // Kopyala called with its own object as the source must leave every value as it was.
        b.Kopyala(b);
        QCOMPARE(b.ADI(), QStringLiteral("ALİ"));
        QCOMPARE(b.CARINO(), 42);
        TMobilStok s;
        s.setPKod(QStringLiteral("P"));
        s.Kopyala(s);
        QCOMPARE(s.PKod(), QStringLiteral("P"));
    }

    void listsOwnTheirItemsButTheSecondAnnouncementListDoesNot()
    {
        TMobilStoklar list;
        // The list owns the new item, so the test does not delete it.
        list.Add(new TMobilStok);
        QCOMPARE(list.Count(), 1);
        QVERIFY(list.ownsItems());
        TAcilisEkran e;
        {
            // This list holds e without owning it; when it is destroyed at the closing brace, e
            // must still be usable, which the setter and getter after the block confirm.
            TAcilisEkranlariki refs;
            refs.setEkranlar({&e});
            QVERIFY(!refs.ownsItems());
        }
        e.setBaslik(QStringLiteral("still alive"));
        QCOMPARE(e.Baslik(), QStringLiteral("still alive"));
    }
};

QTEST_GUILESS_MAIN(TestRecords)
#include "test_records.moc"
