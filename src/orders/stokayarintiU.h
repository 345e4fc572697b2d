// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class Tstokayarinti;
}
namespace ds {
class DataSet;
}
namespace ui {
class MoneyBox;
}
class QLabel;
class QPushButton;
class QSpinBox;

// The stock detail dialog ("Sepete Ekle"): shows one stock item or basket
// line with its prices and asks for the quantity. It computes only the total
// it shows; what is stored is decided by the main window and the server.
class Tstokayarinti : public QDialog
{
    Q_OBJECT
public:
    explicit Tstokayarinti(QWidget *parent = nullptr);
    ~Tstokayarinti() override;

    // The four ways of filling the dialog, each from the current row of its
    // source result set (stock list, new items, campaign items, basket line).
    void FillFromStock(ds::DataSet &stok, int musteriTipi);
    void FillFromNewItem(ds::DataSet &yeniler, int musteriTipi);
    void FillFromCampaignItem(ds::DataSet &kampstok);
    void FillFromBasketLine(ds::DataSet &sepet);

    /// The quantity as the user left it: the text of `adet` read under the
    /// user's locale.
    double Quantity() const;
    /// The value of the unit price box.
    double UnitPrice() const;
    /// The VAT-inclusive price the total was first computed from.
    double kdvlifiyat() const { return m_kdvlifiyat; }

    QLabel *Image1() const;
    QSpinBox *adet() const;
    ui::MoneyBox *birimfiyat() const;
    ui::MoneyBox *indtutar() const;
    ui::MoneyBox *kdvdahiltutar() const;
    ui::MoneyBox *geneltutar() const;
    QLabel *Label2() const;
    QLabel *indirimoran() const;
    /// "Muadiller": closes the dialog with MuadillerSonucu.
    QPushButton *Muadiller() const;
    /// The dialog's result when "Muadiller" closed it: the opener shows the
    /// item's equivalents instead.
    static constexpr int MuadillerSonucu = 101;

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void FormActivate();
    void adetChange();
    bool adetKeyDown(int key);
    bool birimfiyatKeyDown(int key);
    void birimfiyatKeyUp();
    void ParcaliTus1Click();
    void ParcaliTus2Click();

    void FillTexts(ds::DataSet &source, const QString &nameColumn);
    /// The discounts and VAT rate a typed price is priced with, from a list row.
    void KeepPricing(ds::DataSet &source);
    /// A representative's typed unit price: its net, VAT-inclusive price and
    /// total, formed as the server will store the line.
    void PricesFromTypedPrice();
    void TotalFromStoredPrice();
    void TotalFromShownPrice();
    int QuantityOrOne() const;

    std::unique_ptr<Ui::Tstokayarinti> ui;
    double m_kdvlifiyat = 0.0;
    double m_discounts[4] = {0, 0, 0, 0};
    double m_kdv = 0.0;
};
