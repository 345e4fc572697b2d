// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The account statement page and the invoice and collection windows, filled
// from the demo server as the demo dealer sees them. The windows are loaded
// by the main window's own loaders, as a double-click on a statement row
// would load them.
#include "account/ayrinti_faturau.h"
#include "account/ayrinti_tahsilatu.h"
#include "mainwindow/Unit1.h"
#include "platform/dataset/dataset.h"
#include "platform/grid/gridview.h"
#include "platform/rpc/connection.h"
#include "remote/baglantiu.h"
#include "screenshot/screenshots.h"
#include "screenshot/signedin.h"

#include <QPushButton>
#include <QTabWidget>

#include <memory>

namespace {

const QString kDealer = QStringLiteral("DEMO-1005");

QWidget *makeStatement(const ui::ScreenshotContext &context)
{
    if (context.host.isEmpty())
        return nullptr;
    TForm1 *w = signedInAsWorkstation(kDealer);
    if (w)
        w->sPageControl1->setCurrentWidget(w->sccariekstre);
    return w;
}

bool statementReady(QWidget *widget)
{
    auto *w = static_cast<TForm1 *>(widget);
    return w->startupDone() && w->cxGridDBTableView4->isEnabled() && w->EKSTRE->recordCount() > 0;
}

// The idno of the first statement row whose type and document number match.
int documentOf(TForm1 &w, const QString &type, const QString &evrakPrefix)
{
    std::unique_ptr<rpc::Connection> con = w.bagc->clone();
    ds::DataSet rows;
    if (!TForm1::EkstreYukle(rows, w.sbilgi->CARINO(), *con))
        return 0;
    for (rows.first(); !rows.eof(); rows.next()) {
        if (rows.FieldByName(QStringLiteral("TURADI")).AsString() == type
            && rows.FieldByName(QStringLiteral("EVRAK")).AsString().startsWith(evrakPrefix))
            return rows.FieldByName(QStringLiteral("IDNO")).AsInteger();
    }
    return 0;
}

QWidget *makeInvoice(const ui::ScreenshotContext &context)
{
    if (context.host.isEmpty())
        return nullptr;
    std::unique_ptr<TForm1> w(signedInAsWorkstation(kDealer));
    const int idno = w ? documentOf(*w, QStringLiteral("Toptan Satış Faturası"), {}) : 0;
    if (idno == 0)
        return nullptr;
    auto *form = new Tayrinti_fatura;
    if (!w->FaturaSatirlariYukle(*form->fatura, idno) || !w->FaturaAltYukle(*form->alt, idno) || !form->EnIyile()) {
        delete form;
        return nullptr;
    }
    return form;
}

QWidget *makeCollection(const ui::ScreenshotContext &context)
{
    if (context.host.isEmpty())
        return nullptr;
    std::unique_ptr<TForm1> w(signedInAsWorkstation(kDealer));
    const int idno = w ? documentOf(*w, QStringLiteral("Tahsilat"), QStringLiteral("SP-")) : 0;
    if (idno == 0)
        return nullptr;
    auto *form = new Tayrinti_tahsilat;
    const int sirano = w->TahsilatYukle(*form->TAH, idno);
    form->EnIyile();
    form->belgeyaz()->setVisible(sirano > 0);
    form->sirano = sirano;
    return form;
}

} // namespace

DALMIRO_SCREENSHOT(statement, {QStringLiteral("cari-ekstre"), QStringLiteral("Cari Ekstre: borç, alacak, bakiye"),
                               makeStatement, QSize(1440, 860), statementReady});
DALMIRO_SCREENSHOT(invoiceWindow, {QStringLiteral("ayrinti-fatura"), QStringLiteral("Evrak Ayrıntısı (fatura)"),
                                   makeInvoice, QSize(1600, 780), {}});
DALMIRO_SCREENSHOT(collectionWindow, {QStringLiteral("ayrinti-tahsilat"),
                                      QStringLiteral("Evrak Ayrıntı (sanal pos tahsilatı, PDF Al)"), makeCollection,
                                      QSize(1064, 529), {}});
