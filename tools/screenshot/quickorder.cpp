// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// Quick order with a pasted workshop list looked up on the demo server, the
// equivalents of a part, and what the demo dealer usually buys.
#include "core/quickorder.h"
#include "orders/hizlisiparisu.h"
#include "orders/muadilleru.h"
#include "orders/sikalinanlaru.h"
#include "platform/dataset/dataset.h"
#include "platform/grid/gridview.h"
#include "remote/proxim.h"
#include "screenshot/screenshots.h"
#include "screenshot/signedin.h"

#include <QString>

namespace {

// A workshop's list as it comes from a mail: codes, a barcode, an OEM number
// with other blanks, a barcode two items share, a code nobody has, a
// quantity that is no whole number and a line without a quantity.
QString workshopList(rpc::Connection &con, const TSonucBilgisi &bilgi)
{
    TServerMethods1Client proxy(&con);
    const auto row = [&](const QString &search) {
        auto *copy = new TSonucBilgisi;
        copy->Kopyala(bilgi);
        ds::DataSet rows;
        rows.loadPacket(proxy.StokAraGetir(search, copy));
        return rows.recordCount() > 0 ? quickorder::candidateAt(rows, 0) : quickorder::Candidate{};
    };
    const quickorder::Candidate a = row(QStringLiteral("KRV-10001")), b = row(QStringLiteral("FRN-10002"));
    const quickorder::Candidate c = row(QStringLiteral("KRV-10005")), d = row(QStringLiteral("DLM-10006"));
    return QStringLiteral("Stok Kodu\tAdet\n%1\t4\n%2;2\n%3   6\n8691000000469,1\nQQZZXX-4711 3\n%4;2,5\n%5\n")
        .arg(a.kod.toLower(), b.barkod, c.oems.value(0).remove(u' '), d.kod, row(QStringLiteral("NRS-10007")).kod);
}

QWidget *makeQuickOrder(const ui::ScreenshotContext &context)
{
    if (context.host.isEmpty())
        return nullptr;
    DemoSession demo(context);
    auto *d = new Thizlisiparis;
    d->bagim = demo.con.clone();
    d->bilgi = std::make_unique<TSonucBilgisi>();
    d->bilgi->Kopyala(demo.bilgi);
    d->sepettekiler.insert(2, 3); // the barcode's item is in the basket already
    d->AddText(workshopList(demo.con, demo.bilgi));
    return d;
}

bool quickOrderReady(QWidget *widget)
{
    auto *d = static_cast<Thizlisiparis *>(widget);
    if (d->lookupRunning())
        return false;
    d->cxGridHizli->setFocusedRow(3); // the shared barcode: its choice below
    return true;
}

QWidget *makeEquivalents(const ui::ScreenshotContext &context)
{
    if (context.host.isEmpty())
        return nullptr;
    DemoSession demo(context);
    auto *d = new Tmuadiller;
    d->bagim = demo.con.clone();
    d->bilgi = std::make_unique<TSonucBilgisi>();
    d->bilgi->Kopyala(demo.bilgi);
    TServerMethods1Client proxy(&demo.con);
    auto *copy = new TSonucBilgisi;
    copy->Kopyala(demo.bilgi);
    ds::DataSet rows;
    // A shock absorber whose maker's number two other brands carry.
    rows.loadPacket(proxy.StokAraGetir(QStringLiteral("KRV-10003"), copy));
    if (rows.recordCount() > 0)
        d->item = quickorder::candidateAt(rows, 0);
    d->Getir();
    return d;
}

bool equivalentsReady(QWidget *widget)
{
    return !static_cast<Tmuadiller *>(widget)->loading();
}

QWidget *makeUsuallyBought(const ui::ScreenshotContext &context)
{
    if (context.host.isEmpty())
        return nullptr;
    DemoSession demo(context);
    auto *d = new Tsikalinanlar;
    d->bagim = demo.con.clone();
    d->carino = demo.bilgi.CARINO();
    d->Getir();
    return d;
}

bool usuallyBoughtReady(QWidget *widget)
{
    return !static_cast<Tsikalinanlar *>(widget)->loading();
}

} // namespace

DALMIRO_SCREENSHOT(quickOrder, {QStringLiteral("hizlisiparis"), QStringLiteral("Hızlı Sipariş, yapıştırılmış liste"),
                                makeQuickOrder, QSize(1280, 640), quickOrderReady});
DALMIRO_SCREENSHOT(equivalents, {QStringLiteral("muadiller"), QStringLiteral("Muadiller"), makeEquivalents,
                                 QSize(1000, 480), equivalentsReady});
DALMIRO_SCREENSHOT(usuallyBought, {QStringLiteral("sikalinanlar"), QStringLiteral("Sık Alınanlar"), makeUsuallyBought,
                                   QSize(1000, 560), usuallyBoughtReady});
