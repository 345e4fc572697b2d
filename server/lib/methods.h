// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

#include <memory>

namespace ds {
class DataSet;
}
class TSonucBilgisi;

namespace server {

class Dispatcher;

/// Adds every method this server implements.
void registerMethods(Dispatcher &dispatcher);

/// The stock search behind StokAraGetir (docs/server.md, "Search"): the
/// data packet of the matching items with prices for the signed-in account
/// (list prices when signIn is nullptr), at most MaxSearchRows rows.
struct SearchResult
{
    QByteArray packet;
    int rows = 0;
};
SearchResult searchStock(QSqlDatabase db, const QString &text, const TSonucBilgisi *signIn);
inline constexpr int MaxSearchRows = 5000;

} // namespace server
