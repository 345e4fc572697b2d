// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The main window: structure, start-up (creation, sign-in, role rules and the
// start-up loading chain), the notification counts, the scrolling text, the
// banner, the general menu and the search bar's buttons. The pages' own code
// lives in Unit1_<page>.cpp.
#include "mainwindow/Unit1.h"
#include "windowkit/statuslegend.h"
#include "windowkit/stockcolumns.h"

#include "announcements/acilisreklamu.h"
#include "core/beklesinu.h"
#include "core/utils.h"
#include "deployment.h"
#include "orders/bakiyesiparisleru.h"
#include "platform/dataset/dataset.h"
#include "platform/grid/gridview.h"
#include "platform/os/system.h"
#include "platform/rpc/connection.h"
#include "platform/ui/gifanimator.h"
#include "platform/ui/messagedialog.h"
#include "platform/ui/pictures.h"
#include "platform/ui/scrollingtext.h"
#include "remote/proxim.h"
#include "remote/signinidentity.h"
#include "signin/girisformu.h"
#include "signin/kullanicikayitu.h"
#include "signin/mailformu.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QStatusBar>
#include <QTableView>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>


namespace {


// Holds the sign-in routine that SignInStep runs in place of the sign-in dialog. It is a
// function-local static, so it exists before the first window and stays empty (the dialog is used)
// until setSignInRunner fills it.
TForm1::SignInRunner &signInRunner()
{
    static TForm1::SignInRunner runner;
    return runner;
}

// Builds a font sized in pixels rather than points. The fixed pixel size keeps the text the same
// size whatever the screen's point conversion.
QFont tahoma(int pixels, bool bold)
{
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// The start-up measurement: reports the sign-in dialog's first paint on
// standard output and ends the run there.
class StartupProbe : public QObject
{
public:
    using QObject::QObject;

protected:
    // Reacts only to the first Paint event. The report and the process end are queued with a
    // zero-delay timer, so they run after the paint has been delivered instead of inside it.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, [] {
                std::fputs("signin-painted\n", stdout);
                std::fflush(stdout);
                os::endProcess();
            });
        }
        // Always passes the event on, so the dialog still paints normally while it is being
        // watched.
        return QObject::eventFilter(watched, event);
    }

private:
    // Set on the first paint, so that later repaints queue no second report.
    bool m_seen = false;
};

void installStartupProbe(QWidget *dialog)
{
    // The filter is created with the dialog as its parent, so it is freed together with the
    // dialog.
    dialog->installEventFilter(new StartupProbe(dialog));
}

} // namespace

void TForm1::setSignInRunner(SignInRunner runner)
{
    // Replaces the routine that SignInStep calls. An empty function brings the sign-in dialog
    // back.
    signInRunner() = std::move(runner);
}

TForm1::TForm1(QWidget *parent)
    : QMainWindow(parent)
    , bagc(std::make_unique<rpc::Connection>())
{
    // Sets the object names that the window and its sets are found by.
    setObjectName(QStringLiteral("Form1"));
    m_stokHolder = std::make_shared<ds::DataSet>();
    // stok and the other raw pointers below alias the shared holders. A worker keeps a set alive
    // through its own share, while the window code uses the plain pointer.
    stok = m_stokHolder.get();
    stok->setObjectName(QStringLiteral("stok"));
    // A load running in the background holds its own share of the previous
    // orders, as a search does of the stock set.
    m_oncekilerHolder = std::make_shared<ds::DataSet>();
    ONCEKILER = m_oncekilerHolder.get();
    // sepet, kargo and duyurular are never handed to a worker, so they are owned by the window as
    // Qt children and not held shared.
    for (ds::DataSet **set : {&sepet, &kargo, &duyurular})
        *set = new ds::DataSet(this);
    // Sets that a page load fills on a worker are held shared, like the stock set.
    m_yenilerHolder = std::make_shared<ds::DataSet>();
    m_kampstokHolder = std::make_shared<ds::DataSet>();
    m_dosyaHolder = std::make_shared<ds::DataSet>();
    m_ekstreHolder = std::make_shared<ds::DataSet>();
    YENILER = m_yenilerHolder.get();
    kampstok = m_kampstokHolder.get();
    dosyatable = m_dosyaHolder.get();
    EKSTRE = m_ekstreHolder.get();
    sepet->setObjectName(QStringLiteral("sepet"));
    kargo->setObjectName(QStringLiteral("kargo"));
    ONCEKILER->setObjectName(QStringLiteral("ONCEKILER"));
    EKSTRE->setObjectName(QStringLiteral("EKSTRE"));
    YENILER->setObjectName(QStringLiteral("YENILER"));
    kampstok->setObjectName(QStringLiteral("kampstok"));
    dosyatable->setObjectName(QStringLiteral("dosyatable"));
    duyurular->setObjectName(QStringLiteral("duyurular"));

    // The widgets must exist before FormCreate runs, because it writes into WebSitesi1 and the
    // role rules show or hide musteritus, R1 and grid columns.
    buildWindow();
    FormCreate();
}

// A search still running holds its own share of the stock set, so the set
// outlives the window until the worker lets go of it.
TForm1::~TForm1() = default;

// ---------------------------------------------------------------- structure

void TForm1::buildWindow()
{
    // The window font is inherited by every child that sets no font of its own.
    setFont(tahoma(13, true));
    setWindowIcon(QIcon(ui::picture(QStringLiteral("app-icon"))));
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The menus are built first because buildTopBar attaches Genelmenu to Button3.
    buildMenus();
    buildTopBar(central);
    // Panel1 and Panel2 are created by the builders. Panel2 is not kept in a member, so it is
    // looked up by its object name.
    column->addWidget(Panel1);
    buildSearchBar(central);
    column->addWidget(findChild<QFrame *>(QStringLiteral("Panel2")));

    sPageControl1 = new QTabWidget(central);
    sPageControl1->setObjectName(QStringLiteral("sPageControl1"));
    sPageControl1->setIconSize(QSize(32, 32));
    sPageControl1->setDocumentMode(false);
    // Tabs keep their natural width instead of stretching across the bar.
    sPageControl1->tabBar()->setExpanding(false);
    // Several rows of tabs are not a QTabBar feature; scroll buttons keep
    // every page reachable on a narrow window instead.
    sPageControl1->setUsesScrollButtons(true);
    sPageControl1->setStyleSheet(QStringLiteral(
        "QTabBar::tab { min-width: 120px; min-height: 45px; font-family: Tahoma; font-size: 13px; color: white; }"));
    // A stretch factor of 1 gives all the spare height to the pages. The bars above and below have
    // fixed heights.
    column->addWidget(sPageControl1, 1);
    // Runs while the currentChanged connection below does not exist yet, so adding tabs and
    // choosing the first page trigger none of the page-show handlers.
    buildPages();

    column->addWidget(newStatusLegend(central));

    auto *panel5 = new QFrame(central);
    panel5->setObjectName(QStringLiteral("Panel5"));
    panel5->setFixedHeight(40);
    panel5->setStyleSheet(QStringLiteral("#Panel5 { background-color: #ffffff; border-top: 1px solid #d3d7dc; }"));
    auto *bandLayout = new QHBoxLayout(panel5);
    bandLayout->setContentsMargins(0, 0, 0, 0);
    kayanyazi = new ui::ScrollingText(panel5);
    kayanyazi->setObjectName(QStringLiteral("kayanyazi"));
    QFont bandFont(QStringLiteral("Arial"));
    bandFont.setPixelSize(24);
    bandFont.setBold(false);
    kayanyazi->setFont(bandFont);
    // The band font is set separately from the Tahoma window font.
    kayanyazi->setItemSpacing(5);
    bandLayout->addWidget(kayanyazi);
    column->addWidget(panel5);

    setCentralWidget(central);
    // Connected only after every page exists, so each later tab switch runs onPageChanged.
    connect(sPageControl1, &QTabWidget::currentChanged, this, &TForm1::onPageChanged);

    // The status line shows for a while when there is something to say
    // (where a saved file is) and takes no room otherwise.
    QStatusBar *status = statusBar();
    status->setObjectName(QStringLiteral("durumsatiri"));
    status->hide();
    // showMessage with a timeout emits an empty text when it expires, so the bar hides itself
    // again once the note has gone.
    connect(status, &QStatusBar::messageChanged, status, [status](const QString &text) { status->setVisible(!text.isEmpty()); });
    // The note goes to the status line of the main window on screen.
    ui::setStatusHandler([](const QString &text) {
        // Looks for the first visible main window among the top-level widgets and shows the note
        // there for 20000 ms, which is 20 seconds.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *window = qobject_cast<TForm1 *>(top); window && window->isVisible()) {
                window->statusBar()->showMessage(text, 20000);
                return true;
            }
        }
        // Returning false tells the caller that no main window could show the note, so it can fall
        // back to another way of showing it.
        return false;
    });
    // The search box has focus when the window first appears, so typing goes straight into a
    // search.
    araedit->setFocus();
}

void TForm1::buildTopBar(QWidget *parent)
{
    Panel1 = new QFrame(parent);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(100);
    Panel1->setStyleSheet(QStringLiteral("#Panel1 { background-color: #ffffff; border-bottom: 1px solid #d3d7dc; }"));
    auto *row = new QHBoxLayout(Panel1);
    // The row holds, from left to right: the logo, the user, company and representative grid, the
    // banner animation and the menu button.
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(8);

    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedWidth(288);
    // The logo is scaled once here to fit 288 by 80 pixels, keeping its aspect ratio.
    Image1->setPixmap(ui::picture(QStringLiteral("logo")).scaled(288, 80, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    Image1->setAlignment(Qt::AlignCenter);
    row->addWidget(Image1);

    auto *gridPanel = new QWidget(Panel1);
    gridPanel->setObjectName(QStringLiteral("GridPanel1"));
    auto *grid = new QGridLayout(gridPanel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(0);
    // The stretch factors 1827 and 8173 split the spare width between the label column and the
    // value column in that proportion, about 18 to 82 percent.
    grid->setColumnStretch(0, 1827);
    grid->setColumnStretch(1, 8173);
    // Adds one grid row: a right-aligned caption in column 0 and a selectable value label in
    // column 1. The value label's pointer is written back through the reference parameter.
    const auto addRow = [&](int r, const char *labelName, const QString &text, QLabel *&value, const char *valueName) {
        auto *label = new QLabel(text, gridPanel);
        label->setObjectName(QLatin1StringView(labelName));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setStyleSheet(QStringLiteral("color: #434c58;"));
        label->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
        grid->addWidget(label, r, 0);
        value = new QLabel(gridPanel);
        value->setObjectName(QLatin1StringView(valueName));
        value->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        value->setStyleSheet(QStringLiteral("color: #e20a17;"));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Long names must not widen the window; they are cut at the edge.
        value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        value->setMinimumWidth(40);
        grid->addWidget(value, r, 1);
        // Every row gets the same stretch, so the three rows share the panel's height equally.
        grid->setRowStretch(r, 1);
    };
    // Only the captions are filled here. ShowSignInLabels writes the values after sign-in.
    addRow(0, "Label1", QStringLiteral("Kullanıcı: "), kullanicilbl, "kullanicilbl");
    addRow(1, "Label3", QStringLiteral("Firma: "), cariadilbl, "cariadilbl");
    addRow(2, "Label5", QStringLiteral("Temsilci: "), saticilbl, "saticilbl");
    row->addWidget(gridPanel, 1);

    RxGIFAnimator1 = new ui::GifAnimator(Panel1);
    RxGIFAnimator1->setObjectName(QStringLiteral("RxGIFAnimator1"));
    // Starts with the built-in banner. BannerREsimAl replaces its data when the server sends a
    // picture of the announced size.
    RxGIFAnimator1->setGifFile(ui::gifPath(QStringLiteral("banner")));
    RxGIFAnimator1->setStretch(true);
    RxGIFAnimator1->setFixedWidth(409);
    RxGIFAnimator1->setAnimate(true);
    row->addWidget(RxGIFAnimator1);

    Button3 = new QToolButton(Panel1);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setFixedSize(84, 94);
    Button3->setIcon(QIcon(ui::picture(QStringLiteral("menu-button"))));
    Button3->setIconSize(QSize(48, 48));
    // MenuButtonPopup splits the button into a main part and an arrow, and the arrow opens
    // Genelmenu. The main part has no click handler in this code.
    Button3->setMenu(Genelmenu);
    Button3->setPopupMode(QToolButton::MenuButtonPopup);
    row->addWidget(Button3);
}

void TForm1::buildSearchBar(QWidget *parent)
{
    auto *panel2 = new QFrame(parent);
    panel2->setObjectName(QStringLiteral("Panel2"));
    panel2->setFixedHeight(35);
    panel2->setStyleSheet(QStringLiteral("#Panel2 { background-color: #eef0f3; border-bottom: 1px solid #d3d7dc; }"));
    auto *row = new QHBoxLayout(panel2);
    row->setContentsMargins(6, 2, 6, 2);
    row->setSpacing(4);

    auto *image2 = new QLabel(panel2);
    image2->setObjectName(QStringLiteral("Image2"));
    image2->setPixmap(ui::picture(QStringLiteral("magnifier")).scaled(20, 20, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    row->addWidget(image2);

    araedit = new QLineEdit(panel2);
    araedit->setObjectName(QStringLiteral("araedit"));
    araedit->setFixedWidth(340);
    araedit->setFont(tahoma(20, false));
    // Sends the box's key presses through TForm1::eventFilter before the line edit handles them.
    araedit->installEventFilter(this);
    // The box keeps its text in upper case, whatever put it there.
    connect(araedit, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Calling setText below emits textChanged again, but by then the text is already upper
        // case, so the comparison stops the loop after one round.
        const QString upper = text.toUpper();
        if (upper != text) {
            // The cursor is saved before setText moves it to the end. It is then put back, clamped
            // to the new length in case the upper-case text is shorter; for example, a cursor at 2
            // in "ab" stays at 2 in "AB".
            const int cursor = araedit->cursorPosition();
            araedit->setText(upper);
            araedit->setCursorPosition(qMin(cursor, int(upper.size())));
        }
    });
    row->addWidget(araedit);

    SpeedButton2 = new QToolButton(panel2);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setToolTip(QStringLiteral("Ara"));
    SpeedButton2->setIcon(QIcon(ui::picture(QStringLiteral("search"))));
    SpeedButton2->setIconSize(QSize(24, 24));
    connect(SpeedButton2, &QToolButton::clicked, this, &TForm1::SpeedButton2Click);
    row->addWidget(SpeedButton2);

    SpeedButton1 = new QToolButton(panel2);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setToolTip(QStringLiteral("Temizle"));
    SpeedButton1->setIcon(QIcon(ui::picture(QStringLiteral("clear"))));
    SpeedButton1->setIconSize(QSize(24, 24));
    connect(SpeedButton1, &QToolButton::clicked, this, &TForm1::SpeedButton1Click);
    row->addWidget(SpeedButton1);

    musteritus = new QPushButton(QStringLiteral("Başka Cari Seç"), panel2);
    musteritus->setObjectName(QStringLiteral("musteritus"));
    // Hidden until ApplyRoleRules shows it for user kinds 1 and 2.
    musteritus->setVisible(false);
    connect(musteritus, &QPushButton::clicked, this, &TForm1::musteritusClick);
    row->addWidget(musteritus);

    // Parallel arrays: the i-th name goes to the spinner stored through the i-th target. Both
    // arrays need the same order and exactly eight entries to match the loop bound.
    const char *spinners[] = {"gifstokara", "gifyeniler", "gifkampanyali", "gifduyuru",
                              "gifoncekiler", "gifdosyalar", "gifekstre", "gifsepet"};
    ui::GifAnimator **targets[] = {&gifstokara, &gifyeniler, &gifkampanyali, &gifduyuru,
                                   &gifoncekiler, &gifdosyalar, &gifekstre, &gifsepet};
    for (int i = 0; i < 8; ++i) {
        auto *spinner = new ui::GifAnimator(panel2);
        spinner->setObjectName(QLatin1StringView(spinners[i]));
        spinner->setFixedSize(28, 28);
        // Each spinner is created hidden and takes no room in the row until it is shown.
        spinner->hide();
        row->addWidget(spinner);
        *targets[i] = spinner;
    }
    // The trailing stretch keeps the search controls packed against the left edge.
    row->addStretch(1);
}

void TForm1::buildPages()
{
    struct PageDef
    {
        // A pointer to the TForm1 member that receives the page widget, so one table both creates
        // the tabs and fills the members.
        QWidget *TForm1::*member;
        const char *name;
        const char16_t *caption;
        const char *picture;
    };
    // The table order is the tab order, and the stock list comes first.
    static const PageDef pages[] = {
        {&TForm1::sstoklistesi, "sstoklistesi", u"Stok Listesi", "tab-stock"},
        {&TForm1::ssepet, "ssepet", u"Sepet", "tab-basket"},
        {&TForm1::sonceki, "sonceki", u"Önceki Siparişler", "tab-orders"},
        {&TForm1::sccariekstre, "sccariekstre", u"Cari Ekstre", "tab-statement"},
        {&TForm1::syeniler, "syeniler", u"Yeni Stoklar", "tab-new"},
        {&TForm1::skampanyali, "skampanyali", u"Kampanyalı Stoklar", "tab-campaign"},
        {&TForm1::sTabSheetduyuru, "sTabSheetduyuru", u"Duyurular", "tab-announcements"},
        {&TForm1::sTabbakiyeler, "sTabbakiyeler", u"Bakiyeler", "tab-balances"},
        {&TForm1::sanaltab, "sanaltab", u"Sanal Pos", "tab-pos"},
        {&TForm1::tabdosya, "tabdosya", u"Dosyalar", "tab-files"},
    };
    for (const PageDef &def : pages) {
        auto *page = new QWidget(sPageControl1);
        page->setObjectName(QLatin1StringView(def.name));
        sPageControl1->addTab(page, QIcon(ui::picture(QLatin1StringView(def.picture))),
                              QString::fromUtf16(def.caption));
        // The member is set before the page builders below run, because they build their content
        // inside these page widgets.
        this->*def.member = page;
    }
    // Every builder expects all ten page members to be set already.
    buildStockPage();
    setupBasketPage();
    buildStatementPage();
    buildNewStockPage();
    buildCampaignPage();
    buildAnnouncementPage();
    buildDocumentPage();
    setupPreviousOrdersPage();
    setupQuickOrder();
    // The window opens on the stock list page.
    sPageControl1->setCurrentWidget(sstoklistesi);
}

void TForm1::buildMenus()
{
    Genelmenu = new QMenu(this);
    Genelmenu->setObjectName(QStringLiteral("Genelmenu"));
    // Adds an action with an object name, so the action can be found by name like the widgets.
    const auto item = [this](QMenu *menu, const char *name, const QString &text) {
        QAction *a = menu->addAction(text);
        a->setObjectName(QLatin1StringView(name));
        return a;
    };
    M1 = item(Genelmenu, "M1", QStringLiteral("Mail Gönder"));
    Genelmenu->addSeparator();
    N4 = item(Genelmenu, "N4", QStringLiteral("Şifre Değiştirme İsteği"));
    Genelmenu->addSeparator();
    // Left without text here. FormCreate sets it to the host part of the web site address.
    WebSitesi1 = item(Genelmenu, "WebSitesi1", QString());
    Genelmenu->addSeparator();
    G1 = item(Genelmenu, "G1", QStringLiteral("Çıkış"));
    Genelmenu->addSeparator();
    R1 = item(Genelmenu, "R1", QStringLiteral("Raporlar"));
    // Hidden by default. ApplyRoleRules shows it only for user kinds 1 and 2.
    R1->setVisible(false);
    connect(M1, &QAction::triggered, this, &TForm1::M1Click);
    connect(N4, &QAction::triggered, this, &TForm1::N4Click);
    connect(WebSitesi1, &QAction::triggered, this, &TForm1::WebSitesi1Click);
    connect(G1, &QAction::triggered, this, &TForm1::G1Click);
    connect(R1, &QAction::triggered, this, &TForm1::R1Click);

    popstok = new QMenu(this);
    popstok->setObjectName(QStringLiteral("popstok"));
    // Of the three stock actions, S2 and S3 are connected here.
    S2 = item(popstok, "S2", QStringLiteral("Sepete Ekle"));
    popstok->addSeparator();
    B1 = item(popstok, "B1", QStringLiteral("Sipariş Bakiyeleriniz"));
    popstok->addSeparator();
    S3 = item(popstok, "S3", QStringLiteral("Siparişleri Göster"));
    connect(S2, &QAction::triggered, this, &TForm1::S2Click);
    connect(S3, &QAction::triggered, this, &TForm1::S3Click);
}

// ---------------------------------------------------------------- start-up

void TForm1::FormCreate()
{
    // A count of zero means the opening announcement is not shown. AcilisReklamAdetAl sets the
    // real count later through a hand-over.
    _acilisadet = 0;
    _acilisgoruldu = false;

    // The application's title is its display name: plain message boxes, the
    // general error report and the standard dialogs take their caption from it
    // (and the desktop shows it beside window captions and on the taskbar).
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Zelvar Otomotiv B2B"));
    setWindowTitle(QStringLiteral("Zelvar Otomotiv B2B Programı"));
    ui::setMessageFontSize(15);

    // The workstation facts are filled in before sign-in, so the sign-in dialog or runner receives
    // them in sbilgi.
    sbilgi = std::make_unique<TSonucBilgisi>();
    sbilgi->setBilgiSayarAdi(ComputerName());
    sbilgi->setBilgisayarKullanici(UserName());
    sbilgi->setIcip(LocalAddress());
    sbilgi->setBILGISAYARID(WorkstationId());

    // The connection's host and port come from the deployment settings. Every clone made in
    // StartupChain starts from these parameters.
    bagc->setParam(QStringLiteral("HostName"), deployment().publicHost);
    bagc->setParam(QStringLiteral("Port"), deployment().serverPort);
    PresentWorkstation(*bagc, sbilgi->BILGISAYARID());

    // fromUserInput adds a scheme when the address has none, so host() gives only the machine
    // name, for example "example.org" from "example.org/tr".
    WebSitesi1->setText(QUrl::fromUserInput(deployment().webSite).host());

    // A failed sign-in has already ended the process. The early return keeps the loaders from
    // starting in case endProcess returns at all.
    if (!SignInStep())
        return;
    m_signedIn = true;
    StartupChain();
}

bool TForm1::SignInStep()
{
    // Stays mrCancel only if neither path below sets it. Both paths normally replace it.
    int result = ui::mrCancel;
    if (signInRunner()) {
        result = signInRunner()(*bagc, *sbilgi);
    } else {
        // No parent: the main window is not shown yet, so the dialog stands
        // on its own with a taskbar button; it is freed here all the same.
        std::unique_ptr<Tgirisform> dialog(new Tgirisform(nullptr));
        dialog->bagim = bagc.get();
        dialog->Bilgim = sbilgi.get();
        // With the environment variable set, the first paint of the dialog is reported on standard
        // output and the run ends there.
        if (qEnvironmentVariableIsSet("DALMIRO_STARTUP_PROBE"))
            installStartupProbe(dialog.get());
        result = ui::execModal(dialog.get());
    }
    // Anything other than OK, such as a cancelled or closed dialog, ends the program.
    if (result != ui::mrOk) {
        os::endProcess();
        return false;
    }
    // A sign-in that returns OK but leaves Disip empty or blank also ends the program.
    if (sbilgi->Disip().trimmed().isEmpty()) {
        os::endProcess();
        return false;
    }
    // Rules are applied only after a sign-in that passed, using the user kind that the sign-in
    // filled in.
    ApplyRoleRules(sbilgi->MusteriTipi());
    return true;
}

void TForm1::StartupChain()
{
    // Inputs are taken here, on the user-interface thread; the loaders touch
    // the window only through hand-overs that check it still exists.
    auto bilgi = std::make_shared<TSonucBilgisi>();
    // The worker reads a private copy of the sign-in facts, so it never reads sbilgi, which
    // belongs to the user-interface thread.
    bilgi->Kopyala(*sbilgi);
    // Each loader that talks to the server gets its own clone, so the loaders never share one
    // connection's open and close state.
    std::shared_ptr<rpc::Connection> connections[4] = {bagc->clone(), bagc->clone(), bagc->clone(), bagc->clone()};
    const QPointer<TForm1> self(this);
    RunInBackground([self, bilgi, c0 = connections[0], c1 = connections[1], c2 = connections[2],
                     c3 = connections[3]] {
        // The loaders run one after another on the same worker, in this order. A loader whose
        // connection cannot be opened returns early, and the next one still runs.
        AnaBilgiAl(self, *bilgi);
        KayanYaziAl(self, *c0);
        BannerREsimAl(self, *c1);
        AcilisReklamAdetAl(self, *c2);
        BalonYaz(self, *c3, *bilgi);
    })->Await([self] {
        // The window may have been destroyed while the loaders ran. In that case nothing is shown
        // and no signal is sent.
        if (!self)
            return;
        // This runs after AcilisReklamAdetAl's hand-over has stored the count, so the announcement
        // sees the real number.
        self->AcilisReklamGoster();
        self->m_startupDone = true;
        emit self->startupFinished();
    });
}

// The loaders run on the start-up worker. They never dereference the window
// outside a hand-over: `self` may have gone by then, `this` is used only
// after checking it on the user-interface thread.

void TForm1::AnaBilgiAl(const QPointer<TForm1> &self, const TSonucBilgisi &bilgi)
{
    // Only builds the hand-over. The labels are written on the user-interface thread, and only if
    // the window still exists.
    RunOnMainThread([self, &bilgi] {
        if (self)
            self->ShowSignInLabels(bilgi);
    });
}

void TForm1::ShowSignInLabels(const TSonucBilgisi &bilgi)
{
    kullanicilbl->setText(bilgi.ADI());
    cariadilbl->setText(bilgi.CariAdi());
    // For example, a representative name N, phone P and mail M give "N Telefonu: P email: M".
    saticilbl->setText(bilgi.SaticiAdi() + QStringLiteral(" Telefonu: ") + bilgi.SaticiTelefon()
                       + QStringLiteral(" email: ") + bilgi.SaticiMail());
}

void TForm1::KayanYaziAl(const QPointer<TForm1> &self, rpc::Connection &con)
{
    // With 1, a connection that cannot be opened after all attempts shows the failure message, and
    // the band keeps what it had.
    if (!OpenWithRetry(con, 1))
        return;
    QString text;
    {
        // The proxy is scoped so that it is destroyed before the connection is closed.
        TServerMethods1Client proxy(&con);
        text = proxy.KayanYaziGetir();
    }
    con.close();
    RunOnMainThread([self, text] {
        if (!self)
            return;
        // The band is stopped and emptied before new text is added. Blank text restarts the band
        // with no items.
        self->kayanyazi->stop();
        self->kayanyazi->clear();
        if (!text.trimmed().isEmpty())
            self->kayanyazi->addItem(text, ui::ScrollingText::ItemStyle::Html);
        self->kayanyazi->start();
    });
}

void TForm1::BannerREsimAl(const QPointer<TForm1> &self, rpc::Connection &con)
{
    // Like the text band, a failed open shows the message and keeps the built-in banner.
    if (!OpenWithRetry(con, 1))
        return;
    try {
        TServerMethods1Client proxy(&con);
        qint64 size = 0;
        rpc::Stream *stream = proxy.BannerResimVer(size);
        QByteArray buffer;
        // The picture is used only when exactly the announced, non-zero number of bytes arrived.
        if (ReadAnnouncedStream(stream, size, buffer)) {
            RunOnMainThread([self, buffer] {
                if (self)
                    self->RxGIFAnimator1->setGifData(buffer);
            });
        }
    } catch (...) {
        // A banner that does not come keeps the built-in one, without a word.
    }
    // Placed after the try block, so the connection is closed whether the picture came or an error
    // was caught.
    con.close();
}

void TForm1::AcilisReklamAdetAl(const QPointer<TForm1> &self, rpc::Connection &con)
{
    // Stores the count on the user-interface thread. caption chooses whether the announcement tab
    // also shows the count.
    const auto store = [self](int count, bool caption) {
        RunOnMainThread([self, count, caption] {
            if (!self)
                return;
            self->_acilisadet = count;
            if (caption)
                self->SetTabCaption(self->sTabSheetduyuru, CountCaption(count, QStringLiteral("Duyurular")));
        });
    };
    // Resets the count to zero first, so a failed open or server call leaves no opening
    // announcement to show.
    store(0, false);
    if (!OpenWithRetry(con, 1))
        return;
    try {
        TServerMethods1Client proxy(&con);
        const int count = proxy.AcilisReklamAdet();
        // For example, a count of 3 makes the tab read "3=Duyurular".
        store(count, true);
        con.close();
    } catch (...) {
        store(0, false);
    }
}

void TForm1::BalonYaz(const QPointer<TForm1> &self, rpc::Connection &con, const TSonucBilgisi &bilgi)
{
    if (!OpenWithRetry(con, 1))
        return;
    {
        TServerMethods1Client proxy(&con);
        auto *copy = new TSonucBilgisi;
        copy->Kopyala(bilgi);
        ds::DataSet *reader = proxy.BalonGetir(copy);
        // A null reader counts as no rows, and no caption is changed.
        const int rows = reader ? reader->recordCount() : 0;
        // The loop below reads five columns. A reader with fewer columns and at least one row
        // throws before any caption is touched.
        if (reader && reader->fieldCount() < 5 && rows > 0)
            throw rpc::Error(QStringLiteral("BalonGetir beklenen beş sütunu döndürmedi."));
        for (int row = 0; row < rows; ++row) {
            const int basket = reader->field(0)->asInteger(row);
            const int fresh = reader->field(1)->asInteger(row);
            const int campaign = reader->field(2)->asInteger(row);
            const int announcements = reader->field(3)->asInteger(row);
            const double balances = reader->field(4)->asFloat(row);
            // Each row posts its own hand-over. With several rows, the tabs end up showing the
            // last row's numbers.
            RunOnMainThread([self, basket, fresh, campaign, announcements, balances] {
                if (!self)
                    return;
                self->SetTabCaption(self->ssepet, CountCaption(basket, QStringLiteral("Sepet")));
                self->SetTabCaption(self->syeniler, CountCaption(fresh, QStringLiteral("Yeni Stoklar")));
                self->SetTabCaption(self->skampanyali, CountCaption(campaign, QStringLiteral("Kampanyalı")));
                self->SetTabCaption(self->sTabSheetduyuru, CountCaption(announcements, QStringLiteral("Duyurular")));
                // For example, the row 3, 12, 5, 2, 1500.5 gives "3=Sepet", "12=Yeni Stoklar",
                // "5=Kampanyalı", "2=Duyurular", and under a Turkish locale "1500,5=Bakiyeler".
                self->SetTabCaption(self->sTabbakiyeler, BalanceText(balances) + QStringLiteral("=Bakiyeler"));
            });
        }
    }
    con.close();
}

QString TForm1::BalanceText(double value)
{
    // Shortest general form with the user's decimal separator and no grouping: 2.5 gives "2,5"
    // under a Turkish locale.
    return GeneralNumber(value);
}

void TForm1::AcilisReklamGoster()
{
    // Shown at most once, and only when the server reported at least one announcement.
    if (_acilisgoruldu || _acilisadet == 0)
        return;
    std::unique_ptr<Tacilisreklam> viewer(Tacilisreklam::Ac(this, *bagc, *sbilgi));
    const bool follow = ui::execModal(viewer.get()) == ui::mrOk;
    // The search text is read before reset frees the viewer. It is followed only when the viewer
    // closed with OK.
    const QString arama = viewer->arama;
    viewer.reset();
    if (follow)
        FollowMarker(arama);
}

// ---------------------------------------------------------------- role rules

void TForm1::ApplyRoleRules(int musteriTipi)
{
    // The window starts with its built-in column and tab settings. Each case only changes what
    // differs from them, and unknown kinds keep every default.
    switch (musteriTipi) {
    case 1:
    case 2:
        musteritus->setVisible(true);
        ShowColumn(cxGrid1DBTableView1, "cxGrid1DBTableView1KALAN", true);
        ShowColumn(cxGridDBTableViewkampanyali, "cxGridDBColumnKALAN", true);
        ShowColumn(cxGridDBTableView1, "cxGridDBTableView1KALAN", true);
        ShowColumn(cxGridDBTableView5, "cxGridDBColumn19", true);
        ShowColumn(cxGrid1DBTableView1, "cxGrid1DBTableView1ALINANSIPARIS", true);
        ShowColumn(cxGrid1DBTableView1, "cxGrid1DBTableView1VERILENSIPARIS", true);
        ShowColumn(cxGridDBTableView5, "cxGridDBColumn22", true);
        ShowColumn(cxGridDBTableView5, "cxGridDBColumn23", true);
        ShowColumn(cxGridDBTableViewkampanyali, "cxGridDBColumn49", true);
        ShowColumn(cxGridDBTableViewkampanyali, "cxGridDBColumn50", true);
        R1->setVisible(true);
        break;
    case 3:
        ShowColumn(cxGridDBTableView1, "cxGridDBTableView1DURUM", false);
        R1->setVisible(false);
        break;
    case 4:
        // Kind 4 loses the campaign tab and every campaign price column.
        sPageControl1->setTabVisible(sPageControl1->indexOf(skampanyali), false);
        ShowColumn(cxGrid1DBTableView1, "cxGrid1DBTableView1KAMPFIYAT", false);
        ShowColumn(cxGrid1DBTableView1, "cxGrid1DBTableView1K", false);
        ShowColumn(cxGridDBTableView5, "cxGridDBTableView5K", false);
        ShowColumn(cxGridDBTableView5, "cxGridDBTableView5KAMPFIYAT", false);
        R1->setVisible(false);
        break;
    default:
        break;
    }
}

void TForm1::ShowColumn(grid::GridView *view, const char *objectName, bool shown)
{
    // A grid view that was not built is skipped, and so is a name the view does not have.
    if (!view)
        return;
    if (grid::Column *column = view->column(QLatin1StringView(objectName))) {
        // The offered and visible flags are always switched together, both on or both off.
        column->setOffered(shown);
        column->setVisible(shown);
    }
}

// ---------------------------------------------------------------- grid widths

int TForm1::ScreenWidth() const
{
    // Delegated to stockcolumns, so that an override set through setScreenWidthOverride is
    // honoured here too.
    return stockcolumns::screenWidthOf(this);
}

void TForm1::setScreenWidthOverride(int width)
{
    stockcolumns::setScreenWidthOverride(width);
}

void TForm1::FitListGrid(grid::GridView *view)
{
    // The list grid's columns are sized from the screen width, which includes any override.
    stockcolumns::fitListGrid(view, ScreenWidth());
}

// ---------------------------------------------------------------- captions

QString TForm1::CountCaption(int count, const QString &name)
{
    // The count comes before the name, joined by '=': 7 and "Sepet" give "7=Sepet".
    return QString::number(count) + QLatin1Char('=') + name;
}

void TForm1::SetTabCaption(QWidget *page, const QString &caption)
{
    const int index = sPageControl1->indexOf(page);
    // A page that is not in the tab widget, where indexOf returns -1, is ignored.
    if (index >= 0)
        sPageControl1->setTabText(index, caption);
}

QString TForm1::TabCaption(QWidget *page) const
{
    const int index = sPageControl1->indexOf(page);
    // Returns an empty string for a page that is not in the tab widget.
    return index >= 0 ? sPageControl1->tabText(index) : QString();
}

// ---------------------------------------------------------------- closing

void TForm1::closeEvent(QCloseEvent *event)
{
    bool canClose = true;
    // FormCloseQuery always leaves canClose false, so the close event is always ignored.
    FormCloseQuery(canClose);
    if (canClose)
        event->accept();
    else
        event->ignore();
}

void TForm1::FormCloseQuery(bool &CanClose)
{
    // The default button is Yes, so pressing Enter confirms quitting.
    const int answer = MessageDialog(QStringLiteral("Programdan Çıkmak İstiyor musunuz ?"), ui::Confirmation,
                                     ui::YesNo, ui::Yes);
    // "Evet" ends the process itself; the window never closes the ordinary way.
    if (answer == ui::mrYes)
        os::endProcess();
    // When the answer is No, or if endProcess returns, the window stays open.
    CanClose = false;
}

// ---------------------------------------------------------------- menus and buttons

void TForm1::G1Click()
{
    // Goes through closeEvent, so the user is asked to confirm before the program ends.
    close();
}

void TForm1::WebSitesi1Click()
{
    // The same fromUserInput conversion as the menu caption, so an address without a scheme still
    // opens.
    os::shellOpen(QUrl::fromUserInput(deployment().webSite).toString());
    // Afterwards the search text is selected, so the next typed key replaces it.
    araedit->selectAll();
    araedit->setFocus();
}

void TForm1::M1Click()
{
    // The unique_ptr frees the form once its modal run ends.
    std::unique_ptr<Tmailform> form(Tmailform::Ac(this, *bagc, *sbilgi));
    ui::execModal(form.get());
}

void TForm1::N4Click()
{
    std::unique_ptr<Tkullanicikayit> form(Tkullanicikayit::Ac(this, *bagc, *sbilgi));
    ui::execModal(form.get());
}

void TForm1::SpeedButton1Click()
{
    // Does nothing while the search box is disabled.
    if (!araedit->isEnabled())
        return;
    // The set is emptied only when it is open, and the tab caption returns to the plain name
    // without a count.
    if (stok->active()) {
        stok->emptyDataSet();
        SetTabCaption(sstoklistesi, QStringLiteral("Stok Listesi"));
    }
    if (sPageControl1->currentWidget() != sstoklistesi)
        sPageControl1->setCurrentWidget(sstoklistesi);
    // Clears the filter after switching to the stock page, so the emptied, unfiltered list is what
    // is shown.
    ClearStockFilter();
    araedit->clear();
    araedit->selectAll();
    araedit->setFocus();
}

void TForm1::SpeedButton2Click()
{
    if (!araedit->isEnabled())
        return;
    // Uses the same path as pressing Enter in the box, so the button and the key search alike.
    QChar enter(u'\r');
    araeditKeyPress(enter);
}

// ---------------------------------------------------------------- events

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == araedit && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Both Return and the keypad Enter go to araeditKeyPress and are consumed, so the line
        // edit never sees them.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            QChar enter(u'\r');
            araeditKeyPress(enter);
            return true;
        }
        // Down without modifiers moves into the current page's grid when there is one with rows.
        // Otherwise the key reaches the line edit.
        if (key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier && EnterPageGrid())
            return true;
        const QString text = key->text();
        // Only single printable characters typed without Ctrl or Alt are offered to
        // araeditKeyPress, which may replace the character.
        if (text.size() == 1 && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            QChar typed = text.at(0);
            const QChar original = typed;
            araeditKeyPress(typed);
            // A replaced character is inserted by hand and the original is dropped; a null
            // replacement inserts nothing. An unchanged character falls through to the line edit
            // as usual.
            if (typed != original) {
                if (!typed.isNull())
                    araedit->insert(QString(typed));
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TForm1::EnterPageGrid()
{
    // Links each page to its grid. Pages without an entry never take the Down key.
    const std::pair<QWidget *, grid::GridView *> grids[] = {
        {sstoklistesi, cxGrid1DBTableView1}, {syeniler, cxGridDBTableView5}, {skampanyali, cxGridDBTableViewkampanyali},
        {ssepet, cxGridDBTableView1}, {sonceki, cxGridDBTableView2}};
    for (const auto &[page, view] : grids) {
        // Only the current page's grid counts, and only when it exists, is enabled and has at
        // least one row.
        if (page != sPageControl1->currentWidget() || !view || !view->isEnabled() || view->rowCount() == 0)
            continue;
        // The row in focus stays (the first one when none is), shown and selected.
        const int row = view->focusedRow() >= 0 ? view->focusedRow() : view->dataSetRow(0);
        view->view()->setFocus(Qt::TabFocusReason);
        view->setFocusedRow(row);
        return true;
    }
    return false;
}

void TForm1::onPageChanged(int index)
{
    QWidget *page = sPageControl1->widget(index);
    // Leaving the balances page hides its content, but only when that content has been created.
    if (page != sTabbakiyeler && benimbakiyesiparisler)
        sTabbakiyelerHide();
    // Each page's show handler runs when its tab becomes current. The stock list page has no
    // handler here.
    if (page == ssepet)
        ssepetShow();
    else if (page == sonceki)
        soncekiShow();
    else if (page == sccariekstre)
        sccariekstreShow();
    else if (page == syeniler)
        syenilerShow();
    else if (page == skampanyali)
        skampanyaliShow();
    else if (page == sTabSheetduyuru)
        sTabSheetduyuruShow();
    else if (page == sTabbakiyeler)
        sTabbakiyelerShow();
    else if (page == sanaltab)
        sanaltabShow();
    else if (page == tabdosya)
        tabdosyaShow();
}
