// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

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

/// The stock search behind StokAraGetir: code, barcode, OEM numbers and
/// description words, each by prefix; prices for the signed-in account
/// (list prices when signIn is nullptr). At most MaxSearchRows rows.
std::unique_ptr<ds::DataSet> searchStock(QSqlDatabase db, const QString &text, const TSonucBilgisi *signIn);
inline constexpr int MaxSearchRows = 5000;

} // namespace server
