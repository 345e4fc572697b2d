// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The basket page for the screenshot tool: the demo dealer's basket with
// every line ticked, the totals, the delivery choice and a note.
#include "mainwindow/Unit1.h"
#include "screenshot/screenshots.h"
#include "screenshot/signedin.h"

#include <QPlainTextEdit>
#include <QTabWidget>

namespace {

// The main window on its basket page with every line ticked.
QWidget *makeBasket(const ui::ScreenshotContext &context)
{
    if (context.host.isEmpty())
        return nullptr;
    TForm1 *w = signedInAsWorkstation(QStringLiteral("DEMO-1005"));
    if (!w)
        return nullptr;
    QObject::connect(w, &TForm1::orderAcceptanceChecked, w, [w] { w->setProperty("acceptanceChecked", true); });
    w->sPageControl1->setCurrentWidget(w->ssepet);
    // Every line ticked once the page's load has shown them.
    w->LoadBasket([w](bool) { w->Button4Click(); });
    w->aciklamagir->setPlainText(QStringLiteral("Öğleden önce teslim rica ederiz."));
    return w;
}

bool basketReady(QWidget *widget)
{
    auto *w = static_cast<TForm1 *>(widget);
    return w->startupDone() && w->property("acceptanceChecked").toBool() && !w->basketBusy();
}

} // namespace

DALMIRO_SCREENSHOT(basketPage, {QStringLiteral("basket"), QStringLiteral("Sepet sayfası, işaretli satırlar ve toplamlar"),
                                makeBasket, QSize(1440, 860), basketReady});
