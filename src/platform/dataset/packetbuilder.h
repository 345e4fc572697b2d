// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include "platform/dataset/dataset.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

namespace ds {

/// Writes a data packet (docs/dataset-packet.md) row by row, straight into
/// the packet's column buffers: no result set in between and no QVariant per
/// value. For servers filling large results from a query:
///
///     ds::PacketBuilder rows;
///     rows.addField(u"KOD"_s, ds::FieldType::Text);
///     while (query.next()) {
///         rows.appendRow();
///         rows.setText(0, query.utf8(0));
///     }
///     QByteArray packet = rows.finish();
///
/// A new row starts all null; each set*() writes the newest row. Text is
/// stored as the UTF-8 that travels, so text already in UTF-8 (as SQLite and
/// PostgreSQL hand it out) is copied once and never converted.
class PacketBuilder
{
public:
    PacketBuilder();
    ~PacketBuilder();
    PacketBuilder(const PacketBuilder &) = delete;
    PacketBuilder &operator=(const PacketBuilder &) = delete;

    /// Adds a field (before the first row) and returns its index.
    int addField(const QString &name, FieldType type);
    int fieldCount() const;
    FieldType fieldType(int field) const;
    /// -1 when there is no such field (names compare case-insensitively).
    int fieldIndex(const QString &name) const;
    int rowCount() const;
    void reserve(int rows);

    /// Drops every row, keeps the fields.
    void clearRows();
    /// Starts a new row, every value null.
    void appendRow();
    /// Writes into the newest row; a write of the wrong kind for the field's
    /// type is a programming error and is ignored (debug builds assert).
    void setInteger(int field, qint64 value);   ///< Integer, LargeInt, Boolean
    void setFloat(int field, double value);     ///< Float, Currency
    void setDateTime(int field, qint64 msecsSinceEpoch);
    void setText(int field, QStringView value);
    void setText(int field, QByteArrayView utf8);
    void setBytes(int field, QByteArrayView bytes);
    void setNull(int field);

    /// The packet; the builder is empty afterwards.
    QByteArray finish();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace ds
