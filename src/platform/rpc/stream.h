// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <memory>

namespace rpc {

struct StreamSource;

/// Bytes returned by a remote method: the size is announced first, the bytes
/// follow in chunk frames that are pulled from the socket as the caller reads,
/// so a download's progress follows the network. Owned by the command that
/// returned it.
class Stream
{
public:
    explicit Stream(std::shared_ptr<StreamSource> source);
    /// A stream over bytes already in memory.
    explicit Stream(const QByteArray &bytes);
    ~Stream();

    /// The size the server announced.
    qint64 size() const;
    qint64 position() const;
    /// Reads up to maxSize bytes, waiting for the network as needed; returns
    /// fewer only at the end of the stream (or when the connection failed,
    /// in which case the total falls short of size()).
    qint64 read(char *data, qint64 maxSize);
    /// Everything from the current position to the end.
    QByteArray readAll();

private:
    std::shared_ptr<StreamSource> m_source;
};

} // namespace rpc
