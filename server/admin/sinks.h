// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The writers behind each kind of import file (importKinds() lists them with
// their columns).
#pragma once

#include "server/admin/importer.h"

namespace server::admin {

std::unique_ptr<RowSink> makeStockSink(QSqlDatabase db, const ImportOptions &options);
std::unique_ptr<RowSink> makePriceSink(QSqlDatabase db, const ImportOptions &options);
std::unique_ptr<RowSink> makeCustomerSink(QSqlDatabase db, const ImportOptions &options);
std::unique_ptr<RowSink> makeRepresentativeSink(QSqlDatabase db, const ImportOptions &options);
std::unique_ptr<RowSink> makePortfolioSink(QSqlDatabase db, const ImportOptions &options);
std::unique_ptr<RowSink> makeUserSink(QSqlDatabase db, const ImportOptions &options);
std::unique_ptr<RowSink> makeMovementSink(QSqlDatabase db, const ImportOptions &options);
std::unique_ptr<RowSink> makeInvoiceSink(QSqlDatabase db, const ImportOptions &options);
std::unique_ptr<RowSink> makeCollectionSink(QSqlDatabase db, const ImportOptions &options);
std::unique_ptr<RowSink> makeProgressSink(QSqlDatabase db, const ImportOptions &options);

/// The stock number of an item by its code (folded as the search folds it),
/// or 0.
qint64 stockNumberOf(QSqlDatabase db, const QString &code);

} // namespace server::admin
