// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>

class OrderInfoStrip;
class QAction;
class QMenu;
class TSiparisDipAyrinti;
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

// The open order balances ("Bakiye Siparişler") of one account: the lines the
// distributor still owes, their totals, the footer of the focused line's
// order, and the changes to a line (delete the balance, lower it, and for
// customer type 2 reprice it). Every call goes over `bagim`, opened once for
// it; after every change the whole list is loaded again.
//
// Three openers:
//  - the main window's "Bakiyeler" page: PrepareFor(Use::Page, type),
//    EmbedIn(page), BakiyeAlalim();
//  - the main window's "Sipariş Bakiyeleriniz": PrepareFor(Use::Modal, type),
//    BakiyeAlalim(), Goster(), shown modally;
//  - the representative's customer list, for the customer of a row:
//    Tbakiyesiparisler::ShowForCustomer(this, bag, *bilgim, carino), which
//    copies the sign-in record with that account and shows the window
//    maximised and modally with the representatives' columns.
// Connection and server errors are not caught here: they reach the caller's
// general error report and the grid keeps the rows it held.
class Tbakiyesiparisler : public QDialog
{
    Q_OBJECT
public:
    enum class Use { Page, Modal, ForCustomer };

    explicit Tbakiyesiparisler(QWidget *parent = nullptr);
    ~Tbakiyesiparisler() override;

    /// The columns and menu items the opener's user sees: "İlk Fiyat" and
    /// "Fiyat Değiştir" for type 2; "Eldeki" for types 1 and 2, with the
    /// received and given order quantities on the page and for a customer;
    /// no "Durum" for type 3. For a customer the representatives' columns
    /// are shown whatever the type.
    void PrepareFor(Use use, int musteriTipi);
    /// Borderless inside \a page, filling it, without "Kapat" and without
    /// its legend (the main window shows one right below).
    void EmbedIn(QWidget *page);
    /// Loads the balances, computes the totals and fills the labels.
    void BakiyeAlalim();
    /// Left 50, top 50, the screen less 100 pixels wide and 150 high.
    void Goster();
    /// Shows and offers a column, or hides and withdraws it.
    void ShowColumn(const QString &field, bool shown);

    /// The representative's entry: the balances of account \a carino, with
    /// a copy of \a bilgim for it, over \a bag, shown modally.
    static void ShowForCustomer(QWidget *owner, rpc::Connection &bag, const TSonucBilgisi &bilgim, int carino);

    rpc::Connection *bagim = nullptr; ///< the opener's connection
    TSonucBilgisi *bilgi = nullptr;   ///< the opener's sign-in record
    std::unique_ptr<TSiparisDipAyrinti> asagi;
    ds::DataSet *bakiyesepet = nullptr;
    grid::GridView *cxGridDBTableView1 = nullptr;
    OrderInfoStrip *Panel1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *B1 = nullptr; ///< "Bakiyeyi Sil"
    QAction *B2 = nullptr; ///< "Bakiye Değiştir"
    QAction *F1 = nullptr; ///< "Fiyat Değiştir"

    void cxGridDBTableView1FocusedRecordChanged(int row);
    void cxGrid2Resize();
    void B1Click();
    void B2Click();
    void F1Click();
    void Button1Click();
    void Button2Click();

signals:
    /// The list was loaded; \a count open lines.
    void balancesLoaded(int count);

private:
    void FormCreate();
    void ShowTotalsAndLabels();
    /// A change the server refused leaves the list as the server has it now.
    void Changing(const std::function<void()> &change);
};
