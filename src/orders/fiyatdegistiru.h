// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class Tfiyatdegistir;
}
namespace ui {
class MoneyBox;
}
class QLabel;

// The price dialog ("Fiyat Değiştir"): a new unit price and discount rate for
// an open balance line, with the net and VAT-inclusive price they give,
// recomputed at every key release. OK ("Değiştir") only with a price above 0
// and a rate from 0 to 100.
class Tfiyatdegistir : public QDialog
{
    Q_OBJECT
public:
    explicit Tfiyatdegistir(QWidget *parent = nullptr);
    ~Tfiyatdegistir() override;

    ui::MoneyBox *_fiyat() const;
    ui::MoneyBox *_iskonto() const;
    QLabel *LBLNET() const;
    QLabel *LABELKDV() const;

    /// Net = price less the rate (when above 0), and the net with 18 % VAT,
    /// both shown with at least two integer digits and otherwise unrounded.
    void Hesapla();

private:
    void _fiyatKeyUp();
    void _iskontoKeyUp();
    void Button1Click();

    std::unique_ptr<Ui::Tfiyatdegistir> ui;
};
