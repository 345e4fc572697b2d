// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "salesrep/seccariu.h"

#include "core/beklesinu.h"
#include "core/datasetutils.h"
#include "core/utils.h"
#include "orders/bakiyesiparisleru.h"
#include "platform/dataset/dataset.h"
#include "platform/grid/gridview.h"
#include "platform/os/system.h"
#include "platform/rpc/connection.h"
#include "platform/rpc/daynumber.h"
#include "platform/ui/messagedialog.h"
#include "platform/ui/pictures.h"
#include "platform/ui/uppercase.h"
#include "remote/catalogue.h"
#include "remote/proxim.h"
#include "salesrep/tarihsecu.h"
#include "windowkit/remotecall.h"
#include "windowkit/stockcolumns.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The top buttons, left to right: the list each gives (n of CariSepetVer;
// 0 for the search), hint, picture and a short name under the count.
struct BoardButton
{
    // Pointer to the Tseccari field that buildTopBand stores the created button in, so sepettus,
    // alinditus and the rest are filled from this table.
    QToolButton *Tseccari::*member;
    const char *name;
    int n;
    const char16_t *hint;
    const char *picture;
    const char16_t *title;
};

// Each button's position in this array is also its index into the clicks array in buildTopBand, so
// the two lists must keep the same order. Moving an entry in only one of them would wire that
// button to another list's handler.
const BoardButton BoardButtons[] = {
    {&Tseccari::sBitBtn2, "sBitBtn2", 0, u"Tüm Carileri Listeler", "board-customers", u"Tüm Cariler"},
    {&Tseccari::sepettus, "sepettus", 1, u"Sipariş sepetinde \nstok olan carileri listeler.", "tab-basket", u"Sepette"},
    {&Tseccari::alinditus, "alinditus", 2, u"Yeni Alınan \nSiparişleri Listeler", "board-new", u"Yeni Alınan"},
    {&Tseccari::onaylanditus, "onaylanditus", 3, u"Onaylanan Siparişler", "board-approved", u"Onaylanan"},
    {&Tseccari::goruldutus, "goruldutus", 4, u"Görülen Siparişler", "board-seen", u"Görülen"},
    {&Tseccari::parcalihazirlandi, "parcalihazirlandi", 5, u"Eksik Hazırlanan siparişler", "board-partial",
     u"Eksik Hazırlanan"},
    {&Tseccari::hazirlanditus, "hazirlanditus", 6, u"Hazırlanan Siparişler", "board-prepared", u"Hazırlanan"},
    {&Tseccari::sevktus, "sevktus", 7, u"Sevk Edilen Siparişler", "board-dispatched", u"Sevk Edilen"},
};

// The customer card, top to bottom: caption, the fields of its value (one
// line each, several on a line joined by '/'), and whether a divider follows.
struct CardLine
{
    const char16_t *caption;
    // Each inner list is one text line of the value label; its fields are joined with '/', and the
    // lines with a newline. The address shows ADRES1 and ADRES2 on their own lines, then ILCE/IL
    // on a third.
    QList<QStringList> lines;
    bool divider;
};

// A single static list shared by buildCard, which makes the labels, by
// cxGrid1DBTableView1FocusedRecordChanged, which fills them, and by CardText, which reads them.
// All three find a label by the name valueLabelName gives.
const QList<CardLine> &cardLines()
{
    static const QList<CardLine> lines = {
        {u"CariKod:", {{u"CARIKOD"_s}}, false},
        {u"Cari Adı:", {{u"CARIADI"_s}}, false},
        {u"Yetkili:", {{u"YETKILI"_s}}, true},
        {u"Özel Kod:", {{u"OZELKOD"_s}}, false},
        {u"Ana Grup:", {{u"ANAGRUP"_s}}, false},
        {u"Alt Grup:", {{u"ALTGRUP"_s}}, true},
        {u"Adres:", {{u"ADRES1"_s}, {u"ADRES2"_s}, {u"ILCE"_s, u"IL"_s}}, false},
        {u"Vergi D.:", {{u"VERGIDAIRESI"_s, u"VERGINO"_s}}, false},
        {u"Telefon:", {{u"TEL1"_s}, {u"TEL2"_s}}, false},
        {u"Fax:", {{u"FAX1"_s}, {u"FAX2"_s}}, false},
        {u"Gsm:", {{u"GSM"_s}}, false},
        {u"E-mail:", {{u"EMAIL"_s}}, true},
        {u"İndirim %:", {{u"INDIRIM"_s}}, false},
        {u"Vade (Gün):", {{u"VADE"_s}}, true},
    };
    return lines;
}

// The value label of a card line is named after its first field.
QString valueLabelName(const CardLine &line)
{
    // The first field of the first line names the label, so "Adres:" gets lblADRES1; each card
    // line must therefore hold at least one field.
    return u"lbl"_s + line.lines.first().first();
}

// Builds the grid's columns in three groups: five visible ones, six status counts made with the
// balance column's cell kind and kPrice format, then hidden columns that differ in passing false
// as the fourth argument. The constructor's summary refers to CARIKOD by the view's name followed
// by the field.
QList<grid::ColumnSpec> customerColumns(const QString &view)
{
    // Turkish captions in the style of the other lists, rather than the
    // server's field names.
    const stockcolumns::ColumnMaker col(view, grid::CellKind::Text);
    QList<grid::ColumnSpec> c;
    c << col("CARIKOD", u"Cari Kod"_s, 2, true, true) << col("CARIADI", u"Cari Adı"_s, 2, true, true)
      << col("SATICISI", u"Satıcısı"_s, 2, true, true)
      << col("TLBAKIYE", u"Bakiye"_s, 1, true, true, grid::CellKind::Text, stockcolumns::kPrice)
      << col("DURUM", u"Durum"_s, 1, true, true);
    const struct
    {
        const char *field;
        const char16_t *caption;
    } counts[] = {{"SEPET", u"Sepet"},           {"ALINDI", u"Alındı"},         {"ONAYLANDI", u"Onaylandı"},
                  {"GORULDU", u"Görüldü"},       {"HAZIRLANDI", u"Hazırlandı"}, {"PARCALIHAZIRLANDI", u"Parçalı Hazırlandı"}};
    for (const auto &count : counts)
        c << col(count.field, QString::fromUtf16(count.caption), 1, true, true, grid::CellKind::Text, stockcolumns::kPrice);
    const struct
    {
        const char *field;
        const char16_t *caption;
    } hidden[] = {{"CARINO", u"Cari No"},
                  {"OZELKOD", u"Özel Kod"},
                  {"KOD1", u"Kod 1"},
                  {"KOD2", u"Kod 2"},
                  {"KOD3", u"Kod 3"},
                  {"KOD4", u"Kod 4"},
                  {"KOD5", u"Kod 5"},
                  {"TEL1", u"Telefon 1"},
                  {"TEL2", u"Telefon 2"},
                  {"ILCE", u"İlçe"},
                  {"IL", u"İl"},
                  {"GSM", u"Gsm"},
                  {"YETKILI", u"Yetkili"},
                  {"INDIRIM", u"İndirim %"},
                  {"VADE", u"Vade (Gün)"},
                  {"VADEKONTROLGUN", u"Vade Kontrol Gün"},
                  {"VADEKONTROLAY", u"Vade Kontrol Ay"},
                  {"VERGIDAIRESI", u"Vergi Dairesi"},
                  {"VERGINO", u"Vergi No"},
                  {"ADRES1", u"Adres 1"},
                  {"ADRES2", u"Adres 2"},
                  {"ANAGRUP", u"Ana Grup"},
                  {"ALTGRUP", u"Alt Grup"},
                  {"FAX1", u"Fax 1"},
                  {"FAX2", u"Fax 2"},
                  {"EMAIL", u"E-mail"},
                  {"SEVKEDILDI", u"Sevk Edildi"}};
    for (const auto &h : hidden)
        c << col(h.field, QString::fromUtf16(h.caption), 1, false, true);
    return c;
}

QFont tahoma(int pixels, bool bold)
{
    QFont f(u"Tahoma"_s);
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// Each server call gets its own heap copy of the record, filled by Kopyala. Callers hand it to the
// proxy with release(); if the call's lambda never runs, the unique_ptr still holds the copy and
// frees it when it goes out of scope.
std::unique_ptr<TSonucBilgisi> copyOf(const TSonucBilgisi &bilgi)
{
    auto copy = std::make_unique<TSonucBilgisi>();
    copy->Kopyala(bilgi);
    return copy;
}

} // namespace

// Builds the layout top to bottom: the band with the buttons and NEdit1, then a splitter holding
// the grid and the card, then the Seç and Vazgeç band. bag and bilgim are left unset here; Ac sets
// them before any list is read.
Tseccari::Tseccari(QWidget *AOwner)
    : QDialog(AOwner)
    , CARILER(new ds::DataSet(this))
{
    setObjectName(u"seccari"_s);
    setWindowTitle(u"Cari Seçimi"_s);
    setFont(tahoma(13, true));
    CARILER->setObjectName(u"CARILER"_s);
    resize(1350, 775);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    buildTopBand();
    page->addWidget(findChild<QFrame *>(u"TopPanel"_s));

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(u"Splitter1"_s);
    cxGrid1DBTableView1 = new grid::GridView(splitter);
    cxGrid1DBTableView1->setObjectName(u"cxGrid1DBTableView1"_s);
    grid::GridStyle style = grid::GridStyle::vs2010();
    style.font = tahoma(13, false);
    cxGrid1DBTableView1->setGridStyle(style);
    cxGrid1DBTableView1->setColumns(customerColumns(cxGrid1DBTableView1->objectName()));
    cxGrid1DBTableView1->setFrozenFields({u"CARIKOD"_s, u"CARIADI"_s});
    cxGrid1DBTableView1->setSummaries({{cxGrid1DBTableView1->objectName() + u"CARIKOD"_s, grid::SummarySpec::Count, {}, {}}});
    cxGrid1DBTableView1->setDataSet(CARILER);
    auto *cardPanel = new QWidget(splitter);
    cardPanel->setObjectName(u"Panel3"_s);
    buildCard(cardPanel);
    splitter->addWidget(cxGrid1DBTableView1);
    splitter->addWidget(cardPanel);
    // Extra width goes to the grid while the card keeps its size. The starting sizes 970 and 380
    // add up to the 1350 width set by resize above.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    splitter->setSizes({970, 380});
    page->addWidget(splitter, 1);

    auto *bottom = new QFrame(this);
    bottom->setObjectName(u"Panel2"_s);
    bottom->setFixedHeight(41);
    auto *buttons = new QHBoxLayout(bottom);
    buttons->setContentsMargins(6, 3, 6, 3);
    Button1 = new QPushButton(u"Seç"_s, bottom);
    Button1->setObjectName(u"Button1"_s);
    Button1->setMinimumWidth(140);
    Button2 = new QPushButton(u"Vazgeç"_s, bottom);
    Button2->setObjectName(u"Button2"_s);
    Button2->setMinimumWidth(140);
    listebilgi = new QLabel(bottom);
    listebilgi->setObjectName(u"listebilgi"_s);
    listebilgi->setAlignment(Qt::AlignCenter);
    listebilgi->setStyleSheet(u"color: #9E0610;"_s);
    buttons->addWidget(Button1);
    buttons->addWidget(listebilgi, 1);
    buttons->addWidget(Button2);
    page->addWidget(bottom);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(u"PopupMenu1"_s);
    // UpdateMenu sets these actions' enabled state each time the menu is about to show, from the
    // row focused at that moment.
    C1 = PopupMenu1->addAction(u"Cari Özeti Göster"_s);
    PopupMenu1->addSeparator();
    B1 = PopupMenu1->addAction(u"Bakiyelerini Göster"_s);
    PopupMenu1->addSeparator();
    CariAlSatTablosuSatcl1 = PopupMenu1->addAction(u"Cari Alış Satış Tablosu (Satıcılı)"_s);
    CariTopluAlacakVadeleri1 = PopupMenu1->addAction(u"Cari Toplu Alacak Vadeleri"_s);
    C1->setObjectName(u"C1"_s);
    B1->setObjectName(u"B1"_s);
    CariAlSatTablosuSatcl1->setObjectName(u"CariAlSatTablosuSatcl1"_s);
    CariTopluAlacakVadeleri1->setObjectName(u"CariTopluAlacakVadeleri1"_s);
    cxGrid1DBTableView1->setContextMenu(PopupMenu1);

    connect(PopupMenu1, &QMenu::aboutToShow, this, &Tseccari::UpdateMenu);
    connect(C1, &QAction::triggered, this, &Tseccari::C1Click);
    connect(B1, &QAction::triggered, this, &Tseccari::B1Click);
    connect(CariAlSatTablosuSatcl1, &QAction::triggered, this, &Tseccari::CariAlSatTablosuSatcl1Click);
    connect(CariTopluAlacakVadeleri1, &QAction::triggered, this, &Tseccari::CariTopluAlacakVadeleri1Click);
    connect(Button1, &QPushButton::clicked, this, &Tseccari::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &Tseccari::Button2Click);
    connect(cxGrid1DBTableView1, &grid::GridView::focusedRowChanged, this,
            &Tseccari::cxGrid1DBTableView1FocusedRecordChanged);
    connect(cxGrid1DBTableView1, &grid::GridView::doubleClicked, this, [this] { Button1Click(); });
    // The card stays hidden until a list is read and a row is focused; NEdit1 gets the focus so a
    // search can be typed at once.
    GroupBox1->hide();
    NEdit1->setFocus();
}

Tseccari::~Tseccari() = default;

void Tseccari::buildTopBand()
{
    auto *top = new QFrame(this);
    top->setObjectName(u"TopPanel"_s);
    top->setFixedHeight(105);
    top->setStyleSheet(u"#TopPanel { background-color: #eef0f3; border-bottom: 1px solid #d3d7dc; }"_s);
    auto *rows = new QVBoxLayout(top);
    rows->setContentsMargins(4, 3, 4, 3);
    rows->setSpacing(4);
    auto *row = new QHBoxLayout;
    row->setSpacing(2);
    const std::function<void()> clicks[] = {
        [this] { sBitBtn2Click(); },          [this] { sepettusClick(); },      [this] { alinditusClick(); },
        [this] { onaylanditusClick(); },      [this] { goruldutusClick(); },    [this] { parcalihazirlandiClick(); },
        [this] { hazirlanditusClick(); },     [this] { sevktusClick(); },
    };
    for (size_t i = 0; i < std::size(BoardButtons); ++i) {
        const BoardButton &b = BoardButtons[i];
        auto *button = new QToolButton(top);
        button->setObjectName(QLatin1StringView(b.name));
        button->setFixedSize(155, 60);
        button->setToolTip(QString::fromUtf16(b.hint));
        button->setIcon(QIcon(ui::picture(QLatin1StringView(b.picture))));
        button->setIconSize(QSize(40, 40));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setFont(tahoma(20, true));
        // The count stands beside the picture, the list's name under it.
        auto *title = new QLabel(QString::fromUtf16(b.title), button);
        title->setObjectName(button->objectName() + u"Baslik"_s);
        title->setFont(tahoma(11, false));
        // Placed under the count text, beside the 40-pixel picture inside the 155 by 60 button.
        // The label lets mouse events through, so a click on the name still presses the button.
        title->setGeometry(52, 40, 100, 16);
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(button, &QToolButton::clicked, this, clicks[i]);
        // Stores the button through the member pointer, so every field named in BoardButtons is
        // set when the loop ends and can be used just below.
        this->*b.member = button;
        row->addWidget(button);
    }
    row->addStretch(1);
    rows->addLayout(row);

    auto *search = new QHBoxLayout;
    auto *magnifier = new QLabel(top);
    magnifier->setObjectName(u"Image1"_s);
    magnifier->setPixmap(ui::picture(u"magnifier"_s).scaled(24, 24, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    NEdit1 = new QLineEdit(top);
    NEdit1->setObjectName(u"NEdit1"_s);
    NEdit1->setFixedSize(620, 32);
    NEdit1->setFont(tahoma(18, false));
    NEdit1->setValidator(new ui::UpperCaseValidator(NEdit1));
    // Key presses in the search box reach eventFilter first, where Return and Enter start the
    // search.
    NEdit1->installEventFilter(this);
    search->addWidget(magnifier);
    search->addWidget(NEdit1);
    search->addStretch(1);
    rows->addLayout(search);
    // The basket count and the status counts stay empty until read.
    for (QToolButton *b : {sepettus, alinditus, onaylanditus, parcalihazirlandi, hazirlanditus, sevktus})
        b->setText(QString());
    goruldutus->setText(u"0"_s);
}

// Lays out one caption and value-label pair per card line in a two-column grid and adds a
// horizontal rule after lines marked with a divider. It ends with the balance row; the stretch on
// the row after the last keeps the pairs at the top of the box.
void Tseccari::buildCard(QWidget *panel)
{
    panel->setMinimumWidth(300);
    auto *outer = new QVBoxLayout(panel);
    outer->setContentsMargins(6, 6, 6, 6);
    GroupBox1 = new QGroupBox(u"Cari Bilgileri"_s, panel);
    GroupBox1->setObjectName(u"GroupBox1"_s);
    auto *grid = new QGridLayout(GroupBox1);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(3);
    grid->setColumnStretch(1, 1);
    int r = 0;
    // Adds a pair at row r and moves r on, so pairs and rules stack in the order they are added;
    // returns the value label for further styling.
    const auto addPair = [&](const QString &caption, const QString &name, Qt::Alignment align) {
        auto *c = new QLabel(caption, GroupBox1);
        c->setAlignment(Qt::AlignRight | Qt::AlignTop);
        c->setStyleSheet(u"color: #434c58;"_s);
        auto *v = new QLabel(GroupBox1);
        v->setObjectName(name);
        v->setAlignment(align | Qt::AlignTop);
        v->setWordWrap(true);
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        v->setFont(tahoma(13, false));
        grid->addWidget(c, r, 0);
        grid->addWidget(v, r, 1);
        ++r;
        return v;
    };
    for (const CardLine &line : cardLines()) {
        addPair(QString::fromUtf16(line.caption), valueLabelName(line), Qt::AlignLeft);
        if (line.divider) {
            auto *rule = new QFrame(GroupBox1);
            rule->setFrameShape(QFrame::HLine);
            rule->setStyleSheet(u"color: #d3d7dc;"_s);
            grid->addWidget(rule, r++, 0, 1, 2);
        }
    }
    // The balance label is not one of the card lines: it is filled separately from them, and
    // CardText finds it through its fallback lookup.
    QLabel *balance = addPair(u"Bakiye:"_s, u"lblTLBAKIYE"_s, Qt::AlignRight);
    balance->setFixedWidth(100);
    balance->setFont(tahoma(13, true));
    balance->setWordWrap(false);
    grid->setRowStretch(r, 1);
    outer->addWidget(GroupBox1);
}

// ---------------------------------------------------------------- opening

int Tseccari::Ac(QWidget *owner, rpc::Connection &bag, TSonucBilgisi &bilgim)
{
    return Ac(owner, bag, bilgim, Opener::SignIn);
}

// The window lives on the stack for the length of the modal run, and bag and bilgim are kept as
// pointers only while it runs. Both count readings run before the window shows. The result comes
// from ui::execModal; Button1Click is the only place here that accepts, after writing the customer
// into bilgim.
int Tseccari::Ac(QWidget *owner, rpc::Connection &bag, TSonucBilgisi &bilgim, Opener opener)
{
    Tseccari window(owner);
    window.opener = opener;
    window.bag = &bag;
    window.bilgim = &bilgim;
    window.SepetSayisiYaz();
    window.TusSonuclari();
    return ui::execModal(&window);
}

void Tseccari::SepetSayisiYaz()
{
    auto copy = copyOf(*bilgim);
    int count = 0;
    callOnce(*bag, [&](TServerMethods1Client &proxy) { count = proxy.SepetSayisi(copy.release()); });
    sepettus->setText(count < 1 ? QString() : QString::number(count));
}

void Tseccari::TusSonuclari()
{
    auto copy = copyOf(*bilgim);
    // If TusSonuclariVer gives no result, counts keeps its initial values, and those are what the
    // buttons show.
    TTusSonuclari counts;
    callOnce(*bag, [&](TServerMethods1Client &proxy) {
        if (TTusSonuclari *found = proxy.TusSonuclariVer(copy.release()))
            counts.Kopyala(*found);
    });
    alinditus->setText(QString::number(counts.Alindi()));
    onaylanditus->setText(QString::number(counts.Onaylandi()));
    goruldutus->setText(QString::number(counts.Goruldu()));
    parcalihazirlandi->setText(QString::number(counts.ParcaliHazirlandi()));
    hazirlanditus->setText(QString::number(counts.Hazirlandi()));
    sevktus->setText(QString::number(counts.SevkEdildi()));
}

void Tseccari::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // FormShow runs on the first show only, so hiding and showing the window again keeps any size
    // the user changed.
    if (!shownOnce) {
        shownOnce = true;
        FormShow();
    }
}

void Tseccari::FormShow()
{
    const QScreen *s = screen();
    // When there is no screen, the fallback area is used. The window fills the area less 50 pixels
    // on each side: a 1920 by 1040 area gives 1820 by 940 at 50,50, and the 1450 by 875 fallback
    // gives 1350 by 775, the constructor's size.
    const QRect area = s ? s->availableGeometry() : QRect(0, 0, 1450, 875);
    setGeometry(area.left() + 50, area.top() + 50, area.width() - 100, area.height() - 100);
}

// ---------------------------------------------------------------- lists

bool Tseccari::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == NEdit1 && event->type() == QEvent::KeyPress)
        return NEdit1KeyDown(static_cast<QKeyEvent *>(event));
    return QDialog::eventFilter(watched, event);
}

bool Tseccari::NEdit1KeyDown(QKeyEvent *Key)
{
    if (Key->key() != Qt::Key_Return && Key->key() != Qt::Key_Enter)
        return false;
    // reportingErrors reports any error from the search; the search text is selected afterwards
    // either way, so the next typing replaces it.
    reportingErrors([this] { CariAra(); });
    FocusSearch();
    return true;
}

void Tseccari::CariAra()
{
    QString aranan = NEdit1->text();
    aranan.replace(u'ı', u'i');
    aranan = aranan.trimmed();
    Listele([&aranan](TServerMethods1Client &proxy, TSonucBilgisi *copy) { return proxy.CariAra(copy, aranan); });
}

// Searches with an empty string, which the button's hint presents as listing all customers.
void Tseccari::sBitBtn2Click()
{
    NEdit1->clear();
    reportingErrors([this] { CariAra(); });
    FocusSearch();
}

// n is the list number passed on to CariSepetVer: 1 for the basket, and 2 to 7 for the order
// states in the order of the top buttons. Only the basket list sends the focus back to the search
// box.
void Tseccari::DurumListesi(int n, bool focusSearch)
{
    reportingErrors([this, n] {
        Listele([n](TServerMethods1Client &proxy, TSonucBilgisi *copy) { return proxy.CariSepetVer(copy, n); });
    });
    if (focusSearch)
        FocusSearch();
}

void Tseccari::sepettusClick() { DurumListesi(1, true); }
void Tseccari::alinditusClick() { DurumListesi(2, false); }
void Tseccari::onaylanditusClick() { DurumListesi(3, false); }
void Tseccari::goruldutusClick() { DurumListesi(4, false); }
void Tseccari::parcalihazirlandiClick() { DurumListesi(5, false); }
void Tseccari::hazirlanditusClick() { DurumListesi(6, false); }
void Tseccari::sevktusClick() { DurumListesi(7, false); }

// Shared by the search and the status lists. The server's rows replace CARILER's contents; when
// the call returns null, CARILER is emptied, so the previous list never stays. Then the columns
// are fitted, the first row is focused, the card is refreshed and the notice under the grid is
// set.
void Tseccari::Listele(const std::function<ds::DataSet *(TServerMethods1Client &, TSonucBilgisi *)> &call)
{
    auto copy = copyOf(*bilgim);
    callOnce(*bag, [&](TServerMethods1Client &proxy) {
        ds::DataSet *rows = call(proxy, copy.release());
        CARILER->disableControls();
        if (rows)
            CARILER->takeOver(*rows);
        else
            CARILER->emptyDataSet();
        FloatFormatUygula(*CARILER);
        CARILER->enableControls();
    });
    cxGrid1DBTableView1->bestFit();
    const int rows = CARILER->active() ? CARILER->recordCount() : 0;
    if (rows > 0)
        cxGrid1DBTableView1->setFocusedRow(0);
    // The card is refreshed directly here; -1 hides it when the list is empty.
    cxGrid1DBTableView1FocusedRecordChanged(rows > 0 ? cxGrid1DBTableView1->focusedRow() : -1);
    // The server answers at most so many; the user is told the list goes on.
    listebilgi->setText(rows >= remote::MaxCustomerRows
                            ? u"İlk %1 cari listelendi; aradığınız cari yoksa aramanızı daraltınız."_s.arg(rows)
                            : QString());
}

void Tseccari::FocusSearch()
{
    NEdit1->selectAll();
    NEdit1->setFocus();
}

// ---------------------------------------------------------------- card

void Tseccari::cxGrid1DBTableView1FocusedRecordChanged(int row)
{
    if (row < 0 || !HasRows(*CARILER)) {
        GroupBox1->hide();
        return;
    }
    // A field missing from the answer reads as an empty string, so the card still fills when the
    // server leaves a column out.
    const auto text = [this, row](const QString &field) {
        const ds::Field *f = CARILER->findField(field);
        return f ? f->asString(row) : QString();
    };
    // Example: ADRES1 "A", ADRES2 "B", ILCE "K" and IL "S" show as "A", "B" and "K/S" on three
    // lines.
    for (const CardLine &line : cardLines()) {
        QStringList shown;
        for (const QStringList &fields : line.lines) {
            QStringList parts;
            for (const QString &field : fields)
                parts << text(field);
            shown << parts.join(u'/');
        }
        GroupBox1->findChild<QLabel *>(valueLabelName(line))->setText(shown.join(u'\n'));
    }
    const ds::Field *balance = CARILER->findField(u"TLBAKIYE"_s);
    // A missing or null balance shows no amount, only the DURUM text after a blank.
    const QString amount = balance && !balance->isNull(row) ? ds::formatNumber(balance->asFloat(row), u"#,###,##0.00"_s)
                                                             : QString();
    GroupBox1->findChild<QLabel *>(u"lblTLBAKIYE"_s)->setText(amount + u' ' + text(u"DURUM"_s));
    GroupBox1->show();
}

// A field that is the first of a card line finds that line's label. Other fields fall back to the
// label named lbl plus the field, which finds lblTLBAKIYE; a field such as ADRES2 finds no label
// and gives an empty string.
QString Tseccari::CardText(const QString &field) const
{
    for (const CardLine &line : cardLines()) {
        if (line.lines.first().first() == field)
            return GroupBox1->findChild<QLabel *>(valueLabelName(line))->text();
    }
    const QLabel *label = GroupBox1->findChild<QLabel *>(u"lbl"_s + field);
    return label ? label->text() : QString();
}

// 0 means no customer: no focused row, no CARINO field, or an empty list. Callers treat any value
// of 0 or below as nothing chosen.
int Tseccari::FocusedCarino() const
{
    const int row = cxGrid1DBTableView1->focusedRow();
    const ds::Field *f = CARILER->findField(u"CARINO"_s);
    return row >= 0 && f && HasRows(*CARILER) ? f->asInteger(row) : 0;
}

QString Tseccari::FocusedText(const QString &field) const
{
    const int row = cxGrid1DBTableView1->focusedRow();
    const ds::Field *f = CARILER->findField(field);
    return row >= 0 && f ? f->asString(row) : QString();
}

// ---------------------------------------------------------------- choosing

void Tseccari::Button1Click()
{
    // Only a positive customer number is taken. The number, code and name go into the caller's
    // record before accept, so Ac's caller sees the chosen customer.
    const int carino = FocusedCarino();
    if (carino <= 0)
        return;
    bilgim->setCARINO(carino);
    bilgim->setcarikod(FocusedText(u"CARIKOD"_s));
    bilgim->setCariAdi(FocusedText(u"CARIADI"_s));
    accept();
}

void Tseccari::Button2Click()
{
    // Ending the program when the representative only meant to keep working
    // for the current customer would lose the session for nothing.
    if (opener == Opener::Switch) {
        reject();
        return;
    }
    os::endProcess();
    // Only under a test's action log does the process go on: the window
    // closes as the end of the program would have closed it.
    reject();
}

// ---------------------------------------------------------------- reports and balances

void Tseccari::UpdateMenu()
{
    // C1 and CariAlSatTablosuSatcl1 need a positive customer number, and B1 only a focused row in
    // a non-empty list. CariTopluAlacakVadeleri1 does not depend on the row and is never disabled
    // here.
    const bool customer = FocusedCarino() > 0;
    C1->setEnabled(customer);
    B1->setEnabled(cxGrid1DBTableView1->focusedRow() >= 0 && HasRows(*CARILER));
    CariAlSatTablosuSatcl1->setEnabled(customer);
}

namespace {

// Asks for one day or two; false when the window was closed without "Seç".
bool askDates(QWidget *owner, bool two, QDate &first, QDate &second)
{
    // TekTarih puts the date window into single-day mode; for one day, the second date is set
    // equal to the first.
    Ttarihsec dates(owner);
    if (!two)
        dates.TekTarih();
    if (ui::execModal(&dates) != QDialog::Accepted)
        return false;
    first = dates.Tarih1();
    second = two ? dates.Tarih2() : first;
    return true;
}

} // namespace

// Report 6 for the focused customer and its SATICISI, with the chosen day as both the start and
// the end date.
void Tseccari::C1Click()
{
    const int carino = FocusedCarino();
    QDate day, same;
    if (carino > 0 && askDates(this, false, day, same))
        RaporIndir(6, carino, FocusedText(u"SATICISI"_s), day, day);
}

void Tseccari::CariAlSatTablosuSatcl1Click()
{
    QDate first, last;
    // The focused row only opens the item; the report is the sign-in
    // record's account's.
    if (FocusedCarino() > 0 && askDates(this, true, first, last))
        RaporIndir(7, bilgim->CARINO(), FocusedText(u"SATICISI"_s), first, last);
}

// Report 6 with customer number 0 for the chosen day. The seller name is the signed-in ADI when
// MusteriTipi is 1, and a single dot otherwise.
void Tseccari::CariTopluAlacakVadeleri1Click()
{
    QDate day, same;
    if (askDates(this, false, day, same))
        RaporIndir(6, 0, bilgim->MusteriTipi() == 1 ? bilgim->ADI() : u"."_s, day, day);
}

// Opens Tbakiyesiparisler for the focused customer; errors are reported rather than passed up.
void Tseccari::B1Click()
{
    if (cxGrid1DBTableView1->focusedRow() < 0 || !HasRows(*CARILER))
        return;
    const int carino = FocusedCarino();
    reportingErrors([this, carino] { Tbakiyesiparisler::ShowForCustomer(this, *bag, *bilgim, carino); });
}

// The file name comes from the sum of report and customer number, in the documents folder: report
// 6 for customer 120 is saved as rapor126.pdf.
QString Tseccari::RaporDosyasi(int raporno, int carino)
{
    return QDir(DocumentsFolder()).filePath(u"rapor%1.pdf"_s.arg(raporno + carino));
}

// Downloads the report into memory first and writes it only when it is complete. Each failure (the
// call, the stream's length or the write) shows its own message and returns false; success opens
// the written file and returns true.
bool Tseccari::RaporIndir(int raporno, int carino, const QString &saticiadi, const QDate &tarih1, const QDate &tarih2)
{
    const QString path = RaporDosyasi(raporno, carino);
    QByteArray pdf;
    bool whole = false;
    try {
        callOnce(*bag, [&](TServerMethods1Client &proxy) {
            qint64 size = 0;
            rpc::Stream *stream = proxy.RaporGetir(raporno, raporno, bilgim->Sirano(), carino, saticiadi,
                                                   rpc::dayNumber(tarih1), rpc::dayNumber(tarih2), size);
            whole = ReadAnnouncedStream(stream, size, pdf);
        });
    } catch (...) {
        MessageDialog(u"Rapor alınamadı: %1"_s.arg(CurrentErrorText()), ui::Error, ui::OkOnly, ui::Ok);
        return false;
    }
    if (!whole) {
        MessageDialog(u"Rapor eksik geldi, kaydedilmedi. Lütfen tekrar deneyiniz."_s, ui::Error, ui::OkOnly, ui::Ok);
        return false;
    }
    // Written whole or not at all: an older report of the same name stays
    // until the new one is complete.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // Comparing the byte count catches a short write; without a commit, the temporary file is
    // discarded and the target is left untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit()) {
        MessageDialog(u"Rapor kaydedilemedi: %1"_s.arg(QDir::toNativeSeparators(path)), ui::Error, ui::OkOnly, ui::Ok);
        return false;
    }
    OpenWrittenFile(path);
    return true;
}
