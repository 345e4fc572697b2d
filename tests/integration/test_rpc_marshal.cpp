// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// Records in their travelling shape, without a server.
#include "platform/rpc/connection.h"
#include "platform/rpc/error.h"
#include "platform/rpc/marshal.h"
#include "remote/catalogue.h"
#include "remote/mobilstokunit.h"
#include "remote/proxim.h"

#include <QCborArray>
#include <QCborMap>
#include <QTest>

// Each slot builds records, sends them through the marshaller, and checks what comes back; no
// connection is opened except the idle one in settersMustMatchTheDeclaredKind.
class TestRpcMarshal : public QObject
{
    Q_OBJECT

    static QCborValue roundTrip(const rpc::Record &in, rpc::Record &out, std::vector<std::unique_ptr<rpc::Record>> &keep)
    {
        // Encoding to bytes and parsing them again makes the test read the value a peer would
        // actually decode, not the in-memory CBOR tree the marshaller built.
        const QCborValue wire = QCborValue::fromCbor(rpc::marshalRecord(&in).toCbor());
        // Records that unmarshalling creates and the target does not own land in keep;
        // listsCarryTheirItems checks both cases.
        rpc::unmarshalRecord(wire, out, keep);
        // The decoded envelope is returned so tests can inspect its "type" and "fields" keys as
        // well as the rebuilt record.
        return wire;
    }

private slots:
    void signInRecordTravelsWhole()
    {
        TSonucBilgisi in;
        in.setBILGISAYARID(QStringLiteral("ABC-123"));
        in.setCARINO(1005);
        in.setVarmi(true);
        in.setcarikod(QStringLiteral("120.02.005"));
        // The name mixes double and single quotes with Turkish capitals, so quoting or encoding
        // slips show up as a mismatch.
        in.setCariAdi(QStringLiteral("ŞİRKET \"TIRNAK\" 'Ç'"));
        TSonucBilgisi out;
        std::vector<std::unique_ptr<rpc::Record>> keep;
        const QCborValue wire = roundTrip(in, out, keep);
        QCOMPARE(wire.toMap().value(QStringLiteral("type")).toString(), QStringLiteral("baglantiu.TSonucBilgisi"));
        // Fields under their F names, in declaration order.
        const QCborMap fields = wire.toMap().value(QStringLiteral("fields")).toMap();
        // QCborMap keeps keys in insertion order, so the first and last keys show the fields were
        // written in declaration order.
        QCOMPARE(fields.begin().key().toString(), QStringLiteral("FBILGISAYARID"));
        QCOMPARE((fields.end() - 1).key().toString(), QStringLiteral("FVersion"));
        QVERIFY(fields.contains(QStringLiteral("Fcarikod")));
        // Comparing by index over the record's metadata covers every declared field, including any
        // added later.
        for (int i = 0; i < int(in.meta().fields.size()); ++i)
            QCOMPARE(out.value(i), in.value(i));
    }

    void listsCarryTheirItems()
    {
        TMobilStoklar in;
        for (int i = 1; i <= 3; ++i) {
            // The raw pointer is handed to Add; the check on keep below shows the owning list
            // takes the item.
            auto *s = new TMobilStok;
            s->setStokNo(i);
            s->setKod(QStringLiteral("K%1").arg(i));
            in.Add(s);
        }
        TMobilStoklar out;
        std::vector<std::unique_ptr<rpc::Record>> keep;
        roundTrip(in, out, keep);
        QCOMPARE(out.Count(), 3);
        QCOMPARE(out.Items(2)->Kod(), QStringLiteral("K3"));
        QVERIFY(keep.empty()); // the owning list holds them

        // A list that does not own its items leaves them to the caller.
        TAcilisEkran a, b;
        a.setSiraNo(1);
        b.setBaslik(QStringLiteral("İkinci"));
        TAcilisEkranlariki refs;
        refs.setEkranlar({&a, &b});
        TAcilisEkranlariki refsOut;
        // keep is reused from the first half, where it stayed empty, so its size afterwards counts
        // only the rebuilt screens.
        const QCborValue wire = roundTrip(refs, refsOut, keep);
        QVERIFY(wire.toMap().value(QStringLiteral("fields")).toMap().contains(QStringLiteral("FEkranlar")));
        QCOMPARE(refsOut.count(), 2);
        // Both rebuilt screens belong to keep, because refsOut does not own them; they live as
        // long as keep does.
        QCOMPARE(keep.size(), size_t(2));
        QCOMPARE(refsOut.Ekranlar().at(1)->Baslik(), QStringLiteral("İkinci"));
    }

    void badShapesAreRefused_data()
    {
        QTest::addColumn<QCborValue>("wire");
        // The envelope names a different class from the TSonucBilgisi the test decodes into.
        QCborMap wrongClass{{QStringLiteral("type"), QStringLiteral("baglantiu.TTusSonuclari")},
                            {QStringLiteral("fields"), QCborMap{}}};
        // FCARINO gets text where the record holds an integer.
        QCborMap wrongKind{{QStringLiteral("type"), QStringLiteral("baglantiu.TSonucBilgisi")},
                           {QStringLiteral("fields"), QCborMap{{QStringLiteral("FCARINO"), QStringLiteral("çok")}}}};
        // 1 << 40 is 1,099,511,627,776, far past 2,147,483,647, the largest 32-bit int; the row
        // calls this out of range.
        QCborMap tooBig{{QStringLiteral("type"), QStringLiteral("baglantiu.TSonucBilgisi")},
                        {QStringLiteral("fields"), QCborMap{{QStringLiteral("FCARINO"), qint64(1) << 40}}}};
        // The top level has to be a map with "type" and "fields" keys; a bare integer has neither.
        QTest::newRow("not a map") << QCborValue(12);
        QTest::newRow("wrong class") << QCborValue(wrongClass);
        QTest::newRow("wrong field kind") << QCborValue(wrongKind);
        QTest::newRow("int out of range") << QCborValue(tooBig);
    }

    void badShapesAreRefused()
    {
        QFETCH(QCborValue, wire);
        TSonucBilgisi out;
        std::vector<std::unique_ptr<rpc::Record>> keep;
        // Each bad shape must end in rpc::Error; no other exception type passes.
        QVERIFY_THROWS_EXCEPTION(rpc::Error, rpc::unmarshalRecord(wire, out, keep));
    }

    void missingFieldsKeepDefaults()
    {
        QCborMap wire{{QStringLiteral("type"), QStringLiteral("mobilstokunit.TMobilStok")},
                      {QStringLiteral("fields"), QCborMap{{QStringLiteral("FStokNo"), 9}, {QStringLiteral("FYok"), 1}}}};
        TMobilStok out;
        std::vector<std::unique_ptr<rpc::Record>> keep;
        rpc::unmarshalRecord(wire, out, keep);
        QCOMPARE(out.StokNo(), 9);
        QCOMPARE(out.Birim(), QStringLiteral("ADET"));
    }

    void settersMustMatchTheDeclaredKind()
    {
        rpc::Connection c; // never opened: binding fails before any I/O
        // The catalogue lookup is dereferenced directly, so the test relies on ResimVer5 being
        // listed.
        rpc::ServerMethodCommand cmd(c, *remote::catalogue().find(QStringLiteral("ResimVer5")));
        QCOMPARE(cmd.text(), QStringLiteral("TServerMethods1.ResimVer5"));
        // Ordinal 0 is declared as an integer, so a text setter is refused even when the text
        // holds a number.
        QVERIFY_THROWS_EXCEPTION(rpc::Error, cmd.setText(0, QStringLiteral("5")));
        QVERIFY_THROWS_EXCEPTION(rpc::Error, cmd.setInt(2, 5)); // the result ordinal is not a parameter
        // The right kind succeeds here, so the throw on the next line comes only from the unopened
        // connection.
        cmd.setInt(0, 5);
        QVERIFY_THROWS_EXCEPTION(rpc::Error, cmd.execute()); // not open
    }

    void recordsCreatedByClassName()
    {
        for (const QString &name : {QStringLiteral("baglantiu.TSonucBilgisi"), QStringLiteral("mobilstokunit.TMobilSepetler"),
                                    QStringLiteral("TAcilisEkran")}) {
            // Names are accepted both with a unit prefix and bare, as "TAcilisEkran" shows.
            auto r = remote::createRecord(name);
            QVERIFY2(r, qPrintable(name));
            // section(u'.', -1) takes the part after the last dot, for example "TSonucBilgisi"
            // from "baglantiu.TSonucBilgisi"; a bare name is used whole.
            QVERIFY(r->meta().className.endsWith(name.section(u'.', -1)));
        }
        // An unknown class yields an empty pointer rather than an exception.
        QVERIFY(!remote::createRecord(QStringLiteral("baglantiu.TYok")));
    }
};

// The tests need no GUI, so the runner creates only a core application.
QTEST_GUILESS_MAIN(TestRpcMarshal)
#include "test_rpc_marshal.moc"
