// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// A card payment becomes a collection of its account, with a receipt.
#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace server {

/// A card payment to record as a collection of an account.
struct CardPayment
{
    int carino = 0;
    double amount = 0;
    QString holder;
    QString card;       ///< masked, never the whole number
    QString key;        ///< the payment form's one-time key
    QDateTime when;
};

/// The collection a card payment became.
struct RecordedPayment
{
    qint64 sirano = 0;  ///< card-payment record (receipt) number
    qint64 idno = 0;    ///< statement movement of the collection
    QString evrak;
    double amount = 0;
    QDateTime when;
    QString card;
    bool repeated = false; ///< the key had been used: nothing new was recorded
};

/// Records the payment inside the caller's transaction: a "Tahsilat"
/// movement, its collection item and the card-payment record with its receipt
/// PDF. A key already used returns the payment made with it instead.
RecordedPayment recordCardPayment(QSqlDatabase db, const CardPayment &payment);

/// An amount as a person or CariDurumVer writes it ("1.234,56", "1234.56",
/// "-350,00"), to the kuruş; nothing when it is not one.
std::optional<double> parseAmount(const QString &text);

/// The Luhn check digit test over a string of digits.
bool luhnValid(const QString &digits);

} // namespace server
