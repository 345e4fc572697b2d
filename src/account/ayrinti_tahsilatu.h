// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class Tayrinti_tahsilat;
}
namespace ds {
class DataSet;
}
namespace grid {
class GridView;
}
namespace rpc {
class Connection;
}
class QPushButton;

// "Evrak Ayrıntı": the items of a collection or payment; when it was a card
// payment on the payment page, "PDF Al" fetches its receipt. The main window
// loads `TAH`, calls EnIyile, sets `con` and `sirano` and shows the window.
class Tayrinti_tahsilat : public QDialog
{
    Q_OBJECT
public:
    explicit Tayrinti_tahsilat(QWidget *parent = nullptr);
    ~Tayrinti_tahsilat() override;

    ds::DataSet *TAH = nullptr;
    rpc::Connection *con = nullptr; ///< for the receipt download; not owned
    int sirano = 0;                 ///< the card-payment record; 0 or less: none
    grid::GridView *cxGridDBTableView1 = nullptr;

    void EnIyile();
    void KapatClick();
    void Button2Click();
    /// "PDF Al": the receipt into the Documents folder as
    /// "sanalposodeme<sirano>.pdf", opened when it is there.
    void belgeyazClick();
    /// The receipt's path for a record number.
    static QString ReceiptPath(int sirano);

    QPushButton *belgeyaz() const;
    QPushButton *KapatButton() const;
    QPushButton *ExcelButton() const;

private:
    std::unique_ptr<Ui::Tayrinti_tahsilat> ui;
};
