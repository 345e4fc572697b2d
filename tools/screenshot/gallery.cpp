// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// Screenshots of the ui layer itself: its widgets, its pictures and the
// oskel style on standard controls.
#include "platform/ui/gifanimator.h"
#include "platform/ui/moneybox.h"
#include "platform/ui/pictures.h"
#include "platform/ui/scrollingtext.h"
#include "platform/ui/shadowlabel.h"
#include "screenshot/screenshots.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QMenu>
#include <QVBoxLayout>

namespace {

// A centred label holding the pixmap, used for every picture on these pages.
QLabel *pictureLabel(const QPixmap &pixmap)
{
    auto *l = new QLabel;
    l->setPixmap(pixmap);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// A strip with a bold title, then each status picture followed by its bold caption, and a stretch
// that keeps the entries to the left.
QWidget *legendStrip()
{
    auto *strip = new QWidget;
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(6, 2, 6, 2);
    row->setSpacing(2);
    QFont bold = strip->font();
    bold.setBold(true);
    auto *title = new QLabel(QStringLiteral("Durum Açıklaması:    "));
    title->setFont(bold);
    row->addWidget(title);
    // Entries are laid out in this order, so durum 5 comes before 4 and 0 comes last; the spaces
    // inside each caption act as spacing.
    const struct { int durum; const char *text; } entries[] = {
        {1, " Stok mevcut  "}, {2, " Telefon Açınız  "}, {3, " Yolda  "},
        {5, " Tedarik Sürecinde "}, {4, " Özel Sipariş  "}, {0, " Yok  "},
    };
    for (const auto &e : entries) {
        row->addWidget(pictureLabel(ui::legendPicture(e.durum)));
        auto *l = new QLabel(QString::fromUtf8(e.text));
        l->setFont(bold);
        QPalette p = l->palette();
        // The same colour values as brand::slate in the picture generator.
        p.setColor(QPalette::WindowText, QColor(0x43, 0x4C, 0x58));
        l->setPalette(p);
        row->addWidget(l);
    }
    row->addStretch();
    return strip;
}

// Builds a page of the ui layer's own widgets stacked from top to bottom: the logo and the
// animated banner, three busy indicators, a shadow label over part of the sign-in background,
// money boxes, the legend strip and a scrolling band.
QWidget *makeWidgets(const ui::ScreenshotContext &)
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);

    auto *top = new QHBoxLayout;
    auto *logo = pictureLabel(ui::picture(QStringLiteral("logo")));
    top->addWidget(logo);
    auto *banner = new ui::GifAnimator;
    banner->setGifFile(ui::gifPath(QStringLiteral("banner")));
    banner->setFixedSize(409, 94);
    banner->setStretch(true);
    banner->setAnimate(true);
    top->addWidget(banner);
    top->addStretch();
    v->addLayout(top);

    auto *busyRow = new QHBoxLayout;
    busyRow->addWidget(new QLabel(QStringLiteral("Yükleniyor:")));
    // Three indicators, each started at once.
    for (int i = 0; i < 3; ++i) {
        auto *busy = new ui::BusyIndicator;
        busy->setFixedSize(28, 28);
        busy->start();
        busyRow->addWidget(busy);
    }
    busyRow->addStretch();
    v->addLayout(busyRow);

    auto *signIn = new QLabel;
    // Crops a strip 350 by 140 that starts 400 pixels down the sign-in background, and the label
    // is fixed to that size, so the shadow label placed on it lies over the crop.
    signIn->setPixmap(ui::picture(QStringLiteral("signin-background")).copy(0, 400, 350, 140));
    signIn->setFixedSize(350, 140);
    auto *address = new ui::ShadowLabel(
        QStringLiteral("Zelvar Otomotiv Yedek Parça A.Ş.\nSanayi Mah. Demirci Cad. No: 12\nTel: 0 (212) 555 01 23"),
        signIn);
    QFont af = address->font();
    af.setBold(true);
    af.setPixelSize(15);
    address->setFont(af);
    address->setAlignment(Qt::AlignCenter);
    // Starting at y 14 with a height of 120 keeps the text 6 pixels clear of the bottom of the 140
    // pixel label.
    address->setGeometry(0, 14, 350, 120);
    v->addWidget(signIn);

    auto *form = new QFormLayout;
    // A Turkish locale, so the boxes and table prices use Turkish grouping and decimal marks.
    const QLocale tr(QStringLiteral("tr_TR"));
    // Two read-only boxes with one format and two editable boxes with another, the last holding a
    // negative value.
    const struct { const char *caption; const char *format; double value; bool readOnly; } boxes[] = {
        {"Fiyat:", "#,###,##0.00", 1234.5, true},
        {"KDV Dahil:", "#,###,##0.00", 1456.71, true},
        {"Fiyat (TL):", ",0.00 TL;-,0.00 TL", 249.9, false},
        {"Bakiye:", ",0.00 TL;-,0.00 TL", -87.25, false},
    };
    for (const auto &b : boxes) {
        auto *box = new ui::MoneyBox;
        box->setLocale(tr);
        box->setDisplayFormat(QString::fromUtf8(b.format));
        box->setValue(b.value);
        box->setReadOnly(b.readOnly);
        box->setFixedWidth(160);
        form->addRow(QString::fromUtf8(b.caption), box);
    }
    v->addLayout(form);

    v->addWidget(legendStrip());
    auto *band = new ui::ScrollingText;
    QFont bf = band->font();
    bf.setPixelSize(24);
    band->setFont(bf);
    band->setFixedHeight(40);
    band->setSpeed(800);
    band->addItem(QStringLiteral("<b>Duyuru:</b> Yeni fiyat listesi yayınlandı. "
                                 "<font color=\"#E20A17\"><b>Kampanyalı ürünlerde %15 indirim!</b></font>"));
    // bandReady finds the band on the page by this object name.
    band->setObjectName(QStringLiteral("kayanyazi"));
    v->addWidget(band);
    // The band is started only after its font, height, speed and text are set.
    band->start();
    return page;
}

// Ready once the band exists and its position is still below 220, so the grab comes early in the
// band's run.
bool bandReady(QWidget *page)
{
    auto *band = page->findChild<ui::ScrollingText *>(QStringLiteral("kayanyazi"));
    // The tool lets a quarter second more pass before it grabs.
    return band && band->position() < 220;
}

// Builds a grid of every built-in picture, eight cells to a row and each captioned, with the
// no-picture and sign-in background pictures below it.
QWidget *makePictures(const ui::ScreenshotContext &)
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    const QStringList names = {
        QStringLiteral("tab-stock"), QStringLiteral("tab-basket"), QStringLiteral("tab-orders"),
        QStringLiteral("tab-statement"), QStringLiteral("tab-new"), QStringLiteral("tab-campaign"),
        QStringLiteral("tab-announcements"), QStringLiteral("tab-balances"), QStringLiteral("tab-pos"),
        QStringLiteral("tab-files"), QStringLiteral("menu-button"), QStringLiteral("camera"),
        QStringLiteral("flag"), QStringLiteral("magnifier"), QStringLiteral("search"), QStringLiteral("clear"),
        QStringLiteral("arrow-left"), QStringLiteral("arrow-right"), QStringLiteral("close"),
        QStringLiteral("download"), QStringLiteral("app-icon"),
    };
    int col = 0, row = 0;
    auto add = [&](const QPixmap &pixmap, const QString &caption) {
        auto *cell = new QWidget;
        auto *v = new QVBoxLayout(cell);
        v->addWidget(pictureLabel(pixmap));
        auto *l = new QLabel(caption);
        l->setAlignment(Qt::AlignCenter);
        v->addWidget(l);
        grid->addWidget(cell, row, col);
        // After the eighth cell in a row the next cell goes to column 0 of a new row.
        if (++col == 8) {
            col = 0;
            ++row;
        }
    };
    // 6 status, 2 legend, 7 document and 21 named pictures make 36 cells, which fill rows 0 to 3
    // and the first four columns of row 4.
    for (int d = 0; d <= 5; ++d)
        add(ui::statusPicture(d), QStringLiteral("DURUM %1").arg(d));
    for (int d = 0; d <= 1; ++d)
        add(ui::legendPicture(d), QStringLiteral("lejant %1").arg(d));
    for (int k = 0; k <= 6; ++k)
        add(ui::documentPicture(k), QStringLiteral("tür %1").arg(k));
    for (const QString &n : names)
        add(ui::picture(n), n);
    // With row at 4 after the cells, this raises it to 5, and the two wide pictures go on row 6.
    ++row;
    // The no-picture spans three columns and the sign-in background the remaining five.
    grid->addWidget(pictureLabel(ui::picture(QStringLiteral("no-picture"))), row + 1, 0, 1, 3);
    grid->addWidget(pictureLabel(ui::picture(QStringLiteral("signin-background"))), row + 1, 3, 1, 5);
    return page;
}

// A tab widget with five icon tabs, only the first holding content: buttons, a form of standard
// inputs and a table with status pictures.
QWidget *makeControls(const ui::ScreenshotContext &)
{
    auto *tabs = new QTabWidget;
    tabs->setIconSize(QSize(32, 32));
    const struct { const char *icon; const char *caption; } pages[] = {
        {"tab-stock", "Stok Listesi"}, {"tab-basket", "3=Sepet"}, {"tab-orders", "Önceki Siparişler"},
        {"tab-statement", "Cari Ekstre"}, {"tab-new", "12=Yeni Stoklar"},
    };
    // Keeps the first tab page, whose layout is made once all the tabs are added.
    QWidget *first = nullptr;
    for (const auto &p : pages) {
        auto *w = new QWidget;
        tabs->addTab(w, ui::picture(QString::fromUtf8(p.icon)), QString::fromUtf8(p.caption));
        if (!first)
            first = w;
    }
    auto *v = new QVBoxLayout(first);

    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("Giriş"));
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(new QPushButton(QStringLiteral("Vazgeç")));
    auto *disabled = new QPushButton(QStringLiteral("Gönder"));
    disabled->setEnabled(false);
    buttons->addWidget(disabled);
    // MenuButtonPopup draws the button and its menu arrow as two parts, and the menu gives the
    // arrow something to open.
    auto *split = new QToolButton;
    split->setIcon(ui::picture(QStringLiteral("menu-button")));
    split->setIconSize(QSize(48, 48));
    split->setPopupMode(QToolButton::MenuButtonPopup);
    auto *menu = new QMenu(split);
    menu->addAction(QStringLiteral("Mail Gönder"));
    split->setMenu(menu);
    buttons->addWidget(split);
    buttons->addStretch();
    v->addLayout(buttons);

    auto *fields = new QGroupBox(QStringLiteral("Sipariş Bilgileri"));
    auto *form = new QFormLayout(fields);
    auto *search = new QLineEdit(QStringLiteral("FREN BALATASI"));
    form->addRow(QStringLiteral("Ara:"), search);
    auto *empty = new QLineEdit;
    empty->setPlaceholderText(QStringLiteral("Açıklama yazınız"));
    form->addRow(QStringLiteral("Not:"), empty);
    auto *combo = new QComboBox;
    combo->addItems({QStringLiteral("Kargo ile"), QStringLiteral("Elden teslim")});
    form->addRow(QStringLiteral("Teslim Cinsi:"), combo);
    auto *spin = new QSpinBox;
    spin->setRange(1, 10000);
    spin->setValue(4);
    form->addRow(QStringLiteral("Adet:"), spin);
    auto *check = new QCheckBox(QStringLiteral("Beni hatırla"));
    check->setChecked(true);
    form->addRow(QString(), check);
    form->addRow(QString(), new QRadioButton(QStringLiteral("Tüm siparişler")));
    auto *progress = new QProgressBar;
    progress->setValue(64);
    form->addRow(QStringLiteral("İleri:"), progress);
    v->addWidget(fields);

    // The model is parented to the tab widget, so it is freed with the tabs; the view does not own
    // it.
    auto *model = new QStandardItemModel(0, 4, tabs);
    model->setHorizontalHeaderLabels({QStringLiteral("Durum"), QStringLiteral("Stok Kodu"),
                                      QStringLiteral("Açıklama"), QStringLiteral("Liste Fiyatı")});
    const QLocale tr(QStringLiteral("tr_TR"));
    const struct { int durum; const char *code; const char *name; double price; } rows[] = {
        {1, "ZLV-10234", "FREN BALATASI ÖN", 1234.5}, {2, "ZLV-20871", "YAĞ FİLTRESİ", 189.9},
        {3, "ZLV-33410", "AMORTİSÖR ARKA SOL", 2450.0}, {0, "ZLV-40012", "TRİGER SETİ", 3120.75},
        {5, "ZLV-51200", "DEBRİYAJ SETİ", 5890.0},
    };
    for (const auto &r : rows) {
        auto *status = new QStandardItem;
        status->setData(ui::statusPicture(r.durum), Qt::DecorationRole);
        // Prices go through MoneyBox's own formatter with the Turkish locale, the same format as
        // the read-only money boxes on the widgets page.
        auto *price = new QStandardItem(ui::MoneyBox::formatValue(r.price, QStringLiteral("#,###,##0.00"), tr));
        price->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        model->appendRow({status, new QStandardItem(QString::fromUtf8(r.code)),
                          new QStandardItem(QString::fromUtf8(r.name)), price});
    }
    auto *table = new QTableView;
    table->setModel(model);
    table->setAlternatingRowColors(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->setDefaultSectionSize(40);
    table->horizontalHeader()->setFixedHeight(40);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setColumnWidth(2, 240);
    // The second row, index 1, is selected, so the table shows a selected row next to alternating
    // ones.
    table->selectRow(1);
    v->addWidget(table);
    return tabs;
}

} // namespace

// The grab waits for bandReady, so the band's text is caught near the start of its scroll.
DALMIRO_SCREENSHOT(uiwidgets, {QStringLiteral("ui-widgets"),
                               QStringLiteral("Busy indicators, banner, shadow label, money boxes, legend, band"),
                               makeWidgets, QSize(900, 620), bandReady});
// There is no readiness test because these pictures need no loading.
DALMIRO_SCREENSHOT(uipictures, {QStringLiteral("ui-pictures"), QStringLiteral("Every built-in picture"),
                                makePictures, QSize(900, 900), {}});
DALMIRO_SCREENSHOT(uicontrols, {QStringLiteral("ui-controls"), QStringLiteral("The oskel style on standard controls"),
                                makeControls, QSize(900, 640), {}});
