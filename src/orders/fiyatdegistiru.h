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

// The price dialog ("Fiyat Değiştir"): a new unit price and first discount
// rate for an open balance line, with the net and VAT-inclusive price they
// give as the server will store them (the line's other discounts and its own
// VAT rate kept), shown from the start and recomputed at every key release.
// OK ("Değiştir") only with a price above 0 and a rate from 0 to 100.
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

    /// The line being repriced: its unit price, its four discount rates
    /// (the first one is edited, the others are kept) and its VAT rate.
    void SetLine(double price, const double discounts[4], double kdv);
    /// Net = the price less the rate and the line's other discounts, and the
    /// net with the line's VAT, both to the kuruş as the server stores them
    /// and shown with at least two integer digits.
    void Hesapla();
    /// The discounts kept beside the edited one, as the dialog shows them
    /// ("%10 + %5"), or "Yok".
    QLabel *digerindirim() const;

private:
    void _fiyatKeyUp();
    void _iskontoKeyUp();
    void Button1Click();

    std::unique_ptr<Ui::Tfiyatdegistir> ui;
    double m_discounts[4] = {0, 0, 0, 0};
    double m_kdv = 18;
};
