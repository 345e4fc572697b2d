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

const QString kMoneyFormat = QStringLiteral("#,###,##0.00");
const QString kSelectCaption = QStringLiteral("Seç");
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
    cxGridDBTableView1->setSummaries({
        {QStringLiteral("cxGridDBTableView1VERILISTARIHI"), grid::SummarySpec::Count, {}, {}},
        {QStringLiteral("cxGridDBTableView1MIKTAR"), grid::SummarySpec::Sum, {}, kMoneyFormat},
        {QStringLiteral("cxGridDBTableView1NETTUTAR"), grid::SummarySpec::Sum, {}, kMoneyFormat},
    });
    cxGridDBTableView1->setContextMenu(PopupMenu1);
    cxGridDBTableView1->setDataSet(sepet);
    connect(cxGridDBTableView1, &grid::GridView::doubleClicked, this, [this](int, grid::Column *column) {
        if (column)
            cxGridDBTableView1->setFocusedColumn(column);
        cxGridDBTableView1DblClick();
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
    QFont noteFont = aciklamagir->font();
    noteFont.setBold(true);
    aciklamagir->setFont(noteFont);
    mesajRow->addWidget(aciklamagir, 1);

    toplampanel = new OrderTotalsBox(mesaj);
    toplampanel->setObjectName(QStringLiteral("toplampanel"));
    toplampanel->setFixedWidth(270);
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
    if (cxGridDBTableView1->isEnabled())
        FitListGrid(cxGridDBTableView1);
}

// ---------------------------------------------------------------- loading

void TForm1::ssepetShow()
{
    reportingErrors([this] {
        LoadBasket();
        LoadDeliveryOptions();
    });

    // Whether orders are accepted is asked on a thread of its own, over a
    // clone made here; only the label is touched, back on this thread.
    std::shared_ptr<rpc::Connection> clone = bagc->clone();
    const int carino = sbilgi->CARINO();
    QPointer<TForm1> self(this);
    QThread *worker = QThread::create([clone, carino, self] {
        const QString text = CheckOrderAcceptance(*clone, carino);
        QMetaObject::invokeMethod(qApp, [self, text] {
            if (!self)
                return;
            self->lblbakiyebilgi->setText(text);
            emit self->orderAcceptanceChecked(text);
        }, Qt::QueuedConnection);
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

bool TForm1::LoadBasket()
{
    std::unique_ptr<rpc::Connection> clone = bagc->clone();
    const bool called = callRemote(*clone, [this](TServerMethods1Client &proxy) {
        const QByteArray packet = proxy.SepetVer2(sbilgi->CARINO());
        if (!sepet->loadPacket(packet))
            throw rpc::Error(QStringLiteral("Sepet bilgisi okunamadı."));
        sepet->disableControls();
        FloatFormatUygula(*sepet);
        // The order date alone fits its column; the time is under "Saat".
        if (ds::Field *date = sepet->findField(QStringLiteral("VERILISTARIHI")))
            date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        sepet->enableControls();
    });
    if (!called)
        return false;
    SetTabCaption(ssepet, CountCaption(sepet->recordCount(), QStringLiteral("Sepet")));
    ComputeBasketTotals();
    return true;
}

void TForm1::ComputeBasketTotals()
{
    toplampanel->Show(SumOrderLines(*sepet, true), kMoneyFormat);
}

void TForm1::LoadDeliveryOptions()
{
    std::unique_ptr<rpc::Connection> clone = bagc->clone();
    callRemote(*clone, [this](TServerMethods1Client &proxy) {
        ds::DataSet *result = proxy.TeslimVer();
        teslimbox->Clear();
        if (result) {
            kargo->copyFrom(*result);
            for (int row = 0; kargo->fieldCount() >= 2 && row < kargo->recordCount(); ++row)
                teslimbox->AddItem(kargo->field(1)->asString(row), kargo->field(0)->asInteger(row));
        }
        teslimbox->SetItemIndex(teslimbox->Count() > 1 ? 1 : 0);
    });
}

// ---------------------------------------------------------------- acceptance

QString TForm1::AcceptanceText(const QString &serverText)
{
    // Blanks and control characters are trimmed at both ends.
    qsizetype first = 0;
    qsizetype last = serverText.size();
    while (first < last && serverText.at(first).unicode() <= u' ')
        ++first;
    while (last > first && serverText.at(last - 1).unicode() <= u' ')
        --last;
    QString text = serverText.mid(first, last - first);
    text.remove(kRefusalSentence, Qt::CaseSensitive);
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    return text;
}

QString TForm1::CheckOrderAcceptance(rpc::Connection &connection, int carino)
{
    QString result;
    if (!OpenWithRetry(connection, 1))
        return result;
    try {
        TServerMethods1Client proxy(&connection);
        result = AcceptanceText(proxy.SiparisAlinirmi(carino));
    } catch (...) {
        result.clear();
    }
    connection.close();
    return result;
}

// ---------------------------------------------------------------- selection

bool TForm1::SetBasketLineSelection(int sirano, int secim)
{
    std::unique_ptr<rpc::Connection> clone = bagc->clone();
    try {
        return callRemote(*clone, [&](TServerMethods1Client &proxy) { proxy.SepetSecimGuncelle(sirano, secim); });
    } catch (...) {
        // A connection that would not open has told the user already; an
        // error of the call itself is told here.
        ui::reportError(CurrentErrorText());
        return false;
    }
}

bool TForm1::TickCurrentBasketLine(int secim)
{
    ds::FieldRef sec = sepet->FieldByName(QStringLiteral("SEC"));
    const int before = sec.AsInteger();
    sepet->edit();
    sec.setValue(secim);
    sepet->post();
    if (SetBasketLineSelection(sepet->FieldByName(QStringLiteral("SIRANO")).AsInteger(), secim))
        return true;
    // The order is made of the ticks the server holds: a tick it did not
    // store must not show, or the totals would count a line it will not order.
    sepet->edit();
    sec.setValue(before);
    sepet->post();
    return false;
}

namespace {

// Ticks or unticks every line, storing each tick on the server in turn; stops
// at the first line the server could not store (the rest would fail alike).
void selectAll(TForm1 &form, int secim)
{
    ds::DataSet &sepet = *form.sepet;
    if (!sepet.active())
        return;
    for (sepet.first(); !sepet.eof(); sepet.next()) {
        if (!form.TickCurrentBasketLine(secim))
            return;
    }
}

} // namespace

void TForm1::Button4Click()
{
    selectAll(*this, 1);
    ComputeBasketTotals();
    if (araedit->isEnabled()) {
        araedit->selectAll();
        araedit->setFocus();
    }
}

void TForm1::Button5Click()
{
    selectAll(*this, 0);
    ComputeBasketTotals();
    if (araedit->isEnabled()) {
        araedit->selectAll();
        araedit->setFocus();
    }
}

void TForm1::cxGridDBTableView1DblClick()
{
    Deitir1Click();
}

void TForm1::Deitir1Click()
{
    reportingErrors([this] {
        const int row = cxGridDBTableView1->focusedRow();
        if (row < 0 || !sepet->active())
            return;
        const int sirano = sepet->FieldByName(QStringLiteral("SIRANO")).field()->asInteger(row);
        if (!sepet->locate(QStringLiteral("SIRANO"), sirano))
            return;
        grid::Column *column = cxGridDBTableView1->focusedColumn();
        if (!column || column->caption() != kSelectCaption) {
            ShowStockDetailForBasketLine(sirano);
            return;
        }
        TickCurrentBasketLine(sepet->FieldByName(QStringLiteral("SEC")).AsInteger() == 0 ? 1 : 0);
        ComputeBasketTotals();
    });
}

// ---------------------------------------------------------------- deleting

void TForm1::SatrSil1Click()
{
    reportingErrors([this] {
        const int row = cxGridDBTableView1->focusedRow();
        if (row < 0 || !sepet->active())
            return;
        const int sirano = sepet->FieldByName(QStringLiteral("SIRANO")).field()->asInteger(row);
        sepet->locate(QStringLiteral("SIRANO"), sirano);
        if (!confirmed(QStringLiteral("Satırı silmek istiyor musunuz ")))
            return;
        const bool called = callRemote(*bagc, [this, sirano](TServerMethods1Client &proxy) {
            auto bilgi = std::make_unique<TSonucBilgisi>();
            bilgi->Kopyala(*sbilgi);
            const QString description = sepet->FieldByName(QStringLiteral("BARKOD")).AsString() + QLatin1Char('-')
                                        + sepet->FieldByName(QStringLiteral("STOKADI")).AsString();
            proxy.SepetSatirSil(bilgi.release(), sirano, description);
        });
        if (!called)
            return;
        LoadBasket();
        inform(QStringLiteral("Satır silindi !"));
    });
}

void TForm1::HepsiniSil1Click()
{
    reportingErrors([this] {
        if (!HasRows(*sepet))
            return;
        if (!confirmed(QStringLiteral("Tüm Sepeti Silmek İstiyor musunuz ")))
            return;
        auto bilgi = std::make_unique<TSonucBilgisi>();
        bilgi->Kopyala(*sbilgi);
        const bool called = callRemote(*bagc, [&bilgi](TServerMethods1Client &proxy) {
            proxy.SepetHepsiniSil(bilgi.release());
            inform(QStringLiteral("Sepet Silindi !"));
        });
        if (!called)
            return;
        LoadBasket();
    });
}

// ---------------------------------------------------------------- sending

QString TForm1::OrderSummary() const
{
    const QString crlf = QStringLiteral("\r\n");
    return QStringLiteral("Kullanıcı: ") + sbilgi->ADI() + crlf
           + QStringLiteral("Cari     : ") + sbilgi->CariAdi() + crlf
           + QStringLiteral("Teslim   : ") + teslimbox->ItemText(teslimbox->ItemIndex()) + crlf + crlf
           + QStringLiteral("Tutar    : ") + geneltoplaml->text() + crlf
           + QStringLiteral("Açıklama : ") + aciklamagir->toPlainText();
}

namespace {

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

} // namespace

void TForm1::Button1Click()
{
    reportingErrors([this] {
        // The server orders the lines it holds as ticked: reload them, so that
        // the summary's amount is that of the lines that will be ordered.
        const QList<int> shown = tickedLines(*sepet);
        if (!LoadBasket()) {
            MessageDialog(QStringLiteral("Sipariş Göndermede Hata"), ui::Error, ui::OkOnly, ui::Ok);
            return;
        }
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
        const int teslim = teslimbox->ItemId(teslimbox->ItemIndex());
        TONAYSIP confirmation(this);
        confirmation.Label2()->setText(OrderSummary());
        if (ui::execModal(&confirmation) != QDialog::Accepted)
            return;
        if (SaveOrder(teslim)) {
            inform(QStringLiteral("Siparişiniz Gönderildi !"));
            LoadBasket();
            aciklamagir->clear();
        } else {
            MessageDialog(QStringLiteral("Sipariş Göndermede Hata"), ui::Error, ui::OkOnly, ui::Ok);
        }
    });
}

bool TForm1::SaveOrder(int teslim)
{
    auto bb = std::make_unique<TSonucBilgisi>();
    bb->Kopyala(*sbilgi);
    bool saved = false;
    callRemote(*bagc, [&](TServerMethods1Client &proxy) {
        // The page offers no cargo choice: both cargo arguments are fixed.
        saved = proxy.SiparisKaydet(bb.release(), sbilgi->CARINO(), teslim, 3, aciklamagir->toPlainText(),
                                    sbilgi->Sirano(), 3);
    });
    return saved;
}

// ---------------------------------------------------------------- export

void TForm1::Button2Click()
{
    SaveGridToExcel(this, *cxGridDBTableView1);
}
