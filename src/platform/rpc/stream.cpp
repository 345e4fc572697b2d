// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "platform/rpc/stream.h"

#include "platform/rpc/transport.h"

#include <cstring>

namespace rpc {

Stream::Stream(std::shared_ptr<StreamSource> source)
    : m_source(std::move(source))
{
}

// A memory stream is complete from the start: pulled equals size and no transport is set, so once
// the buffer is drained pull() fails and read() stops.
Stream::Stream(const QByteArray &bytes)
    : m_source(std::make_shared<StreamSource>())
{
    m_source->size = bytes.size();
    m_source->pulled = bytes.size();
    m_source->buffer = bytes;
}

Stream::~Stream() = default;

qint64 Stream::size() const
{
    return m_source->size;
}

qint64 Stream::position() const
{
    return m_source->position;
}

qint64 Stream::read(char *data, qint64 maxSize)
{
    StreamSource &s = *m_source;
    qint64 done = 0;
    while (done < maxSize) {
        const qint64 available = s.buffer.size() - s.bufferPos;
        // When the buffer runs dry, pull the next chunk and loop again; a failed pull ends the
        // read short.
        if (available == 0) {
            if (!s.pull())
                break;
            continue;
        }
        const qint64 n = std::min(available, maxSize - done);
        std::memcpy(data + done, s.buffer.constData() + s.bufferPos, size_t(n));
        s.bufferPos += n;
        done += n;
    }
    s.position += done;
    // A drained buffer is freed at once rather than kept until the next chunk replaces it.
    if (s.bufferPos == s.buffer.size() && s.bufferPos > 0) {
        s.buffer.clear();
        s.bufferPos = 0;
    }
    return done;
}

QByteArray Stream::readAll()
{
    QByteArray all;
    // For example, size 100 and position 30 give a 70-byte buffer; if the connection fails after
    // 50 bytes, it is truncated to 50.
    all.resize(qsizetype(std::max<qint64>(0, size() - position())));
    const qint64 got = read(all.data(), all.size());
    all.truncate(qsizetype(got));
    return all;
}

} // namespace rpc
