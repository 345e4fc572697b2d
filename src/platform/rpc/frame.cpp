// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "platform/rpc/frame.h"

#include "platform/dataset/largepages.h"
#include "platform/rpc/error.h"

#include <QCborStreamReader>
#include <QTcpSocket>
#include <QtEndian>

namespace rpc {

namespace {

// Uses the socket's own error text as the reason and always throws rpc.ConnectionError, so callers
// can use it at any point where a read or write has failed.
[[noreturn]] void connectionLost(QTcpSocket *socket)
{
    QString reason = socket->errorString();
    throw Error(QString::fromUtf16(ConnectionErrorClass),
                QStringLiteral("Sunucu ile bağlantı kesildi (%1).").arg(reason));
}

} // namespace

// A lock-free take. A failed compare_exchange_weak reloads left, so the loop retries with any
// concurrent take or give taken into account. It stops once it has subtracted n or has seen fewer
// than n bytes left. Example: with 100 left, take(60) leaves 40 and returns true; a second
// take(60) then sees 40 < 60 and returns false, changing nothing.
bool FrameBudget::take(qint64 n)
{
    qint64 left = m_left.load();
    while (left >= n) {
        if (m_left.compare_exchange_weak(left, left - n))
            return true;
    }
    return false;
}

FrameChannel::FrameChannel(QTcpSocket *socket, qint64 maxFrameSize, int readTimeoutMs)
    : m_socket(socket)
    , m_maxFrameSize(maxFrameSize)
    , m_readTimeoutMs(readTimeoutMs)
{
}

// A socket that is no longer connected fails at once. The wait is the read timeout, or the
// deadline's remaining time when that is shorter. A Forever deadline reports -1, so it never
// shortens the wait. Example: with a read timeout of 30000 and 1200 ms left, this waits 1200 ms,
// and a time-out gives the "message not completed" text.
void FrameChannel::waitForBytes(const QDeadlineTimer &deadline)
{
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        connectionLost(m_socket);
    const qint64 left = deadline.remainingTime();
    const bool frameLimited = left >= 0 && left < m_readTimeoutMs;
    const int wait = frameLimited ? int(left) : m_readTimeoutMs;
    if (m_socket->waitForReadyRead(wait))
        return;
    // Only a time-out on a still-connected socket is reported as slowness. Aborting drops the
    // connection so that no later read can resume in the middle of this frame. Every other failure
    // is treated as a lost connection.
    if (m_socket->error() == QAbstractSocket::SocketTimeoutError
        && m_socket->state() == QAbstractSocket::ConnectedState) {
        m_socket->abort();
        throw Error(QString::fromUtf16(ConnectionErrorClass),
                    frameLimited ? QStringLiteral("Karşı taraf zamanında yanıt vermedi; ileti tamamlanmadı.")
                                 : QStringLiteral("Sunucu %1 saniye içinde yanıt vermedi.")
                                       .arg(m_readTimeoutMs / 1000.0, 0, 'g', 3));
    }
    connectionLost(m_socket);
}

// read may return fewer bytes than asked, so this loops and waits again until exactly count bytes
// have arrived.
void FrameChannel::readExactly(char *into, qint64 count, const QDeadlineTimer &deadline)
{
    qint64 done = 0;
    while (done < count) {
        if (m_socket->bytesAvailable() == 0)
            waitForBytes(deadline);
        const qint64 got = m_socket->read(into + done, count - done);
        if (got < 0)
            connectionLost(m_socket);
        done += got;
    }
}

QByteArray FrameChannel::readBody(QDeadlineTimer deadline)
{
    uchar prefix[4];
    readExactly(reinterpret_cast<char *>(prefix), 4, deadline);
    const quint32 length = qFromBigEndian<quint32>(prefix);
    // The announced length is an unsigned 32-bit value, up to 4 GiB. It is checked before any
    // buffer exists, so a refused frame allocates nothing.
    if (qint64(length) > m_maxFrameSize) {
        // The peer is out of step or hostile: nothing after this can be trusted.
        m_socket->abort();
        throw Error(QString::fromUtf16(ProtocolErrorClass),
                    QStringLiteral("Gelen ileti çok büyük (%1 bayt, en çok %2 bayt).")
                        .arg(length)
                        .arg(m_maxFrameSize));
    }
    // The buffer follows what has arrived: an announced length costs nothing
    // until its bytes are actually sent.
    constexpr qsizetype FirstReserve = 64 * 1024;
    QByteArray body;
    // What this frame holds of the budget, given back when it is whole or
    // the read fails.
    qint64 held = 0;
    // Gives back whatever the frame holds on every exit, whether a normal return or a throw from
    // waitForBytes, grow or connectionLost. held is a reference, so the destructor sees all the
    // growth.
    struct Holding
    {
        FrameBudget *budget;
        qint64 &held;
        ~Holding()
        {
            if (budget)
                budget->give(held);
        }
    } holding{m_budget, held};
    // Charges the budget only for the difference between the new capacity and what is already
    // held. It aborts the connection and throws when the budget refuses, and reserves only once
    // the charge has succeeded.
    const auto grow = [&](qsizetype capacity) {
        const qint64 more = qint64(capacity) - held;
        if (m_budget && more > 0) {
            if (!m_budget->take(more)) {
                m_socket->abort();
                throw Error(QString::fromUtf16(ProtocolErrorClass),
                            QStringLiteral("Sunucu şu anda çok meşgul; ileti alınamadı (%1 bayt).").arg(length));
            }
            held += more;
        }
        body.reserve(capacity);
    };
    // The first reserve is the smaller of the length and 64 KiB. A zero-length frame reserves
    // nothing, skips the loop and returns an empty body.
    grow(std::min<qsizetype>(qsizetype(length), FirstReserve));
    while (body.size() < qsizetype(length)) {
        if (m_socket->bytesAvailable() == 0)
            waitForBytes(deadline);
        const qsizetype have = body.size();
        // Never takes more than this frame still lacks, so the bytes of the next frame stay in the
        // socket.
        const qsizetype take = qsizetype(std::min<qint64>(m_socket->bytesAvailable(), qint64(length) - have));
        if (have + take > body.capacity())
            grow(std::min<qsizetype>(qsizetype(length), std::max(have + take, 2 * body.capacity())));
        // The buffer is resized so it can be read into directly, then trimmed to the count read
        // actually returned.
        body.resize(have + take);
        const qint64 got = m_socket->read(body.data() + have, take);
        if (got < 0)
            connectionLost(m_socket);
        body.resize(have + got);
    }
    return body;
}

QCborValue FrameChannel::read(QDeadlineTimer deadline)
{
    return decodeCbor(readBody(deadline));
}

void FrameChannel::write(const QCborValue &body)
{
    writeBody(body.toCbor());
}

// Both writes must accept every byte, or the connection counts as lost. Above 1 MiB still queued,
// the data is flushed here rather than left to buffer.
void FrameChannel::writeBody(const QByteArray &body)
{
    uchar prefix[4];
    qToBigEndian<quint32>(quint32(body.size()), prefix);
    if (m_socket->write(reinterpret_cast<const char *>(prefix), 4) != 4 || m_socket->write(body) != body.size())
        connectionLost(m_socket);
    // Large bodies are pushed out as they go so memory does not pile up.
    if (m_socket->bytesToWrite() > 1024 * 1024)
        flush();
}

// Builds the CBOR byte-string header (major type 2) by hand, so the payload is written straight
// from bytes. Lengths under 24 sit in the first byte. Otherwise additional info 24, 25, 26 or 27
// is followed by a 1, 2, 4 or 8 byte big-endian length. Example: 70000 bytes gives 0x5a 00 01 11
// 70, five header bytes and a frame length of 70005.
void FrameChannel::writeByteString(QByteArrayView bytes)
{
    const quint64 n = quint64(bytes.size());
    uchar head[4 + 9];
    int cbor = 0;
    uchar *h = head + 4;
    if (n < 24) {
        h[cbor++] = uchar(0x40 | n);
    } else {
        const int width = n <= 0xff ? 1 : n <= 0xffff ? 2 : n <= 0xffffffffu ? 4 : 8;
        h[cbor++] = uchar(0x40 | (width == 1 ? 24 : width == 2 ? 25 : width == 4 ? 26 : 27));
        for (int i = width - 1; i >= 0; --i)
            h[cbor++] = uchar(n >> (8 * i));
    }
    qToBigEndian<quint32>(quint32(quint64(cbor) + n), head);
    if (m_socket->write(reinterpret_cast<const char *>(head), 4 + cbor) != 4 + cbor
        || m_socket->write(bytes.data(), bytes.size()) != bytes.size())
        connectionLost(m_socket);
    if (m_socket->bytesToWrite() > 1024 * 1024)
        flush();
}

// Loops until the socket's buffer is empty. Each wait is bounded by the read timeout, and a lost
// connection or a time-out throws.
void FrameChannel::flush()
{
    while (m_socket->bytesToWrite() > 0) {
        if (m_socket->state() != QAbstractSocket::ConnectedState || !m_socket->waitForBytesWritten(m_readTimeoutMs))
            connectionLost(m_socket);
    }
}

// The reader's offset must reach the end of bytes. A body holding two concatenated CBOR values is
// therefore refused, not read as its first value.
QCborValue decodeCbor(const QByteArray &bytes)
{
    QCborStreamReader reader(bytes);
    QCborValue value = QCborValue::fromCbor(reader);
    if (reader.lastError() != QCborError::NoError || reader.currentOffset() != bytes.size())
        throw Error(QString::fromUtf16(ProtocolErrorClass),
                    QStringLiteral("Geçersiz ileti alındı (%1).").arg(reader.lastError().toString()));
    return value;
}

bool cborByteString(const QByteArray &body, QByteArrayView &bytes, QByteArray &spare)
{
    // Chunk frames carry most of the bytes of a large reply: taking the string
    // straight out of the body saves two copies through QCborValue.
    if (!body.isEmpty()) {
        const auto *p = reinterpret_cast<const uchar *>(body.constData());
        const quint64 size = quint64(body.size());
        const uchar info = p[0] & 0x1f;
        // Takes the fast path only for a definite-length byte string. Indefinite lengths (info 31)
        // and reserved values fall through to the full decoder.
        if ((p[0] >> 5) == 2 && info <= 27) {
            quint64 length = info;
            quint64 head = 1;
            if (info >= 24) {
                // The width of the length field follows from the additional info: 24 gives 1 byte,
                // 25 gives 2, 26 gives 4 and 27 gives 8.
                const quint64 extra = quint64(1) << (info - 24);
                if (size >= 1 + extra) {
                    length = 0;
                    for (quint64 i = 0; i < extra; ++i)
                        length = (length << 8) | p[1 + i];
                    head += extra;
                } else {
                    head = 0; // truncated: the slow path reports it
                }
            }
            // The string must fill the rest of the body exactly. Example: 0x42 'a' 'b' has head 1
            // and length 2 == 3 - 1, giving a view of "ab". Anything else goes to the slow path,
            // which accepts or rejects it.
            if (head != 0 && length == size - head) {
                bytes = QByteArrayView(body.constData() + head, qsizetype(length));
                return true;
            }
        }
    }
    // Malformed CBOR throws inside decodeCbor, and well-formed CBOR that is not a byte string
    // returns false.
    const QCborValue v = decodeCbor(body);
    if (!v.isByteArray())
        return false;
    // spare owns the decoded bytes, so the view stays valid as long as spare is unchanged.
    spare = v.toByteArray();
    bytes = spare;
    return true;
}

ChunkAssembler::ChunkAssembler(qint64 size) : m_size(size)
{
    // A negative announced size reserves nothing, and a huge one is capped at 64 MiB. Beyond that,
    // append grows the buffer as chunks arrive.
    m_bytes.reserve(qsizetype(std::min<qint64>(std::max<qint64>(size, 0), 64 * 1024 * 1024)));
    advise();
}

bool ChunkAssembler::add(const QByteArray &body)
{
    QByteArrayView chunk;
    // chunk may view m_spare or body, so it is copied into m_bytes at once. A chunk that would
    // pass m_size is refused whole, not truncated.
    if (!cborByteString(body, chunk, m_spare) || chunk.isEmpty() || m_bytes.size() + chunk.size() > m_size)
        return false;
    m_bytes.append(chunk);
    advise();
    return true;
}

void ChunkAssembler::advise()
{
    // Acts only when append has reallocated since the last call. It then advises across the whole
    // new capacity, provided that reaches ds::kLargeBuffer.
    if (m_bytes.capacity() == m_advised)
        return;
    m_advised = m_bytes.capacity();
    if (m_advised >= qsizetype(ds::kLargeBuffer))
        ds::preferLargePages(m_bytes.data(), size_t(m_advised));
}

} // namespace rpc
