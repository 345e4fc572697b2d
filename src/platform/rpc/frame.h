// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QCborValue>
#include <QDeadlineTimer>

#include <atomic>

class QTcpSocket;

namespace rpc {

/// Protocol version sent in the handshake. 2: the hello carries the
/// workstation identifier and, once signed in, the user's credentials.
inline constexpr int ProtocolVersion = 2;
/// Bytes per chunk frame of a stream.
inline constexpr qint64 StreamChunkSize = 64 * 1024;

/// Bytes that the frames being received on many channels may hold together
/// (a server's: each connection's partly received request counts until it
/// is whole). Thread-safe.
class FrameBudget
{
public:
    explicit FrameBudget(qint64 bytes) : m_left(bytes) {}
    /// False when n more bytes would exceed the budget.
    bool take(qint64 n);
    void give(qint64 n) { m_left.fetch_add(n); }
    qint64 left() const { return m_left.load(); }

private:
    std::atomic<qint64> m_left;
};

/// Frames over a blocking TCP (or TLS) socket: a 4-byte big-endian length,
/// then a CBOR body. Reads wait at most readTimeoutMs for each arrival of
/// bytes and, when a deadline is given, no longer than that for the whole
/// frame. A length above maxFrameSize is refused before anything is
/// allocated, and the body's buffer grows with the bytes that have arrived,
/// never ahead to the announced length. Every failure throws rpc::Error
/// (class rpc.ConnectionError for the transport, rpc.ProtocolError for
/// malformed frames).
class FrameChannel
{
public:
    FrameChannel(QTcpSocket *socket, qint64 maxFrameSize, int readTimeoutMs);

    QTcpSocket *socket() const { return m_socket; }
    void setReadTimeout(int ms) { m_readTimeoutMs = ms; }
    void setMaxFrameSize(qint64 bytes) { m_maxFrameSize = bytes; }
    /// The buffer of a frame being received is taken from \a budget as it
    /// grows and given back once the frame is whole (or the read fails); a
    /// frame the budget cannot hold fails with rpc.ProtocolError.
    void setBudget(FrameBudget *budget) { m_budget = budget; }

    /// The raw body of the next frame, complete before \a deadline.
    QByteArray readBody(QDeadlineTimer deadline = QDeadlineTimer::Forever);
    /// The next frame decoded as one CBOR value.
    QCborValue read(QDeadlineTimer deadline = QDeadlineTimer::Forever);
    void write(const QCborValue &body);
    void writeBody(const QByteArray &body);
    /// Writes a frame whose body is one CBOR byte string holding bytes,
    /// straight from bytes (no intermediate copies: large replies go out
    /// this way in chunk frames).
    void writeByteString(QByteArrayView bytes);
    /// Waits until everything written has left.
    void flush();

private:
    /// Waits until bytes can be read; throws on time-out or a lost connection.
    void waitForBytes(const QDeadlineTimer &deadline);
    void readExactly(char *into, qint64 count, const QDeadlineTimer &deadline);

    QTcpSocket *m_socket;
    qint64 m_maxFrameSize;
    int m_readTimeoutMs;
    FrameBudget *m_budget = nullptr;
};

/// Decodes one CBOR value that must fill the whole of bytes; throws
/// rpc::Error (rpc.ProtocolError) otherwise.
QCborValue decodeCbor(const QByteArray &bytes);

/// Reads a frame body that should be one CBOR byte string. A definite-length
/// string (what the server sends) is handed back as a view into body without
/// copying; any other form is decoded into spare and viewed there. False when
/// the body is well-formed CBOR but not a byte string; throws rpc::Error
/// (rpc.ProtocolError) when it is not well-formed.
bool cborByteString(const QByteArray &body, QByteArrayView &bytes, QByteArray &spare);

/// Joins the chunk frames that carry one data packet of an announced size.
/// Memory grows with what arrives (a huge announced size reserves at most
/// 64 MB up front), and large buffers ask for large pages so that filling
/// them is not dominated by page faults.
class ChunkAssembler
{
public:
    explicit ChunkAssembler(qint64 size);
    /// Adds one chunk frame body. False when it is not a byte string, is
    /// empty or runs past the announced size; throws rpc::Error
    /// (rpc.ProtocolError) when it is not well-formed CBOR.
    bool add(const QByteArray &body);
    bool complete() const { return m_bytes.size() >= m_size; }
    QByteArray take() { return std::move(m_bytes); }

private:
    void advise();

    qint64 m_size;
    QByteArray m_bytes;
    QByteArray m_spare;
    qsizetype m_advised = 0;
};

} // namespace rpc
