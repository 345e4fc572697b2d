// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "platform/rpc/command.h"

#include "platform/dataset/dataset.h"
#include "platform/rpc/connection.h"
#include "platform/rpc/error.h"
#include "platform/rpc/marshal.h"
#include "platform/rpc/stream.h"
#include "platform/rpc/transport.h"

#include <QCborMap>

namespace rpc {

namespace {

// Thrown for caller mistakes, such as a wrong ordinal or type, as distinct from malformed server
// values.
[[noreturn]] void usageError(const QString &text)
{
    throw Error(QString::fromUtf16(UsageErrorClass), text);
}

// Reports a malformed server value, naming the command and the ordinal it came from.
[[noreturn]] void badReply(const MethodDef &m, int ordinal, const QString &what)
{
    throw Error(QString::fromUtf16(ProtocolErrorClass),
                QStringLiteral("%1: sunucudan gelen %2. değer geçersiz (%3).").arg(m.commandText()).arg(ordinal).arg(what));
}

} // namespace

ServerMethodCommand::ServerMethodCommand(Connection &connection, const MethodDef &method)
    : m_connection(connection)
    , m_method(method)
{
    // Every parameter starts as null, so m_params always has one slot per declared parameter and
    // an unset one is sent as null.
    for (size_t i = 0; i < m_method.params.size(); ++i)
        m_params.append(QCborValue(QCborValue::Null));
}

ServerMethodCommand::~ServerMethodCommand() = default;

void ServerMethodCommand::checkOrdinal(int ordinal, ValueType expected, bool forWrite) const
{
    const int n = int(m_method.params.size());
    // For writes, only declared parameters are valid and the setter's type must equal the declared
    // type exactly. setInt on an Int64 parameter throws; there is no widening.
    if (forWrite) {
        if (ordinal < 0 || ordinal >= n)
            usageError(QStringLiteral("%1: %2. parametre yok.").arg(text()).arg(ordinal));
        const ParamDef &p = m_method.params[size_t(ordinal)];
        if (p.type != expected)
            usageError(QStringLiteral("%1: %2. parametre (%3) %4 türünde, %5 verildi.")
                           .arg(text())
                           .arg(ordinal)
                           .arg(p.name, valueTypeName(p.type), valueTypeName(expected)));
        return;
    }
    // Before execute m_reply is empty, so every read throws. Ordinal n, the parameter count, names
    // the result and is always readable. A parameter is readable only when it is declared Out.
    if (ordinal < 0 || ordinal >= m_reply.size())
        usageError(QStringLiteral("%1: %2. değer yok (komut çalıştırılmadı mı?).").arg(text()).arg(ordinal));
    const ValueType actual = ordinal == n ? m_method.result : m_method.params[size_t(ordinal)].type;
    const bool readable = ordinal == n || m_method.params[size_t(ordinal)].direction == Direction::Out;
    if (!readable || actual != expected)
        usageError(QStringLiteral("%1: %2. değer %3 olarak okunamaz.").arg(text()).arg(ordinal).arg(valueTypeName(expected)));
}

void ServerMethodCommand::setText(int ordinal, const QString &value)
{
    checkOrdinal(ordinal, ValueType::Text, true);
    m_params[ordinal] = value;
}

void ServerMethodCommand::setInt(int ordinal, qint32 value)
{
    checkOrdinal(ordinal, ValueType::Int, true);
    // Stored as a 64-bit CBOR integer; intValue checks the range again on the way back.
    m_params[ordinal] = qint64(value);
}

void ServerMethodCommand::setInt64(int ordinal, qint64 value)
{
    checkOrdinal(ordinal, ValueType::Int64, true);
    m_params[ordinal] = value;
}

void ServerMethodCommand::setDouble(int ordinal, double value)
{
    checkOrdinal(ordinal, ValueType::Double, true);
    m_params[ordinal] = value;
}

void ServerMethodCommand::setBool(int ordinal, bool value)
{
    checkOrdinal(ordinal, ValueType::Bool, true);
    m_params[ordinal] = value;
}

// Unlike the other setters, this accepts null for a parameter of any type, so only the range is
// checked.
void ServerMethodCommand::setNull(int ordinal)
{
    if (ordinal < 0 || ordinal >= m_params.size())
        usageError(QStringLiteral("%1: %2. parametre yok.").arg(text()).arg(ordinal));
    m_params[ordinal] = QCborValue(QCborValue::Null);
}

void ServerMethodCommand::setObject(int ordinal, const Record *value)
{
    checkOrdinal(ordinal, ValueType::Object, true);
    m_params[ordinal] = marshalRecord(value);
}

void ServerMethodCommand::setCallback(int ordinal, Callback *)
{
    checkOrdinal(ordinal, ValueType::Callback, true);
    // The callback object itself is never sent; the parameter always travels as null.
    m_params[ordinal] = QCborValue(QCborValue::Null);
}

// Drops everything the previous execution returned, so pointers from object(), reader() and
// stream() are invalid after the next execute.
void ServerMethodCommand::freeResults()
{
    m_stream.reset();
    m_reader.reset();
    m_objects.clear();
    m_objectByOrdinal.clear();
    m_reply = QCborArray();
    m_packet.clear();
    m_hasPacket = false;
}

void ServerMethodCommand::execute()
{
    // Done before the call, so a throwing call leaves nothing from the earlier execution looking
    // current.
    freeResults();
    Transport &transport = m_connection.transport();
    QCborMap request;
    request.insert(QStringLiteral("command"), text());
    request.insert(QStringLiteral("params"), m_params);
    const QCborMap reply = transport.call(request);
    const QCborValue values = reply.value(QStringLiteral("values"));
    // The reply must carry a "values" array with exactly one entry per ordinal. Any other shape
    // throws while m_reply is still empty.
    if (!values.isArray() || values.toArray().size() != m_method.ordinalCount())
        throw Error(QString::fromUtf16(ProtocolErrorClass),
                    QStringLiteral("%1: sunucu yanıtındaki değer sayısı yanlış.").arg(text()));
    m_reply = values.toArray();
    if (m_method.result == ValueType::Reader || m_method.result == ValueType::DataPacket) {
        const int ord = m_method.resultOrdinal();
        const QCborValue v = m_reply.at(ord);
        if (v.isMap()) {
            // Large result sets follow the reply in chunk frames, which
            // decode far faster than one huge byte string.
            const qint64 size = v.toMap().value(QStringLiteral("packet")).toInteger(-1);
            if (size < 0)
                badReply(m_method, ord, QStringLiteral("paket boyu"));
            m_packet = transport.readChunks(size);
            m_hasPacket = true;
        } else if (v.isByteArray()) {
            m_packet = v.toByteArray();
            m_hasPacket = true;
        } else if (!v.isNull()) {
            badReply(m_method, ord, QStringLiteral("sonuç kümesi bekleniyordu"));
        }
    }
    if (m_method.result == ValueType::Stream) {
        const int ord = m_method.resultOrdinal();
        const QCborValue v = m_reply.at(ord);
        if (!v.isNull()) {
            // A non-map value gives an empty map, so a missing or malformed "stream" size reads as
            // -1 and is rejected.
            const qint64 size = v.toMap().value(QStringLiteral("stream")).toInteger(-1);
            if (size < 0)
                badReply(m_method, ord, QStringLiteral("akış boyu"));
            m_stream = std::make_unique<Stream>(transport.beginStream(size));
        }
    }
}

// Never throws. An ordinal outside the reply, including any ordinal before execute, counts as
// null.
bool ServerMethodCommand::isNull(int ordinal) const
{
    if (ordinal < 0 || ordinal >= m_reply.size())
        return true;
    return m_reply.at(ordinal).isNull();
}

QString ServerMethodCommand::text(int ordinal) const
{
    checkOrdinal(ordinal, ValueType::Text, false);
    const QCborValue v = m_reply.at(ordinal);
    if (!v.isString() && !v.isNull())
        badReply(m_method, ordinal, QStringLiteral("metin bekleniyordu"));
    return v.toString();
}

qint32 ServerMethodCommand::intValue(int ordinal) const
{
    checkOrdinal(ordinal, ValueType::Int, false);
    const QCborValue v = m_reply.at(ordinal);
    // Null reads as 0. An integer outside the 32-bit range is treated as a bad reply rather than
    // truncated.
    if (v.isNull())
        return 0;
    if (!v.isInteger() || v.toInteger() < INT_MIN || v.toInteger() > INT_MAX)
        badReply(m_method, ordinal, QStringLiteral("tamsayı bekleniyordu"));
    return qint32(v.toInteger());
}

qint64 ServerMethodCommand::int64Value(int ordinal) const
{
    checkOrdinal(ordinal, ValueType::Int64, false);
    const QCborValue v = m_reply.at(ordinal);
    if (!v.isInteger() && !v.isNull())
        badReply(m_method, ordinal, QStringLiteral("tamsayı bekleniyordu"));
    // Null reads as 0.
    return v.toInteger();
}

double ServerMethodCommand::doubleValue(int ordinal) const
{
    checkOrdinal(ordinal, ValueType::Double, false);
    const QCborValue v = m_reply.at(ordinal);
    // Integers are accepted and converted to double; null reads as 0.0.
    if (!v.isDouble() && !v.isInteger() && !v.isNull())
        badReply(m_method, ordinal, QStringLiteral("sayı bekleniyordu"));
    return v.toDouble();
}

bool ServerMethodCommand::boolValue(int ordinal) const
{
    checkOrdinal(ordinal, ValueType::Bool, false);
    const QCborValue v = m_reply.at(ordinal);
    if (!v.isBool() && !v.isNull())
        badReply(m_method, ordinal, QStringLiteral("mantıksal değer bekleniyordu"));
    // Null reads as false.
    return v.toBool();
}

Record *ServerMethodCommand::object(int ordinal)
{
    checkOrdinal(ordinal, ValueType::Object, false);
    // The record built on first read is cached per ordinal, so repeated calls return the same
    // pointer until the next execute.
    if (size_t(ordinal) < m_objectByOrdinal.size() && m_objectByOrdinal[size_t(ordinal)])
        return m_objectByOrdinal[size_t(ordinal)];
    const QCborValue v = m_reply.at(ordinal);
    if (v.isNull())
        return nullptr;
    if (!m_method.resultFactory)
        badReply(m_method, ordinal, QStringLiteral("nesne sınıfı bilinmiyor"));
    // The method's factory decides the record's class. The new record is owned by m_objects.
    std::unique_ptr<Record> record = m_method.resultFactory();
    unmarshalRecord(v, *record, m_objects);
    Record *raw = record.get();
    m_objects.push_back(std::move(record));
    // The lookup table grows only as far as the highest ordinal read so far.
    m_objectByOrdinal.resize(std::max<size_t>(m_objectByOrdinal.size(), size_t(ordinal) + 1));
    m_objectByOrdinal[size_t(ordinal)] = raw;
    return raw;
}

ds::DataSet *ServerMethodCommand::reader(int ordinal)
{
    checkOrdinal(ordinal, ValueType::Reader, false);
    // The data set is built from the packet once and then reused. Without a packet, as for a null
    // result, this returns nullptr.
    if (m_reader)
        return m_reader.get();
    if (!m_hasPacket)
        return nullptr;
    auto set = std::make_unique<ds::DataSet>();
    // A packet that fails to load throws and leaves m_reader empty, so a later call tries again.
    if (!set->loadPacket(m_packet))
        badReply(m_method, ordinal, QStringLiteral("sonuç kümesi okunamadı"));
    m_reader = std::move(set);
    return m_reader.get();
}

QByteArray ServerMethodCommand::dataPacket(int ordinal) const
{
    checkOrdinal(ordinal, ValueType::DataPacket, false);
    // Empty when the result was null, because freeResults cleared the packet.
    return m_packet;
}

Stream *ServerMethodCommand::stream(int ordinal)
{
    checkOrdinal(ordinal, ValueType::Stream, false);
    // nullptr when the result was null, since execute then creates no stream.
    return m_stream.get();
}

QJsonArray ServerMethodCommand::jsonArray(int ordinal) const
{
    checkOrdinal(ordinal, ValueType::JsonArray, false);
    const QCborValue v = m_reply.at(ordinal);
    if (!v.isArray() && !v.isNull())
        badReply(m_method, ordinal, QStringLiteral("JSON dizisi bekleniyordu"));
    // A null value yields an empty array.
    return v.toArray().toJsonArray();
}

} // namespace rpc
