// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The open order balances: the window inside the "Bakiyeler" page while it is
// shown, the same window from "Sipariş Bakiyeleriniz", and the page's caption.
#include "mainwindow/Unit1.h"
#include "windowkit/remotecall.h"

#include "orders/bakiyesiparisleru.h"
#include "platform/ui/messagedialog.h"
#include "remote/baglantiu.h"

void TForm1::sTabbakiyelerShow()
{
    if (benimbakiyesiparisler)
        sTabbakiyelerHide();
    auto *window = new Tbakiyesiparisler(sTabbakiyeler);
    benimbakiyesiparisler = window;
    window->bagim = bagc.get();
    window->bilgi = sbilgi.get();
    window->PrepareFor(Tbakiyesiparisler::Use::Page, sbilgi->MusteriTipi());
    connect(window, &Tbakiyesiparisler::balancesLoaded, this, &TForm1::BalancesLoaded);
    window->EmbedIn(sTabbakiyeler);
    reportingErrors([window] { window->BakiyeAlalim(); });
}

void TForm1::sTabbakiyelerHide()
{
    if (!benimbakiyesiparisler)
        return;
    benimbakiyesiparisler->hide();
    benimbakiyesiparisler->deleteLater();
    benimbakiyesiparisler = nullptr;
}

void TForm1::SipariBakiyeleriniz1Click()
{
    OpenOrderBalances();
}

void TForm1::OpenOrderBalances()
{
    reportingErrors([this] {
        Tbakiyesiparisler window(this);
        window.bagim = bagc.get();
        window.bilgi = sbilgi.get();
        window.PrepareFor(Tbakiyesiparisler::Use::Modal, sbilgi->MusteriTipi());
        connect(&window, &Tbakiyesiparisler::balancesLoaded, this, &TForm1::BalancesLoaded);
        window.BakiyeAlalim();
        window.Goster();
        ui::execModal(&window);
    });
}

void TForm1::BalancesLoaded(int count)
{
    // The caption counts what the page lists, as the start-up count does.
    SetTabCaption(sTabbakiyeler, CountCaption(count, QStringLiteral("Bakiyeler")));
}
