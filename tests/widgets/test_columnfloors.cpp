// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// What the dealer and the representative read at 1100, 1366 and 1600 pixels,
// against the real server: in every list and document window, no amount,
// quantity or date is cut, every caption fits its header, and a list wider
// than the window scrolls sideways with the code and description kept in
// view. Each cell is measured as the grid draws it at its column's width.
#include "account/ayrinti_faturau.h"
#include "account/raporformu.h"
#include "core/utils.h"
#include "mainwindow/Unit1.h"
#include "orders/ayrinti_siparisu.h"
#include "orders/bakiyesiparisleru.h"
#include "orders/tumsiparislerU.h"
#include "platform/dataset/dataset.h"
#include "platform/grid/gridview.h"
#include "platform/os/system.h"
#include "platform/rpc/connection.h"
#include "remote/proxim.h"
#include "salesrep/seccariu.h"
#include "support/dialogs.h"
#include "support/mainwindow.h"
#include "support/serverfixture.h"
#include "windowkit/stockcolumns.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The problems of one grid: cut values of number and date columns, captions
// that do not fit, a sideways scroll without its frozen columns.
QStringList problems(grid::GridView *grid, const QString &where, const QStringList &frozen = {})
{
    // Collects one message per problem, each prefixed with where, so one run reports the faults of
    // every window together instead of stopping at the first.
    QStringList found;
    const ds::DataSet *set = grid->dataSet();
    // An inactive or missing data set means nothing could be measured, so that alone is reported
    // and the columns are not walked.
    if (!set || !set->active())
        return {where + u": no rows loaded"_s};
    const QAbstractItemModel *model = grid->view()->model();
    for (grid::Column *c : grid->columns()) {
        if (!c->visible())
            continue;
        // Empty captions are skipped because there is nothing to fit.
        if (!c->caption().isEmpty() && !grid->captionFits(c))
            found << u"%1: caption \"%2\" cut at %3 px"_s.arg(where, c->caption()).arg(c->width());
        const QString footer = grid->footerText(c->objectName());
        // The footer counts as cut when its width in the grid's font plus 8 pixels of margin
        // exceeds the column: a 70 px sum passes in an 84 px column but fails in a 74 px one,
        // since 78 > 74.
        if (!footer.isEmpty() && QFontMetrics(grid->gridStyle().font).horizontalAdvance(footer) + 8 > c->width())
            found << u"%1: the sum %2 under %3 cut at %4 px"_s.arg(where, footer, c->fieldName()).arg(c->width());
        const ds::Field *f = set->findField(c->fieldName());
        // Only numeric and date fields are compared cell by cell; text may wrap or end in an
        // ellipsis, and a column without a field has no value to compare.
        if (!f || !(f->isNumeric() || f->type() == ds::FieldType::DateTime))
            continue;
        // At most the first 300 shown rows are compared, which bounds the time spent on long
        // lists.
        for (int r = 0; r < std::min(grid->rowCount(), 300); ++r) {
            const QString text = model->index(r, c->index()).data().toString();
            // A cell is whole when the text the grid draws at the column's current width equals
            // the model's display text; any difference means it was shortened.
            if (grid->drawnText(r, c) != text) {
                found << u"%1: %2 \"%3\" cut to \"%4\" at %5 px"_s.arg(where, c->fieldName(), text, grid->drawnText(r, c))
                             .arg(c->width());
                // One cut cell is enough to condemn a column, so the report holds one line per
                // column.
                break;
            }
        }
    }
    // The frozen check applies only when the grid really scrolls sideways and the caller named
    // fields to keep in view.
    if (grid->scrollsSideways() && !frozen.isEmpty()) {
        QTableView *kept = grid->frozenView();
        // Without a frozen view, one line covers all named fields, and the loop below adds nothing
        // because it needs kept.
        if (!kept)
            found << where + u": scrolls sideways without its code and description"_s;
        for (const QString &field : frozen) {
            const grid::Column *c = grid->columnByField(field);
            // A field the grid lacks or a column the user hid is not required in the frozen table.
            if (kept && c && c->visible() && kept->isColumnHidden(c->index()))
                found << u"%1: %2 not kept in view"_s.arg(where, field);
        }
    }
    return found;
}

} // namespace

// Each window is checked against a real server started once for all tests, at screen widths of
// 1100, 1366 and 1600 pixels.
class TestColumnFloors : public QObject
{
    Q_OBJECT

    ServerFixture m_server;
    // The workstation registered in initTestCase; its ident signs the dealer's main window in.
    ServerFixture::Account m_dealer;
    std::unique_ptr<os::ActionLog> m_actions;
    // Counts message boxes answered during a test; each test ends by requiring zero, so any error
    // dialog fails it.
    std::unique_ptr<testsupport::DialogAnswerer> m_answers;
    // Intercepts modal dialogs so that a window opened with exec() can be measured and closed
    // without a user.
    std::unique_ptr<testsupport::ModalAnswerer> m_modals;

    static bool showPage(TForm1 &w, QWidget *page)
    {
        // Made before switching pages so a load that finishes inside setCurrentWidget is still
        // recorded.
        QSignalSpy loaded(&w, &TForm1::pageLoadFinished);
        w.sPageControl1->setCurrentWidget(page);
        return QTest::qWaitFor(
            [&] {
                // Only an emission whose first argument is this page counts; loads of other pages
                // are ignored.
                for (const QList<QVariant> &args : loaded) {
                    if (args.value(0).value<QWidget *>() == page)
                        return true;
                }
                return false;
            },
            20000);
    }

    // Runs `open`, which opens a modal window of type Window: the window is
    // shown at the width a screen of `width` pixels gives it and its grid checked.
    template<class Window>
    QStringList inWindow(int width, const std::function<void()> &open, const QString &where, const QStringList &frozen)
    {
        QStringList found;
        bool seen = false;
        m_modals->setHandler([&](QDialog *d) -> std::optional<int> {
            auto *window = qobject_cast<Window *>(d);
            // Any other modal is rejected unmeasured and does not mark the window as seen.
            if (!window)
                return QDialog::Rejected;
            seen = true;
            // 100 pixels narrower than the simulated screen and 750 px tall, leaving rows to
            // measure.
            window->resize(width - 100, 750);
            window->show();
            // Lets the resize and show take effect so column widths are recomputed before
            // measuring.
            QCoreApplication::processEvents();
            found << problems(window->cxGridDBTableView1, where, frozen);
            window->hide();
            // Rejecting closes the window so open() returns and the test goes on.
            return QDialog::Rejected;
        });
        open();
        if (!seen)
            found << where + u": not opened"_s;
        return found;
    }

private slots:
    void initTestCase()
    {
        // Turkish formatting gives the separators users see, so 1234567.5 is measured as
        // 1.234.567,50.
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        QVERIFY2(m_server.start(), qPrintable(m_server.log()));
        m_server.applyToDeployment();
        m_dealer = m_server.registerWorkstation(u"FLOORS-TEST"_s, 5);
        // The callback passed for each retry wait returns at once, so a retried open does not slow
        // the test.
        SetOpenRetryWait([](int) {});
    }

    void init()
    {
        // Fresh logs and answerers per test, so counts from one width do not leak into the next.
        m_actions = std::make_unique<os::ActionLog>();
        m_answers = std::make_unique<testsupport::DialogAnswerer>();
        m_modals = std::make_unique<testsupport::ModalAnswerer>();
    }

    void cleanup()
    {
        m_modals.reset();
        m_answers.reset();
        m_actions.reset();
        // Zero clears the screen width override for whatever runs next.
        TForm1::setScreenWidthOverride(0);
    }

    void dealerWindows_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("1100 px") << 1100;
        QTest::newRow("1366 px") << 1366;
        QTest::newRow("1600 px") << 1600;
    }

    void dealerWindows()
    {
        QFETCH(int, width);
        // Set before the window is created so its layout starts from the tested screen width.
        TForm1::setScreenWidthOverride(width);
        auto w = testsupport::shownWindowSignedInAs(m_dealer.ident);
        QVERIFY(w->signedIn());
        w->resize(width, 860);
        // Forgets modals seen during sign-in so only windows opened below count.
        m_modals->clearSeen();
        QStringList found;

        // The stock list after a search of many items.
        w->araedit->setText(u"FILTRESI"_s);
        // Made before the click so a search that finishes immediately is not missed.
        QSignalSpy searched(w.get(), &TForm1::searchFinished);
        w->SpeedButton2Click();
        QVERIFY(searched.wait(20000));
        QVERIFY(w->stok->recordCount() > 10);
        found << problems(w->cxGrid1DBTableView1, u"Stok Listesi"_s, {u"BARKOD"_s, u"ADI"_s});

        QVERIFY(showPage(*w, w->syeniler));
        found << problems(w->cxGridDBTableView5, u"Yeni Stoklar"_s, {u"BARKOD"_s, u"ADI"_s});
        QVERIFY(showPage(*w, w->skampanyali));
        found << problems(w->cxGridDBTableViewkampanyali, u"Kampanyalı"_s, {u"BARKOD"_s, u"ADI"_s});

        w->sPageControl1->setCurrentWidget(w->ssepet);
        // The basket page is polled until it is idle and its set open, instead of waiting on a
        // load signal.
        QVERIFY(QTest::qWaitFor([&] { return !w->basketBusy() && w->sepet->active(); }, 20000));
        found << problems(w->cxGridDBTableView1, u"Sepet"_s, {u"BARKOD"_s, u"STOKADI"_s});

        w->sPageControl1->setCurrentWidget(w->sTabbakiyeler);
        // The balances tab must have created its embedded orders form before its grid can be
        // checked.
        QVERIFY(w->benimbakiyesiparisler);
        found << problems(w->benimbakiyesiparisler->cxGridDBTableView1, u"Bakiyeler"_s, {u"BARKOD"_s, u"STOKADI"_s});

        QVERIFY(showPage(*w, w->sonceki));
        found << problems(w->cxGridDBTableView2, u"Önceki Siparişler"_s);
        // Focusing the first order makes S1Click and T1Click open that order's detail and
        // movements.
        w->cxGridDBTableView2->setFocusedRow(w->cxGridDBTableView2->dataSetRow(0));
        found << inWindow<Tayrinti_siparis>(width, [&] { w->S1Click(); }, u"Sipariş Ayrıntısı"_s,
                                            {u"BARKOD"_s, u"STOKADI"_s});
        found << inWindow<Ttumsiparisler>(width, [&] { w->T1Click(); }, u"Sipariş Hareketleri"_s,
                                          {u"BARKOD"_s, u"STOKADI"_s});

        // An invoice of the statement.
        QVERIFY(showPage(*w, w->sccariekstre));
        int invoice = -1;
        // Stops at the first statement row whose type resolves to an invoice; the loop condition
        // ends the scan once invoice is set.
        for (int r = 0; r < w->EKSTRE->recordCount() && invoice < 0; ++r) {
            if (TForm1::HareketTuruBul(w->EKSTRE->FieldByName(u"TURADI"_s).field()->asString(r)) == TForm1::HareketTuru::Fatura)
                invoice = w->EKSTRE->FieldByName(u"IDNO"_s).field()->asInteger(r);
        }
        // A statement without an invoice leaves invoice at -1 and fails here, since no document
        // window could be opened.
        QVERIFY(invoice > 0);
        found << inWindow<Tayrinti_fatura>(width, [&] { w->FaturaAc(invoice); }, u"Evrak Ayrıntısı"_s,
                                           {u"OEMNO"_s, u"STOKADI"_s});
        // Every window's problems come out in one failure message, one per line.
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
        QCOMPARE(m_answers->count(), 0);
    }

    void representativeWindows_data() { dealerWindows_data(); }

    void representativeWindows()
    {
        QFETCH(int, width);
        TForm1::setScreenWidthOverride(width);
        QStringList found;
        // The customer list with every customer.
        auto bag = m_server.connectionAs(ServerFixture::demoAccount(1001));
        TSonucBilgisi bilgi;
        {
            auto con = bag->clone();
            con->open();
            TServerMethods1Client proxy(con.get());
            bilgi.Kopyala(*proxy.BuyukGetir(u"DEMO-1001"_s));
        }
        Tseccari selection;
        selection.bag = bag.get();
        selection.bilgim = &bilgi;
        selection.resize(width - 100, 750);
        selection.show();
        // Loads the customer list into the grid before it is measured.
        selection.sBitBtn2Click();
        found << problems(selection.cxGrid1DBTableView1, u"Cari Seçimi"_s, {u"CARIKOD"_s, u"CARIADI"_s});

        // Both reports from the start of the demo history.
        Traporform reports;
        reports.bag = bag->clone();
        reports.sbilgi = &bilgi;
        // Normal state so the resize to the screen width applies.
        reports.setWindowState(Qt::WindowNoState);
        reports.resize(width, 800);
        reports.show();
        // An early start date so both reports cover the whole demo history.
        reports.tarih1->setDate(QDate(2000, 1, 1));
        for (QWidget *tab : {reports.tabsiparis, reports.tabstok}) {
            reports.cxPageControl1->setCurrentWidget(tab);
            QSignalSpy loaded(&reports, &Traporform::reportLoaded);
            reports.Button1->click();
            // The count check covers a report already delivered inside click(); otherwise it waits
            // up to 20 s.
            QVERIFY(loaded.count() > 0 || loaded.wait(20000));
        }
        // Expands the first report grid; only the sold-stocks grid is measured afterwards.
        reports.cxGrid1DBTableView1->expandAll();
        found << problems(reports.cxGrid2DBTableView1, u"Satılan Stoklar"_s);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
        QCOMPARE(m_answers->count(), 0);
    }
};

QTEST_MAIN(TestColumnFloors)
#include "test_columnfloors.moc"
