// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include "platform/rpc/method.h"
#include "server/store/error.h"

#include <QByteArray>
#include <QCborArray>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace ds {
class DataSet;
}
class TSonucBilgisi;

namespace server {

struct Caller;

/// Bytes that follow a reply in chunk frames: held whole (a packet, a small
/// stream) or read piece by piece while they go out (a large document).
struct ResultStream
{
    /// The bytes of [offset, offset + n), valid until the next call; an empty
    /// view when they cannot be read.
    using Reader = std::function<QByteArrayView(qint64 offset, qint64 n)>;

    qint64 size = 0;
    QByteArray bytes;
    Reader reader; ///< set: the bytes are read through it, not from `bytes`

    QByteArrayView read(qint64 offset, qint64 n) const
    {
        return reader ? reader(offset, n) : QByteArrayView(bytes).sliced(offset, n);
    }
};

/// One incoming call: its validated parameters by ordinal, and the out values
/// and result the handler sets.
class Call
{
public:
    Call(const rpc::MethodDef &method, QCborArray params, QSqlDatabase db, const Caller &caller);
    ~Call();

    const rpc::MethodDef &method() const { return m_method; }
    QSqlDatabase db() const { return m_db; }
    /// Who the connection belongs to; the access table has been applied.
    const Caller &caller() const { return m_caller; }

    QString text(int ordinal) const;
    qint32 intArg(int ordinal) const;
    qint64 int64Arg(int ordinal) const;
    double doubleArg(int ordinal) const;
    bool boolArg(int ordinal) const;
    /// The sign-in record of an object parameter, its identity fields
    /// (workstation, user, name, role, active) the connection's; nullptr
    /// when null.
    const TSonucBilgisi *signIn(int ordinal);

    void setOut(int ordinal, const QCborValue &value);
    void setResult(const QCborValue &value);
    void setResultRecord(const class rpc::Record *record);
    /// Rows or a data packet: the packet bytes follow the reply in chunk
    /// frames, as a stream's do.
    void setResultRows(const ds::DataSet &rows);
    /// The same for a packet made already (ds::PacketBuilder).
    void setResultPacket(QByteArray packet);
    /// The stream's bytes go out in chunk frames after the reply.
    void setResultStream(const QByteArray &bytes);
    /// The same for size bytes read through reader as they go out.
    void setResultStream(qint64 size, ResultStream::Reader reader);

    /// The reply's values by ordinal.
    QCborArray values() const { return m_values; }
    /// Bytes that follow the reply in chunk frames (a stream or a packet).
    bool hasStream() const { return m_hasStream; }
    ResultStream takeStream() { return std::move(m_stream); }

private:
    const rpc::MethodDef &m_method;
    QCborArray m_params;
    QCborArray m_values;
    QSqlDatabase m_db;
    const Caller &m_caller;
    ResultStream m_stream;
    bool m_hasStream = false;
    std::vector<std::unique_ptr<TSonucBilgisi>> m_records;
};

} // namespace server
