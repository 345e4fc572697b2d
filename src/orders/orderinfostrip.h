// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QFrame>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class OrderTotalsBox;
class TSiparisDipAyrinti;
struct OrderTotals;

// The bottom strip of the order detail and the balances window, 138 pixels
// high: the order's status, delivery, cargo and giver ("Sipariş Bilgileri"),
// the two notes, the totals ("Tutar") and the buttons "Kapat" and
// "Excel Kaydet". The controls carry the windows' names.
class OrderInfoStrip : public QFrame
{
    Q_OBJECT
public:
    explicit OrderInfoStrip(QWidget *parent = nullptr);

    /// The footer's status, delivery, cargo, giver and notes; with the seller
    /// note, a note that is not blank goes under the taker's note after a
    /// line of hyphens and "Satıcı Notu:".
    void ShowFooter(const TSiparisDipAyrinti &asagi, bool withSellerNote);
    /// The five totals; the grand total with at least two integer digits.
    void ShowTotals(const OrderTotals &totals);

    QLabel *_sipdurun = nullptr;
    QLabel *_teslimcinsi = nullptr;
    QLabel *_kargocinsi = nullptr;
    QLabel *_kargo = nullptr;
    QLabel *_veren = nullptr;
    QPlainTextEdit *_sizin = nullptr;
    QPlainTextEdit *_bizim = nullptr;
    OrderTotalsBox *toplampanel = nullptr;
    QLabel *aratoplaml = nullptr;
    QLabel *indiriml = nullptr;
    QLabel *nettutarl = nullptr;
    QLabel *vergil = nullptr;
    QLabel *geneltoplaml = nullptr;
    QPushButton *Button1 = nullptr; ///< "Kapat"
    QPushButton *Button2 = nullptr; ///< "Excel Kaydet"
};
