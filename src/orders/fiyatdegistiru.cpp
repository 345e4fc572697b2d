// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "orders/fiyatdegistiru.h"

#include "ui_fiyatdegistiru.h"

#include "core/utils.h"
#include "platform/dataset/dataset.h"
#include "platform/ui/moneybox.h"

#include <QLabel>

#include <algorithm>

namespace {

// Display format for the price box: amounts with thousands grouping, two decimals and "TL", with a
// separate section for negative values after the semicolon.
const QString kMoneyBoxFormat = QStringLiteral(",0.00 TL;-,0.00 TL");
// A rate reads as Turkish writes it: %40, %12,5.
const QString kRateFormat = QStringLiteral("%0.##");
// Format of the net and VAT-inclusive labels that Hesapla fills.
const QString kPriceFormat = QStringLiteral("#,###,##00.00");

QString rateText(double rate)
{
    return ds::formatNumber(rate, kRateFormat);
}

} // namespace

Tfiyatdegistir::Tfiyatdegistir(QWidget *parent)
    : QDialog(parent, Qt::Tool)
    , ui(std::make_unique<Ui::Tfiyatdegistir>())
{
    // setupUi has to run first, because every ui-> member used below is created by it.
    ui->setupUi(this);
    ui->_fiyat->setDisplayFormat(kMoneyBoxFormat);
    ui->_iskonto->setDisplayFormat(kRateFormat);

    // The rate box is limited to 0 to 100. Button1Click checks the same bounds again, because
    // value() can fail to read the typed text.
    ui->_iskonto->setRange(0, 100);
    ui->_fiyat->setValue(0);
    ui->_iskonto->setValue(0);
    // Both boxes recompute on key release, so the labels follow each keystroke instead of waiting
    // for focus to leave the box.
    connect(ui->_fiyat, &ui::MoneyBox::keyReleased, this, &Tfiyatdegistir::_fiyatKeyUp);
    connect(ui->_iskonto, &ui::MoneyBox::keyReleased, this, &Tfiyatdegistir::_iskontoKeyUp);
    connect(ui->Button1, &QPushButton::clicked, this, &Tfiyatdegistir::Button1Click);
    // Cancel closes without any checks; only Button1 goes through validation.
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

Tfiyatdegistir::~Tfiyatdegistir() = default;

ui::MoneyBox *Tfiyatdegistir::_fiyat() const { return ui->_fiyat; }
ui::MoneyBox *Tfiyatdegistir::_iskonto() const { return ui->_iskonto; }
QLabel *Tfiyatdegistir::LBLNET() const { return ui->LBLNET; }
QLabel *Tfiyatdegistir::LABELKDV() const { return ui->LABELKDV; }
QLabel *Tfiyatdegistir::digerindirim() const { return ui->digerindirim; }

void Tfiyatdegistir::SetLine(double price, const double discounts[4], double kdv)
{
    // The four rates are stored so Hesapla can keep rates 1 to 3 while the first is retyped. The
    // caller must pass an array of at least four.
    std::copy(discounts, discounts + 4, m_discounts);
    m_kdv = kdv;
    ui->_fiyat->setValue(price);
    ui->_iskonto->setValue(discounts[0]);
    QStringList others;
    // Only the kept rates above zero are listed. For discounts {20, 10, 0, 5}, the label joins the
    // rates 10 and 5 with " + ", and 20 goes into the rate box.
    for (int i = 1; i < 4; ++i) {
        if (discounts[i] > 0)
            others << rateText(discounts[i]);
    }
    ui->digerindirim->setText(others.isEmpty() ? QStringLiteral("Yok") : others.join(QStringLiteral(" + ")));
    // Computed here once, so the labels are right before any key is pressed.
    Hesapla();
}

void Tfiyatdegistir::Hesapla()
{
    bool priceRead = false;
    bool rateRead = false;
    double a = ui->_fiyat->value(&priceRead);
    double b = ui->_iskonto->value(&rateRead);
    // A box that cannot be read counts as 0, so half-typed input still gives fresh labels instead
    // of leaving stale ones.
    if (!priceRead)
        a = 0;
    if (!rateRead)
        b = 0;
    // As the server will store the line: the typed rate first, then the
    // line's other discounts, and the VAT at the line's own rate.
    const double rates[4] = {b, m_discounts[1], m_discounts[2], m_discounts[3]};
    const double net = NetPrice(a, rates);
    ui->LBLNET->setText(ds::formatNumber(net, kPriceFormat));
    ui->LABELKDV->setText(ds::formatNumber(PriceWithVat(net, m_kdv), kPriceFormat));
}

void Tfiyatdegistir::_fiyatKeyUp()
{
    Hesapla();
}

void Tfiyatdegistir::_iskontoKeyUp()
{
    Hesapla();
}

void Tfiyatdegistir::Button1Click()
{
    bool priceRead = false;
    bool rateRead = false;
    const double price = ui->_fiyat->value(&priceRead);
    const double rate = ui->_iskonto->value(&rateRead);
    // Written as !(price > 0) so that 0, negatives and a non-number are all refused.
    if (!priceRead || !(price > 0)) {
        MessageDialog(QStringLiteral("Lütfen sıfırdan büyük bir fiyat giriniz !"), ui::Warning, ui::OkOnly, ui::Ok);
        ui->_fiyat->setFocus();
        return;
    }
    if (!rateRead || rate < 0 || rate > 100) {
        MessageDialog(QStringLiteral("İndirim oranı 0 ile 100 arasında olmalıdır !"), ui::Warning, ui::OkOnly, ui::Ok);
        ui->_iskonto->setFocus();
        return;
    }
    // The dialog only accepts. The caller reads the values back through _fiyat() and _iskonto().
    accept();
}
