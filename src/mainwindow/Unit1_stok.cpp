// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The stock list page: the search box's keys, the background search, the
// stock grid with its drawn price cell and its two layouts, and the stock
// picture loader the stock detail dialog uses.
#include "mainwindow/Unit1.h"
#include "windowkit/listload.h"
#include "windowkit/stockcolumns.h"

#include "core/beklesinu.h"
#include "core/datasetutils.h"
#include "core/utils.h"
#include "platform/dataset/dataset.h"
#include "platform/grid/gridview.h"
#include "platform/rpc/connection.h"
#include "platform/ui/gifanimator.h"
#include "platform/ui/messagedialog.h"
#include "remote/proxim.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPainter>
#include <QTabWidget>
#include <QTableView>

#include <atomic>

using grid::CellKind;
using grid::ColumnSpec;
using namespace stockcolumns;

namespace {

// The stock grid's column table, in display order.
QList<ColumnSpec> stockColumns()
{
    // Every column comes from this one maker bound to the grid's name; buildStockPage and
    // cxGrid1Resize later find columns by this prefix followed by the field name.
    const ColumnMaker col(QStringLiteral("cxGrid1DBTableView1"), CellKind::WrappedText);
    QList<ColumnSpec> c;
    c << col("DURUM", QStringLiteral("Durum"), 1, true, true, CellKind::StatusPicture, kCentred)
      << col.partNumbers()
      << col("FINISHKOD", QStringLiteral("Finish Kod"), 2, true, true)
      << col("URETICIKODU", QStringLiteral("Üretici Kod"), 2, false, true)
      << col("RESIM", QStringLiteral("Resim"), 1, true, true, CellKind::Camera, kCentred)
      << col.descriptions(false, true)
      << col.quantities()
      << col("LISTEFIYAT1", QStringLiteral("Liste Fiyatı"), 2, false, true, CellKind::Text, kPrice)
      << col("KAMPFIYAT", QStringLiteral("Kampanyalı Fiyat"), 2, false, true, CellKind::Text, kPrice)
      << col("FIYAT", QStringLiteral("Liste Fiyatı"), 2, false, true, CellKind::Text, kPrice)
      << col("Y", QStringLiteral("Yeni"), 1, false, true, CellKind::FlagBall, kCentred)
      << col("K", QStringLiteral("Kampanyalı"), 1, false, true, CellKind::FlagBall, kCentred)
      << col("INDIRIMYAZI", QStringLiteral("İndirim Oran"), 2, true, true, CellKind::Text, kCentred)
      << col("NETFIYAT", QStringLiteral("Net Fiyatı"), 2, false, true, CellKind::Text, kPrice)
      << col("KDVDAHIL", QStringLiteral("KDV Dahil Fiyat"), 3, true, true, CellKind::Text, kPrice);
    // The price summary column has no field of its own: its text is built from four price fields
    // by the custom draw hook set in buildStockPage, so it needs the explicit object name below
    // for those lookups to find it.
    ColumnSpec price = col("", QStringLiteral("Fiyat Bilgisi"), 2, true, true, CellKind::CustomDrawn);
    price.objectName = QStringLiteral("cxGrid1DBTableView1FiyatBilgisi");
    c << price;
    return c;
}

// Formats one field at one row with the shared float display format; a field the set lacks shows
// as zero instead of failing.
QString money(ds::DataSet &set, const char *field, int row)
{
    ds::Field *f = set.findField(QLatin1StringView(field));
    return ds::formatNumber(f ? f->asFloat(row) : 0.0, QString::fromUtf16(kFloatDisplayFormat));
}

} // namespace

void TForm1::buildStockPage()
{
    // Starts from the shared list style, then narrows the indicator and uses white grid lines with
    // whole-row selection for the stock grid.
    grid::GridStyle style = listGridStyle(QStringLiteral("Arial"), 13, true);
    style.indicatorWidth = 5;
    style.indicator = QColor(0x42, 0x42, 0x42);
    style.gridLines = Qt::white;
    style.wholeRowSelection = true;
    cxGrid1DBTableView1 = newListGrid(sstoklistesi, QStringLiteral("cxGrid1DBTableView1"), style, stockColumns());
    setPictureColumns(cxGrid1DBTableView1);
    // The drawing routine always sets the done flag, so the lambda drops it.
    cxGrid1DBTableView1->column(QStringLiteral("cxGrid1DBTableView1FiyatBilgisi"))
        ->setCustomDraw([this](QPainter *painter, const grid::CellPaint &cell) {
            bool done = false;
            cxGrid1DBTableView1FiyatBilgisiCustomDrawCell(painter, cell, done);
        });
    cxGrid1DBTableView1->setContextMenu(popstok);
    cxGrid1DBTableView1->setDataSet(stok);
    // While a search refills the set, double-click, Enter and the menu actions below all do
    // nothing.
    connect(cxGrid1DBTableView1, &grid::GridView::doubleClicked, this, [this] {
        // While a search refills the set the grid shows nothing to act on.
        if (!m_searchRunning)
            cxGrid1DBTableView1DblClick();
    });
    // Enter on a row opens it as a double-click does.
    connect(cxGrid1DBTableView1, &grid::GridView::enterPressed, this, [this] {
        if (!m_searchRunning)
            cxGrid1DBTableView1DblClick();
    });
    // Every grid resize reruns the wide or narrow layout choice.
    connect(cxGrid1DBTableView1, &grid::GridView::resized, this, &TForm1::cxGrid1Resize);
}

// ---------------------------------------------------------------- search box

void TForm1::araeditKeyPress(QChar &Key)
{
    // Turkish letters typed into the search box are folded to plain ASCII before they reach the
    // edit, so typing "ş" leaves "s"; both dotted capital İ and dotless ı become capital I.
    static const struct
    {
        char16_t typed;
        char16_t becomes;
    } map[] = {{u'ğ', u'g'}, {u'ü', u'u'}, {u'ş', u's'}, {u'ö', u'o'}, {u'ç', u'c'}, {u'Ğ', u'G'},
               {u'Ü', u'U'}, {u'Ş', u'S'}, {u'İ', u'I'}, {u'Ö', u'O'}, {u'Ç', u'C'}, {u'ı', u'I'}};
    // The first matching entry wins; characters not in the table pass through unchanged.
    for (const auto &m : map) {
        if (Key == QChar(m.typed)) {
            Key = QChar(m.becomes);
            break;
        }
    }
    // A carriage return (Enter) starts the search.
    if (Key == QChar(u'\r'))
        StokAra();
}

void TForm1::StokAra()
{
    if (sPageControl1->currentWidget() != sstoklistesi)
        sPageControl1->setCurrentWidget(sstoklistesi);
    // The length is counted after trimming, so "  ab " counts as 2 and only warns, while the
    // search itself sends the untrimmed text.
    if (araedit->text().trimmed().size() < 3) {
        MessageDialog(QStringLiteral("Lütfen en az 3 harf giriniz !"), ui::Warning, ui::OkOnly, ui::Ok);
        return;
    }
    // Each of these steps is undone by StokAraBitti once the worker finishes: inputs re-enabled,
    // grid reattached and its update closed, animation stopped, flag cleared.
    araedit->setEnabled(false);
    // A search's rows are priced for the customer it was made for.
    musteritus->setEnabled(false);
    // Besides blocking the grid's actions, the flag pairs with the disabled search box, which
    // makes cxGrid1Resize skip layout until the search ends.
    m_searchRunning = true;
    gifstokara->start();
    cxGrid1DBTableView1->detach();
    cxGrid1DBTableView1->beginUpdate();
    cxGrid1DBTableView1->clearFilters();

    // Inputs are taken here; the worker gets its own clone and record copy
    // and a share of the stock set, so a closed window cannot pull it away.
    const QString aranan = araedit->text();
    auto bilgi = std::make_shared<TSonucBilgisi>();
    bilgi->Kopyala(*sbilgi);
    std::shared_ptr<rpc::Connection> baglanti = bagc->clone();
    std::shared_ptr<ds::DataSet> set = m_stokHolder;
    // The worker's result: first is success, second the row count; both are atomics because the
    // worker writes them and the completion callback reads them, and the count is stored before
    // the flag.
    auto outcome = std::make_shared<std::pair<std::atomic<bool>, std::atomic<int>>>(false, 0);
    // If the form is destroyed before the search ends, this pointer turns null and the completion
    // step is skipped.
    const QPointer<TForm1> self(this);
    emit searchStarted(aranan);
    // The lambda captures only copies and shared pointers, never the form itself.
    RunInBackground([aranan, bilgi, baglanti, set, outcome] {
        int adet = 0;
        const bool ok = StokAraYukle(*set, aranan, *bilgi, *baglanti, adet);
        outcome->second = adet;
        outcome->first = ok;
    })->Await([self, outcome] {
        if (self)
            self->StokAraBitti(outcome->first, outcome->second);
    });
}

// Any exception, including the missing-column check below, ends as false; adet keeps whatever
// LoadListPacket left in it.
bool TForm1::StokAraYukle(ds::DataSet &set, const QString &aranan, const TSonucBilgisi &bilgi,
                          rpc::Connection &baglanti, int &adet)
{
    try {
        const bool ok = LoadListPacket(
            set, baglanti,
            [&](TServerMethods1Client &proxy) {
                // Each request gets its own freshly built copy of the record.
                auto *copy = new TSonucBilgisi;
                copy->Kopyala(bilgi);
                return proxy.StokAraGetir(aranan, copy);
            },
            adet);
        // A reply without IND1 counts as failed, through the catch below.
        if (ok && set.fieldIndex(QStringLiteral("IND1")) < 0)
            throw rpc::Error(QStringLiteral("Stok listesinde IND1 alanı yok."));
        return ok;
    } catch (...) {
        return false;
    }
}

// Completion of StokAra; the search box is re-enabled before cxGrid1Resize runs at the end, since
// the layout is skipped while it is disabled.
void TForm1::StokAraBitti(bool basarili, int adet)
{
    araedit->setEnabled(true);
    musteritus->setEnabled(true);
    cxGrid1DBTableView1->attach();
    cxGrid1DBTableView1->endUpdate();
    araedit->selectAll();
    araedit->setFocus();
    gifstokara->stop();
    m_searchRunning = false;
    if (basarili) {
        // On success the tab shows the row count.
        SetTabCaption(sstoklistesi, CountCaption(adet, QStringLiteral("Stok Listesi")));
    } else {
        // On failure the set is emptied, so the grid shows no rows from the failed load.
        if (stok->active())
            stok->emptyDataSet();
        MessageDialog(ConnectionFailedText(), ui::Error, ui::OkOnly, ui::Ok);
        SetTabCaption(sstoklistesi, QStringLiteral("Stok Listesi"));
    }
    // The price cell is as wide as its widest line, so no price is cut in
    // the narrow layout.
    if (grid::Column *price = cxGrid1DBTableView1->column(QStringLiteral("cxGrid1DBTableView1FiyatBilgisi")))
        price->setMinimumWidth(FiyatBilgisiWidth(*stok, QFontMetrics(cxGrid1DBTableView1->view()->font())));
    // The layout waits while a search runs; catch up with the window now.
    cxGrid1Resize();
    emit searchFinished(basarili);
}

// For each price line, the column's largest value is formatted and measured with its label. If no
// row exceeds 0, or the set is inactive or lacks the field, that line is measured as its label
// plus 0.00.
int TForm1::FiyatBilgisiWidth(ds::DataSet &set, const QFontMetrics &metrics)
{
    // Every value shows with two decimals: the largest of each column makes
    // its line's widest text.
    const struct
    {
        const char16_t *label;
        const char *field;
    } lines[] = {{u"Liste Fiyatı: ", "LISTEFIYAT1"}, {u"Kampanyalı Fiyat: ", "KAMPFIYAT"}, {u"NetFiyat: ", "NETFIYAT"},
                 {u"KDV li Fiyat: ", "KDVDAHIL"}};
    int widest = 0;
    for (const auto &line : lines) {
        const ds::Field *f = set.active() ? set.findField(QLatin1StringView(line.field)) : nullptr;
        double largest = 0;
        // The KAMPFIYAT line is measured even though FiyatBilgisiText leaves it out for rows whose
        // campaign price is not above zero.
        for (int r = 0; f && r < set.recordCount(); ++r)
            largest = std::max(largest, f->asFloat(r));
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromUtf16(line.label)
                                                            + ds::formatNumber(largest, QStringLiteral("#,###,##0.00"))));
    }
    // The cell is drawn 10 pixels in from either side.
    return widest + 2 * 10 + 2;
}

void TForm1::ClearStockFilter()
{
    cxGrid1DBTableView1->clearFilters();
}

// ---------------------------------------------------------------- price cell

QString TForm1::FiyatBilgisiText(ds::DataSet &set, int row)
{
    // Builds up to four CRLF-terminated lines; with KAMPFIYAT at 0 in that row only three lines
    // appear: list, net and VAT-inclusive price.
    const QString crlf = QStringLiteral("\r\n");
    QString text = QStringLiteral("Liste Fiyatı: ") + money(set, "LISTEFIYAT1", row) + crlf;
    ds::Field *campaign = set.findField(QStringLiteral("KAMPFIYAT"));
    if (campaign && campaign->asFloat(row) > 0)
        text += QStringLiteral("Kampanyalı Fiyat: ") + money(set, "KAMPFIYAT", row) + crlf;
    text += QStringLiteral("NetFiyat: ") + money(set, "NETFIYAT", row) + crlf;
    text += QStringLiteral("KDV li Fiyat: ") + money(set, "KDVDAHIL", row) + crlf;
    return text;
}

void TForm1::cxGrid1DBTableView1FiyatBilgisiCustomDrawCell(QPainter *painter, const grid::CellPaint &cell,
                                                           bool &ADone)
{
    // A cell with no style of its own falls back to the grid's style.
    const grid::GridStyle &style = cell.style ? *cell.style : cxGrid1DBTableView1->gridStyle();
    // Unselected rows alternate colours, evenRow for row 0, 2, 4 and so on.
    QColor background = cell.selected ? style.selectionBackground
                                       : (cell.row % 2 == 0 ? style.evenRow : style.oddRow);
    painter->fillRect(cell.rect, background);
    // Without a set or for a row outside it, only the background is painted.
    if (cell.set && cell.row >= 0 && cell.row < cell.set->recordCount()) {
        // FiyatBilgisiText takes a non-const set, hence the cast.
        QString text = FiyatBilgisiText(const_cast<ds::DataSet &>(*cell.set), cell.row);
        // Line breaks become plain newlines and the trailing one is dropped, so it does not add an
        // empty last line to the vertical centring.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        painter->save();
        painter->setFont(cell.font);
        painter->setPen(cell.selected ? style.selectionText : QColor(Qt::black));
        painter->drawText(cell.rect.adjusted(10, 0, -10, 0), Qt::AlignRight | Qt::AlignVCenter | Qt::TextWordWrap,
                          text);
        painter->restore();
    }
    // Always reports the cell as fully drawn, text or not.
    ADone = true;
}

// ---------------------------------------------------------------- layouts

void TForm1::cxGrid1Resize()
{
    // Nothing is laid out before the widgets exist or while a search runs; StokAraBitti calls this
    // again when it ends.
    if (!araedit || !araedit->isEnabled() || !cxGrid1DBTableView1)
        return;
    grid::GridView *view = cxGrid1DBTableView1;
    const auto column = [view](const char *field) {
        return view->column(QStringLiteral("cxGrid1DBTableView1") + QLatin1StringView(field));
    };
    view->beginUpdate();
    grid::GridStyle style = view->gridStyle();
    // The choice follows the form's width, not the grid's.
    const bool wide = width() > 1152;
    // The wide layout shows only KDVDAHIL and LISTEFIYAT1 again; NETFIYAT and KAMPFIYAT keep
    // whatever visibility they had.
    if (wide) {
        column("KDVDAHIL")->setVisible(true);
        column("FiyatBilgisi")->setVisible(false);
        column("LISTEFIYAT1")->setVisible(true);
        style.rowHeight = 40;
    } else {
        column("KDVDAHIL")->setVisible(false);
        column("NETFIYAT")->setVisible(false);
        column("KAMPFIYAT")->setVisible(false);
        column("LISTEFIYAT1")->setVisible(false);
        column("FiyatBilgisi")->setVisible(true);
        style.rowHeight = 100;
    }
    // The style is reapplied only when the row height actually changes.
    if (style.rowHeight != view->gridStyle().rowHeight)
        view->setGridStyle(style);
    // Proportional widths come first; the narrow layout then overrides the OEM columns and the
    // summary column.
    view->applyProportionalWidths(view->width());
    if (!wide) {
        column("OEM1")->setWidth(80);
        column("OEM2")->setWidth(80);
        column("OEM3")->setWidth(80);
        // The summary column is never narrower than 150 pixels or its floor width, whichever is
        // larger.
        column("FiyatBilgisi")->setWidth(std::max(150, view->floorWidth(column("FiyatBilgisi"))));
    }
    view->endUpdate();
}

// ---------------------------------------------------------------- menu

void TForm1::S2Click()
{
    if (!m_searchRunning)
        cxGrid1DBTableView1DblClick();
}

void TForm1::S3Click()
{
    // Opens every order for the focused row's STOK_STOKNO; nothing happens while a search runs,
    // without a focused row or with an inactive set.
    const int row = cxGrid1DBTableView1->focusedRow();
    if (m_searchRunning || row < 0 || !stok->active())
        return;
    ShowAllOrders(stok->FieldByName(QStringLiteral("STOK_STOKNO")).field()->asInteger(row));
}

// ---------------------------------------------------------------- stock picture

bool TForm1::StokResmiAl(qint32 stokno, QImage &resim)
{
    // If the shared connection cannot be opened, returns false and resim is left as it was.
    if (!OpenWithRetry(*bagc, 1))
        return false;
    bool got = false;
    try {
        TServerMethods1Client proxy(bagc.get());
        qint64 boy = 0;
        // The server announces the picture's byte length in boy, and ReadAnnouncedStream reads the
        // stream into buffer against it.
        rpc::Stream *stream = proxy.ResimVer5(stokno, boy);
        QByteArray buffer;
        if (ReadAnnouncedStream(stream, boy, buffer)) {
            QImage image;
            // Only a successful JPEG decode replaces resim; any other outcome returns false with
            // resim untouched.
            if (image.loadFromData(buffer, "JPEG")) {
                resim = image;
                got = true;
            }
        }
    } catch (...) {
        // An exception is shown as a plain message, and the connection is still closed below.
        ui::plainMessage(CurrentErrorClassAndText());
    }
    // Once opened, the connection is closed on every path, success or failure.
    bagc->close();
    return got;
}

void TForm1::StokResimYukle(qint32 stokno, QLabel *resim)
{
    QImage image;
    // A null label skips the server request entirely, and a failed load leaves the label's current
    // picture in place.
    if (resim && StokResmiAl(stokno, image))
        resim->setPixmap(QPixmap::fromImage(image));
}
