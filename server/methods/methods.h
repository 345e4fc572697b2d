// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

namespace ds {
class DataSet;
class PacketBuilder;
}
namespace rpc {
struct MethodDef;
}
class TSonucBilgisi;

namespace server {

class Call;
class Dispatcher;

/// Adds every method this server implements.
void registerMethods(Dispatcher &dispatcher);
/// One dispatcher with every method, made on first use.
Dispatcher &defaultDispatcher();

/// The methods by subject (each in its own file of this folder).
void registerSignInMethods(Dispatcher &dispatcher); ///< BuyukGetir, MobilCariBilgisiGetir, the request mails
void registerNoticeMethods(Dispatcher &dispatcher); ///< the scrolling text, banner and notification counts
void registerStockMethods(Dispatcher &dispatcher);  ///< the stock searches, the pictures, the departments
void registerBasketMethods(Dispatcher &dispatcher); ///< the basket's lines and sending them as an order
void registerMobileMethods(Dispatcher &dispatcher); ///< the stock search and the basket as records

/// A result made straight into its data packet (Call::setResultPacket).
struct ResultPacket
{
    QByteArray packet;
    int rows = 0;
};

/// The stock search behind StokAraGetir (docs/server.md, "Search"): the
/// matching items with prices for the signed-in account (list prices when
/// signIn is nullptr), at most MaxSearchRows rows.
ResultPacket searchStock(QSqlDatabase db, const QString &text, const TSonucBilgisi *signIn);
/// The same, priced for the account carino (list prices for 0).
ResultPacket searchStock(QSqlDatabase db, const QString &text, int carino);
inline constexpr int MaxSearchRows = 5000;

/// An item's picture (JPEG bytes); empty when it has none.
QByteArray stockPicture(QSqlDatabase db, int stokno);

/// Puts a request to the distributor's staff into the mail outbox
/// (giden_posta), as the request windows' mails go: the workstation it came
/// from, a title, a message and the named fields; refused (ETooManyRequests)
/// beyond the limits on requests from one workstation and one address.
void queueRequestMail(const Call &c, const QString &idsi, const QString &baslik, const QString &konu,
                      const QVariantMap &fields);

/// The folder of the web side's files (the setup program under exe/), set at
/// start-up; empty when the server has none.
void setFilesFolder(const QString &folder);
QString filesFolder();

/// An answer has the columns the protocol document lists for its method.
void addColumns(ds::DataSet &rows, const rpc::MethodDef &method);
void addColumns(ds::PacketBuilder &rows, const rpc::MethodDef &method);

/// The stock rows of the items `where` selects (SQL after WHERE on `stok`,
/// with its own ORDER BY and LIMIT; values only through `binds`), priced for
/// the account `carino` (list prices for 0), with the columns declared for
/// `method`: the stock row's, and the campaign list's ESKIFIYAT (the list
/// price) after them.
ResultPacket stockRows(QSqlDatabase db, const rpc::MethodDef &method, const QString &where, const QVariantList &binds,
                       int carino);

/// Most pieces on one basket line: the stock detail's quantity box ends there.
inline constexpr int MaxLineQuantity = 10000;
/// Longest order note, request field and request message the server stores.
inline constexpr int MaxNoteLength = 1000;
inline constexpr int MaxFieldLength = 200;
inline constexpr int MaxMessageLength = 4000;
/// How far below the server's price a representative may sell, in percent,
/// unless the setting "temsilci_azami_indirim" says otherwise.
inline constexpr double DefaultMaxRepresentativeDiscount = 30.0;

} // namespace server
