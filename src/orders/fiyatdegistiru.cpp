// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "orders/fiyatdegistiru.h"

#include "ui_fiyatdegistiru.h"

#include "core/utils.h"
#include "platform/dataset/dataset.h"
#include "platform/ui/moneybox.h"

namespace {

const QString kMoneyBoxFormat = QStringLiteral(",0.00 TL;-,0.00 TL");
const QString kPriceFormat = QStringLiteral("#,###,##00.00");

} // namespace

Tfiyatdegistir::Tfiyatdegistir(QWidget *parent)
    : QDialog(parent, Qt::Tool)
    , ui(std::make_unique<Ui::Tfiyatdegistir>())
{
    ui->setupUi(this);
    ui->_fiyat->setDisplayFormat(kMoneyBoxFormat);
    ui->_iskonto->setDisplayFormat(kMoneyBoxFormat);
    ui->_iskonto->setRange(0, 100);
    ui->_fiyat->setValue(0);
    ui->_iskonto->setValue(0);
    connect(ui->_fiyat, &ui::MoneyBox::keyReleased, this, &Tfiyatdegistir::_fiyatKeyUp);
    connect(ui->_iskonto, &ui::MoneyBox::keyReleased, this, &Tfiyatdegistir::_iskontoKeyUp);
    connect(ui->Button1, &QPushButton::clicked, this, &Tfiyatdegistir::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

Tfiyatdegistir::~Tfiyatdegistir() = default;

ui::MoneyBox *Tfiyatdegistir::_fiyat() const { return ui->_fiyat; }
ui::MoneyBox *Tfiyatdegistir::_iskonto() const { return ui->_iskonto; }
QLabel *Tfiyatdegistir::LBLNET() const { return ui->LBLNET; }
QLabel *Tfiyatdegistir::LABELKDV() const { return ui->LABELKDV; }

void Tfiyatdegistir::Hesapla()
{
    const double a = ui->_fiyat->value();
    const double b = ui->_iskonto->value();
    const double net = b > 0 ? a - a * b / 100 : a;
    ui->LBLNET->setText(ds::formatNumber(net, kPriceFormat));
    ui->LABELKDV->setText(ds::formatNumber(net * 1.18, kPriceFormat));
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
    accept();
}
