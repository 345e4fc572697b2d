// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QDialog>

#include <memory>

class OrderInfoStrip;
class QPushButton;
class TSiparisDipAyrinti;
namespace ds {
class DataSet;
}
namespace grid {
class GridView;
}

// The order detail ("Sipariş Ayrıntısı"): one order's lines, its totals,
// status, delivery and cargo, and the notes exchanged about it. The opener
// fills `sepet` and `asagi`, then calls SepetHesapla and shows the window.
class Tayrinti_siparis : public QDialog
{
    Q_OBJECT
public:
    explicit Tayrinti_siparis(QWidget *parent = nullptr);
    ~Tayrinti_siparis() override;

    /// Totals over every line, the information labels from `asagi` (with the
    /// seller's note), and the window's place: 50 pixels from the left, the
    /// screen less 100 pixels wide and less 150 pixels high.
    void SepetHesapla();

    /// The window's result when "Tekrar Sipariş Ver" closed it: the opener
    /// puts the order's lines into quick order.
    static constexpr int TekrarSiparis = 100;

    std::unique_ptr<TSiparisDipAyrinti> asagi; ///< the order's footer
    ds::DataSet *sepet = nullptr;              ///< the order's lines
    grid::GridView *cxGridDBTableView1 = nullptr;
    OrderInfoStrip *Panel1 = nullptr;
    QPushButton *Button3 = nullptr; ///< "Tekrar Sipariş Ver"

private:
    void FormCreate();
    void Button1Click();
    void Button2Click();
    void cxGrid2Resize();
};
