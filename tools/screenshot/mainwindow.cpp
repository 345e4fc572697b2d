// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The main window for the screenshot tool: signed in as the demo dealer's
// workstation, with a stock search shown, in the wide and narrow layouts.
#include "mainwindow/Unit1.h"
#include "screenshot/signedin.h"

#include "platform/dataset/dataset.h"
#include "screenshot/screenshots.h"

#include <QLineEdit>
#include <QLocale>

namespace {

QWidget *signedInWindow(const ui::ScreenshotContext &context, const QString &ident)
{
    if (context.host.isEmpty())
        return nullptr;
    // A dealer's desktop speaks Turkish: prices as 1.234,50.
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    TForm1 *w = signedInAsWorkstation(ident);
    if (!w)
        return nullptr;
    w->araedit->setText(QStringLiteral("FREN"));
    w->SpeedButton2Click();
    return w;
}

QWidget *makeMainWindow(const ui::ScreenshotContext &context)
{
    return signedInWindow(context, QStringLiteral("DEMO-1005"));
}

QWidget *makeRepresentativeWindow(const ui::ScreenshotContext &context)
{
    return signedInWindow(context, QStringLiteral("DEMO-1001"));
}

bool mainWindowReady(QWidget *widget)
{
    auto *w = static_cast<TForm1 *>(widget);
    return w->startupDone() && !w->searchRunning() && w->stok->recordCount() > 0;
}

} // namespace

DALMIRO_SCREENSHOT(mainwindowWide, {QStringLiteral("mainwindow-wide"),
                                    QStringLiteral("Ana pencere, geniş düzen, stok araması"), makeMainWindow,
                                    QSize(1440, 860), mainWindowReady});
DALMIRO_SCREENSHOT(mainwindowNarrow, {QStringLiteral("mainwindow-narrow"),
                                      QStringLiteral("Ana pencere, dar düzen (fiyat bilgisi hücresi)"), makeMainWindow,
                                      QSize(1100, 800), mainWindowReady});
DALMIRO_SCREENSHOT(mainwindowRepresentative,
                   {QStringLiteral("mainwindow-representative"),
                    QStringLiteral("Ana pencere, satış temsilcisi (Kalan ve sipariş sütunları)"), makeRepresentativeWindow,
                    QSize(1600, 860), mainWindowReady});
