// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "orders/stokayarintiU.h"

#include "ui_stokayarintiU.h"

#include "core/utils.h"
#include "platform/dataset/dataset.h"
#include "platform/ui/moneybox.h"
#include "platform/ui/pictures.h"

#include <QKeyEvent>
#include <QLocale>
#include <QPainter>

namespace {

// Both the main Return key and the keypad Enter key count.
bool isEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

Tstokayarinti::Tstokayarinti(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::Tstokayarinti>())
{
    ui->setupUi(this);
    // The dialog keeps the size the form gave it.
    setFixedSize(size());

    // Starts with the no-picture image until the opener sets another.
    ui->Image1->setPixmap(ui::picture(QStringLiteral("no-picture")));
    // The filter draws Image1 itself; see eventFilter.
    ui->Image1->installEventFilter(this);
    // All four boxes start at zero, and any key release in them recomputes the total from the
    // shown VAT-inclusive price.
    for (ui::MoneyBox *box : {ui->birimfiyat, ui->indtutar, ui->kdvdahiltutar, ui->geneltutar}) {
        box->setValue(0.0);
        connect(box, &ui::MoneyBox::keyReleased, this, &Tstokayarinti::birimfiyatKeyUp);
    }
    // The filter lets Enter in the price box be swallowed; see birimfiyatKeyDown.
    ui->birimfiyat->installEventFilter(this);
    // Before the total: a typed price gives the net and VAT-inclusive price.
    disconnect(ui->birimfiyat, &ui::MoneyBox::keyReleased, this, &Tstokayarinti::birimfiyatKeyUp);
    // The total reads kdvdahiltutar, so it must come after PricesFromTypedPrice has rewritten that
    // box.
    connect(ui->birimfiyat, &ui::MoneyBox::keyReleased, this, [this] {
        PricesFromTypedPrice();
        birimfiyatKeyUp();
    });
    // Enter in the quantity box accepts the dialog through the filter, and this box takes the
    // first focus.
    ui->adet->installEventFilter(this);
    ui->adet->setFocus();

    // Every quantity change recomputes the total.
    connect(ui->adet, &QSpinBox::valueChanged, this, &Tstokayarinti::adetChange);
    connect(ui->ParcaliTus1, &QPushButton::clicked, this, &Tstokayarinti::ParcaliTus1Click);
    connect(ui->ParcaliTus2, &QPushButton::clicked, this, &Tstokayarinti::ParcaliTus2Click);
    // The items sharing an OEM number: the opener shows them once this closes.
    ui->Muadiller->setAutoDefault(false);
    // Muadiller is kept from being the default button so Enter never presses it. Its result,
    // MuadillerSonucu (101), differs from Accepted and Rejected.
    connect(ui->Muadiller, &QPushButton::clicked, this, [this] { done(MuadillerSonucu); });
}

Tstokayarinti::~Tstokayarinti() = default;

QLabel *Tstokayarinti::Image1() const { return ui->Image1; }
QSpinBox *Tstokayarinti::adet() const { return ui->adet; }
ui::MoneyBox *Tstokayarinti::birimfiyat() const { return ui->birimfiyat; }
ui::MoneyBox *Tstokayarinti::indtutar() const { return ui->indtutar; }
ui::MoneyBox *Tstokayarinti::kdvdahiltutar() const { return ui->kdvdahiltutar; }
ui::MoneyBox *Tstokayarinti::geneltutar() const { return ui->geneltutar; }
QLabel *Tstokayarinti::Label2() const { return ui->Label2; }
QPushButton *Tstokayarinti::Muadiller() const { return ui->Muadiller; }
QLabel *Tstokayarinti::indirimoran() const { return ui->indirimoran; }

// --- filling

void Tstokayarinti::FillTexts(ds::DataSet &source, const QString &nameColumn)
{
    // Each label takes the field's display text from the current row. Only the name column
    // differs: ADI for the lists, STOKADI for a basket line.
    ui->barkod->setText(source.FieldByName(QStringLiteral("BARKOD")).DisplayText());
    ui->adi->setText(source.FieldByName(nameColumn).DisplayText());
    ui->finishkod->setText(source.FieldByName(QStringLiteral("FINISHKOD")).DisplayText());
    ui->marka->setText(source.FieldByName(QStringLiteral("MARKA")).DisplayText());
    ui->model->setText(source.FieldByName(QStringLiteral("MODEL")).DisplayText());
}

void Tstokayarinti::KeepPricing(ds::DataSet &source)
{
    // The discounts come from IND1 to IND4 in that order and the VAT rate from KDV; they are used
    // only when a price is typed.
    for (int i = 0; i < 4; ++i)
        m_discounts[i] = source.FieldByName(QStringLiteral("IND%1").arg(i + 1)).AsFloat();
    m_kdv = source.FieldByName(QStringLiteral("KDV")).AsFloat();
}

void Tstokayarinti::PricesFromTypedPrice()
{
    // Only an editable box is repriced; the fill methods make it editable for customer types 1 and
    // 2.
    if (ui->birimfiyat->isReadOnly())
        return;
    bool read = false;
    const double typed = ui->birimfiyat->value(&read);
    // An entry that cannot be read leaves the other boxes as they were.
    if (!read)
        return;
    // The server prices a representative's own unit price as any other: less
    // the row's discounts (none for a campaign price), VAT at the item's rate.
    const double net = NetPrice(typed, m_discounts);
    ui->indtutar->setValue(net);
    ui->kdvdahiltutar->setValue(PriceWithVat(net, m_kdv));
    // The kept VAT-inclusive price is read back from the box, so it equals what the box holds
    // rather than the bare product.
    m_kdvlifiyat = ui->kdvdahiltutar->value();
}

// Customer types 1 and 2 get an editable unit price; other types leave the box as it was. K
// chooses normal pricing (0) or campaign pricing (above 0).
void Tstokayarinti::FillFromStock(ds::DataSet &stok, int musteriTipi)
{
    FillTexts(stok, QStringLiteral("ADI"));
    KeepPricing(stok);
    if (musteriTipi == 1 || musteriTipi == 2)
        ui->birimfiyat->setReadOnly(false);
    const int k = stok.FieldByName(QStringLiteral("K")).AsInteger();
    const double fiyat = stok.FieldByName(QStringLiteral("FIYAT")).AsFloat();
    const double kdvdahil = stok.FieldByName(QStringLiteral("KDVDAHIL")).AsFloat();
    const double netfiyat = stok.FieldByName(QStringLiteral("NETFIYAT")).AsFloat();
    const QString indirimyazi = stok.FieldByName(QStringLiteral("INDIRIMYAZI")).AsString();
    // A negative campaign flag is neither a normal nor a campaign price:
    // the boxes stay at zero.
    if (k == 0) {
        ui->birimfiyat->setValue(fiyat);
        ui->kdvdahiltutar->setValue(kdvdahil);
        ui->indirimoran->setText(QStringLiteral("İndirim: %") + indirimyazi);
        ui->indtutar->setValue(netfiyat);
        m_kdvlifiyat = kdvdahil;
    } else if (k > 0) {
        ui->birimfiyat->setValue(fiyat);
        ui->kdvdahiltutar->setValue(kdvdahil);
        // A campaign price relabels the unit price and puts "Kampanyalı" before the discount text
        // instead of "İndirim: %".
        ui->Label2->setText(QStringLiteral("Kampanyalı Fiyat:"));
        ui->indirimoran->setText(QStringLiteral("Kampanyalı ") + indirimyazi);
        ui->indtutar->setValue(netfiyat);
        m_kdvlifiyat = kdvdahil;
    }
}

// Whatever K holds, new items fill the unit price, the net price and the kept VAT-inclusive price;
// K only decides what kdvdahiltutar shows.
void Tstokayarinti::FillFromNewItem(ds::DataSet &yeniler, int musteriTipi)
{
    FillTexts(yeniler, QStringLiteral("ADI"));
    KeepPricing(yeniler);
    if (musteriTipi == 1 || musteriTipi == 2)
        ui->birimfiyat->setReadOnly(false);
    const int k = yeniler.FieldByName(QStringLiteral("K")).AsInteger();
    const double netfiyat = yeniler.FieldByName(QStringLiteral("NETFIYAT")).AsFloat();
    const double kdvdahil = yeniler.FieldByName(QStringLiteral("KDVDAHIL")).AsFloat();
    const QString indirimyazi = yeniler.FieldByName(QStringLiteral("INDIRIMYAZI")).AsString();
    ui->birimfiyat->setValue(yeniler.FieldByName(QStringLiteral("FIYAT")).AsFloat());
    ui->indtutar->setValue(netfiyat);
    m_kdvlifiyat = kdvdahil;
    if (k > 0) {
        ui->kdvdahiltutar->setValue(kdvdahil);
        ui->Label2->setText(QStringLiteral("Kampanyalı Fiyat:"));
        ui->indirimoran->setText(QStringLiteral("Kampanyalı ") + indirimyazi);
    } else {
        // Outside a campaign, the shown VAT-inclusive price is worked out from NETFIYAT and the
        // row's KDV rate, while m_kdvlifiyat keeps KDVDAHIL. The first total, from m_kdvlifiyat,
        // and later ones, from the box, can therefore differ.
        const double kdv = yeniler.FieldByName(QStringLiteral("KDV")).AsFloat();
        ui->kdvdahiltutar->setValue(PriceWithVat(netfiyat, kdv));
        ui->indirimoran->setText(QStringLiteral("İndirim:  % ") + indirimyazi);
    }
}

// Campaign items load no discounts or VAT rate and leave the unit price box's read-only state
// alone. A typed price would use what an earlier fill left, which is zero on a fresh dialog.
void Tstokayarinti::FillFromCampaignItem(ds::DataSet &kampstok)
{
    FillTexts(kampstok, QStringLiteral("ADI"));
    const double kdvdahil = kampstok.FieldByName(QStringLiteral("KDVDAHIL")).AsFloat();
    ui->birimfiyat->setValue(kampstok.FieldByName(QStringLiteral("FIYAT")).AsFloat());
    ui->kdvdahiltutar->setValue(kdvdahil);
    ui->indtutar->setValue(kampstok.FieldByName(QStringLiteral("NETFIYAT")).AsFloat());
    m_kdvlifiyat = kdvdahil;
    ui->Label2->setText(QStringLiteral("Kampanyalı Fiyat:"));
    ui->indirimoran->setText(QStringLiteral("Kampanyalı ")
                             + kampstok.FieldByName(QStringLiteral("INDIRIMYAZI")).AsString());
}

// A basket line brings no VAT-inclusive price: it is formed from NETBIRIMFIYAT and KDV, and that
// one value is both shown and kept.
void Tstokayarinti::FillFromBasketLine(ds::DataSet &sepet)
{
    FillTexts(sepet, QStringLiteral("STOKADI"));
    const double net = sepet.FieldByName(QStringLiteral("NETBIRIMFIYAT")).AsFloat();
    const double kdv = sepet.FieldByName(QStringLiteral("KDV")).AsFloat();
    const double withVat = PriceWithVat(net, kdv);
    ui->birimfiyat->setValue(sepet.FieldByName(QStringLiteral("BIRIMFIYAT")).AsFloat());
    ui->kdvdahiltutar->setValue(withVat);
    ui->indtutar->setValue(net);
    m_kdvlifiyat = withVat;
    // MIKTAR is cut to a whole number, so 2.7 becomes 2. A value different from the current one
    // raises valueChanged and the totals are recomputed.
    ui->adet->setValue(int(sepet.FieldByName(QStringLiteral("MIKTAR")).AsFloat()));
}

// --- values

double Tstokayarinti::Quantity() const
{
    bool ok = false;
    // The text is parsed under the current locale; if that fails, the spin box value is used.
    const double q = QLocale().toDouble(ui->adet->text(), &ok);
    return ok ? q : double(ui->adet->value());
}

double Tstokayarinti::UnitPrice() const
{
    return ui->birimfiyat->value();
}

// Unlike Quantity, text that does not parse as a whole number gives 1, not the spin box value.
int Tstokayarinti::QuantityOrOne() const
{
    bool ok = false;
    const int q = QLocale().toInt(ui->adet->text(), &ok);
    return ok ? q : 1;
}

// --- total

void Tstokayarinti::TotalFromStoredPrice()
{
    // The quantity times the kept VAT-inclusive price, rounded as money: 3 times 12.50 gives
    // 37.50.
    ui->geneltutar->setValue(RoundMoney(QuantityOrOne() * m_kdvlifiyat));
}

void Tstokayarinti::TotalFromShownPrice()
{
    // The shown VAT-inclusive price times the spin box value, so an edited or typed price shows in
    // the total.
    ui->geneltutar->setValue(RoundMoney(ui->kdvdahiltutar->value() * ui->adet->value()));
}

// --- handlers

void Tstokayarinti::FormShow()
{
    TotalFromStoredPrice();
}

void Tstokayarinti::FormActivate()
{
    ui->adet->setFocus();
    ui->adet->selectAll();
}

void Tstokayarinti::adetChange()
{
    // The second call overwrites the first, so after a quantity change the total follows the shown
    // VAT-inclusive price.
    TotalFromStoredPrice();
    TotalFromShownPrice();
}

bool Tstokayarinti::adetKeyDown(int key)
{
    // Returning true tells eventFilter the key was used: Enter in the quantity box accepts the
    // dialog.
    if (!isEnter(key))
        return false;
    ParcaliTus1Click();
    return true;
}

// Returns true only for Enter, so eventFilter swallows it; other keys go on to the box.
bool Tstokayarinti::birimfiyatKeyDown(int key)
{
    // Enter in the price box must not confirm the dialog.
    return isEnter(key);
}

void Tstokayarinti::birimfiyatKeyUp()
{
    TotalFromShownPrice();
}

void Tstokayarinti::ParcaliTus1Click()
{
    accept();
}

void Tstokayarinti::ParcaliTus2Click()
{
    reject();
}

// The base class runs first. Only a show the program asked for, not one from the window system,
// sets the first total and puts the cursor in the quantity box.
void Tstokayarinti::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        FormShow();
        FormActivate();
    }
}

bool Tstokayarinti::event(QEvent *event)
{
    // Each time the window becomes active, the quantity is focused and selected, ready to be typed
    // over.
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(event);
}

bool Tstokayarinti::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->Image1 && event->type() == QEvent::Paint) {
        // Centred and scaled down proportionally, never cut off.
        const QPixmap pixmap = ui->Image1->pixmap();
        // With no pixmap the filter declines and the label paints itself.
        if (pixmap.isNull())
            return false;
        QPainter painter(ui->Image1);
        const QRect area = ui->Image1->contentsRect();
        QSize size = pixmap.size();
        // Only larger pictures are shrunk: an 800 by 600 picture in a 200 by 200 area becomes 200
        // by 150, while a 100 by 80 one keeps its size. Either way it is centred.
        if (size.width() > area.width() || size.height() > area.height())
            size.scale(area.size(), Qt::KeepAspectRatio);
        QRect target(QPoint(0, 0), size);
        target.moveCenter(area.center());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(target, pixmap);
        // Returning true stops the label from painting the pixmap again over the drawn one.
        return true;
    }
    // Key presses in the two watched boxes go to their handlers, and a handled key goes no
    // further.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (watched == ui->adet && adetKeyDown(key))
            return true;
        if (watched == ui->birimfiyat && birimfiyatKeyDown(key))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}
