// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include "core/quickorder.h"

#include <QDialog>

#include <memory>

class QLabel;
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

// What this dealer usually buys ("Sık Alınanlar"): the items of the
// account's whole order history (TumSiparislerVer for every item), ranked
// on a worker by how often and how recently they were ordered. A
// double-click closes the window accepted with the chosen item in
// `secilen`, for the opener to put it into quick order at today's price.
class Tsikalinanlar : public QDialog
{
    Q_OBJECT
public:
    explicit Tsikalinanlar(QWidget *parent = nullptr);
    ~Tsikalinanlar() override;

    std::unique_ptr<rpc::Connection> bagim; ///< cloned for the load
    int carino = 0;

    /// Loads and ranks in the background; loaded() when done.
    void Getir();
    bool loading() const { return m_loading; }
    /// The chosen item as a quick order line (its barcode, its stock number,
    /// its usual quantity).
    quickorder::Entry secilen;

    ds::DataSet *sikstok = nullptr;
    grid::GridView *cxGridSik = nullptr;
    QLabel *baslik = nullptr;
    QPushButton *Button1 = nullptr; ///< "Hızlı Siparişe Aktar"
    QPushButton *Button2 = nullptr; ///< "Kapat"

signals:
    void loaded(bool ok);

private:
    void cxGridSikDblClick();

    bool m_loading = false;
};
