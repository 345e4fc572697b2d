// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QDate>
#include <QDialog>
#include <QString>

#include <functional>

class QAction;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class TServerMethods1Client;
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

// The customer selection and order-status board ("Cari Seçimi") of a sales
// representative: the status buttons with their counts, the customer search,
// the customer list and the focused customer's card, the account reports
// (PDF, into the Documents folder) and the customer's open order balances.
// Choosing a customer writes its number, code and name into the sign-in
// record and closes the window with OK; "Vazgeç" ends the program at
// sign-in, and keeps the current customer when the window was opened to
// switch customers.
//
// Every call opens `bag` once, without retries, on the user-interface
// thread; a connection or server error reaches the general error report and
// the window stays open.
class Tseccari : public QDialog
{
    Q_OBJECT
public:
    explicit Tseccari(QWidget *AOwner = nullptr);
    ~Tseccari() override;

    /// What both openers do: the window for `bilgim` over `bag`, its basket
    /// count and status counts read, shown modally; the modal result. Errors
    /// of the counts reach the caller, before anything is shown.
    static int Ac(QWidget *owner, rpc::Connection &bag, TSonucBilgisi &bilgim);
    /// Who opened the window: at sign-in there is no customer to go back
    /// to, so "Vazgeç" ends the program; from "Başka Cari Seç" it closes
    /// the window and the current customer stays.
    enum class Opener { SignIn, Switch };
    static int Ac(QWidget *owner, rpc::Connection &bag, TSonucBilgisi &bilgim, Opener opener);
    Opener opener = Opener::SignIn;

    rpc::Connection *bag = nullptr;   ///< the opener's connection
    TSonucBilgisi *bilgim = nullptr;  ///< the opener's sign-in record itself
    ds::DataSet *CARILER = nullptr;   ///< the customer list

    QLineEdit *NEdit1 = nullptr;
    QToolButton *sBitBtn2 = nullptr;  ///< every customer
    QToolButton *sepettus = nullptr;  ///< customers with goods in the basket
    QToolButton *alinditus = nullptr;
    QToolButton *onaylanditus = nullptr;
    QToolButton *goruldutus = nullptr;
    QToolButton *parcalihazirlandi = nullptr;
    QToolButton *hazirlanditus = nullptr;
    QToolButton *sevktus = nullptr;
    grid::GridView *cxGrid1DBTableView1 = nullptr;
    QGroupBox *GroupBox1 = nullptr;   ///< "Cari Bilgileri"
    QLabel *listebilgi = nullptr;     ///< says when the list stops at the server's limit
    QPushButton *Button1 = nullptr;   ///< "Seç"
    QPushButton *Button2 = nullptr;   ///< "Vazgeç"
    QMenu *PopupMenu1 = nullptr;
    QAction *C1 = nullptr;            ///< "Cari Özeti Göster"
    QAction *B1 = nullptr;            ///< "Bakiyelerini Göster"
    QAction *CariAlSatTablosuSatcl1 = nullptr;
    QAction *CariTopluAlacakVadeleri1 = nullptr;

    // --- preparing
    void SepetSayisiYaz();
    void TusSonuclari();

    // --- handlers
    void FormShow();
    /// Enter in the search box; true when the key was taken.
    bool NEdit1KeyDown(QKeyEvent *Key);
    void sBitBtn2Click();
    void sepettusClick();
    void alinditusClick();
    void onaylanditusClick();
    void goruldutusClick();
    void parcalihazirlandiClick();
    void hazirlanditusClick();
    void sevktusClick();
    void cxGrid1DBTableView1FocusedRecordChanged(int row);
    void Button1Click();
    void Button2Click();
    void C1Click();
    void B1Click();
    void CariAlSatTablosuSatcl1Click();
    void CariTopluAlacakVadeleri1Click();

    /// The text a card value shows, by its field ("CARIKOD", "ADRES1", ...,
    /// "TLBAKIYE" for the balance line).
    QString CardText(const QString &field) const;

    /// Where a report is saved: the Documents folder's "rapor<raporno +
    /// carino>.pdf" (report 6 of customer 1200: rapor1206.pdf).
    static QString RaporDosyasi(int raporno, int carino);
    /// Fetches a report (RaporGetir) and saves it there whole, then opens
    /// it; a failed or short download leaves the older file as it was and
    /// says so. True when the report was saved.
    bool RaporIndir(int raporno, int carino, const QString &saticiadi, const QDate &tarih1, const QDate &tarih2);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildTopBand();
    void buildCard(QWidget *panel);
    /// Loads the customer list from `call` (a copy of bilgim is its record).
    void Listele(const std::function<ds::DataSet *(TServerMethods1Client &, TSonucBilgisi *)> &call);
    void CariAra();
    void DurumListesi(int n, bool focusSearch);
    void FocusSearch();
    /// The focused row's CARINO, 0 when none is focused.
    int FocusedCarino() const;
    QString FocusedText(const QString &field) const;
    void UpdateMenu();
    bool shownOnce = false;
};
