// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// Orders after they are sent: previous orders, their lines and footers, the
// order movements, open balances and the changes made to them.
#pragma once

#include "server/methods/pricing.h"

#include <QSqlDatabase>
#include <QString>

#include <vector>

namespace server {

class Dispatcher;

/// Adds OncekiSiparisler, SiparisAyrintisi2, SiparisAytintisiDip,
/// TumSiparislerVer, BakiyelerVer2, BakiyeDuzenle, BakiyeDegistir and
/// BakiyeFiyatDegistir, and the older forms of the lists
/// (OncekiSiparisler2, Oncekiler, SiparisAyrintisi, BakiyelerVer).
void registerOrderMethods(Dispatcher &dispatcher);

/// The account's open balance lines as BakiyelerVer2 lists them, counted.
int openBalanceCount(QSqlDatabase db, int carino);

/// An order as it is stored; the names of the columns it goes into.
struct NewOrder
{
    int carino = 0;
    QString tarih;          ///< ISO date and time
    int teslimid = 0;
    int kargoid = 0;        ///< cargo kind
    int kargoyeni = 0;      ///< carrier
    QString aciklama;       ///< the giver's note
    int verenid = 0;        ///< the user who gave it
    QString durum = QStringLiteral("Alındı");
    QString bizimMesaj;     ///< the note of the one who took it
    QString saticiNotu;     ///< the sales representative's note
};

struct NewOrderLine
{
    int stokno = 0;
    BasketLine amounts{};
    int k = 0;              ///< 1 for a campaign price
    int durum = 0;          ///< the item's stock status when ordered
    double teslimedilen = 0;
    double kalan = 0;       ///< open balance; amounts.miktar - teslimedilen at most
    int fiyatveren = 0;     ///< the user who set a price that is not the server's; 0: none
};

/// count new movement numbers for order lines and their changes (the caller
/// holds the transaction).
std::vector<qint64> reserveMovementNumbers(QSqlDatabase db, int count);

/// Writes an order, its lines (each with a fresh movement number) and its
/// totals; the caller holds the transaction. Returns the order number.
qint64 insertOrder(QSqlDatabase db, const NewOrder &order, const std::vector<NewOrderLine> &lines);


} // namespace server
