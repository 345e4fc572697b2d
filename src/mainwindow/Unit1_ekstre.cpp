// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The account statement page: its grid, the background load, the running
// balance, and the invoice and collection windows a row opens.
#include "mainwindow/Unit1.h"
#include "windowkit/listload.h"
#include "windowkit/remotecall.h"
#include "windowkit/stockcolumns.h"

#include "account/ayrinti_faturau.h"
#include "account/ayrinti_tahsilatu.h"
#include "core/datasetutils.h"
#include "core/utils.h"
#include "platform/dataset/dataset.h"
#include "platform/grid/gridview.h"
#include "platform/rpc/connection.h"
#include "platform/ui/messagedialog.h"
#include "remote/proxim.h"

#include <QMenu>
#include <QPushButton>


using grid::ColumnSpec;

namespace {

constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;

// The statement grid's column table, in display order: shown (and offered
// in the column chooser), width, alignment. The dates are given room for the
// fonts at hand.
QList<ColumnSpec> statementColumns()
{
    QList<ColumnSpec> columns = grid::columnTable(QStringLiteral("cxGridDBTableView4"), {
        {u"CARINO", nullptr, false, false, 84, kLeft},
        {u"TARIH", u"Tarih", true, true, 100, kLeft},
        {u"TURADI", u"Tür Adı", true, true, 244, kLeft},
        {u"EVRAK", u"Evrak No", true, true, 180, kLeft},
        {u"BORC", u"Borç", true, true, 130, kRight},
        {u"ALACAK", u"Alacak", true, true, 130, kRight},
        {u"KUR", u"Kur", true, true, 57, kLeft},
        {u"BAKIYE", u"Bakiye", true, true, 130, kRight},
        {u"D", nullptr, true, true, 51, Qt::AlignCenter},
        {u"IDNO", nullptr, false, false, 84, kLeft},
        {u"ACIKLAMA", u"Açıklama", true, true, 404, kLeft},
    });
    // The side letter's column has no header text of its own.
    columns[8].captionHidden = true;
    return columns;
}

// The reader copy of a load; the proxy's rows are dropped right after, so
// they move instead of being copied.
void takeRows(ds::DataSet &set, ds::DataSet *rows)
{
    if (!rows)
        throw rpc::Error(QStringLiteral("Sunucu satır döndürmedi."));
    set.disableControls();
    set.takeOver(*rows);
    set.enableControls();
}

} // namespace

void TForm1::buildStatementPage()
{
    cxGridDBTableView4 = grid::GridView::filling(sccariekstre, QStringLiteral("cxGridDBTableView4"),
                                                 stockcolumns::listGridStyle(QStringLiteral("Tahoma"), 15, true), statementColumns());
    const QString money = QString::fromUtf16(kFloatDisplayFormat);
    cxGridDBTableView4->setSummaries({{QStringLiteral("cxGridDBTableView4BORC"), grid::SummarySpec::Sum, {}, money},
                                      {QStringLiteral("cxGridDBTableView4ALACAK"), grid::SummarySpec::Sum, {}, money}});
    // The running balance follows the server's order; another order would
    // make it meaningless.
    cxGridDBTableView4->setSortingEnabled(false);

    popekstre = new QMenu(this);
    popekstre->setObjectName(QStringLiteral("popekstre"));
    H1 = popekstre->addAction(QStringLiteral("Hareket İncele"));
    H1->setObjectName(QStringLiteral("H1"));
    connect(H1, &QAction::triggered, this, &TForm1::H1Click);
    cxGridDBTableView4->setContextMenu(popekstre);
    cxGridDBTableView4->setDataSet(EKSTRE);
    connect(cxGridDBTableView4, &grid::GridView::doubleClicked, this, &TForm1::cxGridDBTableView4DblClick);
}

// ---------------------------------------------------------------- loading

void TForm1::sccariekstreShow()
{
    const int carino = sbilgi->CARINO();
    std::shared_ptr<rpc::Connection> baglanti = bagc->clone();
    std::shared_ptr<ds::DataSet> set = m_ekstreHolder;
    LoadPage(sccariekstre, cxGridDBTableView4, gifekstre, true,
             [carino, baglanti, set] { return EkstreYukle(*set, carino, *baglanti); },
             [this](bool basarili) { EkstreYuklendi(basarili); });
}

bool TForm1::EkstreYukle(ds::DataSet &set, int carino, rpc::Connection &baglanti)
{
    // Whatever goes wrong, the page says the connection failed and keeps its rows.
    try {
        int rows = 0;
        return LoadList(set, baglanti, [carino](TServerMethods1Client &proxy, ds::DataSet &into) {
            takeRows(into, proxy.CariEkstreVer(carino));
        }, rows);
    } catch (...) {
        return false;
    }
}

void TForm1::EkstreYuklendi(bool basarili)
{
    EkstreBakiyeHesapla(*EKSTRE);
    FloatFormatUygula(*EKSTRE);
    if (!basarili)
        MessageDialog(ConnectionFailedText(), ui::Error, ui::OkOnly, ui::Ok);
}

void TForm1::EkstreBakiyeHesapla(ds::DataSet &set)
{
    ds::Field *borc = set.findField(QStringLiteral("BORC"));
    ds::Field *alacak = set.findField(QStringLiteral("ALACAK"));
    ds::Field *bakiye = set.findField(QStringLiteral("BAKIYE"));
    ds::Field *d = set.findField(QStringLiteral("D"));
    if (!set.active() || !borc || !alacak || !bakiye || !d)
        return;
    set.disableControls();
    // Rounded to the kuruş after every row, so that movements adding up to
    // zero in decimal give zero and no side letter, whatever binary doubles
    // would have made of them.
    double total = 0;
    for (int row = 0; row < set.recordCount(); ++row) {
        total = RoundMoney(static_cast<long double>(total) + borc->asFloat(row) - alacak->asFloat(row));
        if (!set.setFloat(row, bakiye->index(), total))
            set.setValue(row, bakiye->index(), total);
        set.setValue(row, d->index(), total > 0 ? QStringLiteral("B") : total < 0 ? QStringLiteral("A") : QStringLiteral(" "));
    }
    set.first();
    set.enableControls();
}

// ---------------------------------------------------------------- opening a row

TForm1::HareketTuru TForm1::HareketTuruBul(const QString &turAdi)
{
    if (turAdi == QLatin1StringView("Tediye") || turAdi == QLatin1StringView("Tahsilat"))
        return HareketTuru::Tahsilat;
    if (turAdi.contains(QLatin1StringView("Fatura")))
        return HareketTuru::Fatura;
    return HareketTuru::Yok;
}

void TForm1::cxGridDBTableView4DblClick()
{
    H1Click();
}

void TForm1::H1Click()
{
    const int row = cxGridDBTableView4->focusedRow();
    const ds::Field *turadi = EKSTRE->findField(QStringLiteral("TURADI"));
    const ds::Field *idno = EKSTRE->findField(QStringLiteral("IDNO"));
    if (row < 0 || !turadi || !idno)
        return;
    switch (HareketTuruBul(turadi->asString(row))) {
    case HareketTuru::Fatura: FaturaAc(idno->asInteger(row)); break;
    case HareketTuru::Tahsilat: TahsilatAc(idno->asInteger(row)); break;
    case HareketTuru::Yok: break;
    }
}

bool TForm1::FaturaSatirlariYukle(ds::DataSet &set, int idno)
{
    const int carino = sbilgi->CARINO();
    return callRemote(*bagc, [&](TServerMethods1Client &proxy) { takeRows(set, proxy.FaturaGetir(carino, idno)); });
}

bool TForm1::FaturaAltYukle(ds::DataSet &set, int idno)
{
    return callRemote(*bagc, [&](TServerMethods1Client &proxy) { takeRows(set, proxy.FaturaAltGetir(idno)); });
}

int TForm1::TahsilatYukle(ds::DataSet &set, int idno)
{
    int sirano = 0;
    callRemote(*bagc, [&](TServerMethods1Client &proxy) {
        ds::DataSet *rows = proxy.Tahsilat(idno);
        sirano = proxy.SanalposSiranoVer(idno);
        takeRows(set, rows);
    });
    return sirano;
}

void TForm1::FaturaAc(int idno)
{
    reportingErrors([&] {
        Tayrinti_fatura form(this);
        if (!FaturaSatirlariYukle(*form.fatura, idno) || !FaturaAltYukle(*form.alt, idno) || !form.EnIyile())
            throw rpc::Error(QStringLiteral("Fatura ayrıntısı alınamadı."));
        ui::execModal(&form);
    });
}

void TForm1::TahsilatAc(int idno)
{
    reportingErrors([&] {
        Tayrinti_tahsilat form(this);
        const int sirano = TahsilatYukle(*form.TAH, idno);
        form.EnIyile();
        form.belgeyaz()->setVisible(sirano > 0);
        form.con = bagc.get();
        form.sirano = sirano;
        form.move(geometry().center() - form.rect().center());
        ui::execModal(&form);
    });
}
