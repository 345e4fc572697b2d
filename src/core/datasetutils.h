// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include "platform/dataset/dataset.h"

// Result-set routines every window shares.

/// The set is open and holds at least one row.
bool HasRows(const ds::DataSet &set);

/// Walks from the first row to the first one whose "SEC" is 1 and stays there
/// (true); false when the set has no rows or none is ticked (cursor at the end).
bool SeciliSatirVar(ds::DataSet &set);

/// The display format every plain double column gets: "#,###,##0.00".
inline constexpr char16_t kFloatDisplayFormat[] = u"#,###,##0.00";

/// Gives every field of exactly the plain floating-point type (not currency)
/// the format above.
void FloatFormatUygula(ds::DataSet &set);
