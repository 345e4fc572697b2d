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

// Equivalent parts ("Muadiller"): the other items of the catalogue that share
// one of an item's OEM numbers, found through the stock search, one search
// per OEM number on a worker. A double-click (or Enter) closes the window
// accepted with `muadilstok`'s current row on the chosen item, for the
// opener to add it as from the stock list.
class Tmuadiller : public QDialog
{
    Q_OBJECT
public:
    explicit Tmuadiller(QWidget *parent = nullptr);
    ~Tmuadiller() override;

    std::unique_ptr<rpc::Connection> bagim; ///< cloned for the search
    std::unique_ptr<TSonucBilgisi> bilgi;   ///< a copy of the sign-in record
    quickorder::Candidate item;             ///< whose equivalents are shown

    /// Starts the searches; loaded() when they have ended.
    void Getir();
    bool loading() const { return m_loading; }

    ds::DataSet *muadilstok = nullptr; ///< rows as the stock search gives them
    grid::GridView *cxGridMuadil = nullptr;
    QLabel *baslik = nullptr;
    QPushButton *Button1 = nullptr; ///< "Sepete Ekle"
    QPushButton *Button2 = nullptr; ///< "Kapat"

signals:
    void loaded(bool ok);

private:
    void cxGridMuadilDblClick();

    bool m_loading = false;
};
