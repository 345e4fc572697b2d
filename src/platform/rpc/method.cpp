// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "platform/rpc/method.h"

namespace rpc {

// Names used in the protocol document and tools. Several differ from the enum names: Double is
// "float", Reader is "rows", DataPacket is "packet" and JsonArray is "json".
QString valueTypeName(ValueType type)
{
    switch (type) {
    case ValueType::None: return QStringLiteral("none");
    case ValueType::Text: return QStringLiteral("text");
    case ValueType::Int: return QStringLiteral("int");
    case ValueType::Int64: return QStringLiteral("int64");
    case ValueType::Double: return QStringLiteral("float");
    case ValueType::Bool: return QStringLiteral("bool");
    case ValueType::Object: return QStringLiteral("object");
    case ValueType::Reader: return QStringLiteral("rows");
    case ValueType::DataPacket: return QStringLiteral("packet");
    case ValueType::Stream: return QStringLiteral("stream");
    case ValueType::JsonArray: return QStringLiteral("json");
    case ValueType::Callback: return QStringLiteral("callback");
    }
    return QString();
}

QString MethodDef::commandText() const
{
    return QStringLiteral("TServerMethods1.") + name;
}

// Builds the name-to-index lookup. With duplicate names, QHash::insert replaces the entry, so the
// later method's index wins.
MethodCatalogue::MethodCatalogue(std::vector<MethodDef> methods)
    : m_methods(std::move(methods))
{
    for (size_t i = 0; i < m_methods.size(); ++i)
        m_index.insert(m_methods[i].name, int(i));
}

int MethodCatalogue::indexOf(const QString &name) const
{
    return m_index.value(name, -1);
}

const MethodDef *MethodCatalogue::find(const QString &nameOrCommand) const
{
    static const QString prefix = QStringLiteral("TServerMethods1.");
    // Strips the "TServerMethods1." prefix once, so "TServerMethods1.Foo" and "Foo" find the same
    // method. The pointer returned points into m_methods, which nothing here changes after
    // construction.
    const QString name = nameOrCommand.startsWith(prefix) ? nameOrCommand.mid(prefix.size()) : nameOrCommand;
    const int i = indexOf(name);
    return i < 0 ? nullptr : &m_methods[size_t(i)];
}

} // namespace rpc
