// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include "platform/rpc/record.h"

#include <QCborValue>

#include <memory>
#include <optional>
#include <vector>

namespace rpc {

/// A record in its travelling shape: a map with "type" (the qualified class
/// name) and "fields" (each F-prefixed field in declaration order; a list's
/// items as an array under its list field). nullptr gives null.
QCborValue marshalRecord(const Record *record);

/// Fills into from a marshalled record of the same class. Items of lists that
/// do not own them are appended to keep, which must outlive into. Throws
/// rpc::Error (rpc.ProtocolError) for a wrong class or a field of the wrong
/// kind; fields missing from the value keep their defaults.
void unmarshalRecord(const QCborValue &value, Record &into, std::vector<std::unique_ptr<Record>> &keep);

/// One field's value from its travelling form; nullopt when the value is of
/// another kind (an Int field takes only integers within 32 bits, a Float
/// or Date field integers too, a Text field null as empty).
std::optional<QVariant> fieldFromCbor(FieldType type, const QCborValue &value);

/// The kind a field must have, as error messages say it ("32 bitlik tam sayı").
QString fieldKindText(FieldType type);

/// The class name of a marshalled record ("" when value is not one).
QString marshalledClassName(const QCborValue &value);

} // namespace rpc
