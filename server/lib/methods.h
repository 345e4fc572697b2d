// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <memory>

namespace ds {
class DataSet;
}
class TSonucBilgisi;

namespace server {

class Dispatcher;

/// Adds every method this server implements.
void registerMethods(Dispatcher &dispatcher);

/// The stock search behind StokAraGetir: code, barcode, OEM numbers and
/// description words, each by prefix; prices for the signed-in account
/// (list prices when signIn is nullptr). At most MaxSearchRows rows.
std::unique_ptr<ds::DataSet> searchStock(QSqlDatabase db, const QString &text, const TSonucBilgisi *signIn);
inline constexpr int MaxSearchRows = 5000;

/// What a stock list carries beyond the stock row.
enum class StockRowExtras { None, PriceBeforeCampaign /* ESKIFIYAT: the list price */ };

/// The stock rows of the items `where` selects (SQL after WHERE, with its own
/// ORDER BY and LIMIT; values only through `binds`), priced for the account
/// `carino` (list prices for 0).
std::unique_ptr<ds::DataSet> stockRows(QSqlDatabase db, const QString &where, const QVariantList &binds, int carino,
                                       StockRowExtras extras = StockRowExtras::None);

} // namespace server
