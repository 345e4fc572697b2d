// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "orders/bakiyesiparisleru.h"

#include "core/beklesinu.h"
#include "core/datasetutils.h"
#include "core/gridexcel.h"
#include "core/ordertotals.h"
#include "core/utils.h"
#include "orders/bakiyedegistiru.h"
#include "orders/fiyatdegistiru.h"
#include "orders/orderinfostrip.h"
#include "orders/orderlinecolumns.h"
#include "platform/dataset/dataset.h"
#include "platform/grid/gridview.h"
#include "platform/rpc/connection.h"
#include "platform/ui/moneybox.h"
#include "remote/proxim.h"
#include "windowkit/remotecall.h"
#include "windowkit/statuslegend.h"
#include "windowkit/stockcolumns.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The focused line's values, as the changes send them.
struct FocusedLine
{
    // Values copied out of one row, so a change sends what the row held when it was read, even if
    // the set is refilled later.
    int stokno = 0;
    int sirano = 0;
    int stokhar = 0;
    double miktar = 0;
    double kalan = 0;
    QString barkod;
};

// A field the set lacks reads as 0 rather than failing; floatOf and textOf give 0.0 and an empty
// string in the same way.
int intOf(ds::DataSet &set, const QString &field, int row)
{
    const ds::Field *f = set.findField(field);
    return f ? f->asInteger(row) : 0;
}

double floatOf(ds::DataSet &set, const QString &field, int row)
{
    const ds::Field *f = set.findField(field);
    return f ? f->asFloat(row) : 0.0;
}

QString textOf(ds::DataSet &set, const QString &field, int row)
{
    const ds::Field *f = set.findField(field);
    return f ? f->asString(row) : QString();
}

// A fresh heap copy of the caller's record. The proxy calls receive it through release(), so each
// call gets its own copy and the window's bilgi is left as it was.
std::unique_ptr<TSonucBilgisi> copyOf(const TSonucBilgisi &bilgi)
{
    auto copy = std::make_unique<TSonucBilgisi>();
    copy->Kopyala(bilgi);
    return copy;
}

} // namespace

Tbakiyesiparisler::Tbakiyesiparisler(QWidget *parent)
    : QDialog(parent)
    , bakiyesepet(new ds::DataSet(this))
{
    setObjectName(QStringLiteral("bakiyesiparisler"));
    setWindowTitle(QStringLiteral("Bakiye Siparişler"));
    bakiyesepet->setObjectName(QStringLiteral("bakiyesepet"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    B1 = PopupMenu1->addAction(QStringLiteral("Bakiyeyi Sil"));
    PopupMenu1->addSeparator();
    B2 = PopupMenu1->addAction(QStringLiteral("Bakiye Değiştir"));
    PopupMenu1->addSeparator();
    F1 = PopupMenu1->addAction(QStringLiteral("Fiyat Değiştir"));
    B1->setObjectName(QStringLiteral("B1"));
    B2->setObjectName(QStringLiteral("B2"));
    F1->setObjectName(QStringLiteral("F1"));
    // F1 ("Fiyat Değiştir") starts hidden; PrepareFor shows it for customer type 2 only.
    F1->setVisible(false);
    connect(B1, &QAction::triggered, this, &Tbakiyesiparisler::B1Click);
    connect(B2, &QAction::triggered, this, &Tbakiyesiparisler::B2Click);
    connect(F1, &QAction::triggered, this, &Tbakiyesiparisler::F1Click);

    cxGridDBTableView1 = orderlines::newGrid(this, orderlines::Grid::Balances, bakiyesepet);
    cxGridDBTableView1->setContextMenu(PopupMenu1);
    // Moving the focus fetches that line's order footer from the server.
    connect(cxGridDBTableView1, &grid::GridView::focusedRowChanged, this,
            &Tbakiyesiparisler::cxGridDBTableView1FocusedRecordChanged);
    connect(cxGridDBTableView1, &grid::GridView::resized, this, &Tbakiyesiparisler::cxGrid2Resize);
    page->addWidget(cxGridDBTableView1, 1);
    page->addWidget(newStatusLegend(this));

    Panel1 = new OrderInfoStrip(this);
    page->addWidget(Panel1);
    connect(Panel1->Button1, &QPushButton::clicked, this, &Tbakiyesiparisler::Button1Click);
    connect(Panel1->Button2, &QPushButton::clicked, this, &Tbakiyesiparisler::Button2Click);
    FormCreate();
}

Tbakiyesiparisler::~Tbakiyesiparisler() = default;

void Tbakiyesiparisler::FormCreate()
{
    asagi = std::make_unique<TSiparisDipAyrinti>();
}

// ---------------------------------------------------------------- openers

void Tbakiyesiparisler::PrepareFor(Use use, int musteriTipi)
{
    // Customer types 1 and 2 count as representatives, and type 2 also gets the ILKFIYAT column
    // and the price change. For example, type 3 opened with Use::ForCustomer gains ELDEKI,
    // ALINANSIPARIS and VERILENSIPARIS and keeps DURUM; type 0 with Use::Modal changes no column.
    const bool representative = musteriTipi == 1 || musteriTipi == 2;
    if (musteriTipi == 2) {
        ShowColumn(u"ILKFIYAT"_s, true);
        F1->setVisible(true);
    }
    if (representative || use == Use::ForCustomer) {
        ShowColumn(u"ELDEKI"_s, true);
        if (use != Use::Modal) {
            ShowColumn(u"ALINANSIPARIS"_s, true);
            ShowColumn(u"VERILENSIPARIS"_s, true);
        }
    }
    if (musteriTipi == 3 && use != Use::ForCustomer)
        ShowColumn(u"DURUM"_s, false);
}

void Tbakiyesiparisler::EmbedIn(QWidget *page)
{
    // Turns the dialog into a plain child widget of page and drops its window state. It hides the
    // close button and joins the page's vertical layout, making one without margins when the page
    // lacks a vertical layout.
    setParent(page, Qt::Widget);
    setWindowState(Qt::WindowNoState);
    Panel1->Button1->hide();
    // The page stands on the main window's own legend.
    findChild<QFrame *>(QStringLiteral("Panel3"))->hide();
    auto *layout = qobject_cast<QVBoxLayout *>(page->layout());
    if (!layout) {
        layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(this);
    show();
}

void Tbakiyesiparisler::Goster()
{
    orderlines::placeWindow(this);
}

void Tbakiyesiparisler::ShowColumn(const QString &field, bool shown)
{
    orderlines::showColumn(cxGridDBTableView1, field, shown);
}

void Tbakiyesiparisler::ShowForCustomer(QWidget *owner, rpc::Connection &bag, const TSonucBilgisi &bilgim, int carino)
{
    // The window lives on this stack and runs modally. Its bilgi is a copy of bilgim with CARINO
    // replaced, so the caller's record keeps its own customer, and the copy is freed only on
    // return, after execModal. bagim and bilgi are set before BakiyeAlalim, which reads both.
    Tbakiyesiparisler window(owner);
    std::unique_ptr<TSonucBilgisi> bilgi = copyOf(bilgim);
    bilgi->setCARINO(carino);
    window.bagim = &bag;
    window.bilgi = bilgi.get();
    window.setWindowState(Qt::WindowMaximized);
    window.PrepareFor(Use::ForCustomer, bilgim.MusteriTipi());
    window.BakiyeAlalim();
    ui::execModal(&window);
}

// ---------------------------------------------------------------- loading

void Tbakiyesiparisler::BakiyeAlalim()
{
    // The line in focus stays in focus when it is still open.
    const int focused = cxGridDBTableView1->focusedRow();
    // SIRANO identifies the line across reloads; -1 when no row is focused.
    const int keep = focused >= 0 ? intOf(*bakiyesepet, u"SIRANO"_s, focused) : -1;
    bool filled = false;
    callOnce(*bagim, [this, &filled](TServerMethods1Client &proxy) {
        ds::DataSet *rows = proxy.BakiyelerVer2(bilgi->CARINO());
        // Controls stay off while the rows are swapped in, and the focus handler returns at once
        // while they are off, so no footers are fetched mid-load. With a null answer the set keeps
        // its former rows.
        bakiyesepet->disableControls();
        if (rows)
            bakiyesepet->takeOver(*rows);
        FloatFormatUygula(*bakiyesepet);
        filled = true;
    });
    // The grid refreshes once the connection is free again: focusing a row
    // loads its order's footer over it.
    if (filled)
        bakiyesepet->enableControls();
    ShowTotalsAndLabels();
    // The kept line is found again by SIRANO. Failing that, for instance after it was deleted, the
    // first row takes the focus; an empty list focuses nothing.
    if (HasRows(*bakiyesepet)) {
        if (keep < 0 || !bakiyesepet->locate(u"SIRANO"_s, keep))
            cxGridDBTableView1->setFocusedRow(0);
    }
    // Listeners get the row count, 0 while the set is inactive.
    emit balancesLoaded(bakiyesepet->active() ? bakiyesepet->recordCount() : 0);
}

void Tbakiyesiparisler::ShowTotalsAndLabels()
{
    Panel1->ShowTotals(SumOrderLines(*bakiyesepet, false));
    Panel1->ShowFooter(*asagi, false);
}

void Tbakiyesiparisler::cxGridDBTableView1FocusedRecordChanged(int row)
{
    // Nothing is fetched for no row, for an empty set, or while BakiyeAlalim has the controls off.
    if (row < 0 || !HasRows(*bakiyesepet) || bakiyesepet->controlsDisabled())
        return;
    const int idno = intOf(*bakiyesepet, u"IDNO"_s, row);
    reportingErrors([this, idno] {
        callOnce(*bagim, [this, idno](TServerMethods1Client &proxy) {
            // A null footer leaves asagi, and so the shown labels, as they were. Errors are
            // reported, not thrown out of the slot.
            if (TSiparisDipAyrinti *footer = proxy.SiparisAytintisiDip(0, idno))
                asagi->Kopyala(*footer);
        });
        Panel1->ShowFooter(*asagi, false);
    });
}

void Tbakiyesiparisler::cxGrid2Resize()
{
    stockcolumns::fitListGrid(cxGridDBTableView1, stockcolumns::screenWidthOf(this));
}

// ---------------------------------------------------------------- changes

void Tbakiyesiparisler::Changing(const std::function<void()> &change)
{
    // Runs one change and reports what fails. An rpc::Error whose class name does not start with
    // "rpc." also reloads the list after the message, under reportingErrors so that a failed
    // reload is reported too. One starting with "rpc." and any other exception are only reported.
    try {
        change();
    } catch (const rpc::Error &e) {
        ui::reportError(e.message());
        // The server said no: show the list as it stands there now.
        if (!e.className().startsWith(u"rpc."_s))
            reportingErrors([this] { BakiyeAlalim(); });
    } catch (...) {
        ui::reportError(CurrentErrorText());
    }
}

namespace {

// Returns false, with row still set, when nothing is focused or the set has no rows. Otherwise
// line holds the focused row's values and row its index for further reads.
bool focusedLine(grid::GridView &view, ds::DataSet &set, FocusedLine &line, int &row)
{
    row = view.focusedRow();
    if (row < 0 || !HasRows(set))
        return false;
    line.stokno = intOf(set, u"STOK_STOKNO"_s, row);
    line.sirano = intOf(set, u"SIRANO"_s, row);
    line.stokhar = intOf(set, u"STOKHAR_NO"_s, row);
    line.miktar = floatOf(set, u"MIKTAR"_s, row);
    line.kalan = floatOf(set, u"KALAN"_s, row);
    line.barkod = textOf(set, u"BARKOD"_s, row);
    return true;
}

} // namespace

void Tbakiyesiparisler::B1Click()
{
    Changing([this] {
        FocusedLine line;
        int row = -1;
        if (!focusedLine(*cxGridDBTableView1, *bakiyesepet, line, row))
            return;
        // For this delete entry the question defaults to No. The list is reloaded afterwards to
        // show the server's state.
        if (MessageDialog(u"Sipariş Bakiyesini Silmek İstiyor musunuz ?"_s, ui::Confirmation, ui::YesNo, ui::No)
            != ui::mrYes)
            return;
        callOnce(*bagim, [this, &line](TServerMethods1Client &proxy) {
            proxy.BakiyeDuzenle(copyOf(*bilgi).release(), line.stokno, line.sirano, line.stokhar, line.miktar,
                                line.kalan, line.barkod);
        });
        BakiyeAlalim();
    });
}

void Tbakiyesiparisler::B2Click()
{
    Changing([this] {
        FocusedLine line;
        int row = -1;
        if (!focusedLine(*cxGridDBTableView1, *bakiyesepet, line, row))
            return;
        if (MessageDialog(u"Sipariş Bakiyesini Değiştirmek İstiyor musunuz ?"_s, ui::Confirmation, ui::YesNo, ui::Yes)
            != ui::mrYes)
            return;
        Tbakiyedegistir dialog(this);
        dialog.barkod()->setText(line.barkod);
        dialog.adi()->setText(textOf(*bakiyesepet, u"ACIKLAMA"_s, row));
        dialog.finishkod()->setText(textOf(*bakiyesepet, u"FINISHKOD"_s, row));
        dialog.marka()->setText(textOf(*bakiyesepet, u"MARKA"_s, row));
        dialog.model()->setText(textOf(*bakiyesepet, u"MODEL"_s, row));
        dialog.alinansiparis()->setText(GeneralNumber(line.miktar));
        dialog.teslimedilen()->setText(GeneralNumber(floatOf(*bakiyesepet, u"TESLIMEDILEN"_s, row)));
        dialog.setEskiBakiye(line.kalan);
        dialog.elimizde()->setText(textOf(*bakiyesepet, u"ELDEKI"_s, row));
        // Customer type 0 does not see the held quantity.
        if (bilgi->MusteriTipi() == 0)
            dialog.elimizde()->hide();
        if (ui::execModal(&dialog) != QDialog::Accepted)
            return;
        // The whole-number balance goes out twice, as both quantity arguments: with an old balance
        // of 10 and 4 typed, BakiyeDegistir gets 4 and 4.
        const double q = dialog.YeniBakiye();
        callOnce(*bagim, [this, &line, q](TServerMethods1Client &proxy) {
            proxy.BakiyeDegistir(copyOf(*bilgi).release(), line.stokno, line.sirano, line.stokhar, q, q, line.barkod);
        });
        BakiyeAlalim();
        MessageDialog(u"Bakiye Değiştirildi !"_s, ui::Information, ui::OkOnly, ui::Ok);
    });
}

void Tbakiyesiparisler::F1Click()
{
    // The action counts only while visible, which PrepareFor makes it for customer type 2 alone.
    if (!F1->isVisible())
        return;
    Changing([this] {
        FocusedLine line;
        int row = -1;
        if (!focusedLine(*cxGridDBTableView1, *bakiyesepet, line, row))
            return;
        Tfiyatdegistir dialog(this);
        const double discounts[4] = {floatOf(*bakiyesepet, u"INDIRIMORANI1"_s, row),
                                     floatOf(*bakiyesepet, u"INDIRIMORANI2"_s, row),
                                     floatOf(*bakiyesepet, u"INDIRIMORANI3"_s, row),
                                     floatOf(*bakiyesepet, u"INDIRIMORANI4"_s, row)};
        // The dialog starts from the row's unit price, its four discount rates and its KDV.
        dialog.SetLine(floatOf(*bakiyesepet, u"BIRIMFIYAT"_s, row), discounts, floatOf(*bakiyesepet, u"KDV"_s, row));
        if (ui::execModal(&dialog) != QDialog::Accepted)
            return;
        const double p = dialog._fiyat()->value();
        const double d = dialog._iskonto()->value();
        // The server gets the typed price and discount, with stock number 0 and the ordered
        // quantity in both quantity places.
        callOnce(*bagim, [this, &line, p, d](TServerMethods1Client &proxy) {
            proxy.BakiyeFiyatDegistir(copyOf(*bilgi).release(), 0, line.sirano, line.stokhar, line.miktar, line.miktar,
                                      line.barkod, p, d);
        });
        BakiyeAlalim();
        ui::standardBox(u"Fiyat Değiştirildi !"_s, ui::Information);
    });
}

void Tbakiyesiparisler::Button1Click()
{
    // The info strip's close button, hidden when the window is embedded.
    close();
}

void Tbakiyesiparisler::Button2Click()
{
    SaveGridToExcel(this, *cxGridDBTableView1);
}
