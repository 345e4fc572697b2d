// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// What a sales representative does from the main window: work for another
// customer ("Başka Cari Seç") and read the sales reports ("Raporlar").
#include "mainwindow/Unit1.h"
#include "windowkit/remotecall.h"

#include "account/raporformu.h"
#include "core/beklesinu.h"
#include "platform/dataset/dataset.h"
#include "platform/rpc/connection.h"
#include "platform/ui/messagedialog.h"
#include "remote/baglantiu.h"
#include "salesrep/seccariu.h"

#include <QLineEdit>
#include <QTabWidget>

void TForm1::musteritusClick()
{
    bool shown = false;
    reportingErrors([this, &shown] {
        Tseccari::Ac(this, *bagc, *sbilgi, Tseccari::Opener::Switch);
        shown = true;
    });
    // The window closed, whether a customer was chosen or not; a window
    // that could not even be prepared changed nothing.
    if (shown)
        CustomerChanged();
}

void TForm1::CustomerChanged()
{
    ShowSignInLabels(*sbilgi);
    LoadBasket();
    RefreshCounts();
    if (stok->active())
        stok->emptyDataSet();
    SetTabCaption(sstoklistesi, QStringLiteral("0=Stok Listesi"));
    sPageControl1->setCurrentWidget(sstoklistesi);
    araedit->selectAll();
    araedit->setFocus();
}

void TForm1::RefreshCounts()
{
    auto bilgi = std::make_shared<TSonucBilgisi>();
    bilgi->Kopyala(*sbilgi);
    std::shared_ptr<rpc::Connection> con = bagc->clone();
    const QPointer<TForm1> self(this);
    RunInBackground([self, bilgi, con] { BalonYaz(self, *con, *bilgi); })->Await([] {});
}

void TForm1::R1Click()
{
    Traporform window(this);
    window.bag = bagc->clone();
    window.sbilgi = sbilgi.get();
    ui::execModal(&window);
}
