// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/rpc/call.h"

#include "platform/dataset/dataset.h"
#include "platform/rpc/error.h"
#include "platform/rpc/marshal.h"
#include "remote/baglantiu.h"
#include "server/rpc/access.h"

#include <QCborMap>

namespace server {

Call::Call(const rpc::MethodDef &method, QCborArray params, QSqlDatabase db, const Caller &caller)
    : m_method(method)
    , m_params(std::move(params))
    , m_db(std::move(db))
    , m_caller(caller)
{
    for (int i = 0; i < method.ordinalCount(); ++i)
        m_values.append(QCborValue(QCborValue::Null));
}

Call::~Call() = default;

// Parameters were checked against the catalogue before the handler runs, so
// these read without further checks.
QString Call::text(int ordinal) const
{
    return m_params.at(ordinal).toString();
}

qint32 Call::intArg(int ordinal) const
{
    return qint32(m_params.at(ordinal).toInteger());
}

qint64 Call::int64Arg(int ordinal) const
{
    return m_params.at(ordinal).toInteger();
}

double Call::doubleArg(int ordinal) const
{
    return m_params.at(ordinal).toDouble();
}

bool Call::boolArg(int ordinal) const
{
    return m_params.at(ordinal).toBool();
}

const TSonucBilgisi *Call::signIn(int ordinal)
{
    const QCborValue v = m_params.at(ordinal);
    if (v.isNull())
        return nullptr;
    auto record = std::make_unique<TSonucBilgisi>();
    std::vector<std::unique_ptr<rpc::Record>> keep;
    try {
        rpc::unmarshalRecord(v, *record, keep);
    } catch (const rpc::Error &e) {
        throw ServerError(e.message(), QStringLiteral("EBadRequest"));
    }
    // Who is calling is the connection's, never the record's: a handler sees
    // the signed-in user's identity whatever the client sent (the access
    // table has held the account to one the caller may use).
    record->setBILGISAYARID(m_caller.workstation);
    record->setSirano(m_caller.user);
    record->setADI(m_caller.userName);
    record->setSIFRE(QString());
    record->setMusteriTipi(m_caller.customerType);
    record->setSaticiNo(m_caller.accountRepresentative);
    record->setAKTIF(m_caller.signedIn ? 1 : 0);
    record->setVarmi(m_caller.signedIn);
    m_records.push_back(std::move(record));
    return m_records.back().get();
}

void Call::setOut(int ordinal, const QCborValue &value)
{
    m_values[ordinal] = value;
}

void Call::setResult(const QCborValue &value)
{
    m_values[m_method.resultOrdinal()] = value;
}

void Call::setResultRecord(const rpc::Record *record)
{
    setResult(rpc::marshalRecord(record));
}

void Call::setResultRows(const ds::DataSet &rows)
{
    setResultPacket(rows.toPacket());
}

void Call::setResultPacket(QByteArray packet)
{
    // The packet follows the reply in chunk frames, like a stream.
    QCborMap announce;
    announce.insert(QStringLiteral("packet"), qint64(packet.size()));
    setResult(announce);
    m_stream = {packet.size(), std::move(packet), {}};
    m_hasStream = true;
}

void Call::setResultStream(const QByteArray &bytes)
{
    QCborMap announce;
    announce.insert(QStringLiteral("stream"), qint64(bytes.size()));
    setResult(announce);
    m_stream = {bytes.size(), bytes, {}};
    m_hasStream = true;
}

void Call::setResultStream(qint64 size, ResultStream::Reader reader)
{
    QCborMap announce;
    announce.insert(QStringLiteral("stream"), size);
    setResult(announce);
    m_stream = {size, {}, std::move(reader)};
    m_hasStream = true;
}

} // namespace server
