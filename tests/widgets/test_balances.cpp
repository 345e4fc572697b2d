// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The open order balances against the real server: the "Bakiyeler" page and
// its caption, the footer of the focused line's order, the columns each
// opener shows, deleting, lowering and repricing a balance with their
// dialogs, a line changed meanwhile, the modal openers, and the server
// going away while the window is open.
#include "core/utils.h"
#include "mainwindow/Unit1.h"
#include "orders/bakiyedegistiru.h"
#include "orders/bakiyesiparisleru.h"
#include "orders/fiyatdegistiru.h"
#include "orders/orderinfostrip.h"
#include "platform/dataset/dataset.h"
#include "platform/grid/gridview.h"
#include "platform/os/system.h"
#include "platform/rpc/connection.h"
#include "platform/ui/messagedialog.h"
#include "platform/ui/moneybox.h"
#include "remote/proxim.h"
#include "support/dialogs.h"
#include "support/direct.h"
#include "support/mainwindow.h"
#include "support/network.h"
#include "support/serverfixture.h"
#include "support/vatcases.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <cmath>

using testsupport::Direct;
using namespace Qt::StringLiterals;

namespace {

// Looks up the column by its name, then reads that row's value as a floating-point number.
double num(const ds::DataSet &set, int row, const char *field)
{
    return set.field(set.fieldIndex(QLatin1StringView(field)))->asFloat(row);
}

int integer(const ds::DataSet &set, int row, const char *field)
{
    return set.field(set.fieldIndex(QLatin1StringView(field)))->asInteger(row);
}

// The row of a line by its key, -1 when it is not there.
int rowOf(const ds::DataSet &set, int sirano)
{
    // Checks active() on every pass, so an inactive set yields -1 without reading any rows.
    for (int r = 0; set.active() && r < set.recordCount(); ++r) {
        if (integer(set, r, "SIRANO") == sirano)
            return r;
    }
    return -1;
}

// Lists the optional columns that are both visible and offered, plus F1 when its control is
// visible. The fixed order of the field list lets the data rows compare these as lists.
QStringList shownOptional(Tbakiyesiparisler &w)
{
    QStringList shown;
    for (const char *field : {"ILKFIYAT", "ELDEKI", "ALINANSIPARIS", "VERILENSIPARIS", "DURUM"}) {
        const grid::Column *c = w.cxGridDBTableView1->columnByField(QLatin1StringView(field));
        if (c->visible() && c->offered())
            shown << QLatin1StringView(field);
    }
    if (w.F1->isVisible())
        shown << u"F1"_s;
    return shown;
}

} // namespace

class TestBalances : public QObject
{
    Q_OBJECT

private:
    // Started once, in initTestCase, and shared by every test.
    ServerFixture m_server;
    // The workstation account registered with customer type 5, the dealer.
    ServerFixture::Account m_dealer;
    // Reaches the server without the UI, to read or change what the windows are then checked
    // against.
    std::unique_ptr<Direct> m_direct;
    // This object and the two answerers below are made fresh in init and destroyed in cleanup, so
    // counts and handlers never carry over between tests.
    std::unique_ptr<os::ActionLog> m_actions;
    std::unique_ptr<testsupport::DialogAnswerer> m_answers;
    std::unique_ptr<testsupport::ModalAnswerer> m_modals;

    // Returns a shown window already signed in as the given ident. The tweak may change the
    // sign-in result before the window uses it, and clearing seen() leaves only the dialogs the
    // test itself opens.
    std::unique_ptr<TForm1> makeWindow(const QString &ident, const std::function<void(TSonucBilgisi &)> &tweak = {})
    {
        auto w = testsupport::shownWindowSignedInAs(ident, tweak);
        m_modals->clearSeen(); // the opening announcements of the start-up
        return w;
    }

    // The type-2 representative of the demo data, working for the dealer.
    std::unique_ptr<TForm1> representativeWindow()
    {
        // Swaps in the dealer's account number, so the representative sees the dealer's balances.
        return makeWindow(u"DEMO-1002"_s, [](TSonucBilgisi &b) { b.setCARINO(ServerFixture::DealerAccount); });
    }

    static Tbakiyesiparisler *showPage(TForm1 &w)
    {
        // Switching to the tab makes the window build the page. The returned pointer becomes null
        // once the page is left, as balancesPage shows.
        w.sPageControl1->setCurrentWidget(w.sTabbakiyeler);
        return w.benimbakiyesiparisler;
    }

    void serverBalances(ds::DataSet &into)
    {
        // Reads the dealer's balances straight from the server, to compare against what the page
        // shows.
        into.copyFrom(*m_direct->proxy()->BakiyelerVer2(m_direct->carino()));
    }

    // Focuses a line of the page that still owes more than one, partly
    // delivered when there is one; its key.
    static int focusLine(Tbakiyesiparisler &b)
    {
        const ds::DataSet &set = *b.bakiyesepet;
        int found = -1;
        for (int r = 0; r < set.recordCount(); ++r) {
            // Keeps the first line that still owes more than one, but a later such line that is
            // partly delivered replaces it and ends the search. Example: row 0 has KALAN 3 and
            // TESLIMEDILEN 0, so found becomes 0; row 2 has KALAN 2 and TESLIMEDILEN 1, so found
            // becomes 2 and the loop stops.
            if (num(set, r, "KALAN") > 1 && (found < 0 || num(set, r, "TESLIMEDILEN") > 0)) {
                found = r;
                if (num(set, r, "TESLIMEDILEN") > 0)
                    break;
            }
        }
        // Returns -1 when no line owes more than one; callers check for a key above zero.
        if (found < 0)
            return -1;
        b.cxGridDBTableView1->setFocusedRow(found);
        return integer(set, found, "SIRANO");
    }

private slots:
    void initTestCase()
    {
        // Turkish formatting, so money shows with a decimal comma, as in "90,00" in priceDialog's
        // rows.
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        QVERIFY2(m_server.start(), qPrintable(m_server.log()));
        m_server.applyToDeployment();
        // Type 5 makes this workstation the dealer that most tests sign in as.
        m_dealer = m_server.registerWorkstation(u"BALANCES-TEST"_s, 5);
        // No pause between open attempts, so serverGoesAway fails at once.
        SetOpenRetryWait([](int) {});
        m_direct = std::make_unique<Direct>(m_server, m_dealer);
    }

    void init()
    {
        m_actions = std::make_unique<os::ActionLog>();
        m_answers = std::make_unique<testsupport::DialogAnswerer>();
        m_modals = std::make_unique<testsupport::ModalAnswerer>();
    }

    void cleanup()
    {
        // Released in the reverse order of their creation in init.
        m_modals.reset();
        m_answers.reset();
        m_actions.reset();
    }

    void balancesPage();
    void columnsByOpener_data();
    void columnsByOpener();
    void deleteBalance();
    void lowerBalance();
    void balanceDialogKeys_data();
    void balanceDialogKeys();
    void priceDialog_data();
    void priceDialog();
    void repriceAsRepresentative();
    void changedMeanwhile();
    void modalOpeners();
    void serverGoesAway();
    void balancesTotals_data();
    void balancesTotals();
};

void TestBalances::balancesPage()
{
    auto w = makeWindow(m_dealer.ident);
    QVERIFY(w->signedIn());
    ds::DataSet server;
    serverBalances(server);
    // The start-up count and the page come from the same lines.
    QCOMPARE(w->TabCaption(w->sTabbakiyeler), u"%1=Bakiyeler"_s.arg(server.recordCount()));

    Tbakiyesiparisler *b = showPage(*w);
    QVERIFY(b);
    QCOMPARE(b->parentWidget(), w->sTabbakiyeler);
    QVERIFY(!b->isWindow());
    QVERIFY(b->isVisible());
    // The close button stays hidden when the list is a page inside the window; modalOpeners checks
    // that the modal window shows it.
    QVERIFY(!b->Panel1->Button1->isVisible());
    QCOMPARE(b->bakiyesepet->recordCount(), server.recordCount());
    QCOMPARE(w->TabCaption(w->sTabbakiyeler), u"%1=Bakiyeler"_s.arg(server.recordCount()));
    // The footer of the date column shows the number of lines.
    QCOMPARE(b->cxGridDBTableView1->footerText(u"cxGridDBTableView1VERILISTARIHI"_s),
             QString::number(server.recordCount()));

    // The labels show the footer of the focused line's order, and another
    // order's when a line of it is focused.
    const auto footerOf = [this](int order) {
        TSiparisDipAyrinti f;
        // Fetches the order's footer from the server by the order's IDNO, for comparison with the
        // labels.
        f.Kopyala(*m_direct->proxy()->SiparisAytintisiDip(0, order));
        return QStringList{f.Durumu(), f.Veren(), f.Kargo(), f.SizinMesaj(), f.BizimMesaj()};
    };
    const auto shown = [b] {
        const OrderInfoStrip &s = *b->Panel1;
        return QStringList{s._sipdurun->text(), s._veren->text(), s._kargo->text(), s._sizin->toPlainText(),
                           s._bizim->toPlainText()};
    };
    QCOMPARE(b->cxGridDBTableView1->focusedRow(), 0);
    QCOMPARE(shown(), footerOf(integer(*b->bakiyesepet, 0, "IDNO")));
    // Starts at the second line and skips lines of the first line's order; this needs the demo
    // data to hold lines from at least two orders.
    int other = 1;
    while (integer(*b->bakiyesepet, other, "IDNO") == integer(*b->bakiyesepet, 0, "IDNO"))
        ++other;
    b->cxGridDBTableView1->setFocusedRow(other);
    QCOMPARE(shown(), footerOf(integer(*b->bakiyesepet, other, "IDNO")));
    // Makes sure the two orders' footers differ, so the compare above shows the labels really
    // changed.
    QVERIFY(shown() != footerOf(integer(*b->bakiyesepet, 0, "IDNO")));

    // Leaving the page releases the window; coming back builds a new one.
    w->sPageControl1->setCurrentWidget(w->sstoklistesi);
    QVERIFY(!w->benimbakiyesiparisler);
    QVERIFY(showPage(*w));
    // None of the steps above showed any message.
    QCOMPARE(m_answers->count(), 0);
}

void TestBalances::columnsByOpener_data()
{
    using Use = Tbakiyesiparisler::Use;
    QTest::addColumn<int>("use");
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("shown");
    // Each row gives the opener, the customer type and the optional columns expected, in
    // shownOptional's order. Type 3 is offered none, types 0 and 5 only DURUM, and the modal list
    // for type 1 leaves out the two order columns that the page shows.
    QTest::newRow("page, dealer") << int(Use::Page) << 5 << QStringList{u"DURUM"_s};
    QTest::newRow("page, type 0") << int(Use::Page) << 0 << QStringList{u"DURUM"_s};
    QTest::newRow("page, type 1") << int(Use::Page) << 1
                                  << QStringList{u"ELDEKI"_s, u"ALINANSIPARIS"_s, u"VERILENSIPARIS"_s, u"DURUM"_s};
    QTest::newRow("page, type 2") << int(Use::Page) << 2
                                  << QStringList{u"ILKFIYAT"_s, u"ELDEKI"_s, u"ALINANSIPARIS"_s, u"VERILENSIPARIS"_s,
                                                 u"DURUM"_s, u"F1"_s};
    QTest::newRow("page, type 3") << int(Use::Page) << 3 << QStringList{};
    QTest::newRow("modal, type 1") << int(Use::Modal) << 1 << QStringList{u"ELDEKI"_s, u"DURUM"_s};
    QTest::newRow("modal, type 2") << int(Use::Modal) << 2
                                   << QStringList{u"ILKFIYAT"_s, u"ELDEKI"_s, u"DURUM"_s, u"F1"_s};
    QTest::newRow("modal, type 3") << int(Use::Modal) << 3 << QStringList{};
    QTest::newRow("for a customer, type 1") << int(Use::ForCustomer) << 1
                                            << QStringList{u"ELDEKI"_s, u"ALINANSIPARIS"_s, u"VERILENSIPARIS"_s,
                                                           u"DURUM"_s};
    QTest::newRow("for a customer, type 2") << int(Use::ForCustomer) << 2
                                            << QStringList{u"ILKFIYAT"_s, u"ELDEKI"_s, u"ALINANSIPARIS"_s,
                                                           u"VERILENSIPARIS"_s, u"DURUM"_s, u"F1"_s};
}

void TestBalances::columnsByOpener()
{
    QFETCH(int, use);
    QFETCH(int, type);
    // A standalone list, shown so that the visibility of F1 can be read.
    Tbakiyesiparisler b;
    b.show();
    b.PrepareFor(Tbakiyesiparisler::Use(use), type);
    QTEST(shownOptional(b), "shown");
}

void TestBalances::deleteBalance()
{
    auto w = makeWindow(m_dealer.ident);
    QVERIFY(w->signedIn());
    Tbakiyesiparisler *b = showPage(*w);
    const int lines = b->bakiyesepet->recordCount();
    const int sirano = focusLine(*b);
    QVERIFY(sirano > 0);

    // "Hayır" is focused; answering it changes nothing.
    m_answers->answerNext(ui::mrNo);
    // The question is asked both through the action here and through B1Click below.
    b->B1->trigger();
    QCOMPARE(m_answers->texts(), QStringList{u"Sipariş Bakiyesini Silmek İstiyor musunuz ?"_s});
    QCOMPARE(m_answers->last().focusedCaption, u"Hayır"_s);
    QCOMPARE(b->bakiyesepet->recordCount(), lines);

    m_answers->clear();
    m_answers->answerNext(ui::mrYes);
    b->B1Click();
    // Only the question: a successful delete shows no further message.
    QCOMPARE(m_answers->count(), 1); // no message follows
    ds::DataSet server;
    serverBalances(server);
    // The line is gone from the server, from the page's reloaded list, and from the count in the
    // tab caption.
    QCOMPARE(rowOf(server, sirano), -1);
    QCOMPARE(b->bakiyesepet->recordCount(), lines - 1);
    QCOMPARE(rowOf(*b->bakiyesepet, sirano), -1);
    QCOMPARE(w->TabCaption(w->sTabbakiyeler), u"%1=Bakiyeler"_s.arg(lines - 1));
}

void TestBalances::lowerBalance()
{
    // Once as the dealer and once as type 0. The first pass leaves its line at a balance of 1, so
    // focusLine picks a different line on the second pass.
    for (int type : {5, 0}) {
        auto w = makeWindow(m_dealer.ident, [type](TSonucBilgisi &bilgi) { bilgi.setMusteriTipi(type); });
        QVERIFY(w->signedIn());
        Tbakiyesiparisler *b = showPage(*w);
        const int sirano = focusLine(*b);
        QVERIFY(sirano > 0);
        const int row = b->cxGridDBTableView1->focusedRow();
        const ds::DataSet &set = *b->bakiyesepet;
        // Formatted with GeneralNumber, as the dialog's labels show them.
        const QStringList expected{GeneralNumber(num(set, row, "MIKTAR")), GeneralNumber(num(set, row, "TESLIMEDILEN")),
                                   GeneralNumber(num(set, row, "KALAN"))};
        QStringList figures;
        bool onHandShown = false;
        int initial = 0;
        // Any other dialog is rejected. The balance dialog's figures are recorded before its
        // amount is set to 1 and the dialog is accepted.
        m_modals->setHandler([&](QDialog *d) -> std::optional<int> {
            auto *dialog = qobject_cast<Tbakiyedegistir *>(d);
            if (!dialog)
                return QDialog::Rejected;
            figures = {dialog->alinansiparis()->text(), dialog->teslimedilen()->text(), dialog->eskibakiye()->text()};
            onHandShown = !dialog->elimizde()->isHidden();
            initial = dialog->adet()->value();
            dialog->adet()->setValue(1);
            return QDialog::Accepted;
        });
        m_answers->clear();
        b->B2Click();
        QCOMPARE(m_modals->seen().constLast(), u"Tbakiyedegistir"_s);
        QCOMPARE(figures, expected);
        QCOMPARE(initial, 1);
        // Type 0 sees no on-hand figure.
        QCOMPARE(onHandShown, type != 0);
        QCOMPARE(m_answers->texts(),
                 (QStringList{u"Sipariş Bakiyesini Değiştirmek İstiyor musunuz ?"_s, u"Bakiye Değiştirildi !"_s}));
        QCOMPARE(m_answers->messages().constFirst().focusedCaption, u"Evet"_s);
        QCOMPARE(m_answers->last().caption, u"Bilgi"_s);
        ds::DataSet server;
        serverBalances(server);
        // Both the server and the page's reloaded list now hold the new balance of 1.
        QCOMPARE(num(server, rowOf(server, sirano), "KALAN"), 1.0);
        QCOMPARE(num(set, rowOf(set, sirano), "KALAN"), 1.0);
    }
}

void TestBalances::balanceDialogKeys_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("messages");
    // The old balance is 4. Amounts up to 4 accept; 0 and an empty field refuse silently; 5
    // refuses with a message naming the old balance.
    QTest::newRow("3 of 4") << u"3"_s << true << QStringList{};
    QTest::newRow("4 of 4") << u"4"_s << true << QStringList{};
    QTest::newRow("0") << u"0"_s << false << QStringList{};
    QTest::newRow("empty") << QString() << false << QStringList{};
    QTest::newRow("above the old balance") << u"5"_s << false
                                           << QStringList{u"Yeni bakiye eski bakiyeden (4) büyük olamaz !"_s};
}

void TestBalances::balanceDialogKeys()
{
    QFETCH(QString, typed);
    Tbakiyedegistir dialog;
    dialog.setEskiBakiye(4);
    dialog.show();
    // Types into the spin box's own line edit, so the dialog sees the raw text, including an empty
    // one.
    dialog.adet()->findChild<QLineEdit *>()->setText(typed);
    // Return is the key that submits the amount.
    QTest::keyClick(dialog.adet(), Qt::Key_Return);
    QTEST(dialog.result() == QDialog::Accepted, "accepted");
    QTEST(m_answers->texts(), "messages");
}

void TestBalances::priceDialog_data()
{
    QTest::addColumn<double>("price");
    QTest::addColumn<QList<double>>("discounts");
    QTest::addColumn<double>("kdv");
    QTest::addColumn<QStringList>("opened"); // rate, other discounts, net, with tax
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("after");  // net, with tax
    // 100 less 10 % is 90,00, and 106,20 with 18 % VAT; a rate of 0 gives 100,00 and 118,00.
    QTest::newRow("100 less 10 %") << 100.0 << QList<double>{10, 0, 0, 0} << 18.0
                                   << QStringList{u"%10"_s, u"Yok"_s, u"90,00"_s, u"106,20"_s} << u"0"_s
                                   << QStringList{u"100,00"_s, u"118,00"_s};
    // The line's other discounts stay and its own VAT rate applies: 200 less
    // 40+10+5 is 102,60, at 8 % 110,808; with 20 instead of 40, 136,80 and
    // 147,744.
    QTest::newRow("40+10+5 at 8 %") << 200.0 << QList<double>{40, 10, 5, 0} << 8.0
                                    << QStringList{u"%40"_s, u"%10 + %5"_s, u"102,60"_s, u"110,81"_s} << u"20"_s
                                    << QStringList{u"136,80"_s, u"147,74"_s};
    // A price of 5 shows with two integer digits: 05,00, and 5 × 1,18 = 05,90.
    QTest::newRow("two integer digits") << 5.0 << QList<double>{0, 0, 0, 0} << 18.0
                                        << QStringList{u"%0"_s, u"Yok"_s, u"05,00"_s, u"05,90"_s} << u"0"_s
                                        << QStringList{u"05,00"_s, u"05,90"_s};
    // 100 less 12,5 % is 87,50, and 103,25 with VAT; a lone comma counts as a rate of 0.
    QTest::newRow("rate unreadable") << 100.0 << QList<double>{12.5, 0, 0, 0} << 18.0
                                     << QStringList{u"%12,5"_s, u"Yok"_s, u"87,50"_s, u"103,25"_s} << u","_s
                                     << QStringList{u"100,00"_s, u"118,00"_s};
}

void TestBalances::priceDialog()
{
    QFETCH(double, price);
    QFETCH(QList<double>, discounts);
    QFETCH(double, kdv);
    QFETCH(QString, typed);
    Tfiyatdegistir dialog;
    // Takes four discounts: the first is the editable rate, and the other three show as the other
    // discounts, or "Yok" when all are zero.
    dialog.SetLine(price, discounts.constData(), kdv);
    dialog.show();
    // The line's figures show from the start, the rate as a percentage.
    QTEST((QStringList{dialog._iskonto()->text(), dialog.digerindirim()->text(), dialog.LBLNET()->text(),
                       dialog.LABELKDV()->text()}),
          "opened");
    // Selecting all first makes the typed text replace the shown rate.
    dialog._iskonto()->setFocus();
    dialog._iskonto()->selectAll();
    QTest::keyClicks(dialog._iskonto(), typed);
    QTEST((QStringList{dialog.LBLNET()->text(), dialog.LABELKDV()->text()}), "after");
}

void TestBalances::repriceAsRepresentative()
{
    // The dealer is offered no price change.
    {
        // As the dealer, F1 is hidden, and calling F1Click directly opens no dialog.
        auto w = makeWindow(m_dealer.ident);
        Tbakiyesiparisler *b = showPage(*w);
        QVERIFY(!b->F1->isVisible());
        b->F1Click();
        QCOMPARE(m_modals->seen(), QStringList());
    }
    auto w = representativeWindow();
    QVERIFY(w->signedIn());
    Tbakiyesiparisler *b = showPage(*w);
    QVERIFY(b->F1->isVisible());
    const int sirano = focusLine(*b);
    QVERIFY(sirano > 0);
    const int row = b->cxGridDBTableView1->focusedRow();
    const double shownPrice = num(*b->bakiyesepet, row, "BIRIMFIYAT");
    const double kept[3] = {num(*b->bakiyesepet, row, "INDIRIMORANI2"), num(*b->bakiyesepet, row, "INDIRIMORANI3"),
                            num(*b->bakiyesepet, row, "INDIRIMORANI4")};
    double offered = 0;
    // A whole price above the one shown, less 10 %: within what a
    // representative may give off the item.
    const double price = std::ceil(shownPrice) + 1;
    m_modals->setHandler([&](QDialog *d) -> std::optional<int> {
        auto *dialog = qobject_cast<Tfiyatdegistir *>(d);
        if (!dialog)
            return QDialog::Rejected;
        offered = dialog->_fiyat()->value();
        dialog->_fiyat()->setValue(price);
        dialog->_iskonto()->setValue(10);
        return QDialog::Accepted;
    });
    b->F1Click();
    // The dialog opens holding the line's current price.
    QCOMPARE(offered, shownPrice);
    QCOMPARE(m_answers->texts(), QStringList{u"Fiyat Değiştirildi !"_s});
    QCOMPARE(m_answers->last().style, ui::MessageStyle::Standard);
    QCOMPARE(m_answers->last().caption, u"Bilgi"_s);
    ds::DataSet server;
    serverBalances(server);
    const int r = rowOf(server, sirano);
    QCOMPARE(num(server, r, "BIRIMFIYAT"), price);
    QCOMPARE(num(server, r, "INDIRIMORANI1"), 10.0);
    // The discounts the dialog does not edit stay on the line.
    QCOMPARE(num(server, r, "INDIRIMORANI2"), kept[0]);
    QCOMPARE(num(server, r, "INDIRIMORANI3"), kept[1]);
    QCOMPARE(num(server, r, "INDIRIMORANI4"), kept[2]);
    // Applies the new 10 % and then each kept discount in turn. Example: a price of 14 with no
    // kept discounts gives 14 × 0,9 = 12,60, rounded to cents as the server stores it.
    const double net = price * 0.9 * (1 - kept[0] / 100) * (1 - kept[1] / 100) * (1 - kept[2] / 100);
    QCOMPARE(num(server, r, "NETBIRIMFIYAT"), std::round(net * 100) / 100);
    QCOMPARE(num(*b->bakiyesepet, rowOf(*b->bakiyesepet, sirano), "BIRIMFIYAT"), price);
}

void TestBalances::changedMeanwhile()
{
    auto w = makeWindow(m_dealer.ident);
    Tbakiyesiparisler *b = showPage(*w);
    const int sirano = focusLine(*b);
    QVERIFY(sirano > 0);
    const int row = b->cxGridDBTableView1->focusedRow();
    const ds::DataSet &set = *b->bakiyesepet;
    // The representative reprices the line while the dealer looks at it.
    Direct rep(m_server, ServerFixture::demoAccount(1002));
    // The representative's own session record, pointed at the dealer's account, so the change hits
    // the dealer's order.
    auto k = rep.copy();
    k->setCARINO(m_direct->carino());
    const double repriced = std::ceil(num(set, row, "BIRIMFIYAT")) + 1;
    // The server returns 1 when the representative's reprice is accepted.
    QCOMPARE(rep.proxy()->BakiyeFiyatDegistir(k.release(), 0, sirano, integer(set, row, "STOKHAR_NO"),
                                              num(set, row, "MIKTAR"), num(set, row, "MIKTAR"), QString(), repriced, 0),
             1);
    // Accepts every dialog and lowers the balance to 1 in the balance dialog, so the question is
    // answered yes and the change is sent.
    m_modals->setHandler([](QDialog *d) -> std::optional<int> {
        if (auto *dialog = qobject_cast<Tbakiyedegistir *>(d))
            dialog->adet()->setValue(1);
        return QDialog::Accepted;
    });
    b->B2Click();
    // The server's refusal in the general error report, then the list as
    // the server has it.
    QCOMPARE(m_answers->count(), 2);
    QCOMPARE(m_answers->last().style, ui::MessageStyle::ErrorReport);
    QVERIFY(m_answers->last().text.contains(u"siz bakarken değiştirilmiş"_s));
    // The list is reloaded: the repriced price shows, and the balance stays above one, because the
    // lowering was refused.
    QCOMPARE(num(set, rowOf(set, sirano), "BIRIMFIYAT"), repriced);
    QVERIFY(num(set, rowOf(set, sirano), "KALAN") > 1);
}

void TestBalances::modalOpeners()
{
    // "Sipariş Bakiyeleriniz" on the previous orders: a window of its own.
    auto w = makeWindow(m_dealer.ident, [](TSonucBilgisi &b) { b.setMusteriTipi(1); });
    ds::DataSet server;
    serverBalances(server);
    int rows = -1;
    bool closeShown = false;
    QStringList optional;
    m_modals->setHandler([&](QDialog *d) -> std::optional<int> {
        if (auto *b = qobject_cast<Tbakiyesiparisler *>(d)) {
            rows = b->bakiyesepet->recordCount();
            closeShown = !b->Panel1->Button1->isHidden();
            optional = shownOptional(*b);
        }
        return QDialog::Rejected;
    });
    w->SipariBakiyeleriniz1->trigger();
    QCOMPARE(m_modals->seen(), QStringList{u"Tbakiyesiparisler"_s});
    QCOMPARE(rows, server.recordCount());
    QVERIFY(closeShown);
    // The same columns that columnsByOpener expects for a modal list of type 1.
    QCOMPARE(optional, (QStringList{u"ELDEKI"_s, u"DURUM"_s}));

    // A representative's customer: that account's balances, maximised.
    auto rep = makeWindow(u"DEMO-1001"_s);
    QVERIFY(rep->signedIn());
    bool maximised = false;
    m_modals->setHandler([&](QDialog *d) -> std::optional<int> {
        if (auto *b = qobject_cast<Tbakiyesiparisler *>(d)) {
            rows = b->bakiyesepet->recordCount();
            maximised = b->windowState() & Qt::WindowMaximized;
            optional = shownOptional(*b);
        }
        return QDialog::Rejected;
    });
    // Opens the dealer's balances from the representative's window.
    Tbakiyesiparisler::ShowForCustomer(rep.get(), *rep->bagc, *rep->sbilgi, m_direct->carino());
    QCOMPARE(rows, server.recordCount());
    QVERIFY(maximised);
    QCOMPARE(optional, (QStringList{u"ELDEKI"_s, u"ALINANSIPARIS"_s, u"VERILENSIPARIS"_s, u"DURUM"_s}));
    QCOMPARE(rep->sbilgi->CARINO(), ServerFixture::accountOfType(1)); // the record itself is left alone
}

void TestBalances::serverGoesAway()
{
    auto w = makeWindow(m_dealer.ident);
    Tbakiyesiparisler *b = showPage(*w);
    const int rows = b->bakiyesepet->recordCount();
    QVERIFY(rows > 0);
    // Points the window's connection at a port where nothing listens, so every later call fails;
    // the retry wait was made a no-op in initTestCase.
    w->bagc->setParam(u"Port"_s, QString::number(testsupport::closedLoopbackPort()));
    // Both delete and lower: the question is answered yes and the dialog accepted, then the
    // failure is reported and the list keeps its lines.
    for (QAction *change : {b->B1, b->B2}) {
        m_answers->clear();
        m_answers->answerNext(ui::mrYes);
        m_modals->setHandler([](QDialog *) { return std::optional<int>(QDialog::Accepted); });
        change->trigger();
        QCOMPARE(m_answers->count(), 2);
        QCOMPARE(m_answers->last().style, ui::MessageStyle::ErrorReport);
        QCOMPARE(b->bakiyesepet->recordCount(), rows);
    }
    // Focusing another line cannot fetch its footer either: reported, and
    // the labels keep what they showed.
    const QString status = b->Panel1->_sipdurun->text();
    m_answers->clear();
    // Moving to the last line asks the server for that order's footer, which fails.
    b->cxGridDBTableView1->setFocusedRow(rows - 1);
    QCOMPARE(m_answers->last().style, ui::MessageStyle::ErrorReport);
    QCOMPARE(b->Panel1->_sipdurun->text(), status);

    // The window from "Sipariş Bakiyeleriniz" does not open, and one that is
    // open still closes.
    m_answers->clear();
    w->OpenOrderBalances();
    QCOMPARE(m_answers->last().style, ui::MessageStyle::ErrorReport);
    // A list built by hand on the window's connection and record; its close button must still
    // close it without the server.
    Tbakiyesiparisler open(w.get());
    open.bagim = w->bagc.get();
    open.bilgi = w->sbilgi.get();
    open.show();
    open.Panel1->Button1->click();
    QVERIFY(!open.isVisible());
}

void TestBalances::balancesTotals_data()
{
    QTest::addColumn<testsupport::VatCase>("lines");
    for (const testsupport::VatCase &c : testsupport::vatCases())
        QTest::newRow(qPrintable(c.name)) << c;
}

// The open lines of one order at several VAT rates (every other open line of
// the account given up beside the server first): the page's totals are the
// figures worked out for those lines, the same as the server stored for the
// order.
void TestBalances::balancesTotals()
{
    QFETCH(testsupport::VatCase, lines);
    bool closed = false;
    // Sets the balance of every order line of the account to zero, so only the order saved below
    // shows on the page; closed reports whether the update ran.
    testsupport::sqlBeside(m_server,
                           u"UPDATE siparis_satir SET kalan = 0 WHERE siparisno IN"
                           " (SELECT siparisno FROM siparis WHERE carino = ?)"_s,
                           {m_direct->carino()}, &closed);
    QVERIFY(closed);
    QVERIFY(testsupport::fillBasket(m_server, *m_direct, lines));
    // Saves the filled basket as a new order of the account.
    QVERIFY(m_direct->proxy()->SiparisKaydet(m_direct->copy().release(), m_direct->carino(), 1, 3, QString(), 0, 3));
    auto w = makeWindow(m_dealer.ident);
    QVERIFY(w->signedIn());
    Tbakiyesiparisler *b = showPage(*w);
    QVERIFY(b);
    const OrderInfoStrip &s = *b->Panel1;
    // The strip's subtotal, discount, net, tax and grand total must equal the figures worked out
    // for the case.
    QCOMPARE((QStringList{s.aratoplaml->text(), s.indiriml->text(), s.nettutarl->text(), s.vergil->text(),
                          s.geneltoplaml->text()}),
             lines.totals);
    // Reads the same five figures from the account's newest order; toplam - indirim is the net
    // before tax.
    const QList<QVariantList> stored = testsupport::sqlBeside(
        m_server,
        u"SELECT toplam, indirim, toplam - indirim, vergi, net FROM siparis WHERE siparisno ="
        " (SELECT MAX(siparisno) FROM siparis WHERE carino = ?)"_s,
        {m_direct->carino()});
    QStringList storedTotals;
    // With no row, value(0) is an empty list, so the compare below fails rather than crashes.
    for (const QVariant &v : stored.value(0))
        storedTotals << testsupport::moneyText(v.toDouble());
    QCOMPARE(storedTotals, lines.totals);
    // No message was shown while the page loaded.
    QCOMPARE(m_answers->count(), 0);
}

QTEST_MAIN(TestBalances)
#include "test_balances.moc"
