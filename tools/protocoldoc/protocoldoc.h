// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QString>

namespace protocoldoc {

/// The tables of docs/protocol.md that are made from the code: "methods"
/// (the catalogue), "records" (the record classes) and "columns" (the
/// declared result columns). Each stands in the document between
///     <!-- generated:NAME -->  and  <!-- end generated:NAME -->
/// so the prose around it can be edited freely.
QString section(const QString &name);

/// The document with every generated section made anew. On a missing or
/// unknown marker, returns an empty string and says why in *error.
QString regenerate(const QString &document, QString *error);

} // namespace protocoldoc
