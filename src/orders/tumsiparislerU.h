// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QDialog>

#include <memory>

class QPushButton;
class TSonucBilgisi;
namespace ds {
class DataSet;
}
namespace grid {
class GridView;
}
namespace rpc {
class Connection;
}

// The order movements ("Sipariş Hareketleri"): every order line of the
// account for one stock item, or for all items. The opener sets `bagim`,
// `bilgi` and `stokno`, calls Getir and Goster and shows the window.
class Ttumsiparisler : public QDialog
{
    Q_OBJECT
public:
    explicit Ttumsiparisler(QWidget *parent = nullptr);
    ~Ttumsiparisler() override;

    /// Loads the lines over `bagim` (one plain attempt to open it). An error
    /// is the caller's to report.
    void Getir();
    /// Left and top 50, the screen less 100 pixels wide and 150 high.
    void Goster();
    /// Shows and offers a column, or hides and withdraws it.
    void ShowColumn(const QString &field, bool shown);

    std::unique_ptr<rpc::Connection> bagim; ///< a connection of the window's own
    TSonucBilgisi *bilgi = nullptr;         ///< the opener's sign-in record
    int stokno = 0;                         ///< 0: every item
    ds::DataSet *bakiyesepet = nullptr;
    grid::GridView *cxGridDBTableView1 = nullptr;
    QPushButton *Button1 = nullptr; ///< "Kapat"
    QPushButton *Button2 = nullptr; ///< "Excel Kaydet"

private:
    void Button1Click();
    void Button2Click();
};
