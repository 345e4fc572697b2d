// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include "platform/rpc/method.h"

#include <QByteArray>
#include <QCborArray>
#include <QJsonArray>
#include <QString>

#include <memory>
#include <vector>

namespace ds {
class DataSet;
}

namespace rpc {

class Callback;
class Connection;
class Stream;

/// One server method on one connection: the text "TServerMethods1.<name>",
/// parameters by ordinal, execute, then out values and the result.
///
/// What an execution returns (readers, streams, objects) belongs to the
/// command and stays valid until the command executes again or is destroyed.
class ServerMethodCommand
{
public:
    ServerMethodCommand(Connection &connection, const MethodDef &method);
    ~ServerMethodCommand();

    const MethodDef &method() const { return m_method; }
    QString text() const { return m_method.commandText(); }

    // --- parameters by ordinal; a setter that does not match the declared
    //     type of the ordinal throws rpc::Error.
    void setText(int ordinal, const QString &value);
    void setInt(int ordinal, qint32 value);
    void setInt64(int ordinal, qint64 value);
    void setDouble(int ordinal, double value);
    void setBool(int ordinal, bool value);
    void setNull(int ordinal);
    /// Marshals the record now; nullptr sends null. Does not take ownership.
    void setObject(int ordinal, const Record *value);
    void setCallback(int ordinal, Callback *value);

    /// Frees what the previous execution returned, sends the request and
    /// reads the reply. Throws rpc::Error for remote and transport failures.
    void execute();

    // --- out values and result by ordinal (after execute)
    bool isNull(int ordinal) const;
    QString text(int ordinal) const;
    qint32 intValue(int ordinal) const;
    qint64 int64Value(int ordinal) const;
    double doubleValue(int ordinal) const;
    bool boolValue(int ordinal) const;
    /// nullptr for null; owned by the command.
    Record *object(int ordinal);
    /// Rows as a result set owned by the command (nullptr for null).
    ds::DataSet *reader(int ordinal);
    /// Packet bytes of a whole result set (empty for null).
    QByteArray dataPacket(int ordinal) const;
    /// nullptr for null; owned by the command.
    Stream *stream(int ordinal);
    QJsonArray jsonArray(int ordinal) const;

private:
    void checkOrdinal(int ordinal, ValueType expected, bool forWrite) const;
    void freeResults();

    Connection &m_connection;
    const MethodDef &m_method;
    QCborArray m_params;
    QCborArray m_reply;
    QByteArray m_packet;
    bool m_hasPacket = false;
    std::vector<std::unique_ptr<Record>> m_objects;
    std::unique_ptr<ds::DataSet> m_reader;
    std::unique_ptr<Stream> m_stream;
    std::vector<Record *> m_objectByOrdinal;
};

} // namespace rpc
