// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace server {

/// What a card-payment receipt says.
struct CardReceipt
{
    qint64 sirano = 0;      ///< receipt (card-payment record) number
    QString evrak;          ///< the collection's document number
    int carino = 0;
    QString carikod;
    QString cariadi;
    double tutar = 0;
    QDateTime zaman;
    QString kart;           ///< masked: "4111 11** **** 1111"
    QString sahibi;         ///< card holder
};

/// The receipt as a one-page PDF (A5): the distributor, the account, the
/// amount, date, masked card number and receipt number. Needs a
/// QGuiApplication (fonts).
QByteArray receiptPdf(const CardReceipt &receipt);

} // namespace server
