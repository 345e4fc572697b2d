// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The basket page: the basket grid with its ticks and totals, line changes and
// deletes, the delivery choice, the note, sending the order and the
// spreadsheet export.
#include "mainwindow/Unit1.h"
#include "windowkit/remotecall.h"
#include "windowkit/stockcolumns.h"

#include "core/beklesinu.h"
#include "core/datasetutils.h"
#include "core/gridexcel.h"
#include "core/ordertotals.h"
#include "core/utils.h"
#include "orders/ONAYSIPU.h"
#include "platform/dataset/dataset.h"
#include "platform/grid/gridview.h"
#include "platform/rpc/connection.h"
#include "platform/ui/gifanimator.h"
#include "platform/ui/messagedialog.h"
#include "platform/ui/pictures.h"
#include "remote/baglantiu.h"
#include "remote/proxim.h"
#include "windowkit/ordertotalsbox.h"
#include "windowkit/radiogroup.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <memory>

using grid::CellKind;
using grid::ColumnSpec;

namespace {

// The format for the basket's summary sums and for the order totals box.
const QString kMoneyFormat = QStringLiteral("#,###,##0.00");
// The tick column's caption. Deitir1Click compares the focused column's caption with it to choose
// between toggling the tick and opening the line's detail.
const QString kSelectCaption = QStringLiteral("Seç");
// Removed from the server's acceptance text by AcceptanceText, so only the rest of the message
// reaches the label.
const QString kRefusalSentence = QStringLiteral("Siparişiniz Sistem Tarafından Alınmıyor !\r\n");

void warn(const QString &text)
{
    MessageDialog(text, ui::Warning, ui::OkOnly, ui::Ok);
}

void inform(const QString &text)
{
    MessageDialog(text, ui::Information, ui::OkOnly, ui::Ok);
}

bool confirmed(const QString &text)
{
    return MessageDialog(text, ui::Confirmation, ui::YesNo, ui::No) == ui::mrYes;
}

// The basket grid's column table: the shown columns in order, then the ones
// the user may add from the chooser, then the ones kept out of it.
QList<ColumnSpec> basketColumns()
{
    // Every column's object name is "cxGridDBTableView1" plus its field. The summaries below refer
    // to columns by these names, for example cxGridDBTableView1MIKTAR.
    const auto col = [](const char *field, const QString &caption, int weight, int width, bool shown, bool offered,
                        CellKind kind = CellKind::Text, Qt::Alignment align = {}) {
        ColumnSpec c;
        c.objectName = QStringLiteral("cxGridDBTableView1") + QLatin1StringView(field);
        c.field = QLatin1StringView(field);
        c.caption = caption;
        c.weight = weight;
        c.width = width;
        c.shown = shown;
        c.offered = offered;
        c.kind = kind;
        c.alignment = align;
        return c;
    };
    // shown sets both flags; chooser is out of view but offered, at width 84; hidden is neither
    // shown nor offered.
    const auto shown = [&col](const char *field, const QString &caption, int weight, int width) {
        return col(field, caption, weight, width, true, true);
    };
    const auto chooser = [&col](const char *field, const QString &caption = {}) {
        return col(field, caption, 1, 84, false, true);
    };
    const auto hidden = [&col](const char *field, const QString &caption = {}) {
        return col(field, caption, 1, 84, false, false);
    };
    QList<ColumnSpec> c;
    // SEC leads the grid and is shown but not offered. INDIRIMYAZI is the one shown column given
    // width 0.
    c << col("SEC", kSelectCaption, 1, 74, true, false, CellKind::Tick, Qt::AlignCenter)
      << shown("VERILISTARIHI", QStringLiteral("Sipariş Tarihi"), 1, 84)
      << shown("BARKOD", QStringLiteral("Barkod"), 2, 196)
      << shown("FINISHKOD", QStringLiteral("FinishKod"), 2, 169)
      << shown("OEMNO", QStringLiteral("OEMNo"), 2, 178)
      << shown("STOKADI", QStringLiteral("Stok Açıklama"), 3, 291)
      << shown("MIKTAR", QStringLiteral("Miktar"), 1, 84)
      << shown("BIRIMFIYAT", QStringLiteral("Birim Fiyat"), 1, 84)
      << shown("TUTAR", QStringLiteral("Tutar"), 1, 84)
      << col("INDIRIMYAZI", QStringLiteral("İndirim Oran"), 2, 0, true, true, CellKind::Text, Qt::AlignCenter)
      << shown("NETBIRIMFIYAT", QStringLiteral("Net Fiyat"), 1, 84)
      << shown("KDV", QString(), 1, 84)
      << shown("VERGITUTARI", QStringLiteral("Vergi Tutarı"), 1, 84)
      << shown("NETTUTAR", QStringLiteral("Net Tutar"), 1, 84)
      << shown("VEREN", QStringLiteral("Veren"), 1, 133)
      << col("DURUM", QStringLiteral("Durum"), 1, 74, true, true, CellKind::StatusPicture, Qt::AlignCenter);
    c << chooser("SIPARISNO", QStringLiteral("Sipariş No")) << chooser("TARIH", QStringLiteral("Tarih"))
      << chooser("KUR", QStringLiteral("Kur")) << chooser("SAAT", QStringLiteral("Saat"))
      << chooser("ACIKLAMA", QStringLiteral("Açıklama")) << chooser("OEM1") << chooser("OEM2") << chooser("OEM3")
      << chooser("OEM4") << chooser("DIGERADI") << chooser("DPKOD") << chooser("MARKA", QStringLiteral("Marka"))
      << chooser("MODEL", QStringLiteral("Model")) << chooser("ANAGRUP", QStringLiteral("Ana Grup"))
      << chooser("OZELKOD", QStringLiteral("Özel Kod")) << chooser("PKOD") << chooser("INDIRIMORANI4");
    c << hidden("SIRANO") << hidden("CARINO") << hidden("AKTAR") << hidden("STOKNO")
      << hidden("INDIRIMORANI1", QStringLiteral("İndirim Oranı %")) << hidden("INDIRIMORANI2")
      << hidden("INDIRIMORANI3") << hidden("INDIRIMTUTAR", QStringLiteral("İndirim Tutar")) << hidden("KURTL")
      << hidden("VERENIDNO") << hidden("TESLIMID") << hidden("KARGOID") << hidden("IDNO") << hidden("VERENSIRANO")
      << hidden("CARIKOD", QStringLiteral("Cari Kod")) << hidden("CARIADI", QStringLiteral("Cari Adı"))
      << hidden("STOK_STOKNO") << hidden("URETICIKODU") << hidden("KALAN", QStringLiteral("Kalan"));
    return c;
}

} // namespace

// ---------------------------------------------------------------- page structure

void TForm1::setupBasketPage()
{
    // Stacks the grid, the selection strip and the order strip with no margins or gaps. Only the
    // grid is added with stretch 1.
    auto *page = new QVBoxLayout(ssepet);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Deitir1 = PopupMenu1->addAction(QStringLiteral("Satır Değiştir"));
    PopupMenu1->addSeparator();
    SatrSil1 = PopupMenu1->addAction(QStringLiteral("Satır Sil"));
    PopupMenu1->addSeparator();
    HepsiniSil1 = PopupMenu1->addAction(QStringLiteral("Hepsini Sil"));
    Deitir1->setObjectName(QStringLiteral("Deitir1"));
    SatrSil1->setObjectName(QStringLiteral("SatrSil1"));
    HepsiniSil1->setObjectName(QStringLiteral("HepsiniSil1"));
    connect(Deitir1, &QAction::triggered, this, &TForm1::Deitir1Click);
    connect(SatrSil1, &QAction::triggered, this, &TForm1::SatrSil1Click);
    connect(HepsiniSil1, &QAction::triggered, this, &TForm1::HepsiniSil1Click);

    // The grid.
    cxGridDBTableView1 = new grid::GridView(ssepet);
    cxGridDBTableView1->setObjectName(QStringLiteral("cxGridDBTableView1"));
    grid::GridStyle style = stockcolumns::listGridStyle(QStringLiteral("Tahoma"), 13, false);
    style.focusRect = false;
    cxGridDBTableView1->setGridStyle(style);
    cxGridDBTableView1->setColumns(basketColumns());
    stockcolumns::setPictureColumns(cxGridDBTableView1);
    // BARKOD and STOKADI are frozen, so the code and the description stay visible while the other
    // columns scroll.
    cxGridDBTableView1->setFrozenFields({QStringLiteral("BARKOD"), QStringLiteral("STOKADI")});
    // Counts lines on the date column and sums quantity and net amount, using the money format.
    cxGridDBTableView1->setSummaries({
        {QStringLiteral("cxGridDBTableView1VERILISTARIHI"), grid::SummarySpec::Count, {}, {}},
        {QStringLiteral("cxGridDBTableView1MIKTAR"), grid::SummarySpec::Sum, {}, kMoneyFormat},
        {QStringLiteral("cxGridDBTableView1NETTUTAR"), grid::SummarySpec::Sum, {}, kMoneyFormat},
    });
    cxGridDBTableView1->setContextMenu(PopupMenu1);
    cxGridDBTableView1->setDataSet(sepet);
    // The clicked column is focused first, because Deitir1Click decides by the focused column. A
    // double click on SEC toggles the tick; anywhere else it opens the line's stock detail.
    connect(cxGridDBTableView1, &grid::GridView::doubleClicked, this, [this](int, grid::Column *column) {
        if (column)
            cxGridDBTableView1->setFocusedColumn(column);
        cxGridDBTableView1DblClick();
    });
    // The keyboard does what the mouse does: Enter opens the line's change
    // dialog, the space bar ticks or unticks it.
    connect(cxGridDBTableView1, &grid::GridView::enterPressed, this, [this](int row) {
        // Unlike a double click, Enter always opens the detail, whatever column is focused.
        reportingErrors([this, row] {
            // Skipped while a basket job is running or queued, since the job may replace the rows.
            if (row < 0 || !sepet->active() || basketBusy())
                return;
            const int sirano = sepet->FieldByName(QStringLiteral("SIRANO")).field()->asInteger(row);
            // locate makes this line the set's current record, which the detail and the tick
            // handlers read.
            if (sepet->locate(QStringLiteral("SIRANO"), sirano))
                ShowStockDetailForBasketLine(sirano);
        });
    });
    connect(cxGridDBTableView1, &grid::GridView::spacePressed, this, [this](int row) {
        if (row < 0 || !sepet->active() || basketBusy())
            return;
        const int sirano = sepet->FieldByName(QStringLiteral("SIRANO")).field()->asInteger(row);
        if (sepet->locate(QStringLiteral("SIRANO"), sirano))
            TickCurrentBasketLine(sepet->FieldByName(QStringLiteral("SEC")).AsInteger() == 0 ? 1 : 0);
    });
    connect(cxGridDBTableView1, &grid::GridView::resized, this, &TForm1::cxGrid2Resize);
    page->addWidget(cxGridDBTableView1, 1);

    // The selection strip.
    panelsec = new QFrame(ssepet);
    panelsec->setObjectName(QStringLiteral("panelsec"));
    panelsec->setFixedHeight(41);
    auto *strip = new QHBoxLayout(panelsec);
    strip->setContentsMargins(4, 4, 4, 4);
    Button4 = new QPushButton(QStringLiteral("Hepsini Seç"), panelsec);
    Button4->setObjectName(QStringLiteral("Button4"));
    Button5 = new QPushButton(QStringLiteral("Seçimleri Kaldır"), panelsec);
    Button5->setObjectName(QStringLiteral("Button5"));
    for (QPushButton *b : {Button4, Button5}) {
        b->setFixedWidth(150);
        strip->addWidget(b);
    }
    lblbakiyebilgi = new QLabel(panelsec);
    lblbakiyebilgi->setObjectName(QStringLiteral("lblbakiyebilgi"));
    QFont infoFont(QStringLiteral("Tahoma"));
    infoFont.setPixelSize(13);
    infoFont.setBold(true);
    lblbakiyebilgi->setFont(infoFont);
    // The red label shows the text set by the acceptance check in ssepetShow.
    lblbakiyebilgi->setStyleSheet(QStringLiteral("color: red;"));
    lblbakiyebilgi->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    strip->addWidget(lblbakiyebilgi, 1);
    connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
    page->addWidget(panelsec);

    // The order strip: delivery, note and totals, the two buttons.
    Panel4 = new QFrame(ssepet);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Panel4->setFixedHeight(131);
    auto *order = new QHBoxLayout(Panel4);
    order->setContentsMargins(4, 2, 4, 4);
    teslimbox = new TRadioGroup(QStringLiteral("Teslim Durumu"), Panel4);
    teslimbox->setObjectName(QStringLiteral("teslimbox"));
    teslimbox->setFixedWidth(230);
    order->addWidget(teslimbox);

    auto *mesaj = new QGroupBox(QStringLiteral("Mesaj"), Panel4);
    mesaj->setObjectName(QStringLiteral("GroupBox1"));
    auto *mesajRow = new QHBoxLayout(mesaj);
    mesajRow->setContentsMargins(6, 2, 6, 4);
    aciklamagir = new QPlainTextEdit(mesaj);
    aciklamagir->setObjectName(QStringLiteral("aciklamagir"));
    // Tab goes on to the buttons rather than into the note.
    aciklamagir->setTabChangesFocus(true);
    QFont noteFont = aciklamagir->font();
    noteFont.setBold(true);
    aciklamagir->setFont(noteFont);
    mesajRow->addWidget(aciklamagir, 1);

    toplampanel = new OrderTotalsBox(mesaj);
    toplampanel->setObjectName(QStringLiteral("toplampanel"));
    toplampanel->setFixedWidth(270);
    // The total labels are aliases of the totals box's own labels. OrderSummary reads
    // geneltoplaml's text as the order amount.
    aratoplaml = toplampanel->aratoplaml;
    indiriml = toplampanel->indiriml;
    nettutarl = toplampanel->nettutarl;
    vergil = toplampanel->vergil;
    geneltoplaml = toplampanel->geneltoplaml;
    mesajRow->addWidget(toplampanel);
    order->addWidget(mesaj, 1);

    auto *buttons = new QVBoxLayout;
    Button1 = new QPushButton(QStringLiteral("Gönder"), Panel4);
    Button1->setObjectName(QStringLiteral("Button1"));
    // Gönder is the default button of the page.
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Excel Kaydet"), Panel4);
    Button2->setObjectName(QStringLiteral("Button2"));
    for (QPushButton *b : {Button1, Button2}) {
        b->setFixedSize(130, 50);
        buttons->addWidget(b);
    }
    Button1->setIcon(QIcon(ui::picture(QStringLiteral("tab-basket"))));
    order->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    page->addWidget(Panel4);
}

void TForm1::cxGrid2Resize()
{
    // While a job runs the grid is left as it is. SetBasketWaiting(false) fits it when the queue
    // empties.
    if (!basketBusy())
        FitListGrid(cxGridDBTableView1);
}

// ---------------------------------------------------------------- basket jobs

bool TForm1::basketBusy() const
{
    // Busy while a job runs or any job waits in the queue.
    return m_basketJobRunning || !m_basketJobs.empty();
}

void TForm1::SetBasketWaiting(bool waiting)
{
    // The grid and the buttons act on the rows on screen; while the server is
    // asked they wait, the rest of the window does not.
    for (QWidget *control : {static_cast<QWidget *>(cxGridDBTableView1), static_cast<QWidget *>(Button1),
                             static_cast<QWidget *>(Button4), static_cast<QWidget *>(Button5)})
        control->setEnabled(!waiting);
    if (waiting) {
        gifsepet->start();
    } else {
        // The gif is stopped before fitting, so the grid's final width is used.
        gifsepet->stop();
        // A resize while the grid waited is caught up with now.
        FitListGrid(cxGridDBTableView1);
    }
}

// Jobs run one at a time, in the order queued. When one is already running, its continuation
// starts the next.
void TForm1::RunBasketJob(BasketWork work, std::function<void(const BasketJob &)> done)
{
    m_basketJobs.push_back({std::move(work), std::move(done)});
    if (!m_basketJobRunning)
        StartNextBasketJob();
}

void TForm1::StartNextBasketJob()
{
    // The flag is set first, so any RunBasketJob call made meanwhile only queues its job.
    m_basketJobRunning = true;
    SetBasketWaiting(true);
    // Each job gets its own clone, used only on the worker thread.
    std::shared_ptr<rpc::Connection> clone = bagc->clone();
    // The result object is shared between the worker, which fills it, and the continuation, which
    // reads it.
    auto job = std::make_shared<BasketJob>();
    // The work is copied, and the entry stays at the front of the queue until the continuation,
    // which keeps basketBusy true the whole time.
    BasketWork work = m_basketJobs.front().work;
    const QPointer<TForm1> self(this);
    RunInBackground([clone, job, work] {
        try {
            work(*clone, *job);
        } catch (...) {
            // A throw is turned into error text and the clone is closed. The continuation then
            // reports the error on the UI thread.
            job->error = CurrentErrorText();
            clone->close();
        }
    })->Await([self, job] {
        if (!self)
            return;
        // Cleared before done runs, so a RunBasketJob call from done starts its job at once rather
        // than only queueing it.
        self->m_basketJobRunning = false;
        // done is moved out before pop_front, which destroys the entry.
        std::function<void(const BasketJob &)> done = std::move(self->m_basketJobs.front().done);
        self->m_basketJobs.pop_front();
        // Controls are re-enabled only when the queue is empty.
        if (self->m_basketJobs.empty())
            self->SetBasketWaiting(false);
        // A fetched basket is shown before done runs, so a continuation such as Button1Click's
        // reads the refreshed rows.
        if (job->reloaded)
            self->ShowBasket(job->packet);
        if (!job->error.isEmpty())
            ui::reportError(job->error);
        if (done)
            done(*job);
        // The form may be gone after done returns, for instance if it closed during a dialog shown
        // by done.
        if (!self)
            return;
        // What the continuation asked for may have started already.
        if (!self->m_basketJobRunning && !self->m_basketJobs.empty())
            self->StartNextBasketJob();
        emit self->basketJobFinished();
    });
}

// ---------------------------------------------------------------- loading

void TForm1::ssepetShow()
{
    const int carino = sbilgi->CARINO();
    RunBasketJob(
        [carino](rpc::Connection &connection, BasketJob &job) {
            FetchBasket(connection, carino, job);
            LoadDeliveryOptions(connection, job);
        },
        [this](const BasketJob &job) { ShowDeliveryOptions(job); });

    // Whether orders are accepted is asked on a thread of its own, over a
    // clone made here; only the label is touched, back on this thread.
    std::shared_ptr<rpc::Connection> clone = bagc->clone();
    QPointer<TForm1> self(this);
    // The acceptance check runs on its own thread with its own clone, so it does not wait behind
    // queued basket jobs.
    QThread *worker = QThread::create([clone, carino, self] {
        const QString text = CheckOrderAcceptance(*clone, carino);
        // Queued to qApp, so the label is set on the main thread, and only if the form still
        // exists.
        QMetaObject::invokeMethod(qApp, [self, text] {
            if (!self)
                return;
            self->lblbakiyebilgi->setText(text);
            emit self->orderAcceptanceChecked(text);
        }, Qt::QueuedConnection);
    });
    // The thread object deletes itself once the check has finished.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void TForm1::LoadBasket(std::function<void(bool loaded)> then)
{
    const int carino = sbilgi->CARINO();
    // then receives job.reloaded, which is true only when a basket packet was received.
    RunBasketJob([carino](rpc::Connection &connection, BasketJob &job) { FetchBasket(connection, carino, job); },
                 [then = std::move(then)](const BasketJob &job) {
                     if (then)
                         then(job.reloaded);
                 });
}

bool TForm1::FetchBasket(rpc::Connection &connection, int carino, BasketJob &job)
{
    return callRemote(connection, [&](TServerMethods1Client &proxy) {
        // reloaded is set only after SepetVer2 returns. A call that does not complete leaves the
        // shown basket untouched.
        job.packet = proxy.SepetVer2(carino);
        job.reloaded = true;
    });
}

void TForm1::ShowBasket(const QByteArray &packet)
{
    if (!sepet->loadPacket(packet)) {
        ui::reportError(QStringLiteral("Sepet bilgisi okunamadı."));
        return;
    }
    // The formatting of the reloaded rows is bracketed by disable and enable controls.
    sepet->disableControls();
    FloatFormatUygula(*sepet);
    // The order date alone fits its column; the time is under "Saat".
    if (ds::Field *date = sepet->findField(QStringLiteral("VERILISTARIHI")))
        date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    sepet->enableControls();
    // The tab caption is rebuilt with the new record count.
    SetTabCaption(ssepet, CountCaption(sepet->recordCount(), QStringLiteral("Sepet")));
    ComputeBasketTotals();
    FitListGrid(cxGridDBTableView1);
}

void TForm1::ComputeBasketTotals()
{
    toplampanel->Show(SumOrderLines(*sepet, true), kMoneyFormat);
}

bool TForm1::LoadDeliveryOptions(rpc::Connection &connection, BasketJob &job)
{
    return callRemote(connection, [&](TServerMethods1Client &proxy) {
        ds::DataSet *result = proxy.TeslimVer();
        job.deliveries.clear();
        // A null result, or one with fewer than two fields, gives an empty list. deliveriesLoaded
        // is still set, so the box is cleared.
        for (int row = 0; result && result->fieldCount() >= 2 && row < result->recordCount(); ++row)
            job.deliveries.append({result->field(0)->asInteger(row), result->field(1)->asString(row)});
        // Set only when the call runs, which lets ShowDeliveryOptions tell "no options" from "not
        // asked".
        job.deliveriesLoaded = true;
    });
}

void TForm1::ShowDeliveryOptions(const BasketJob &job)
{
    if (!job.deliveriesLoaded)
        return;
    teslimbox->Clear();
    for (const auto &[id, name] : job.deliveries)
        teslimbox->AddItem(name, id);
    // With two or more options the second is preselected; otherwise index 0 is used.
    teslimbox->SetItemIndex(teslimbox->Count() > 1 ? 1 : 0);
}

// ---------------------------------------------------------------- acceptance

QString TForm1::AcceptanceText(const QString &serverText)
{
    // Blanks and control characters are trimmed at both ends.
    qsizetype first = 0;
    // Any character at or below the space is trimmed at each end. For example, "\r\n A B \r\n"
    // becomes "A B".
    qsizetype last = serverText.size();
    while (first < last && serverText.at(first).unicode() <= u' ')
        ++first;
    while (last > first && serverText.at(last - 1).unicode() <= u' ')
        --last;
    QString text = serverText.mid(first, last - first);
    // The refusal sentence is removed wherever it appears, and the remaining line breaks become
    // spaces so the label keeps one line. For example, kRefusalSentence followed by "X\r\nY" gives
    // "X Y".
    text.remove(kRefusalSentence, Qt::CaseSensitive);
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    return text;
}

QString TForm1::CheckOrderAcceptance(rpc::Connection &connection, int carino)
{
    QString result;
    // If the connection does not open, the label is cleared with an empty text.
    if (!OpenWithRetry(connection, 1))
        return result;
    try {
        TServerMethods1Client proxy(&connection);
        result = AcceptanceText(proxy.SiparisAlinirmi(carino));
    } catch (...) {
        result.clear();
    }
    // The clone serves this one call and is closed after it, whether or not it succeeded.
    connection.close();
    return result;
}

// ---------------------------------------------------------------- selection

bool TForm1::SetBasketLineSelection(rpc::Connection &connection, int sirano, int secim, QString *error)
{
    try {
        // Returns false when the call is not made. An exception from the call itself is caught
        // below.
        return callRemote(connection, [&](TServerMethods1Client &proxy) { proxy.SepetSecimGuncelle(sirano, secim); });
    } catch (...) {
        // A connection that would not open has told the user already; an
        // error of the call itself is told by the job.
        if (error)
            *error = CurrentErrorText();
        return false;
    }
}

namespace {

// Sets the SEC of the basket line \a sirano on screen.
void showTick(ds::DataSet &sepet, int sirano, int secim)
{
    // Does nothing when the basket is inactive or the line is no longer in it, for example after a
    // reload.
    if (!sepet.active() || !sepet.locate(QStringLiteral("SIRANO"), sirano))
        return;
    // edit and post change only the local set; the server is updated by the job.
    sepet.edit();
    sepet.FieldByName(QStringLiteral("SEC")).setValue(secim);
    sepet.post();
}

} // namespace

void TForm1::TickCurrentBasketLine(int secim)
{
    // Reads the current record, which the callers have located.
    const int sirano = sepet->FieldByName(QStringLiteral("SIRANO")).AsInteger();
    // The tick before the change, restored if the server refuses the new one.
    const int before = sepet->FieldByName(QStringLiteral("SEC")).AsInteger();
    // The tick and the totals change at once, before the server answers.
    showTick(*sepet, sirano, secim);
    ComputeBasketTotals();
    RunBasketJob(
        [sirano, secim](rpc::Connection &connection, BasketJob &job) {
            // A result of 1 means the server stored the tick.
            job.result = SetBasketLineSelection(connection, sirano, secim, &job.error) ? 1 : 0;
        },
        [this, sirano, before](const BasketJob &job) {
            if (job.result == 1)
                return;
            // The order is made of the ticks the server holds: a tick it did
            // not store must not show, or the totals would count a line it
            // will not order.
            showTick(*sepet, sirano, before);
            ComputeBasketTotals();
        });
}

void TForm1::SelectAllBasketLines(int secim)
{
    // Keys are collected first, because each showTick call moves the current record.
    QList<std::pair<int, int>> lines; // key and tick before
    const ds::Field *sec = sepet->findField(QStringLiteral("SEC"));
    const ds::Field *key = sepet->findField(QStringLiteral("SIRANO"));
    for (int row = 0; sepet->active() && sec && key && row < sepet->recordCount(); ++row)
        lines.append({key->asInteger(row), sec->asInteger(row)});
    for (const auto &line : std::as_const(lines))
        showTick(*sepet, line.first, secim);
    ComputeBasketTotals();
    RunBasketJob(
        [lines, secim](rpc::Connection &connection, BasketJob &job) {
            // The rest would fail alike: stop at the first line not stored.
            for (const auto &line : lines) {
                // job.result counts the lines stored before the first failure.
                if (!SetBasketLineSelection(connection, line.first, secim, &job.error))
                    return;
                ++job.result;
            }
        },
        [this, lines](const BasketJob &job) {
            for (qsizetype i = job.result; i < lines.size(); ++i)
                showTick(*sepet, lines[i].first, lines[i].second);
            ComputeBasketTotals();
            // Focus returns to araedit, with its text selected, when it is enabled.
            if (araedit->isEnabled()) {
                araedit->selectAll();
                araedit->setFocus();
            }
        });
}

void TForm1::Button4Click()
{
    // 1 ticks every line; Button5 passes 0 to clear them all.
    SelectAllBasketLines(1);
}

void TForm1::Button5Click()
{
    SelectAllBasketLines(0);
}

void TForm1::cxGridDBTableView1DblClick()
{
    Deitir1Click();
}

void TForm1::Deitir1Click()
{
    reportingErrors([this] {
        const int row = cxGridDBTableView1->focusedRow();
        if (row < 0 || !sepet->active() || basketBusy())
            return;
        const int sirano = sepet->FieldByName(QStringLiteral("SIRANO")).field()->asInteger(row);
        if (!sepet->locate(QStringLiteral("SIRANO"), sirano))
            return;
        grid::Column *column = cxGridDBTableView1->focusedColumn();
        // A null focused column also opens the detail.
        if (!column || column->caption() != kSelectCaption) {
            ShowStockDetailForBasketLine(sirano);
            return;
        }
        // Toggles the line's tick as the space bar does.
        TickCurrentBasketLine(sepet->FieldByName(QStringLiteral("SEC")).AsInteger() == 0 ? 1 : 0);
    });
}

// ---------------------------------------------------------------- deleting

void TForm1::SatrSil1Click()
{
    reportingErrors([this] {
        const int row = cxGridDBTableView1->focusedRow();
        if (row < 0 || !sepet->active() || basketBusy())
            return;
        const int sirano = sepet->FieldByName(QStringLiteral("SIRANO")).field()->asInteger(row);
        // Makes the line current, so the description below is read from it.
        sepet->locate(QStringLiteral("SIRANO"), sirano);
        if (!confirmed(QStringLiteral("Satırı silmek istiyor musunuz ")))
            return;
        auto bilgi = std::make_shared<TSonucBilgisi>();
        bilgi->Kopyala(*sbilgi);
        // The barcode and the description are joined with a dash and sent with the delete.
        const QString description = sepet->FieldByName(QStringLiteral("BARKOD")).AsString() + QLatin1Char('-')
                                    + sepet->FieldByName(QStringLiteral("STOKADI")).AsString();
        RunBasketJob(
            [bilgi, sirano, description](rpc::Connection &connection, BasketJob &job) {
                // reached is true only when the delete call was made. The basket is then fetched
                // on the same connection, and the continuation shows it.
                job.reached = callRemote(connection, [&](TServerMethods1Client &proxy) {
                    // Each call is given a fresh copy of the account info, released into the call.
                    auto copy = std::make_unique<TSonucBilgisi>();
                    copy->Kopyala(*bilgi);
                    proxy.SepetSatirSil(copy.release(), sirano, description);
                });
                if (job.reached)
                    FetchBasket(connection, bilgi->CARINO(), job);
            },
            [](const BasketJob &job) {
                // Confirmation appears only when the delete got through; errors come through the
                // job's error text.
                if (job.reached)
                    inform(QStringLiteral("Satır silindi !"));
            });
    });
}

void TForm1::HepsiniSil1Click()
{
    reportingErrors([this] {
        // Nothing to delete on an empty basket, and nothing while a job runs.
        if (!HasRows(*sepet) || basketBusy())
            return;
        if (!confirmed(QStringLiteral("Tüm Sepeti Silmek İstiyor musunuz ")))
            return;
        auto bilgi = std::make_shared<TSonucBilgisi>();
        bilgi->Kopyala(*sbilgi);
        RunBasketJob(
            [bilgi](rpc::Connection &connection, BasketJob &job) {
                job.reached = callRemote(connection, [&](TServerMethods1Client &proxy) {
                    auto copy = std::make_unique<TSonucBilgisi>();
                    copy->Kopyala(*bilgi);
                    proxy.SepetHepsiniSil(copy.release());
                });
                if (job.reached)
                    FetchBasket(connection, bilgi->CARINO(), job);
            },
            [](const BasketJob &job) {
                if (job.reached)
                    inform(QStringLiteral("Sepet Silindi !"));
            });
    });
}

// ---------------------------------------------------------------- sending

QString TForm1::OrderSummary() const
{
    const QString crlf = QStringLiteral("\r\n");
    // The confirmation text: user, account, chosen delivery, the grand total as the totals box
    // shows it, and the note.
    return QStringLiteral("Kullanıcı: ") + sbilgi->ADI() + crlf
           + QStringLiteral("Cari     : ") + sbilgi->CariAdi() + crlf
           + QStringLiteral("Teslim   : ") + teslimbox->ItemText(teslimbox->ItemIndex()) + crlf + crlf
           + QStringLiteral("Tutar    : ") + geneltoplaml->text() + crlf
           + QStringLiteral("Açıklama : ") + aciklamagir->toPlainText();
}

namespace {

// The SIRANOs of lines whose SEC is exactly 1, in row order. The list is empty when the basket is
// inactive or either field is missing.
QList<int> tickedLines(ds::DataSet &sepet)
{
    QList<int> lines;
    const ds::Field *sec = sepet.findField(QStringLiteral("SEC"));
    const ds::Field *sirano = sepet.findField(QStringLiteral("SIRANO"));
    for (int row = 0; sepet.active() && sec && sirano && row < sepet.recordCount(); ++row) {
        if (sec->asInteger(row) == 1)
            lines << sirano->asInteger(row);
    }
    return lines;
}

void sendFailed()
{
    MessageDialog(QStringLiteral("Sipariş Göndermede Hata"), ui::Error, ui::OkOnly, ui::Ok);
}

} // namespace

void TForm1::Button1Click()
{
    if (basketBusy())
        return;
    // The server orders the lines it holds as ticked: reload them first, so
    // that the summary's amount is that of the lines that will be ordered.
    const QList<int> shown = tickedLines(*sepet);
    LoadBasket([this, shown](bool loaded) {
        if (!loaded) {
            sendFailed();
            return;
        }
        // The comparison is an ordered list equality, so any difference in the ticked lines stops
        // the send and leaves the reloaded basket on screen.
        if (tickedLines(*sepet) != shown) {
            warn(QStringLiteral("Sepetteki seçimler sunucudakinden farklıydı, sepet yenilendi.\r\n"
                                "Lütfen seçimleri kontrol edip tekrar gönderiniz !"));
            return;
        }
        if (!SeciliSatirVar(*sepet)) {
            warn(QStringLiteral("Gönderilecek Parça Yok "));
            return;
        }
        if (teslimbox->ItemIndex() < 0) {
            warn(QStringLiteral("Lütfen Teslim Durumu Seçiniz !"));
            return;
        }
        // The value sent is the id stored with the chosen item, not its index.
        const int teslim = teslimbox->ItemId(teslimbox->ItemIndex());
        {
            // The confirmation dialog lives only in this block and is gone before the job is
            // queued.
            TONAYSIP confirmation(this);
            confirmation.SetSummary(OrderSummary());
            if (ui::execModal(&confirmation) != QDialog::Accepted)
                return;
        }
        auto bilgi = std::make_shared<TSonucBilgisi>();
        bilgi->Kopyala(*sbilgi);
        // The note is read now; later edits do not change what is sent.
        const QString note = aciklamagir->toPlainText();
        RunBasketJob(
            [bilgi, teslim, note](rpc::Connection &connection, BasketJob &job) {
                // After a successful save the basket is fetched again, so the ordered lines appear
                // updated.
                job.saved = SaveOrder(connection, *bilgi, teslim, note);
                if (job.saved)
                    FetchBasket(connection, bilgi->CARINO(), job);
            },
            [this](const BasketJob &job) {
                if (!job.saved) {
                    sendFailed();
                    return;
                }
                inform(QStringLiteral("Siparişiniz Gönderildi !"));
                // The note is cleared only when the order was saved.
                aciklamagir->clear();
            });
    });
}

bool TForm1::SaveOrder(rpc::Connection &connection, const TSonucBilgisi &bilgi, int teslim, const QString &note)
{
    // Stays false when callRemote does not make the call.
    bool saved = false;
    callRemote(connection, [&](TServerMethods1Client &proxy) {
        auto bb = std::make_unique<TSonucBilgisi>();
        bb->Kopyala(bilgi);
        // The page offers no cargo choice: both cargo arguments are fixed.
        saved = proxy.SiparisKaydet(bb.release(), bilgi.CARINO(), teslim, 3, note, bilgi.Sirano(), 3);
    });
    return saved;
}

// ---------------------------------------------------------------- export

void TForm1::Button2Click()
{
    // Exports the basket grid as it is shown to a spreadsheet.
    SaveGridToExcel(this, *cxGridDBTableView1);
}
