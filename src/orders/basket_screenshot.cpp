// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The basket page for the screenshot tool: the demo dealer's basket with
// every line ticked, the totals, the delivery choice and a note.
#include "mainwindow/Unit1.h"
#include "platform/dataset/dataset.h"
#include "platform/rpc/connection.h"
#include "platform/ui/messagedialog.h"
#include "platform/ui/screenshots.h"
#include "remote/proxim.h"

#include <QPlainTextEdit>
#include <QTabWidget>

namespace {

const QString kDemoWorkstation = QStringLiteral("DEMO-1005");

// The main window on its basket page with every line ticked.
QWidget *makeBasket(const ui::ScreenshotContext &context)
{
    if (context.host.isEmpty())
        return nullptr;
    TForm1::setSignInRunner([](rpc::Connection &bagim, TSonucBilgisi &Bilgim) {
        try {
            auto con = bagim.clone();
            con->open();
            TServerMethods1Client proxy(con.get());
            if (TSonucBilgisi *found = proxy.BuyukGetir(kDemoWorkstation))
                Bilgim.Kopyala(*found);
        } catch (...) {
            return int(ui::mrCancel);
        }
        Bilgim.setDisip(QStringLiteral("127.0.0.1"));
        return int(ui::mrOk);
    });
    auto *w = new TForm1;
    TForm1::setSignInRunner({});
    if (!w->signedIn()) {
        delete w;
        return nullptr;
    }
    QObject::connect(w, &TForm1::orderAcceptanceChecked, w, [w] { w->setProperty("acceptanceChecked", true); });
    w->sPageControl1->setCurrentWidget(w->ssepet);
    w->Button4Click();
    w->aciklamagir->setPlainText(QStringLiteral("Öğleden önce teslim rica ederiz."));
    return w;
}

bool basketReady(QWidget *widget)
{
    auto *w = static_cast<TForm1 *>(widget);
    return w->startupDone() && w->property("acceptanceChecked").toBool();
}

} // namespace

DALMIRO_SCREENSHOT(basketPage, {QStringLiteral("basket"), QStringLiteral("Sepet sayfası, işaretli satırlar ve toplamlar"),
                                makeBasket, QSize(1440, 860), basketReady});
