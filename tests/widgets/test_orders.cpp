// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The previous-orders page and what it opens, against the real server: the
// list and its reloads, an order's detail with its totals and notes, the
// order movements from the page and from the stock list, an order sent from
// the basket found again, and the server out of reach.
#include "core/utils.h"
#include "mainwindow/Unit1.h"
#include "orders/ayrinti_siparisu.h"
#include "orders/orderinfostrip.h"
#include "orders/tumsiparislerU.h"
#include "platform/dataset/dataset.h"
#include "platform/grid/gridview.h"
#include "platform/os/system.h"
#include "platform/rpc/connection.h"
#include "platform/ui/gifanimator.h"
#include "platform/ui/messagedialog.h"
#include "remote/proxim.h"
#include "support/dialogs.h"
#include "support/direct.h"
#include "support/mainwindow.h"
#include "support/network.h"
#include "support/serverfixture.h"
#include "support/vatcases.h"

#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolTip>

using testsupport::Direct;
using namespace Qt::StringLiterals;

namespace {

const QString kConnectionFailed = u"Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"_s;
// The demo order the representative gave: partly delivered, notes from the
// distributor and the representative, none from the dealer.
constexpr int kNotedOrder = 2;

// Collects the field names of the view's visible columns in column order, so a test can check a
// grid's layout against one QStringList. Columns that are offered but hidden are left out.
QStringList shownFields(const grid::GridView &view)
{
    QStringList fields;
    for (const grid::Column *c : view.columns()) {
        if (c->visible())
            fields << c->fieldName();
    }
    return fields;
}

} // namespace


// All test functions share one server, started once in initTestCase. Orders saved by one function
// stay for the later ones, so the tests read the newest order from row 0 rather than from a fixed
// position.
class TestOrders : public QObject
{
    Q_OBJECT

private:
    ServerFixture m_server;
    ServerFixture::Account m_dealer;
    // Talks to the server as the same dealer account, outside the window, and supplies the
    // expected data that the window's results are compared with.
    std::unique_ptr<Direct> m_direct;
    // These three are rebuilt in init and dropped in cleanup, so the message boxes and modal
    // windows seen in one test function never count in the next.
    std::unique_ptr<os::ActionLog> m_actions;
    std::unique_ptr<testsupport::DialogAnswerer> m_answers;
    std::unique_ptr<testsupport::ModalAnswerer> m_modals;

    // tweak is handed on to the sign-in helper, so a caller can alter the TSonucBilgisi before the
    // window is built from it.
    std::unique_ptr<TForm1> makeWindow(const std::function<void(TSonucBilgisi &)> &tweak = {})
    {
        auto w = testsupport::shownWindowSignedInAs(m_dealer.ident, tweak);
        m_modals->clearSeen(); // the opening announcements of the start-up
        return w;
    }

    // Shows the previous-orders page (again) and waits for its load.
    static bool showPreviousOrders(TForm1 &w)
    {
        // The spy exists before the page is shown, so a load that finishes during the switch is
        // still counted.
        QSignalSpy loaded(&w, &TForm1::pageLoadFinished);
        // Setting the page that is already current changes nothing. In that case the page's show
        // handler is called directly to force a reload.
        if (w.sPageControl1->currentWidget() == w.sonceki)
            w.soncekiShow();
        else
            w.sPageControl1->setCurrentWidget(w.sonceki);
        // Waits up to 20 s for a pageLoadFinished whose argument is this page. Loads of other
        // pages do not end the wait.
        return QTest::qWaitFor([&] { return loadsOf(loaded, w.sonceki) > 0; }, 20000);
    }

    // Counts the recorded emissions whose first argument is page. For example, a spy that holds
    // loads of the stock list, the previous orders and the previous orders again gives 2 for the
    // previous-orders page.
    static int loadsOf(const QSignalSpy &finished, QWidget *page)
    {
        int n = 0;
        for (const QList<QVariant> &args : finished)
            n += args.value(0).value<QWidget *>() == page ? 1 : 0;
        return n;
    }

    // Focuses the previous-orders row of an order.
    static bool focusOrder(TForm1 &w, int order)
    {
        // locate moves the dataset's current record onto the order. It returns false when the
        // order is not in the list.
        if (!w.ONCEKILER->locate(u"IDNO"_s, order))
            return false;
        // The grid's focus is set from the dataset's record number, and the result confirms the
        // grid took it. The detail and movement calls in the tests start from the focused row.
        w.cxGridDBTableView2->setFocusedRow(w.ONCEKILER->recNo());
        return w.cxGridDBTableView2->focusedRow() == w.ONCEKILER->recNo();
    }

    // Each opened window of type Window is handed to look while it is still open, and then
    // rejected. Every other modal is rejected untouched. Rejecting every modal keeps the opening
    // call from blocking, so whatever look stores is ready once that call returns.
    template<class Window>
    void capture(std::function<void(Window &)> look)
    {
        m_modals->setHandler([look](QDialog *d) -> std::optional<int> {
            if (auto *window = qobject_cast<Window *>(d))
                look(*window);
            return QDialog::Rejected;
        });
    }

private slots:
    void initTestCase()
    {
        // With the Turkish locale, numbers use a comma decimal and a dot for thousands, as the
        // expected strings such as "10,00" are written.
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        // The fixture's log becomes the failure message if the server does not start.
        QVERIFY2(m_server.start(), qPrintable(m_server.log()));
        m_server.applyToDeployment();
        // Every window in these tests signs in with this workstation's ident.
        m_dealer = m_server.registerWorkstation(u"ORDERS-TEST"_s, 5);
        // The open-retry wait is given a callback that does nothing, so the retries against the
        // closed port in serverOutOfReach add no waiting.
        SetOpenRetryWait([](int) {});
        m_direct = std::make_unique<Direct>(m_server, m_dealer);
        // Confirms that the side channel acts on the fixture's dealer account, the same data the
        // window shows.
        QCOMPARE(m_direct->carino(), ServerFixture::DealerAccount);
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

    void previousOrdersPage();
    void orderDetail();
    void detailTotals_data();
    void detailTotals();
    void sellerNote_data();
    void sellerNote();
    void orderMovements();
    void movementsByCustomerType_data();
    void movementsByCustomerType();
    void sentOrderFoundAgain();
    void longNoteInTheList();
    void serverOutOfReach();
};

void TestOrders::previousOrdersPage()
{
    auto w = makeWindow();
    QVERIFY(w->signedIn());
    // Made before the first showing, so both loads of the page are counted at the end.
    QSignalSpy loads(w.get(), &TForm1::pageLoadFinished);
    QVERIFY(showPreviousOrders(*w));
    ds::DataSet server;
    // The expected list is fetched from the server for the same account.
    server.copyFrom(*m_direct->proxy()->OncekiSiparisler(m_direct->carino()));
    QCOMPARE(w->ONCEKILER->recordCount(), server.recordCount());
    QCOMPARE(w->cxGridDBTableView2->rowCount(), server.recordCount());
    // The IDNO footer holds the row count.
    QCOMPARE(w->cxGridDBTableView2->footerText(u"cxGridDBTableView2IDNO"_s), QString::number(server.recordCount()));
    QVERIFY(w->cxGridDBTableView2->isEnabled());
    QVERIFY(w->cxGridDBTableView2->attached());
    // The loading animation must be hidden once the load is done.
    QVERIFY(!w->gifoncekiler->isVisible());
    QCOMPARE(shownFields(*w->cxGridDBTableView2),
             (QStringList{u"IDNO"_s, u"TARIH"_s, u"KARGO"_s, u"TESLIM"_s, u"VEREN"_s, u"VERGI"_s, u"NETTUTAR"_s,
                          u"TUTAR"_s, u"DURUM"_s, u"KARGOADI"_s, u"VERENINNOTU"_s, u"ALANNOTU"_s}));
    for (const char *note : {"VERENINNOTU", "ALANNOTU"})
        QCOMPARE(w->cxGridDBTableView2->columnByField(QLatin1StringView(note))->width(), 200);
    // CARIADI is not among the shown fields, yet offered() is true for it. For KURTL it is false.
    QVERIFY(w->cxGridDBTableView2->columnByField(u"CARIADI"_s)->offered());
    QVERIFY(!w->cxGridDBTableView2->columnByField(u"KURTL"_s)->offered());
    // Amounts as the list shows them.
    QCOMPARE(w->ONCEKILER->FieldByName(u"TUTAR"_s).field()->displayText(0),
             ds::formatNumber(server.field(server.fieldIndex(u"TUTAR"_s))->asFloat(0), u"#,###,##0.00"_s));

    // Every showing loads the list again.
    w->sPageControl1->setCurrentWidget(w->sstoklistesi);
    // Switching away and back must load the list a second time rather than reuse the first result.
    QVERIFY(showPreviousOrders(*w));
    QCOMPARE(loadsOf(loads, w->sonceki), 2);
    // No message box was raised anywhere in the test.
    QCOMPARE(m_answers->count(), 0);
}

void TestOrders::orderDetail()
{
    auto w = makeWindow();
    QVERIFY(w->signedIn());
    QVERIFY(showPreviousOrders(*w));
    QVERIFY(focusOrder(*w, kNotedOrder));
    ds::DataSet lines;
    lines.copyFrom(*m_direct->proxy()->SiparisAyrintisi2(m_direct->carino(), kNotedOrder));
    TSiparisDipAyrinti footer;
    // The order's footer read straight from the server gives the expected status, delivery,
    // carrier, giver and note texts.
    footer.Kopyala(*m_direct->proxy()->SiparisAytintisiDip(0, kNotedOrder));
    // A non-empty seller note is needed so that the separator and heading part of the taker's text
    // is checked.
    QVERIFY(!footer.SaticiNotu().trimmed().isEmpty());

    // rows stays -1 if the detail never opens, so the comparison fails instead of passing on a
    // default.
    int rows = -1;
    QStringList info, grid;
    QString taker, countFooter;
    QRect geometry;
    capture<Tayrinti_siparis>([&](Tayrinti_siparis &d) {
        rows = d.sepet->recordCount();
        info = {d.windowTitle(), d.Panel1->_sipdurun->text(), d.Panel1->_teslimcinsi->text(),
                d.Panel1->_kargocinsi->text(), d.Panel1->_kargo->text(), d.Panel1->_veren->text()};
        taker = d.Panel1->_bizim->toPlainText();
        grid = shownFields(*d.cxGridDBTableView1);
        countFooter = d.cxGridDBTableView1->footerText(u"cxGridDBTableView1VERILISTARIHI"_s);
        geometry = d.geometry();
    });
    // The handler above runs inside this call, so everything it stored is ready for the
    // comparisons below.
    w->S1Click();
    QCOMPARE(m_modals->seen(), QStringList{u"Tayrinti_siparis"_s});
    QCOMPARE(rows, lines.recordCount());
    QCOMPARE(countFooter, QString::number(lines.recordCount()));
    QCOMPARE(info, (QStringList{u"Sipariş Ayrıntısı"_s, footer.Durumu(), footer.TeslimCinsi(), footer.KargoCinsi(),
                                footer.Kargo(), footer.Veren()}));
    // The taker's field shows its own message, a dashed separator, a heading, then the seller
    // note.
    QCOMPARE(taker, footer.BizimMesaj() + u"\n----------------------\nSatıcı Notu:\n"_s + footer.SaticiNotu());
    QCOMPARE(grid, (QStringList{u"VERILISTARIHI"_s, u"BARKOD"_s, u"FINISHKOD"_s, u"OEMNO"_s, u"STOKADI"_s,
                                u"MIKTAR"_s, u"BIRIMFIYAT"_s, u"TUTAR"_s, u"INDIRIMYAZI"_s, u"NETBIRIMFIYAT"_s,
                                u"KDV"_s, u"VERGITUTARI"_s, u"NETTUTAR"_s, u"VEREN"_s, u"TESLIMEDILEN"_s,
                                u"KALAN"_s}));
    const QRect screen = w->screen()->geometry();
    // The window is inset 50 px on the left and top, 50 px on the right and 100 px at the bottom.
    // On a 1920×1080 screen that is 50,50 with size 1820×930.
    QCOMPARE(geometry, QRect(screen.left() + 50, screen.top() + 50, screen.width() - 100, screen.height() - 150));

    // A double-click on the row opens it the same way.
    w->cxGridDBTableView2DblClick();
    // The count rising from 1 to 2 shows that the double-click opened a second detail window.
    QCOMPARE(m_modals->seen().size(), 2);
    QCOMPARE(m_answers->count(), 0);
}

void TestOrders::detailTotals_data()
{
    // One row for each case of the support list, plus one row below ten.
    QTest::addColumn<testsupport::VatCase>("lines");
    for (const testsupport::VatCase &c : testsupport::vatCases())
        QTest::newRow(qPrintable(c.name)) << c;
    // The grand total keeps two integer digits; the others do not. 10,00
    // less 40+10+5 % is 5,13, its tax 0,9234.
    QTest::newRow("below ten") << testsupport::VatCase{
        u"below ten"_s,
        {{301, 10.00, 18, 1, true, u"10,00"_s, u"4,87"_s, u"5,13"_s, u"0,92"_s}},
        {u"10,00"_s, u"4,87"_s, u"5,13"_s, u"0,92"_s, u"06,05"_s}};
}

// An order of lines at several rates, sent as another client of the account
// would: its detail shows the totals worked out for those lines, the same
// as its row in the order list, which is what the server stored.
void TestOrders::detailTotals()
{
    QFETCH(testsupport::VatCase, lines);
    // The case's lines go into the server basket directly, not through a window.
    QVERIFY(testsupport::fillBasket(m_server, *m_direct, lines));
    // The order is saved before the window is made, so the window's first load of the list already
    // includes it.
    QVERIFY(m_direct->proxy()->SiparisKaydet(m_direct->copy().release(), m_direct->carino(), 1, 3, QString(), 0, 3));
    auto w = makeWindow();
    QVERIFY(w->signedIn());
    QVERIFY(showPreviousOrders(*w));
    // The newest order comes first.
    const auto listed = [&](const char *field) {
        const int column = w->cxGridDBTableView2->columnByField(QLatin1StringView(field))->index();
        return w->cxGridDBTableView2->view()->model()->index(0, column).data().toString();
    };
    // The list's TUTAR, NETTUTAR and VERGI are held to entries 0, 2 and 3 of the case's totals:
    // subtotal, net and tax in the strip's order.
    QCOMPARE((QStringList{listed("TUTAR"), listed("NETTUTAR"), listed("VERGI")}),
             (QStringList{lines.totals[0], lines.totals[2], lines.totals[3]}));
    QStringList shown;
    capture<Tayrinti_siparis>([&](Tayrinti_siparis &d) {
        const OrderInfoStrip &s = *d.Panel1;
        shown = QStringList{s.aratoplaml->text(), s.indiriml->text(), s.nettutarl->text(), s.vergil->text(),
                            s.geneltoplaml->text()};
    });
    // Focus goes to the dataset row behind the grid's first displayed row, the same row that
    // listed read.
    w->cxGridDBTableView2->setFocusedRow(w->cxGridDBTableView2->dataSetRow(0));
    w->S1Click();
    // All five strip labels (subtotal, discount, net, tax, grand total) equal the case's totals.
    QCOMPARE(shown, lines.totals);
    QCOMPARE(m_answers->count(), 0);
}

void TestOrders::sellerNote_data()
{
    // Each row gives the taker's note, the seller note and the text the taker's field must then
    // show.
    QTest::addColumn<QString>("taker");
    QTest::addColumn<QString>("seller");
    QTest::addColumn<QString>("shown");
    QTest::newRow("blanks add nothing") << u"Hazır"_s << u"  \t\r\n"_s << u"Hazır"_s;
    QTest::newRow("one letter") << u"Hazır"_s << u"x"_s << u"Hazır\n----------------------\nSatıcı Notu:\nx"_s;
    QTest::newRow("no taker's note") << QString() << u"x"_s << u"----------------------\nSatıcı Notu:\nx"_s;
    QTest::newRow("kept as written") << u"A"_s << u" y "_s << u"A\n----------------------\nSatıcı Notu:\n y "_s;
}

void TestOrders::sellerNote()
{
    QFETCH(QString, taker);
    QFETCH(QString, seller);
    // No server or main window is involved. Only the two notes of asagi are set before
    // SepetHesapla composes the field.
    Tayrinti_siparis d;
    d.asagi->setBizimMesaj(taker);
    d.asagi->setSaticiNotu(seller);
    d.SepetHesapla();
    QTEST(d.Panel1->_bizim->toPlainText(), "shown");
}

void TestOrders::orderMovements()
{
    auto w = makeWindow();
    QVERIFY(w->signedIn());
    ds::DataSet all;
    // The window opened from the page must report stokno 0 and as many rows as this call returns.
    all.copyFrom(*m_direct->proxy()->TumSiparislerVer(m_direct->carino(), 0));
    QVERIFY(all.recordCount() > 10);

    int stokno = -1, rows = -1;
    QStringList grid;
    // Opened from the page, the window holds every movement of the account and no chosen item.
    capture<Ttumsiparisler>([&](Ttumsiparisler &m) {
        stokno = m.stokno;
        rows = m.bakiyesepet->recordCount();
        grid = shownFields(*m.cxGridDBTableView1);
    });
    w->T1Click();
    QCOMPARE(m_modals->seen(), QStringList{u"Ttumsiparisler"_s});
    QCOMPARE(stokno, 0);
    QCOMPARE(rows, all.recordCount());
    QCOMPARE(grid, (QStringList{u"VERILISTARIHI"_s, u"BARKOD"_s, u"FINISHKOD"_s, u"OEMNO"_s, u"STOKADI"_s,
                                u"MIKTAR"_s, u"BIRIMFIYAT"_s, u"TUTAR"_s, u"INDIRIMORANI1"_s, u"NETBIRIMFIYAT"_s,
                                u"KDV"_s, u"VERGITUTARI"_s, u"NETTUTAR"_s, u"VEREN"_s, u"TESLIMEDILEN"_s, u"KALAN"_s,
                                u"DURUM"_s}));

    // From the stock list: the movements of the focused item only.
    const QString barkod = all.field(all.fieldIndex(u"BARKOD"_s))->asString(0);
    // The item of the first movement. ofItem counts how many movements name it.
    const int item = all.field(all.fieldIndex(u"STOK_STOKNO"_s))->asInteger(0);
    int ofItem = 0;
    for (int r = 0; r < all.recordCount(); ++r)
        ofItem += all.field(all.fieldIndex(u"STOK_STOKNO"_s))->asInteger(r) == item ? 1 : 0;
    w->araedit->setText(barkod);
    // The spy exists before the click, so the search's end cannot be missed.
    QSignalSpy searched(w.get(), &TForm1::searchFinished);
    w->SpeedButton2Click();
    QVERIFY(searched.wait(20000));
    // A barcode search may return several items, so the item of the movement is located by its
    // stock number.
    QVERIFY(w->stok->locate(u"STOK_STOKNO"_s, item));
    w->cxGrid1DBTableView1->setFocusedRow(w->stok->recNo());
    QList<int> items;
    capture<Ttumsiparisler>([&](Ttumsiparisler &m) {
        stokno = m.stokno;
        for (int r = 0; r < m.bakiyesepet->recordCount(); ++r)
            items << m.bakiyesepet->FieldByName(u"STOK_STOKNO"_s).field()->asInteger(r);
    });
    // With that item focused, only its movements must be listed.
    w->S3->trigger();
    QCOMPARE(stokno, item);
    // QList<int>(ofItem, item) is ofItem copies of item. For example, 3 movements of item 12 give
    // {12, 12, 12}, which checks both the filter and the count.
    QCOMPARE(items, QList<int>(ofItem, item));

    // Nothing in the stock list: nothing opens.
    w->SpeedButton1Click();
    w->S3Click();
    // Still two windows: the attempt with an empty stock list opened none.
    QCOMPARE(m_modals->seen().size(), 2);
}

void TestOrders::movementsByCustomerType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("onHand");
    QTest::addColumn<bool>("status");
    // The columns are type, whether ELDEKI is shown, and whether DURUM is shown. Types 1 and 2 see
    // both, type 5 only the status, and type 3 neither.
    QTest::newRow("dealer") << 5 << false << true;
    QTest::newRow("representative 1") << 1 << true << true;
    QTest::newRow("representative 2") << 2 << true << true;
    QTest::newRow("type 3") << 3 << false << false;
}

void TestOrders::movementsByCustomerType()
{
    QFETCH(int, type);
    // The sign-in result's customer type is replaced before the window is built. makeWindow is not
    // used because it takes no tweak here.
    auto w = testsupport::newWindowSignedInAs(m_dealer.ident, [type](TSonucBilgisi &b) { b.setMusteriTipi(type); });
    QVERIFY(w->signedIn());
    bool onHand = false, onHandOffered = false, status = false, statusOffered = false;
    capture<Ttumsiparisler>([&](Ttumsiparisler &m) {
        const grid::Column *eldeki = m.cxGridDBTableView1->columnByField(u"ELDEKI"_s);
        const grid::Column *durum = m.cxGridDBTableView1->columnByField(u"DURUM"_s);
        onHand = eldeki->visible();
        onHandOffered = eldeki->offered();
        status = durum->visible();
        statusOffered = durum->offered();
    });
    w->T1Click();
    // Shown and offered are held to the same expected value, so a hidden column is not offered for
    // choosing either.
    QTEST(onHand, "onHand");
    QTEST(onHandOffered, "onHand");
    QTEST(status, "status");
    QTEST(statusOffered, "status");
}

void TestOrders::sentOrderFoundAgain()
{
    // Sent from the basket page as a dealer sends it...
    m_direct->clearBasket();
    // The basket is filled before the window is made, so the basket page loads these two lines.
    m_direct->add(33, 2, true);
    m_direct->add(34, 1, true);
    auto w = makeWindow();
    QVERIFY(w->signedIn());
    // The check may have finished before wait is reached, so a count already above zero is
    // accepted.
    QSignalSpy checked(w.get(), &TForm1::orderAcceptanceChecked);
    w->sPageControl1->setCurrentWidget(w->ssepet);
    QVERIFY(checked.count() > 0 || checked.wait(20000));
    QVERIFY(QTest::qWaitFor([&] { return !w->basketBusy(); }, 20000));
    // The grand total is read before sending and compared with the order's detail at the end.
    const QString grandTotal = w->geneltoplaml->text();
    w->aciklamagir->setPlainText(u"Hafta içi teslim"_s);
    // Every modal is accepted, so any question raised while sending is answered yes.
    m_modals->setHandler([](QDialog *) { return std::optional<int>(QDialog::Accepted); });
    w->Button1Click();
    QVERIFY(QTest::qWaitFor([&] { return !w->basketBusy(); }, 20000));
    // The only message box must be the confirmation that the order was sent.
    QCOMPARE(m_answers->texts(), QStringList{u"Siparişiniz Gönderildi !"_s});

    // ...it is the newest previous order, with what the server stored, and
    // opens with its lines.
    QVERIFY(showPreviousOrders(*w));
    ds::DataSet server;
    server.copyFrom(*m_direct->proxy()->OncekiSiparisler(m_direct->carino()));
    // The newest order on the server is in row 0, as in the window's list.
    const int order = server.field(server.fieldIndex(u"IDNO"_s))->asInteger(0);
    QCOMPARE(w->ONCEKILER->FieldByName(u"IDNO"_s).field()->asInteger(0), order);
    // Raw amounts are compared from both sides, so formatting plays no part.
    for (const char *field : {"TUTAR", "NETTUTAR", "VERGI"})
        QCOMPARE(w->ONCEKILER->findField(QLatin1StringView(field))->asFloat(0),
                 server.field(server.fieldIndex(QLatin1StringView(field)))->asFloat(0));
    // The text typed into aciklamagir is stored as the giver's note of the order.
    QCOMPARE(w->ONCEKILER->FieldByName(u"VERENINNOTU"_s).AsString(), u"Hafta içi teslim"_s);
    QVERIFY(focusOrder(*w, order));
    QList<int> items;
    QString shownTotal, mine;
    capture<Tayrinti_siparis>([&](Tayrinti_siparis &d) {
        for (int r = 0; r < d.sepet->recordCount(); ++r)
            items << d.sepet->FieldByName(u"STOK_STOKNO"_s).field()->asInteger(r);
        shownTotal = d.Panel1->geneltoplaml->text();
        mine = d.Panel1->_sizin->toPlainText();
    });
    w->S1Click();
    // The detail holds exactly the two stocks that were in the basket, in the basket's order.
    QCOMPARE(items, (QList<int>{33, 34}));
    QCOMPARE(mine, u"Hafta içi teslim"_s);
    // The same totals pass as the basket's: the same grand total (above ten,
    // where the two formats agree).
    QCOMPARE(shownTotal, grandTotal);
}

void TestOrders::serverOutOfReach()
{
    auto w = makeWindow();
    QVERIFY(w->signedIn());
    QVERIFY(showPreviousOrders(*w));
    // The rows of the successful load, kept for comparison after the failed one.
    const int rows = w->ONCEKILER->recordCount();
    QVERIFY(rows > 0);
    // Pointing the connection at a closed loopback port makes the next call fail.
    w->bagc->setParam(u"Port"_s, QString::number(testsupport::closedLoopbackPort()));

    // The list: the error dialog, and the rows it held.
    QVERIFY(showPreviousOrders(*w));
    QCOMPARE(m_answers->texts(), QStringList{kConnectionFailed});
    QCOMPARE(m_answers->last().caption, u"Hata"_s);
    // A failed reload keeps the earlier rows and leaves the grid usable.
    QCOMPARE(w->ONCEKILER->recordCount(), rows);
    QVERIFY(w->cxGridDBTableView2->isEnabled());

    // The detail: the connection message, and no window.
    m_answers->clear();
    // A row must be focused for the detail attempt to reach the server.
    w->cxGridDBTableView2->setFocusedRow(0);
    w->S1Click();
    QCOMPARE(m_answers->texts(), QStringList{kConnectionFailed});
    // The movements: the general error report, and no window.
    m_answers->clear();
    w->T1Click();
    QCOMPARE(m_answers->count(), 1);
    // The movements failure is reported in the ErrorReport style, unlike the plain dialogs of the
    // list and the detail.
    QCOMPARE(m_answers->last().style, ui::MessageStyle::ErrorReport);
    // No modal window opened at any point, since makeWindow cleared the start-up ones.
    QCOMPARE(m_modals->seen(), QStringList());
}

// A note longer than its cell in the list shows the lines that fit, the
// last one ending in an ellipsis (not cut above and below), and the whole
// note as the cell's tooltip.
void TestOrders::longNoteInTheList()
{
    // Long enough to need several lines and still overflow the cell.
    const QString note = u"Öğleden önce teslim rica ederiz. Fren balatalarını ayrı koliye koyarsanız seviniriz;"
                         u" faturayı da koliye ekleyiniz. Şimdiden teşekkürler, iyi çalışmalar dileriz."_s;
    m_direct->clearBasket();
    m_direct->add(35, 1, true);
    // Saved through the proxy with the note passed in SiparisKaydet's fourth argument.
    QVERIFY(m_direct->proxy()->SiparisKaydet(m_direct->copy().release(), m_direct->carino(), 1, 3, note, 0, 3));
    auto w = makeWindow();
    QVERIFY(w->signedIn());
    QVERIFY(showPreviousOrders(*w));
    grid::GridView *grid = w->cxGridDBTableView2;
    grid::Column *column = grid->columnByField(u"VERENINNOTU"_s);
    // The model holds the whole note. Only the drawn text is shortened.
    QCOMPARE(grid->view()->model()->index(0, column->index()).data().toString(), note);
    const QString shown = grid->drawnText(0, column);
    QVERIFY(shown != note);
    // The last drawn line ends in U+2026, the horizontal ellipsis.
    QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
    const int lines = int(shown.count(u'\n')) + 1;
    // The drawn lines times the line spacing must fit the row height, so no line is cut. For
    // example, 3 lines at 16 px need a row at least 48 px high.
    QVERIFY2(lines * grid->view()->fontMetrics().lineSpacing() <= grid->view()->rowHeight(0), qPrintable(shown));

    QTableView *view = grid->view();
    const QRect cell = view->visualRect(view->model()->index(0, column->index()));
    // The help event goes to the viewport at the cell's centre, with the matching global position,
    // as a hovering mouse would produce.
    QHelpEvent help(QEvent::ToolTip, cell.center(), view->viewport()->mapToGlobal(cell.center()));
    QCoreApplication::sendEvent(view->viewport(), &help);
    // QTRY_COMPARE polls because the tooltip appears only after the event is processed.
    QTRY_COMPARE(QToolTip::text(), note);
}

QTEST_MAIN(TestOrders)
#include "test_orders.moc"
