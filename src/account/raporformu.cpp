// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "account/raporformu.h"

#include "core/beklesinu.h"
#include "core/datasetutils.h"
#include "core/gridexcel.h"
#include "core/utils.h"
#include "platform/dataset/dataset.h"
#include "platform/grid/gridview.h"
#include "platform/rpc/connection.h"
#include "platform/rpc/daynumber.h"
#include "platform/ui/gifanimator.h"
#include "platform/ui/messagedialog.h"
#include "remote/proxim.h"
#include "windowkit/stockcolumns.h"

#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

using stockcolumns::kPrice;

// Makes a report grid filling page. Summary names are the view name followed by the field, for
// example cxGrid2DBTableView1 and TUTAR give cxGrid2DBTableView1TUTAR. Because the column makers
// take the same view name, each grid passes its name to both.
grid::GridView *newReportGrid(QWidget *page, const QString &name, const QList<grid::ColumnSpec> &columns,
                              const QStringList &summed, const QString &counted, bool indicator)
{
    auto *view = new grid::GridView(page);
    view->setObjectName(name);
    grid::GridStyle style = grid::GridStyle::vs2010();
    QFont font(u"Tahoma"_s);
    font.setPixelSize(13);
    style.font = font;
    // Group footers stay visible even when groups are collapsed, which is what lets the collapsed
    // order report still show each representative's totals.
    style.groupFootersAlwaysVisible = true;
    // Only the orders grid gets a 12-pixel indicator column; 0 leaves it out.
    style.indicatorWidth = indicator ? 12 : 0;
    view->setGridStyle(style);
    view->setColumns(columns);
    QList<grid::SummarySpec> summaries;
    const QString money = QString::fromUtf16(kFloatDisplayFormat);
    for (const QString &field : summed)
        summaries.append({name + field, grid::SummarySpec::Sum, {}, money});
    // An empty counted field adds no count; the stock grid passes none.
    if (!counted.isEmpty())
        summaries.append({name + counted, grid::SummarySpec::Count, {}, {}});
    view->setSummaries(summaries);
    // The layout is set on page itself with no margins, so the grid fills the whole tab.
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    return view;
}

// Turkish captions, as the order list and the stock list word them, rather
// than the server's field names.
QList<grid::ColumnSpec> orderColumns(const QString &view)
{
    const stockcolumns::ColumnMaker col(view, grid::CellKind::Text);
    QList<grid::ColumnSpec> c;
    // The representative each group stands for: its name heads the group, on
    // a line that starts in the first column, which is therefore a shown one.
    grid::ColumnSpec group = col("SATICIADI", u"Temsilci"_s, 1, false, false);
    // Group index 0 makes the representative the first grouping level; the constructor's
    // setGroupColumns names the same field.
    group.groupIndex = 0;
    // The grouped column is hidden and sits second, so TARIH, the first column, is a shown one and
    // the group lines start there.
    c << col("TARIH", u"Tarih"_s, 1, true, true) << group
      << col("VERGI", u"Vergi Tutarı"_s, 1, true, true, grid::CellKind::Text, kPrice)
      << col("NETTUTAR", u"Net Tutar"_s, 1, true, true, grid::CellKind::Text, kPrice)
      << col("TUTAR", u"Tutar"_s, 1, true, true, grid::CellKind::Text, kPrice)
      << col("KARGO", u"Kargo Türü"_s, 1, true, true) << col("TESLIM", u"Teslim"_s, 1, true, true)
      << col("VEREN", u"Veren"_s, 1, true, true) << col("CARIKOD", u"Cari Kod"_s, 1, true, true)
      << col("CARIADI", u"Cari Adı"_s, 3, true, true) << col("DURUM", u"Durum"_s, 1, true, true)
      << col("KARGOADI", u"Kargo Adı"_s, 1, true, true) << col("IDNO", u"Sipariş No"_s, 1, false, true)
      << col("CARINO", u"Cari No"_s, 1, false, true) << col("KUR", u"Kur"_s, 1, false, true)
      << col("KURTL", u"Kur TL"_s, 1, false, true) << col("VERENIDNO", u"Veren No"_s, 1, false, true);
    return c;
}

QList<grid::ColumnSpec> stockColumns(const QString &view)
{
    const stockcolumns::ColumnMaker col(view, grid::CellKind::Text);
    QList<grid::ColumnSpec> c;
    c << col("BARKOD", u"Barkod"_s, 1, true, true) << col("KOD", u"Stok Kodu"_s, 1, true, true)
      << col("ADI", u"Açıklama"_s, 3, true, true) << col("DEPARTMAN", u"Departman"_s, 1, true, true)
      << col("MIKTAR", u"Miktar"_s, 1, true, true, grid::CellKind::Text, kPrice)
      << col("NETTUTAR", u"Net Tutar"_s, 1, true, true, grid::CellKind::Text, kPrice)
      << col("TLVERGI", u"Vergi"_s, 1, true, true, grid::CellKind::Text, kPrice)
      << col("TUTAR", u"Tutar"_s, 1, true, true, grid::CellKind::Text, kPrice);
    return c;
}

} // namespace

Traporform::Traporform(QWidget *AOwner)
    : QDialog(AOwner)
    , siparis(new ds::DataSet(this))
    , stok(new ds::DataSet(this))
{
    setObjectName(u"raporform"_s);
    setWindowTitle(u"Raporlar"_s);
    siparis->setObjectName(u"siparis"_s);
    stok->setObjectName(u"stok"_s);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    auto *top = new QFrame(this);
    top->setObjectName(u"Panel1"_s);
    top->setFixedHeight(41);
    auto *row = new QHBoxLayout(top);
    row->setContentsMargins(8, 4, 8, 4);
    auto *caption = new QLabel(u"Tarihler"_s, top);
    caption->setObjectName(u"Label1"_s);
    row->addWidget(caption);
    // Loops over the addresses of the two member pointers so both pickers get the same setup; the
    // object name is chosen by comparing those addresses.
    for (QDateEdit **picker : {&tarih1, &tarih2}) {
        *picker = new QDateEdit(top);
        (*picker)->setObjectName(picker == &tarih1 ? u"tarih1"_s : u"tarih2"_s);
        (*picker)->setCalendarPopup(true);
        (*picker)->setDisplayFormat(u"dd.MM.yyyy"_s);
        (*picker)->setMinimumWidth(130);
        row->addWidget(*picker);
    }
    Button1 = new QPushButton(u"Göster"_s, top);
    Button1->setObjectName(u"Button1"_s);
    Button1->setMinimumWidth(110);
    row->addWidget(Button1);
    gif = new ui::GifAnimator(top);
    gif->setObjectName(u"gif"_s);
    gif->setFixedSize(28, 28);
    // The animation stays hidden until a load starts it.
    gif->hide();
    row->addWidget(gif);
    row->addStretch(1);
    Button2 = new QPushButton(u"Excel Kaydet"_s, top);
    Button2->setObjectName(u"Button2"_s);
    row->addWidget(Button2);
    page->addWidget(top);

    cxPageControl1 = new QTabWidget(this);
    cxPageControl1->setObjectName(u"cxPageControl1"_s);
    tabsiparis = new QWidget(cxPageControl1);
    tabsiparis->setObjectName(u"tabsiparis"_s);
    tabstok = new QWidget(cxPageControl1);
    tabstok->setObjectName(u"tabstok"_s);
    cxPageControl1->addTab(tabsiparis, u"Alınan Siparişler"_s);
    cxPageControl1->addTab(tabstok, u"Satılan Stoklar"_s);
    page->addWidget(cxPageControl1, 1);

    cxGrid1DBTableView1 = newReportGrid(tabsiparis, u"cxGrid1DBTableView1"_s, orderColumns(u"cxGrid1DBTableView1"_s),
                                        {u"TUTAR"_s}, u"TARIH"_s, true);
    cxGrid2DBTableView1 = newReportGrid(tabstok, u"cxGrid2DBTableView1"_s, stockColumns(u"cxGrid2DBTableView1"_s),
                                        {u"MIKTAR"_s, u"NETTUTAR"_s, u"TLVERGI"_s, u"TUTAR"_s}, {}, false);
    cxGrid1DBTableView1->setDataSet(siparis);
    cxGrid2DBTableView1->setDataSet(stok);
    // Grouping on SATICIADI, the same field marked with groupIndex 0 in orderColumns.
    cxGrid1DBTableView1->setGroupColumns({u"SATICIADI"_s});

    connect(Button1, &QPushButton::clicked, this, &Traporform::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &Traporform::Button2Click);
    setWindowState(Qt::WindowMaximized);
    // FormCreate sets both dates to today, so the first report covers a single day.
    FormCreate();
}

Traporform::~Traporform() = default;

void Traporform::FormCreate()
{
    const QDate today = QDate::currentDate();
    tarih1->setDate(today);
    tarih2->setDate(today);
}

// Loads the report for the tab that is showing; any other current widget does nothing.
void Traporform::Button1Click()
{
    if (cxPageControl1->currentWidget() == tabsiparis)
        Yukle(true);
    else if (cxPageControl1->currentWidget() == tabstok)
        Yukle(false);
}

void Traporform::Button2Click()
{
    // The stock grid is exported only when its tab is current; otherwise the orders grid is.
    SaveGridToExcel(this, cxPageControl1->currentWidget() == tabstok ? *cxGrid2DBTableView1 : *cxGrid1DBTableView1);
}

void Traporform::Yukle(bool orders)
{
    // m_loading refuses a second load while one runs. With no bag connection, the click quietly
    // does nothing.
    if (m_loading || !bag)
        return;
    // The days as picked, with no time of day and in no particular order.
    const double first = rpc::dayNumber(tarih1->date());
    const double last = rpc::dayNumber(tarih2->date());
    // The result info is copied here on the UI thread, so the background work never reads sbilgi
    // itself.
    auto bilgi = std::make_shared<TSonucBilgisi>();
    bilgi->Kopyala(*sbilgi);
    // A cloned connection keeps the background call off the connection the window uses.
    std::shared_ptr<rpc::Connection> con = bag->clone();
    // rows and opened are shared with both lambdas by value, so they outlive the window if it
    // closes mid-load.
    auto rows = std::make_shared<ds::DataSet>();
    auto opened = std::make_shared<bool>(false);
    m_loading = true;
    Button1->setEnabled(false);
    gif->start();
    // The QPointer lets the completion see whether the window was destroyed while the call ran.
    const QPointer<Traporform> self(this);
    RunInBackground([=] {
        // If the connection cannot be opened, opened stays false and the completion reports a
        // connection failure.
        if (!OpenWithRetry(*con, 0))
            return;
        *opened = true;
        // Closes the connection on every way out of the lambda, including an exception from the
        // report call.
        struct Closing
        {
            rpc::Connection &c;
            ~Closing() { c.close(); }
        } closing{*con};
        TServerMethods1Client proxy(con.get());
        auto *copy = new TSonucBilgisi;
        copy->Kopyala(*bilgi);
        ds::DataSet *found = orders ? proxy.RaporAlinanSiparisler(copy, first, last)
                                    : proxy.RaporEnCokSatilanStoklar(copy, first, last);
        // A null result leaves rows inactive, which the completion treats as not loaded, without a
        // message.
        if (found)
            rows->takeOver(*found);
    })->Await([self, rows, opened, orders] {
        // Once the window is gone, nothing of it is touched and no signal is sent.
        if (!self)
            return;
        self->m_loading = false;
        self->Button1->setEnabled(true);
        self->gif->stop();
        // Loaded needs both an open connection and an active result. A good connection with no
        // result still ends in reportLoaded(false).
        const bool loaded = *opened && rows->active();
        if (!*opened)
            MessageDialog(ConnectionFailedText(), ui::Error, ui::OkOnly, ui::Ok);
        if (loaded) {
            ds::DataSet *target = orders ? self->siparis : self->stok;
            // The swap and the reformatting happen with the data set's controls disabled;
            // enableControls lets the bound grid refresh once afterwards.
            target->disableControls();
            target->takeOver(*rows);
            FloatFormatUygula(*target);
            // Only the stock report is moved to its first record.
            if (!orders)
                target->first();
            target->enableControls();
            // Each representative first shows as one line with its footer.
            grid::GridView *view = orders ? self->cxGrid1DBTableView1 : self->cxGrid2DBTableView1;
            view->bestFit();
            // Collapsing after the fit leaves one line per representative with its always-visible
            // footer.
            view->collapseAll();
        }
        // Emitted on every completion while the window exists, whether the load failed or
        // succeeded.
        emit self->reportLoaded(loaded);
    });
}
