// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The stock detail dialog on its own: what each fill variant shows, the total
// it computes and its keyboard rules.
#include "orders/stokayarintiU.h"
#include "platform/dataset/dataset.h"
#include "platform/ui/moneybox.h"

#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

namespace {

// Tests the Tstokayarinti dialog on its own. Each test fills a ds::DataSet with one row and hands
// it to one of four fill methods, chosen by Variant. It then checks the label and money box texts,
// which boxes are read-only, the quantity, and the amounts, which are expected with a comma
// decimal separator. The two helpers add every field first, append a single row, set values by
// column name, then open the set and move to its first row so the dialog reads that row. The
// data-driven variants test covers each fill path and customer type; the other tests cover the
// total following the quantity, the Enter key and button results, and fixed captions and ranges.
enum Variant { Stock, NewItem, Campaign, BasketLine };

// One source row with the columns the dialog reads.
void fillStockRow(ds::DataSet &set, int k, double fiyat, double net, double kdvdahil, double kdv)
{
    using ds::FieldType;
    // All columns are added before the row is appended, so each setValue below can find its column
    // through fieldIndex by name.
    set.addField(QStringLiteral("STOK_STOKNO"), FieldType::Integer);
    for (const char *name : {"BARKOD", "ADI", "MARKA", "FINISHKOD", "MODEL", "INDIRIMYAZI"})
        set.addField(QLatin1StringView(name), FieldType::Text);
    set.addField(QStringLiteral("K"), FieldType::Integer);
    for (const char *name : {"KDV", "FIYAT", "NETFIYAT", "KDVDAHIL", "IND1", "IND2", "IND3", "IND4"})
        set.addField(QLatin1StringView(name), FieldType::Float);
    // appendRow gives the index of the new row, which put captures by reference for every value it
    // writes.
    const int row = set.appendRow();
    auto put = [&](const char *name, const QVariant &v) { set.setValue(row, set.fieldIndex(QLatin1StringView(name)), v); };
    put("STOK_STOKNO", 42);
    put("BARKOD", QStringLiteral("ABC123"));
    put("ADI", QStringLiteral("YAĞ FİLTRESİ"));
    put("MARKA", QStringLiteral("VELORA"));
    put("FINISHKOD", QStringLiteral("FK-9"));
    put("MODEL", QStringLiteral("K9 1.5"));
    // The discount text appears in the expected indirimoran strings, after "İndirim: %" for normal
    // rows and after "Kampanyalı " for campaign rows.
    put("INDIRIMYAZI", QStringLiteral("10+5"));
    // The k value varies per data row: 0 gives normal labels, 1 or 2 gives the campaign labels,
    // and a negative value gives zero amounts for Stock but normal amounts for NewItem.
    put("K", k);
    put("KDV", kdv);
    put("FIYAT", fiyat);
    put("NETFIYAT", net);
    put("KDVDAHIL", kdvdahil);
    // Only the first two discount rates are set; IND3 and IND4 stay unset.
    put("IND1", 10.0);
    put("IND2", 5.0);
    // Opening the set and moving to its first row makes the single filled row the current one when
    // the dialog reads it.
    set.open();
    set.first();
}

// The basket row carries its own quantity in MIKTAR and sets no discount rates; its expected
// discount text is the bare "İndirim:".
void fillBasketRow(ds::DataSet &set, double birim, double net, double kdv, double miktar)
{
    using ds::FieldType;
    for (const char *name : {"SIRANO", "STOKNO"})
        set.addField(QLatin1StringView(name), FieldType::Integer);
    for (const char *name : {"BARKOD", "STOKADI", "MARKA", "FINISHKOD", "MODEL"})
        set.addField(QLatin1StringView(name), FieldType::Text);
    for (const char *name : {"KDV", "BIRIMFIYAT", "NETBIRIMFIYAT", "MIKTAR", "INDIRIMORANI1", "INDIRIMORANI2",
                             "INDIRIMORANI3", "INDIRIMORANI4"})
        set.addField(QLatin1StringView(name), FieldType::Float);
    const int row = set.appendRow();
    auto put = [&](const char *name, const QVariant &v) { set.setValue(row, set.fieldIndex(QLatin1StringView(name)), v); };
    put("SIRANO", 7);
    put("STOKNO", 42);
    put("BARKOD", QStringLiteral("ABC123"));
    put("STOKADI", QStringLiteral("FİLTRE"));
    put("KDV", kdv);
    put("BIRIMFIYAT", birim);
    put("NETBIRIMFIYAT", net);
    put("MIKTAR", miktar);
    set.open();
    set.first();
}

// Only Stock and NewItem pass musteriTipi on; Campaign and BasketLine ignore it, so their customer
// type column has no effect.
void fill(Tstokayarinti &dialog, ds::DataSet &set, int variant, int musteriTipi)
{
    switch (variant) {
    case Stock: dialog.FillFromStock(set, musteriTipi); break;
    case NewItem: dialog.FillFromNewItem(set, musteriTipi); break;
    case Campaign: dialog.FillFromCampaignItem(set); break;
    case BasketLine: dialog.FillFromBasketLine(set); break;
    }
}

} // namespace

class TestStokAyarinti : public QObject
{
    Q_OBJECT
private slots:
    // Turkish is set as the default locale, and the expected amount strings below use a comma
    // decimal separator such as "120,00".
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey)); }

    void variants_data();
    void variants();
    void totalFollowsQuantity();
    void keyboard();
    void elements();
};

void TestStokAyarinti::variants_data()
{
    QTest::addColumn<int>("variant");
    QTest::addColumn<int>("k");
    QTest::addColumn<int>("musteriTipi");
    QTest::addColumn<QString>("label2");
    QTest::addColumn<QString>("indirimoran");
    QTest::addColumn<QString>("birimfiyat");
    QTest::addColumn<QString>("indtutar");
    QTest::addColumn<QString>("kdvdahil");
    QTest::addColumn<QString>("total");
    // priceEditable is checked against the inverse of birimfiyat's read-only state.
    QTest::addColumn<bool>("priceEditable");

    // Source row: FIYAT 120, NETFIYAT 100, KDVDAHIL 119.99 (the server's), KDV 18.
    QTest::newRow("stock, normal") << int(Stock) << 0 << 5 << u"Fiyat:"_qs << u"İndirim: %10+5"_qs
                                   << u"120,00"_qs << u"100,00"_qs << u"119,99"_qs << u"119,99"_qs << false;
    // k = 2 switches the price label and discount text to their campaign forms but leaves every
    // amount unchanged.
    QTest::newRow("stock, campaign") << int(Stock) << 2 << 5 << u"Kampanyalı Fiyat:"_qs << u"Kampanyalı 10+5"_qs
                                     << u"120,00"_qs << u"100,00"_qs << u"119,99"_qs << u"119,99"_qs << false;
    // With a negative k, a stock row shows every amount as 0,00 and its discount text without the
    // rate.
    QTest::newRow("stock, negative flag") << int(Stock) << -1 << 5 << u"Fiyat:"_qs << u"İndirim:"_qs
                                          << u"0,00"_qs << u"0,00"_qs << u"0,00"_qs << u"0,00"_qs << false;
    // Customer types 1 and 2 make the unit price editable for Stock, while type 5 above keeps it
    // read-only.
    QTest::newRow("stock, type 1") << int(Stock) << 0 << 1 << u"Fiyat:"_qs << u"İndirim: %10+5"_qs
                                   << u"120,00"_qs << u"100,00"_qs << u"119,99"_qs << u"119,99"_qs << true;
    QTest::newRow("stock, type 2") << int(Stock) << 0 << 2 << u"Fiyat:"_qs << u"İndirim: %10+5"_qs
                                   << u"120,00"_qs << u"100,00"_qs << u"119,99"_qs << u"119,99"_qs << true;
    // A normal new item shows the VAT-inclusive price recomputed from the net
    // price, not the server's KDVDAHIL; the total still starts from KDVDAHIL
    // and follows the shown price from the first quantity change on.
    QTest::newRow("new, normal") << int(NewItem) << 0 << 3 << u"Fiyat:"_qs << u"İndirim:  % 10+5"_qs
                                 << u"120,00"_qs << u"100,00"_qs << u"118,00"_qs << u"119,99"_qs << false;
    // A negative k on a new item still shows the recomputed price, unlike the zeroed stock row,
    // and type 2 makes the price editable.
    QTest::newRow("new, negative flag") << int(NewItem) << -3 << 2 << u"Fiyat:"_qs << u"İndirim:  % 10+5"_qs
                                        << u"120,00"_qs << u"100,00"_qs << u"118,00"_qs << u"119,99"_qs << true;
    QTest::newRow("new, campaign") << int(NewItem) << 1 << 1 << u"Kampanyalı Fiyat:"_qs << u"Kampanyalı 10+5"_qs
                                   << u"120,00"_qs << u"100,00"_qs << u"119,99"_qs << u"119,99"_qs << true;
    // The campaign row uses type 1 but is not editable, which matches musteriTipi never reaching
    // FillFromCampaignItem.
    QTest::newRow("campaign, type 1") << int(Campaign) << 0 << 1 << u"Kampanyalı Fiyat:"_qs
                                      << u"Kampanyalı 10+5"_qs << u"120,00"_qs << u"100,00"_qs << u"119,99"_qs
                                      << u"119,99"_qs << false;
    // Basket line: BIRIMFIYAT 120, NETBIRIMFIYAT 100, KDV 18, MIKTAR 2.
    QTest::newRow("basket line, type 1") << int(BasketLine) << 0 << 1 << u"Fiyat:"_qs << u"İndirim:"_qs
                                         << u"120,00"_qs << u"100,00"_qs << u"118,00"_qs << u"236,00"_qs << false;
}

void TestStokAyarinti::variants()
{
    QFETCH(int, variant);
    QFETCH(int, k);
    QFETCH(int, musteriTipi);

    // Basket lines need the basket column names, and every other variant reads the stock columns.
    // The amounts match: 120 price, 100 net, 18 VAT.
    ds::DataSet set;
    if (variant == BasketLine)
        fillBasketRow(set, 120.0, 100.0, 18.0, 2.0);
    else
        fillStockRow(set, k, 120.0, 100.0, 119.99, 18.0);

    Tstokayarinti dialog;
    fill(dialog, set, variant, musteriTipi);
    // The dialog is shown before the texts are read, but unlike the other tests this one does not
    // wait for exposure, since it checks no focus or keys.
    dialog.show();

    QCOMPARE(dialog.windowTitle(), u"Sepete Ekle"_qs);
    QTEST(dialog.Label2()->text(), "label2");
    QTEST(dialog.indirimoran()->text(), "indirimoran");
    QTEST(dialog.birimfiyat()->text(), "birimfiyat");
    QTEST(dialog.indtutar()->text(), "indtutar");
    QTEST(dialog.kdvdahiltutar()->text(), "kdvdahil");
    QTEST(dialog.geneltutar()->text(), "total");
    QTEST(!dialog.birimfiyat()->isReadOnly(), "priceEditable");
    // The three computed amount boxes must stay read-only in every variant; only the unit price
    // box can vary.
    for (ui::MoneyBox *box : {dialog.indtutar(), dialog.kdvdahiltutar(), dialog.geneltutar()})
        QVERIFY(box->isReadOnly());
    // Quantity starts from MIKTAR (2) for a basket line and at 1 for every other variant, so the
    // basket total 236,00 is 118,00 × 2.
    QCOMPARE(dialog.adet()->value(), variant == BasketLine ? 2 : 1);
    QCOMPARE(dialog.findChild<QLabel *>(u"barkod"_qs)->text(), u"ABC123"_qs);
    QCOMPARE(dialog.findChild<QLabel *>(u"adi"_qs)->text(), variant == BasketLine ? u"FİLTRE"_qs : u"YAĞ FİLTRESİ"_qs);
}

void TestStokAyarinti::totalFollowsQuantity()
{
    ds::DataSet set;
    // Here KDVDAHIL (10.5) is the starting total, which the first compare checks before any
    // quantity change.
    fillStockRow(set, 0, 12.0, 8.9, 10.5, 18.0);
    Tstokayarinti dialog;
    dialog.FillFromStock(set, 5);
    dialog.show();
    // Waiting for exposure lets the focus and key clicks reach the spin box.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.geneltutar()->text(), u"10,50"_qs);

    // Typing replaces the selected quantity.
    dialog.adet()->setFocus();
    // Selecting all first makes the typed "3" replace the "1" instead of giving 13.
    dialog.adet()->selectAll();
    QTest::keyClicks(dialog.adet(), u"3"_qs);
    QCOMPARE(dialog.adet()->value(), 3);
    // The total follows quantity times the VAT-inclusive price: 3 × 10,50 = 31,50.
    QCOMPARE(dialog.geneltutar()->text(), u"31,50"_qs);
    QCOMPARE(dialog.Quantity(), 3.0);
}

void TestStokAyarinti::keyboard()
{
    ds::DataSet set;
    fillStockRow(set, 0, 12.0, 8.9, 10.5, 18.0);

    {   // Enter in the price box is swallowed; Enter in the quantity box confirms.
        Tstokayarinti dialog;
        dialog.FillFromStock(set, 1);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // On show, focus lands on the quantity box with its "1" already selected, ready to be
        // typed over.
        QCOMPARE(QApplication::focusWidget(), dialog.adet());
        QCOMPARE(dialog.adet()->findChild<QLineEdit *>()->selectedText(), u"1"_qs);
        // Return in the price box must not close the dialog, so it stays visible and result()
        // keeps QDialog's initial Rejected value.
        QTest::keyClick(dialog.birimfiyat(), Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // Key_Enter in the quantity box accepts and hides the dialog.
        QTest::keyClick(dialog.adet(), Qt::Key_Enter);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
    }
    {   // The two buttons.
        Tstokayarinti dialog;
        dialog.FillFromStock(set, 5);
        dialog.show();
        // ParcaliTus2 rejects and hides the dialog, so it is shown again before ParcaliTus1 is
        // clicked to accept.
        dialog.findChild<QPushButton *>(u"ParcaliTus2"_qs)->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        dialog.show();
        dialog.findChild<QPushButton *>(u"ParcaliTus1"_qs)->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
}

void TestStokAyarinti::elements()
{
    Tstokayarinti dialog;
    // The quantity spin box is limited to 1 through 10000 even before any fill call.
    QCOMPARE(dialog.adet()->minimum(), 1);
    QCOMPARE(dialog.adet()->maximum(), 10000);
    QVERIFY(!dialog.Image1()->pixmap().isNull()); // the placeholder until a picture comes
    QCOMPARE(dialog.findChild<QPushButton *>(u"ParcaliTus1"_qs)->text(), u"Sipariş ekle"_qs);
    QCOMPARE(dialog.findChild<QPushButton *>(u"ParcaliTus2"_qs)->text(), u"Vazgeç"_qs);
    // Captions are UTF-8 literals because several contain Turkish letters, so they go through
    // QString::fromUtf8, while the object names are plain ASCII.
    for (const auto &[name, caption] : {std::pair{"Label3", "Barkod:"}, {"Label4", "Açıklama:"},
                                        {"Label5", "Finish Kod:"}, {"Label6", "Marka:"}, {"Label7", "Model:"},
                                        {"Label8", "Adet:"}, {"Label9", "KDV Dahil:"}, {"Label10", "Tutar:"}})
        QCOMPARE(dialog.findChild<QLabel *>(QLatin1StringView(name))->text(), QString::fromUtf8(caption));
}

// QTEST_MAIN builds the application object the dialogs need and runs every private slot in
// declaration order.
QTEST_MAIN(TestStokAyarinti)
#include "test_stokayarinti.moc"
