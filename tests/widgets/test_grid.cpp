// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "platform/dataset/dataset.h"
#include "platform/dataset/datasetmodel.h"
#include "platform/grid/gridview.h"

#include <QAbstractItemModelTester>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QHeaderView>
#include <QHelpEvent>
#include <QScrollBar>
#include <QTableView>
#include <QToolTip>
#include <QTemporaryDir>
#include <QTreeView>
#include <QTest>

#include <thread>

using namespace Qt::StringLiterals;
using ds::FieldType;
using grid::CellKind;
using grid::ColumnSpec;
using grid::GridView;

namespace {

// A small basket: the columns the basket page shows, four lines.
void fillBasket(ds::DataSet &set)
{
    // Later setValue calls address fields by index 0 to 6, so this order must be kept.
    set.addField(u"SIRANO"_s, FieldType::Integer);
    set.addField(u"SEC"_s, FieldType::Integer);
    set.addField(u"STOKADI"_s, FieldType::Text);
    set.addField(u"MIKTAR"_s, FieldType::Float);
    set.addField(u"NETTUTAR"_s, FieldType::Float);
    set.addField(u"DURUM"_s, FieldType::Integer);
    set.addField(u"VERILISTARIHI"_s, FieldType::DateTime);
    // Two rows of each SEC value and four distinct DURUM values, which the grouping and filter
    // tests rely on.
    const struct { int sec; const char16_t *name; double qty; double net; int durum; } lines[] = {
        {1, u"FREN BALATASI ÖN", 2, 1234.5, 1},
        {0, u"FILTRE YAG", 1, 99.9, 0},
        {1, u"FAR AMPULU H7", 10, 45.0, 3},
        {0, u"SILECEK", 3, 210.25, 5},
    };
    // SIRANO keys run 100 to 103, so row r has key 100 + r.
    int key = 100;
    for (const auto &l : lines) {
        const int r = set.appendRow();
        set.setValue(r, 0, key++);
        set.setValue(r, 1, l.sec);
        set.setValue(r, 2, QString::fromUtf16(l.name));
        set.setValue(r, 3, l.qty);
        set.setValue(r, 4, l.net);
        set.setValue(r, 5, l.durum);
        // Row r is dated day 2 + r of the month, so row 0 carries the earliest date.
        set.setValue(r, 6, QDateTime(QDate(2025, 1, 2 + r), QTime(0, 0)));
    }
    // Grouped two-decimal format for MIKTAR and NETTUTAR; under the Turkish locale 1234.5 reads
    // 1.234,50.
    set.field(3)->setDisplayFormat(u"#,###,##0.00"_s);
    set.field(4)->setDisplayFormat(u"#,###,##0.00"_s);
}

QList<ColumnSpec> basketColumns()
{
    // Builds one column spec whose object name is the view prefix plus the field, the form the
    // tests use to look columns up.
    auto col = [](const char16_t *field, const char16_t *caption, int weight, int width, CellKind kind = CellKind::Text) {
        ColumnSpec s;
        s.objectName = u"cxGridDBTableView1"_s + QString::fromUtf16(field);
        s.field = QString::fromUtf16(field);
        s.caption = QString::fromUtf16(caption);
        s.weight = weight;
        s.width = width;
        s.kind = kind;
        return s;
    };
    QList<ColumnSpec> cols;
    // The tick column is kept out of the column chooser.
    cols << col(u"SEC", u"Seç", 1, 74, CellKind::Tick);
    cols.last().offered = false;
    cols << col(u"VERILISTARIHI", u"Sipariş Tarihi", 1, 84);
    // Weight 3 against 1 for the rest, so the description gets three shares of the spare width.
    cols << col(u"STOKADI", u"Stok Açıklama", 3, 291, CellKind::WrappedText);
    cols << col(u"MIKTAR", u"Miktar", 1, 84);
    cols << col(u"NETTUTAR", u"Net Tutar", 1, 84);
    cols << col(u"DURUM", u"Durum", 1, 74, CellKind::StatusPicture);
    cols.last().alignment = Qt::AlignCenter;
    // SIRANO is hidden and not offered; its empty caption is later shown as the field name.
    cols << col(u"SIRANO", u"", 1, 84);
    cols.last().shown = false;
    cols.last().offered = false;
    // KALAN has no field in the basket set; it is hidden but offered, so the chooser lists it.
    cols << col(u"KALAN", u"Kalan", 1, 84);
    cols.last().shown = false;
    // A button column has no field, so its object name is set by hand instead of from the field.
    cols << col(u"", u"İndir", 1, 60, CellKind::Button);
    cols.last().objectName = u"cxGridDBTableView1BUTTON"_s;
    return cols;
}

// Each test builds its own grid over its own four-row set at 900 by 400 pixels, not shown until
// the test shows it.
struct Fixture
{
    ds::DataSet set;
    GridView grid;
    Fixture()
    {
        fillBasket(set);
        grid.setColumns(basketColumns());
        // Footers count the dates and sum quantity and net amount; only the net sum has its own
        // format, which appends TL.
        grid.setSummaries({{u"cxGridDBTableView1VERILISTARIHI"_s, grid::SummarySpec::Count, {}, {}},
                           {u"cxGridDBTableView1MIKTAR"_s, grid::SummarySpec::Sum, {}, {}},
                           {u"cxGridDBTableView1NETTUTAR"_s, grid::SummarySpec::Sum, {}, u"#,##0.00 'TL'"_s}});
        // Bound last, after the columns and summaries are in place.
        grid.setDataSet(&set);
        grid.resize(900, 400);
    }
};

} // namespace

class TestGrid : public QObject
{
    Q_OBJECT
private slots:
    // Tests that switch to Turkish are put back to the C locale, so the next test formats with a
    // decimal point.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void proportionalWidths_data()
    {
        QTest::addColumn<QList<int>>("weights");
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<int>>("expected");
        // 30 pixels are held back before splitting: (630 - 30) / (1 + 3 + 2) = 100 px per weight.
        QTest::newRow("630 px") << QList<int>{1, 3, 2} << 630 << QList<int>{100, 300, 200};
        // (629 - 30) / 6 = 99.83, truncated to 99 per weight, so the columns sum to 594 and the
        // leftover pixels go unassigned.
        QTest::newRow("629 px truncates") << QList<int>{1, 3, 2} << 629 << QList<int>{99, 297, 198};
        // Weights sum to 20: (1350 - 30) / 20 = 66 px per weight.
        QTest::newRow("1350 px, weights 20") << QList<int>{3, 2, 2, 3, 1, 1, 1, 1, 2, 2, 1, 1} << 1350
                                            << QList<int>{198, 132, 132, 198, 66, 66, 66, 66, 132, 132, 66, 66};
        QTest::newRow("no columns") << QList<int>{} << 800 << QList<int>{};
        // All-zero weights give zero-width columns.
        QTest::newRow("zero weights") << QList<int>{0, 0} << 800 << QList<int>{0, 0};
    }

    void proportionalWidths()
    {
        QFETCH(QList<int>, weights);
        QFETCH(int, width);
        QFETCH(QList<int>, expected);
        QCOMPARE(GridView::proportionalWidths(weights, width), expected);
    }

    void proportionalWidthsSkipHiddenColumns()
    {
        Fixture f;
        // Wide enough that no column meets its floor: the weights alone.
        // Visible weights: 1 + 1 + 3 + 1 + 1 + 1 + 1 (button) = 9; U = (1830 - 30) / 9 = 200.
        f.grid.applyProportionalWidths(1830);
        // STOKADI has weight 3: 3 × 200 = 600.
        QCOMPARE(f.grid.column(u"cxGridDBTableView1STOKADI"_s)->width(), 600);
        QCOMPARE(f.grid.column(u"cxGridDBTableView1SEC"_s)->width(), 200);
        // A hidden column keeps its spec width of 84 px.
        QCOMPARE(f.grid.column(u"cxGridDBTableView1KALAN"_s)->width(), 84);
        f.grid.column(u"cxGridDBTableView1STOKADI"_s)->setVisible(false);
        f.grid.applyProportionalWidths(1830);
        // Without the description the visible weights sum to 6: (1830 - 30) / 6 = 300.
        QCOMPARE(f.grid.column(u"cxGridDBTableView1SEC"_s)->width(), 300);
    }

    // Narrow: the number, date and picture columns keep their floors (every
    // value and caption whole) and the text column takes what is left; too
    // narrow for the floors, the grid scrolls sideways with the description
    // kept in view by a frozen table over its left edge.
    void floorsBeforeShares()
    {
        Fixture f;
        // Turkish formatting makes the widest amount 1.234.567,50, the text the floors must fit.
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        f.set.setValue(0, 4, 1234567.5); // 1.234.567,50, the widest amount
        // Only STOKADI is frozen, so it is the column kept at the left when the grid scrolls.
        f.grid.setFrozenFields({u"STOKADI"_s});
        f.grid.resize(700, 300);
        f.grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
        // Lists captions that do not fit and number or date columns with any shortened cell; empty
        // means everything is whole.
        const auto whole = [&f] {
            QStringList cut;
            for (grid::Column *c : f.grid.columns()) {
                if (!c->visible())
                    continue;
                if (!f.grid.captionFits(c))
                    cut << c->caption();
                if (c->fieldName() == u"MIKTAR"_s || c->fieldName() == u"NETTUTAR"_s || c->fieldName() == u"VERILISTARIHI"_s) {
                    for (int r = 0; r < f.grid.rowCount(); ++r) {
                        if (f.grid.drawnText(r, c) != f.grid.view()->model()->index(r, c->index()).data().toString())
                            cut << c->fieldName();
                    }
                }
            }
            return cut;
        };
        f.grid.applyProportionalWidths(700);
        QCOMPARE(whole(), QStringList());
        int total = 0;
        for (grid::Column *c : f.grid.columns())
            total += c->visible() ? c->width() : 0;
        // 700 less the 30 held back: at this width floors and shares fit without scrolling.
        QVERIFY(total <= 670);
        QVERIFY(!f.grid.scrollsSideways());
        QVERIFY(!f.grid.frozenView());
        // The description took what the floors left, more than its weight's share.
        QVERIFY(f.grid.column(u"cxGridDBTableView1STOKADI"_s)->width() >= f.grid.floorWidth(f.grid.column(u"cxGridDBTableView1STOKADI"_s)));

        f.grid.resize(300, 300);
        // 300 px cannot hold the floors, so the columns keep them and the grid scrolls instead.
        f.grid.applyProportionalWidths(300);
        QCOMPARE(whole(), QStringList());
        QVERIFY(f.grid.scrollsSideways());
        QTableView *kept = f.grid.frozenView();
        QVERIFY(kept);
        // Freezing leaves the rows in the server's order (no column sorted).
        for (int r = 0; r < f.set.recordCount(); ++r)
            QCOMPARE(f.grid.dataSetRow(r), r);
        // The frozen table is addressed by the same column index as the main view.
        const int description = f.grid.column(u"cxGridDBTableView1STOKADI"_s)->index();
        QVERIFY(!kept->isColumnHidden(description));
        // The frozen copy must be exactly as wide as the column it covers, or the two would not
        // line up.
        QCOMPARE(kept->columnWidth(description), f.grid.column(u"cxGridDBTableView1STOKADI"_s)->width());
        // The frozen column is moved to visual position 0 so it lies under the frozen table at the
        // left edge.
        QCOMPARE(f.grid.view()->horizontalHeader()->visualIndex(description), 0);
        // Scrolled to the right edge, the description is still drawn at the left.
        f.grid.view()->horizontalScrollBar()->setValue(f.grid.view()->horizontalScrollBar()->maximum());
        QVERIFY(kept->isVisible());
        // Placed just inside the view's frame, so scrolling the main view does not move it.
        QCOMPARE(kept->geometry().left(), f.grid.view()->frameWidth());

        // Wide again: no scrolling, the columns back in their order.
        f.grid.resize(1200, 300);
        f.grid.applyProportionalWidths(1200);
        QVERIFY(!f.grid.scrollsSideways());
        QVERIFY(!f.grid.frozenView());
        // Visual index equals logical index again, so the earlier move was undone.
        QCOMPARE(f.grid.view()->horizontalHeader()->visualIndex(description), description);
    }

    // A wrapped text longer than its cell ends in an ellipsis on the last
    // line that fits, and shows whole as the cell's tooltip.
    void cutTextHasItsTooltip()
    {
        Fixture f;
        // Far longer than fits in 120 px, even wrapped over several lines.
        const QString long_ = u"FREN BALATASI ÖN TAKIM SERAMİK KARIŞIMLI AŞINMA SENSÖRLÜ DİSK FRENLER İÇİN UZUN AÇIKLAMA"_s;
        f.set.setValue(0, 2, long_);
        f.grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
        grid::Column *c = f.grid.column(u"cxGridDBTableView1STOKADI"_s);
        c->setWidth(120);
        const QString shown = f.grid.drawnText(0, c);
        QVERIFY(shown != long_);
        QVERIFY(shown.endsWith(QChar(0x2026)));
        QTableView *view = f.grid.view();
        const QRect cell = view->visualRect(view->model()->index(0, c->index()));
        // A tooltip event at the cell's centre with local and global positions, as the viewport
        // receives on hover.
        QHelpEvent help(QEvent::ToolTip, cell.center(), view->viewport()->mapToGlobal(cell.center()));
        QCoreApplication::sendEvent(view->viewport(), &help);
        // QTRY because the tooltip may appear only after the event is processed.
        QTRY_COMPARE(QToolTip::text(), long_);
        // A text that fits shows whole.
        QCOMPARE(f.grid.drawnText(1, c), u"FILTRE YAG"_s);
    }

    void autoWidthFillsTheViewport()
    {
        Fixture f;
        // With auto width the visible columns fill the viewport exactly, whatever is hidden or
        // resized.
        f.grid.setAutoWidth(true);
        f.grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
        auto sum = [&f] {
            int total = 0;
            for (grid::Column *c : f.grid.columns())
                total += c->visible() ? c->width() : 0;
            return total;
        };
        QCOMPARE(sum(), f.grid.view()->viewport()->width());
        f.grid.column(u"cxGridDBTableView1STOKADI"_s)->setVisible(false);
        QCOMPARE(sum(), f.grid.view()->viewport()->width());
        f.grid.resize(500, 300);
        // QTRY because the columns are refitted after the resize event is handled.
        QTRY_COMPARE(sum(), f.grid.view()->viewport()->width());
    }

    void footerCountsAndSumsTheRowsOnScreen()
    {
        Fixture f;
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        // 4 rows counted; MIKTAR 2 + 1 + 10 + 3 = 16,00; NETTUTAR 1234.5 + 99.9 + 45 + 210.25 =
        // 1.589,65 with the TL suffix from its format.
        QCOMPARE(f.grid.footerText(u"cxGridDBTableView1VERILISTARIHI"_s), u"4"_s);
        QCOMPARE(f.grid.footerText(u"cxGridDBTableView1MIKTAR"_s), u"16,00"_s);
        QCOMPARE(f.grid.footerText(u"cxGridDBTableView1NETTUTAR"_s), u"1.589,65 TL"_s);
        // A column without a summary has an empty footer.
        QCOMPARE(f.grid.footerText(u"cxGridDBTableView1STOKADI"_s), QString());

        // Filtering to the SILECEK row leaves one row, so the footers count 1 and sum only its
        // quantity of 3.
        f.grid.setColumnFilter(f.grid.column(u"cxGridDBTableView1STOKADI"_s), u"SILECEK"_s);
        QCOMPARE(f.grid.rowCount(), 1);
        QCOMPARE(f.grid.footerText(u"cxGridDBTableView1VERILISTARIHI"_s), u"1"_s);
        QCOMPARE(f.grid.footerText(u"cxGridDBTableView1MIKTAR"_s), u"3,00"_s);
        f.grid.clearFilters();

        // A fifth row with quantity 4 raises the count to 5 and the sum to 20 without any refresh
        // call.
        f.set.setValue(f.set.appendRow(), 3, 4.0);
        QCOMPARE(f.grid.footerText(u"cxGridDBTableView1VERILISTARIHI"_s), u"5"_s);
        QCOMPARE(f.grid.footerText(u"cxGridDBTableView1MIKTAR"_s), u"20,00"_s);
        f.set.emptyDataSet();
        // With no rows the sum is zero, still in the column's format.
        QCOMPARE(f.grid.footerText(u"cxGridDBTableView1MIKTAR"_s), u"0,00"_s);
    }

    void chooserOffersOnlyOfferedColumns()
    {
        Fixture f;
        // Each action's object name is its column's, which the checks below rely on.
        std::unique_ptr<QMenu> menu(f.grid.columnChooserMenu(nullptr));
        QStringList listed;
        for (QAction *a : menu->actions())
            listed << a->objectName();
        QVERIFY(!listed.contains(u"cxGridDBTableView1SEC"_s));
        QVERIFY(!listed.contains(u"cxGridDBTableView1SIRANO"_s));
        QVERIFY(listed.contains(u"cxGridDBTableView1KALAN"_s));
        QSignalSpy changed(&f.grid, &GridView::columnVisibilityChanged);
        QAction *kalan = menu->findChild<QAction *>(u"cxGridDBTableView1KALAN"_s);
        // KALAN is offered but hidden, so it is listed unchecked.
        QVERIFY(kalan && !kalan->isChecked());
        kalan->trigger();
        QVERIFY(f.grid.column(u"cxGridDBTableView1KALAN"_s)->visible());
        // Triggering shows the column and emits exactly one visibility change.
        QCOMPARE(changed.count(), 1);
        // Withdrawn from the chooser: no longer listed.
        f.grid.column(u"cxGridDBTableView1DURUM"_s)->setVisible(false);
        // Hidden first, then withdrawn, so it stays hidden in the view after leaving the menu.
        f.grid.column(u"cxGridDBTableView1DURUM"_s)->setOffered(false);
        menu.reset(f.grid.columnChooserMenu(nullptr));
        QVERIFY(!menu->findChild<QAction *>(u"cxGridDBTableView1DURUM"_s));
        QVERIFY(!f.grid.view()->isColumnHidden(f.grid.column(u"cxGridDBTableView1KALAN"_s)->index()));
        QVERIFY(f.grid.view()->isColumnHidden(f.grid.column(u"cxGridDBTableView1DURUM"_s)->index()));
        // A column without a caption shows its field name.
        QCOMPARE(f.grid.column(u"cxGridDBTableView1SIRANO"_s)->caption(), u"SIRANO"_s);
    }

    void filterMenuListsDistinctValues()
    {
        Fixture f;
        grid::Column *durum = f.grid.column(u"cxGridDBTableView1DURUM"_s);
        // Distinct values in ascending order; each of the four rows has its own status.
        QCOMPARE(f.grid.filterValues(durum), QStringList({u"0"_s, u"1"_s, u"3"_s, u"5"_s}));
        std::unique_ptr<QMenu> menu(f.grid.filterMenu(durum, nullptr));
        QAction *three = nullptr;
        for (QAction *a : menu->actions()) {
            if (a->data().toString() == u"3"_s)
                three = a;
        }
        QVERIFY(three);
        // Choosing 3 leaves the one row with that status, FAR AMPULU H7 at set row 2.
        three->trigger();
        QVERIFY(f.grid.filtered());
        QCOMPARE(f.grid.rowCount(), 1);
        QCOMPARE(f.grid.dataSetRow(0), 2);
        // The first action clears the filter and brings back all four rows.
        menu->actions().first()->trigger(); // "(Tümü)"
        QVERIFY(!f.grid.filtered());
        QCOMPARE(f.grid.rowCount(), 4);
    }

    void incrementalSearchJumpsInTheFocusedColumn()
    {
        Fixture f;
        f.grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
        f.grid.setFocusedRow(0);
        f.grid.setFocusedColumn(f.grid.column(u"cxGridDBTableView1STOKADI"_s));
        f.grid.view()->setFocus();
        // Typing searches the focused STOKADI column: "fa" matches FAR AMPULU H7 at row 2
        // regardless of case, and the set's current row follows.
        QTest::keyClicks(f.grid.view(), u"fa"_s);
        QCOMPARE(f.grid.focusedRow(), 2);
        QCOMPARE(f.set.recNo(), 2);
        // "FAX" matches nothing: the x is dropped and the row stays.
        QTest::keyClick(f.grid.view(), Qt::Key_X);
        QCOMPARE(f.grid.focusedRow(), 2);
        // Backspace returns the search to "F", and "I" makes "FI".
        QTest::keyClick(f.grid.view(), Qt::Key_Backspace);
        QTest::keyClick(f.grid.view(), Qt::Key_I);
        QCOMPARE(f.grid.focusedRow(), 1); // "FI": FILTRE YAG
        // A direct call with no match returns false and leaves the focus where it is.
        QVERIFY(!f.grid.incrementalSearch(u"zzz"_s));
        QCOMPARE(f.grid.focusedRow(), 1);
    }

    void focusFollowsTheCursorBothWays()
    {
        Fixture f;
        f.grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
        // Moving the set's cursor moves the grid's focus: key 103 is row 3.
        QVERIFY(f.set.locate(u"SIRANO"_s, 103));
        QCOMPARE(f.grid.focusedRow(), 3);
        QSignalSpy focused(&f.grid, &GridView::focusedRowChanged);
        const QRect cell = f.grid.view()->visualRect(f.grid.view()->model()->index(1, 2));
        // Clicking view row 1 moves the set to row 1 and emits one focus change.
        QTest::mouseClick(f.grid.view()->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(f.set.recNo(), 1);
        QCOMPARE(focused.count(), 1);
        QCOMPARE(f.grid.focusedColumn()->objectName(), u"cxGridDBTableView1STOKADI"_s);

        QSignalSpy dbl(&f.grid, &GridView::doubleClicked);
        QTest::mouseDClick(f.grid.view()->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(dbl.count(), 1);
        // doubleClicked carries the set row and the column clicked.
        QCOMPARE(dbl.first().at(0).toInt(), 1);
        QCOMPARE(dbl.first().at(1).value<grid::Column *>()->spec().caption, u"Stok Açıklama"_s);

        QSignalSpy button(&f.grid, &GridView::buttonClicked);
        const QRect b = f.grid.view()->visualRect(
            f.grid.view()->model()->index(2, f.grid.column(u"cxGridDBTableView1BUTTON"_s)->index()));
        // A click on the button cell emits buttonClicked with its set row, 2.
        QTest::mouseClick(f.grid.view()->viewport(), Qt::LeftButton, {}, b.center());
        QCOMPARE(button.count(), 1);
        QCOMPARE(button.first().at(0).toInt(), 2);
    }

    void sortingKeepsTheDataSetRows()
    {
        Fixture f;
        // Ascending NETTUTAR puts 45.0 (set row 2) first and 1234.5 (set row 0) last.
        f.grid.view()->sortByColumn(f.grid.column(u"cxGridDBTableView1NETTUTAR"_s)->index(), Qt::AscendingOrder);
        QCOMPARE(f.grid.dataSetRow(0), 2); // 45.0
        QCOMPARE(f.grid.dataSetRow(3), 0); // 1234.5
        // setFocusedRow takes a set row: set row 0 sorts to view row 3, where the current index
        // lands.
        f.grid.setFocusedRow(0);
        QCOMPARE(f.set.recNo(), 0);
        QCOMPARE(f.grid.view()->currentIndex().row(), 3);
    }

    void detachHidesRowsUntilAttach()
    {
        Fixture f;
        // Checks that the model's signals stay consistent through detach, refill and attach.
        QAbstractItemModelTester tester(f.grid.view()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        f.grid.beginUpdate();
        // Detaching shows no rows although the set still holds four.
        f.grid.detach();
        QCOMPARE(f.grid.rowCount(), 0);
        // Refilled while detached: nothing reaches the view.
        f.set.disableControls();
        ds::DataSet other;
        other.addField(u"STOKADI"_s, FieldType::Text);
        other.setValue(other.appendRow(), 0, u"YENI"_s);
        // The set is refilled from one holding only STOKADI and one row.
        f.set.copyFrom(other);
        f.set.enableControls();
        QCOMPARE(f.grid.rowCount(), 0);
        f.grid.attach();
        f.grid.endUpdate();
        // After attach and endUpdate the grid shows the refilled set.
        QCOMPARE(f.grid.rowCount(), 1);
        QCOMPARE(f.grid.view()->model()->index(0, f.grid.column(u"cxGridDBTableView1STOKADI"_s)->index()).data().toString(),
                 u"YENI"_s);
        QCOMPARE(f.grid.footerText(u"cxGridDBTableView1MIKTAR"_s), QString::number(0));
    }

    void detachedSetCanBeRefilledOnAWorker()
    {
        // A page load: the grid lets go, a worker refills the set, the grid
        // takes it back on the user-interface thread.
        Fixture f;
        f.grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
        ds::DataSet bigger;
        fillBasket(bigger);
        // 500 extra rows on top of the four basket lines give 504.
        for (int i = 0; i < 500; ++i)
            bigger.setValue(bigger.appendRow(), 2, u"SATIR %1"_s.arg(i));
        // The worker refills the set from this packet, as a page load delivers data.
        const QByteArray packet = bigger.toPacket();
        // Detached before the worker starts, so the view holds nothing from the set while another
        // thread changes it.
        f.grid.detach();
        f.grid.beginUpdate();
        bool loaded = false;
        std::thread worker([&] {
            f.set.disableControls();
            loaded = f.set.loadPacket(packet);
            f.set.enableControls();
        });
        worker.join();
        // Delivers whatever the worker's load posted to this thread while the grid is still
        // detached.
        QCoreApplication::processEvents();
        f.grid.attach();
        f.grid.endUpdate();
        QVERIFY(loaded);
        QCOMPARE(f.grid.rowCount(), 504);
        // Focus returns to the first row after the reload.
        QCOMPARE(f.grid.focusedRow(), 0);
        QCOMPARE(f.grid.footerText(u"cxGridDBTableView1VERILISTARIHI"_s), u"504"_s);
    }

    void exportWritesShownColumnsWithNativeCells()
    {
        if (QStandardPaths::findExecutable(u"unzip"_s).isEmpty())
            QSKIP("unzip is not installed");
        Fixture f;
        f.grid.column(u"cxGridDBTableView1DURUM"_s)->setVisible(false);
        QTemporaryDir dir;
        QString written;
        QString error;
        // Asked for .xls, the grid writes .xlsx and reports the path it used in written.
        QVERIFY2(f.grid.exportToXlsx(dir.filePath(u"sepet.xls"_s), &written, &error), qPrintable(error));
        QCOMPARE(written, dir.filePath(u"sepet.xlsx"_s));
        QProcess unzip;
        // Prints the first sheet's XML from the archive to standard output.
        unzip.start(u"unzip"_s, {u"-p"_s, written, u"xl/worksheets/sheet1.xml"_s});
        QVERIFY(unzip.waitForFinished());
        const QString xml = QString::fromUtf8(unzip.readAllStandardOutput());
        QVERIFY2(xml.contains(u"<t>Stok Açıklama</t>"_s), qPrintable(xml.left(400)));
        QVERIFY(xml.contains(u"<t>FREN BALATASI ÖN</t>"_s));
        // Numbers are written as numeric cells without display formatting.
        QVERIFY(xml.contains(u"<v>1234.5</v>"_s));
        QVERIFY(xml.contains(u"<v>45659</v>"_s)); // 2 January 2025 as a date serial
        QVERIFY(!xml.contains(u"<t>Durum</t>"_s));
        QVERIFY(!xml.contains(u"<t>Kalan</t>"_s));
        // The footer sum is written as well.
        QVERIFY(xml.contains(u"<v>16</v>"_s)); // footer sum of MIKTAR

        // A folder that does not exist makes the export fail with a message.
        QVERIFY(!f.grid.exportToXlsx(dir.filePath(u"yok/klasor/x.xlsx"_s), &written, &error));
        QVERIFY(error.startsWith(u"Excel dosyası"_s));
    }

    void customDrawnCellGetsItsRow()
    {
        Fixture f;
        QList<ColumnSpec> cols = basketColumns();
        ColumnSpec price;
        price.objectName = u"cxGrid1DBTableView1FiyatBilgisi"_s;
        price.caption = u"Fiyat Bilgisi"_s;
        price.kind = CellKind::CustomDrawn;
        price.width = 150;
        // A field-less custom column inserted at position 3, between the description and the
        // quantity.
        cols.insert(3, price);
        f.grid.setColumns(cols);
        QList<int> rows;
        // The callback records each row it paints and draws that row's net amount from field 4 of
        // the set.
        f.grid.column(u"cxGrid1DBTableView1FiyatBilgisi"_s)->setCustomDraw([&rows](QPainter *p, const grid::CellPaint &cell) {
            rows << cell.row;
            p->fillRect(cell.rect, cell.background);
            p->drawText(cell.rect.adjusted(10, 0, -10, 0), Qt::AlignRight | Qt::AlignVCenter | Qt::TextWordWrap,
                        u"Net: "_s + cell.set->field(4)->displayText(cell.row));
        });
        f.grid.setFocusedRow(1);
        // Grabbing paints the grid, which calls the callback for the rows on screen.
        const QImage shot = f.grid.grab().toImage();
        QVERIFY(!shot.isNull());
        std::sort(rows.begin(), rows.end());
        // A row may be painted more than once, so rows are sorted and deduplicated before
        // comparing.
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        QCOMPARE(rows, QList<int>({0, 1, 2, 3}));
        // Set DALMIRO_GRID_PNG to keep the picture for inspection.
        const QString png = qEnvironmentVariable("DALMIRO_GRID_PNG");
        if (!png.isEmpty())
            shot.save(png);
    }
    void groupingGivesGroupsCountsAndFooters_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QList<QList<int>>>("rows");
        QTest::addColumn<QStringList>("quantities");
        QTest::addColumn<QStringList>("nets");
        // By SEC: group 0 holds rows 1 and 3 (1 + 3 = 4,00; 99.9 + 210.25 = 310,15), group 1 rows
        // 0 and 2 (2 + 10 = 12,00; 1234.5 + 45 = 1.279,50).
        QTest::newRow("two groups") << u"SEC"_s << QStringList{u"0"_s, u"1"_s}
                                    << QList<QList<int>>{{1, 3}, {0, 2}} << QStringList{u"4,00"_s, u"12,00"_s}
                                    << QStringList{u"310,15 TL"_s, u"1.279,50 TL"_s};
        // By status each group has one row; the field is given in lower case, so it must be
        // matched regardless of case.
        QTest::newRow("one row each") << u"durum"_s << QStringList{u"0"_s, u"1"_s, u"3"_s, u"5"_s}
                                      << QList<QList<int>>{{1}, {0}, {2}, {3}}
                                      << QStringList{u"1,00"_s, u"2,00"_s, u"10,00"_s, u"3,00"_s}
                                      << QStringList{u"99,90 TL"_s, u"1.234,50 TL"_s, u"45,00 TL"_s, u"210,25 TL"_s};
    }

    void groupingGivesGroupsCountsAndFooters()
    {
        QFETCH(QString, field);
        QFETCH(QStringList, values);
        QFETCH(QList<QList<int>>, rows);
        QFETCH(QStringList, quantities);
        QFETCH(QStringList, nets);
        Fixture f;
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        QVERIFY(!f.grid.grouped());
        QCOMPARE(f.grid.groupCount(), 0);
        f.grid.setGroupColumns({field});
        QVERIFY(f.grid.grouped());
        QCOMPARE(f.grid.groupCount(), values.size());
        const QString caption = f.grid.columnByField(field)->caption();
        for (int g = 0; g < values.size(); ++g) {
            QCOMPARE(f.grid.groupValue(g), values[g]);
            QCOMPARE(f.grid.groupRows(g), rows[g]);
            // Caption, value and row count, for example "Seç: 0 (2)".
            QCOMPARE(f.grid.groupHeaderText(g), u"%1: %2 (%3)"_s.arg(caption, values[g]).arg(rows[g].size()));
            QCOMPARE(f.grid.groupFooterText(g, u"cxGridDBTableView1VERILISTARIHI"_s), QString::number(rows[g].size()));
            QCOMPARE(f.grid.groupFooterText(g, u"cxGridDBTableView1MIKTAR"_s), quantities[g]);
            QCOMPARE(f.grid.groupFooterText(g, u"cxGridDBTableView1NETTUTAR"_s), nets[g]);
            QCOMPARE(f.grid.groupFooterText(g, u"cxGridDBTableView1STOKADI"_s), QString());
        }
        // The grid footer still covers every row.
        QCOMPARE(f.grid.footerText(u"cxGridDBTableView1VERILISTARIHI"_s), u"4"_s);
        QCOMPARE(f.grid.footerText(u"cxGridDBTableView1MIKTAR"_s), u"16,00"_s);
        QCOMPARE(f.grid.footerText(u"cxGridDBTableView1NETTUTAR"_s), u"1.589,65 TL"_s);
        // The tree shows under each header the group's rows as the table
        // shows them, then the group's footer.
        const QAbstractItemModel *tree = f.grid.groupView()->model();
        const int name = f.grid.columnByField(u"STOKADI"_s)->index();
        const int quantity = f.grid.columnByField(u"MIKTAR"_s)->index();
        QCOMPARE(tree->rowCount(), values.size());
        for (int g = 0; g < values.size(); ++g) {
            const QModelIndex header = tree->index(g, 0);
            QCOMPARE(header.data().toString(), f.grid.groupHeaderText(g));
            // Each group node holds its rows plus one footer row.
            QCOMPARE(tree->rowCount(header), rows[g].size() + 1);
            for (int i = 0; i < rows[g].size(); ++i)
                QCOMPARE(tree->index(i, name, header).data().toString(),
                         f.grid.model()->index(rows[g][i], name).data().toString());
            // The footer row follows the group's rows and carries the group's quantity sum.
            QCOMPARE(tree->index(rows[g].size(), quantity, header).data().toString(), quantities[g]);
        }
        // Choosing a row in the tree makes it the set's current row.
        f.grid.groupView()->setCurrentIndex(tree->index(0, name, tree->index(values.size() - 1, 0)));
        QCOMPARE(f.set.recNo(), rows.last().first());
        // A row joining a group moves it and its footer.
        if (values.size() == 2)
            f.set.setValue(1, 1, 1);
        else
            f.set.setValue(0, 5, 5);
        QCOMPARE(f.grid.groupRowCount(f.grid.groupCount() - 1), rows.last().size() + 1);

        f.grid.setGroupColumns({});
        QVERIFY(!f.grid.grouped());
        QCOMPARE(f.grid.groupCount(), 0);
        QCOMPARE(f.grid.rowCount(), 4);
        // Ungrouping brings the flat table back into view.
        QVERIFY(!f.grid.view()->isHidden());
    }

    void nestedGroupsAndGroupIndexInTheColumnTable()
    {
        Fixture f;
        QList<ColumnSpec> cols = basketColumns();
        // SEC groups the outer level and DURUM the inner one, set through the column specs.
        cols[0].groupIndex = 0; // SEC
        cols[5].groupIndex = 1; // DURUM
        f.grid.setColumns(cols);
        QCOMPARE(f.grid.groupColumns(), QStringList({u"SEC"_s, u"DURUM"_s}));
        QCOMPARE(f.grid.groupCount(), 2);
        // groupCount counts only the outer groups, each SEC value having two rows.
        QCOMPARE(f.grid.groupRowCount(0), 2);
        QCOMPARE(f.grid.groupRowCount(1), 2);
        const QAbstractItemModel *tree = f.grid.groupView()->model();
        // Both rows of SEC 0 differ in status (0 and 5), giving two inner groups.
        QCOMPARE(tree->rowCount(tree->index(0, 0)), 3); // two inner groups and the footer
    }

    void groupsCollapseAndExpand()
    {
        Fixture f;
        f.grid.setGroupColumns({u"SEC"_s});
        // Groups start expanded.
        QVERIFY(f.grid.groupExpanded(0) && f.grid.groupExpanded(1));
        f.grid.collapseAll();
        QVERIFY(!f.grid.groupExpanded(0) && !f.grid.groupExpanded(1));
        f.grid.setGroupExpanded(1, true);
        QVERIFY(!f.grid.groupExpanded(0) && f.grid.groupExpanded(1));
        // A collapsed group stays collapsed when its rows change.
        f.set.setValue(0, 3, 5.0);
        QVERIFY(!f.grid.groupExpanded(0) && f.grid.groupExpanded(1));
        // Group 1 sums 5 + 10 = 15; no Turkish locale is set here, so the decimal separator is a
        // point.
        QCOMPARE(f.grid.groupFooterText(1, u"cxGridDBTableView1MIKTAR"_s), u"15.00"_s);
        f.grid.expandAll();
        QVERIFY(f.grid.groupExpanded(0) && f.grid.groupExpanded(1));
        // An index past the last group reports collapsed.
        QVERIFY(!f.grid.groupExpanded(2));

        f.grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
        const QImage shot = f.grid.grab().toImage();
        QVERIFY(!shot.isNull());
        const QString png = qEnvironmentVariable("DALMIRO_GRID_GROUPED_PNG");
        if (!png.isEmpty())
            shot.save(png);
    }

    void exportWritesEveryGroupExpanded()
    {
        if (QStandardPaths::findExecutable(u"unzip"_s).isEmpty())
            QSKIP("unzip is not installed");
        Fixture f;
        f.grid.setGroupColumns({u"SEC"_s});
        // Collapsed on screen, yet the export below holds every group's rows.
        f.grid.collapseAll();
        QTemporaryDir dir;
        QString written;
        QString error;
        QVERIFY2(f.grid.exportToXlsx(dir.filePath(u"grup.xlsx"_s), &written, &error), qPrintable(error));
        QProcess unzip;
        unzip.start(u"unzip"_s, {u"-p"_s, written, u"xl/worksheets/sheet1.xml"_s});
        QVERIFY(unzip.waitForFinished());
        const QString xml = QString::fromUtf8(unzip.readAllStandardOutput());
        // Headers appear in group order, with each group's rows between its header and the next.
        const qsizetype first = xml.indexOf(u"<t>Seç: 0 (2)</t>"_s);
        const qsizetype second = xml.indexOf(u"<t>Seç: 1 (2)</t>"_s);
        QVERIFY2(first > 0 && second > first, qPrintable(xml.left(600)));
        for (const QString &name : {u"FILTRE YAG"_s, u"SILECEK"_s})
            QVERIFY(xml.indexOf(u"<t>"_s + name) > first && xml.indexOf(u"<t>"_s + name) < second);
        for (const QString &name : {u"FREN BALATASI ÖN"_s, u"FAR AMPULU H7"_s})
            QVERIFY(xml.indexOf(u"<t>"_s + name) > second);
        // Group sums 4 and 12 and the grid sum 16 are written as numbers.
        QVERIFY(xml.contains(u"<v>4</v>"_s));   // group footer sum of MIKTAR
        QVERIFY(xml.contains(u"<v>12</v>"_s));
        QVERIFY(xml.contains(u"<v>16</v>"_s));  // grid footer
    }
};

QTEST_MAIN(TestGrid)
#include "test_grid.moc"
