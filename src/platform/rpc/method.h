// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include "platform/dataset/dataset.h"
#include "platform/rpc/record.h"

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

namespace rpc {

/// Kinds of values a remote method takes or returns.
enum class ValueType : quint8 {
    None,       ///< no result
    Text,       ///< UTF-16 text
    Int,        ///< signed 32-bit
    Int64,      ///< signed 64-bit
    Double,     ///< 64-bit float (dates as day numbers)
    Bool,
    Object,     ///< a record (or null)
    Reader,     ///< rows, read through a result set owned by the command
    DataPacket, ///< a whole result set as packet bytes
    Stream,     ///< bytes with an announced size, read lazily
    JsonArray,
    Callback,   ///< a callback object (travels as null)
};

/// The name used for a value type in the protocol document and in tools.
QString valueTypeName(ValueType type);

enum class Direction : quint8 { In, Out };

using RecordFactory = std::unique_ptr<Record> (*)();

/// One declared parameter of a remote method.
struct ParamDef
{
    QString name;
    ValueType type = ValueType::Text;
    Direction direction = Direction::In;
    /// For object parameters: makes an empty record of the expected class
    /// (nullptr: any record class is accepted and travels as sent).
    RecordFactory factory = nullptr;
};

/// One column of a rows or data-packet result.
struct ResultColumn
{
    QString name;
    ds::FieldType type = ds::FieldType::Text;
};

/// One remote method: name, parameters in declaration order and result.
/// Ordinals: parameter i has ordinal i (in and out alike); the result, when
/// there is one, has ordinal params.size().
struct MethodDef
{
    QString name;
    std::vector<ParamDef> params;
    ValueType result = ValueType::None;
    /// For object results: makes an empty record of the result class.
    RecordFactory resultFactory = nullptr;
    QString resultClass; ///< class name of an object result
    /// For rows and data-packet results: the columns in order, as the server
    /// sends them (empty while not declared).
    std::vector<ResultColumn> columns;

    bool hasResult() const { return result != ValueType::None; }
    int ordinalCount() const { return int(params.size()) + (hasResult() ? 1 : 0); }
    int resultOrdinal() const { return hasResult() ? int(params.size()) : -1; }
    /// "TServerMethods1.<name>"
    QString commandText() const;
};

/// A fixed list of methods with lookup by name.
class MethodCatalogue
{
public:
    explicit MethodCatalogue(std::vector<MethodDef> methods);

    int count() const { return int(m_methods.size()); }
    const MethodDef &at(int i) const { return m_methods[size_t(i)]; }
    /// -1 when unknown.
    int indexOf(const QString &name) const;
    /// Accepts the method name or the command text "TServerMethods1.<name>".
    const MethodDef *find(const QString &nameOrCommand) const;

private:
    std::vector<MethodDef> m_methods;
    QHash<QString, int> m_index;
};

} // namespace rpc
