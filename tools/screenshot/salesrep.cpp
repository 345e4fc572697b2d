// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The sales representative's windows for the screenshot tool: the customer
// selection with its counts and a chosen customer's card, the date window,
// the reports window grouped by representative, and the main window after a
// switch to another customer.
#include "account/raporformu.h"
#include "mainwindow/Unit1.h"
#include "platform/dataset/dataset.h"
#include "platform/grid/gridview.h"
#include "platform/rpc/connection.h"
#include "platform/ui/messagedialog.h"
#include "salesrep/seccariu.h"
#include "salesrep/tarihsecu.h"
#include "screenshot/screenshots.h"
#include "screenshot/signedin.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QLocale>
#include <QTabWidget>

namespace {

// A window's session: the demo server seen as a representative, kept as
// long as the window that uses its connection and record.
struct Session : QObject, DemoSession
{
    Session(QObject *owner, const ui::ScreenshotContext &context, const QString &ident)
        : QObject(owner)
        , DemoSession(context, ident)
    {
    }
};

QWidget *makeSelection(const ui::ScreenshotContext &context)
{
    if (context.host.isEmpty())
        return nullptr;
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    try {
        auto *w = new Tseccari;
        auto *session = new Session(w, context, QStringLiteral("DEMO-1001"));
        w->bag = &session->con;
        w->bilgim = &session->bilgi;
        w->SepetSayisiYaz();
        w->TusSonuclari();
        w->sBitBtn2Click();
        w->CARILER->locate(QStringLiteral("CARINO"), 1009);
        return w;
    } catch (...) {
        return nullptr;
    }
}

QWidget *makeDates(const ui::ScreenshotContext &)
{
    auto *w = new Ttarihsec;
    w->DateTimePicker1()->setDate(QDate::currentDate().addMonths(-1));
    return w;
}

QWidget *makeReports(const ui::ScreenshotContext &context)
{
    if (context.host.isEmpty())
        return nullptr;
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    auto *w = new Traporform;
    w->setWindowState(Qt::WindowNoState);
    auto *session = new Session(w, context, QStringLiteral("DEMO-1002"));
    w->bag = session->con.clone();
    w->sbilgi = &session->bilgi;
    w->tarih1->setDate(QDate::currentDate().addDays(-90));
    // Once loaded, the first representative's orders are opened up under
    // their header; the other stays a line with its footer.
    QObject::connect(w, &Traporform::reportLoaded, w, [w] { w->cxGrid1DBTableView1->setGroupExpanded(0, true); });
    w->Button1Click();
    return w;
}

bool reportsReady(QWidget *widget)
{
    auto *w = static_cast<Traporform *>(widget);
    return !w->loading() && w->siparis->active();
}

QWidget *makeSwitchedWindow(const ui::ScreenshotContext &context)
{
    if (context.host.isEmpty())
        return nullptr;
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    TForm1 *w = signedInAsWorkstation(QStringLiteral("DEMO-1001"));
    if (!w)
        return nullptr;
    // Once started up, the representative picks another customer from the
    // selection window.
    QObject::connect(w, &TForm1::startupFinished, w, [w] {
        ui::setModalHook([](QDialog *dialog) -> std::optional<int> {
            auto *selection = qobject_cast<Tseccari *>(dialog);
            if (!selection)
                return ui::mrCancel;
            selection->sBitBtn2Click();
            selection->CARILER->locate(QStringLiteral("CARINO"), 1009);
            selection->Button1Click();
            return selection->result();
        });
        w->musteritusClick();
        ui::setModalHook([](QDialog *) { return std::optional<int>(ui::mrCancel); });
        w->sPageControl1->setCurrentWidget(w->ssepet);
    });
    return w;
}

bool switchedReady(QWidget *widget)
{
    auto *w = static_cast<TForm1 *>(widget);
    return w->startupDone() && w->sbilgi->CARINO() == 1009
           && w->TabCaption(w->sTabbakiyeler).startsWith(QStringLiteral("2="));
}

} // namespace

DALMIRO_SCREENSHOT(seccari, {QStringLiteral("seccari"),
                             QStringLiteral("Cari Seçimi: durum sayıları, tüm cariler, seçili carinin kartı"),
                             makeSelection, QSize(1350, 775), {}});
DALMIRO_SCREENSHOT(tarihsec, {QStringLiteral("tarihsec"), QStringLiteral("Tarih Seç (iki tarih)"), makeDates, {}, {}});
DALMIRO_SCREENSHOT(raporform, {QStringLiteral("raporform"),
                               QStringLiteral("Raporlar: Alınan Siparişler, temsilciye göre gruplu, grup altlıklarıyla"),
                               makeReports, QSize(1350, 775), reportsReady});
DALMIRO_SCREENSHOT(mainwindowSwitched, {QStringLiteral("mainwindow-switched"),
                                        QStringLiteral("Ana pencere, Başka Cari Seç ile seçilen carinin sepeti"),
                                        makeSwitchedWindow, QSize(1440, 860), switchedReady});
