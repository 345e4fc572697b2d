// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The new-stock, campaign, announcement and document pages and the opening
// announcements, filled from the demo server as the demo dealer sees them.
#include "announcements/acilisreklamu.h"
#include "mainwindow/Unit1.h"
#include "platform/dataset/dataset.h"
#include "platform/grid/gridview.h"
#include "platform/os/system.h"
#include "platform/rpc/connection.h"
#include "remote/proxim.h"
#include "remote/signinidentity.h"
#include "screenshot/screenshots.h"
#include "screenshot/signedin.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>

namespace {

// The demo dealer that every screenshot in this file signs in as.
const QString kDealer = QStringLiteral("DEMO-1005");
const QSize kWindowSize(1440, 860);

// The main window on one of its pages; the page loads as it is shown.
QWidget *windowOnPage(const ui::ScreenshotContext &context, QWidget *TForm1::*page)
{
    // Without a server host no window can be signed in, so null is returned.
    if (context.host.isEmpty())
        return nullptr;
    // signedInAsWorkstation may return null; the page is switched only on a window it returned,
    // and a null passes through to the caller.
    TForm1 *w = signedInAsWorkstation(kDealer);
    if (w)
        w->sPageControl1->setCurrentWidget(w->*page);
    return w;
}

// The readiness test for the page screenshots: the window's startup has finished, the page's grid
// view is enabled and its data set has at least one row.
bool loaded(QWidget *widget, grid::GridView *TForm1::*view, ds::DataSet *TForm1::*set)
{
    auto *w = static_cast<TForm1 *>(widget);
    return w->startupDone() && (w->*view)->isEnabled() && (w->*set)->recordCount() > 0;
}

// Runs the event loop until done returns true, or returns false once ms milliseconds have passed.
// done is tested before the deadline, so a condition that already holds returns true at once, even
// with ms 0.
bool waitFor(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // Events are handled for up to 20 ms on each pass so that the loads and signals the
        // condition depends on can run on this thread; the 5 ms sleep keeps the loop from spinning
        // idle.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// The opening announcements, moved on to the second one.
QWidget *makeViewer(const ui::ScreenshotContext &context)
{
    if (context.host.isEmpty())
        return nullptr;
    // Any exception while the demo session is built means there is no viewer to picture, and null
    // is returned.
    std::unique_ptr<DemoSession> demo;
    try {
        demo = std::make_unique<DemoSession>(context, kDealer);
    } catch (...) {
        return nullptr;
    }
    Tacilisreklam *viewer = Tacilisreklam::Ac(nullptr, demo->con, demo->bilgi);
    // The connection handle is shared with the lambda so that the lambda can disconnect itself;
    // only the first loadFinished moves the viewer on with Button2Click.
    auto moved = std::make_shared<QMetaObject::Connection>();
    *moved = QObject::connect(viewer, &Tacilisreklam::loadFinished, viewer, [viewer, moved] {
        QObject::disconnect(*moved);
        viewer->Button2Click();
    });
    return viewer;
}

bool viewerReady(QWidget *widget)
{
    auto *viewer = static_cast<Tacilisreklam *>(widget);
    // Ready once no load is running, sirasi is 2 after the move and a picture is shown.
    return !viewer->loading() && viewer->sirasi == 2 && !viewer->picture().isNull();
}

// The documents page caught half way through a download: the picture is
// taken while the row's bar moves, then the download runs to its end into a
// desktop folder of the tool's own, opening nothing.
QWidget *makeDownload(const ui::ScreenshotContext &context)
{
    TForm1 *w = static_cast<TForm1 *>(windowOnPage(context, &TForm1::tabdosya));
    if (!w)
        return nullptr;
    // The window is owned here and destroyed on return; what is handed back is a label holding a
    // grab of it.
    std::unique_ptr<TForm1> window(w);
    window->resize(kWindowSize);
    window->show();
    // Waits up to 15 seconds for startup, at least one document row and an enabled grid; otherwise
    // null is returned.
    if (!waitFor([&] { return window->startupDone() && window->dosyatable->recordCount() > 0
                              && window->cxGridDBTableViewdosyalar->isEnabled(); },
                 15000))
        return nullptr;
    // HOME and XDG_CONFIG_HOME point into a temporary folder while the download runs, and that
    // folder is removed when home goes out of scope.
    QTemporaryDir home;
    const QByteArray savedHome = qgetenv("HOME");
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit());
    os::ActionLog quiet;

    ds::DataSet *set = window->dosyatable;
    set->first();
    const int row = set->recNo();
    // The column index of ILERI, which the valueChanged handler compares against.
    const int ileri = set->fieldIndex(QStringLiteral("ILERI"));
    QPixmap shot;
    // Only the first change that brings the first row's ILERI to 45 or more grabs the window; with
    // values 30, 48 and 90 the grab happens at 48 and is kept.
    QObject::connect(set, &ds::DataSet::valueChanged, window.get(), [&](int r, int field) {
        if (shot.isNull() && r == row && field == ileri && set->value(r, field).toInt() >= 45)
            shot = window->grab();
    });
    window->cxGridDBTableViewdosyalar->setFocusedRow(row);
    // shot is read right after this call returns, so it holds a picture only if the handler fired
    // while the call ran.
    window->DownloadDocument(set->FieldByName(QStringLiteral("SIRANO")).AsInteger());

    // Restores the environment; an XDG_CONFIG_HOME that was empty or unset before is removed
    // instead of being set empty.
    qputenv("HOME", savedHome);
    if (savedConfig.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", savedConfig);
    if (shot.isNull())
        return nullptr;
    auto *picture = new QLabel;
    picture->setPixmap(shot);
    return picture;
}

} // namespace

// The three page screenshots share the window size and the loaded test, each given its own grid
// view and data set as member pointers.
DALMIRO_SCREENSHOT(newStockPage,
                   {QStringLiteral("yeni-stoklar"), QStringLiteral("Yeni Stoklar sayfası"),
                    [](const ui::ScreenshotContext &c) { return windowOnPage(c, &TForm1::syeniler); }, kWindowSize,
                    [](QWidget *w) { return loaded(w, &TForm1::cxGridDBTableView5, &TForm1::YENILER); }});
DALMIRO_SCREENSHOT(campaignPage,
                   {QStringLiteral("kampanyali-stoklar"), QStringLiteral("Kampanyalı Stoklar sayfası"),
                    [](const ui::ScreenshotContext &c) { return windowOnPage(c, &TForm1::skampanyali); }, kWindowSize,
                    [](QWidget *w) { return loaded(w, &TForm1::cxGridDBTableViewkampanyali, &TForm1::kampstok); }});
DALMIRO_SCREENSHOT(announcementPage,
                   {QStringLiteral("duyurular"), QStringLiteral("Duyurular sayfası"),
                    [](const ui::ScreenshotContext &c) { return windowOnPage(c, &TForm1::sTabSheetduyuru); },
                    kWindowSize,
                    [](QWidget *w) { return loaded(w, &TForm1::cxGridduyuruBandedDuyuru, &TForm1::duyurular); }});
// The announcement viewer is pictured at its own smaller size and waits for viewerReady.
DALMIRO_SCREENSHOT(openingAnnouncements, {QStringLiteral("acilis-duyurulari"),
                                          QStringLiteral("Açılış duyuruları, ikinci duyuru"), makeViewer,
                                          QSize(606, 480), viewerReady});
// There is no readiness test because makeDownload returns a label that already holds the finished
// grab.
DALMIRO_SCREENSHOT(documentDownload, {QStringLiteral("dosyalar-indirme"),
                                      QStringLiteral("Dosyalar sayfası, bir belge inerken"), makeDownload,
                                      kWindowSize, {}});
