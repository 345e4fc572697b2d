// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The ERP's files as the imports read them: the shared table reader, its
// refusals raised as the server's errors.
#pragma once

#include "tablefile/tabular.h"

namespace server::admin {

using tablefile::csvLine;
using tablefile::Decimal;
using tablefile::Encoding;
using tablefile::parseDate;
using tablefile::parseNumber;
using tablefile::ReadOptions;
using tablefile::SourceRow;
using tablefile::TableSource;

/// tablefile::openTableFile; a file it cannot read is a ServerError
/// ("EBadRequest") with its message.
std::unique_ptr<TableSource> openTable(const QString &path, const ReadOptions &options);

} // namespace server::admin
