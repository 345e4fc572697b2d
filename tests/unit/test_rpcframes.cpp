// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// Chunk frames of large replies taken apart without a server.
#include "platform/rpc/error.h"
#include "platform/rpc/frame.h"

#include <QCborArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

class TestRpcFrames : public QObject
{
    Q_OBJECT
private slots:
    void byteStringsOfEveryLengthForm_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("bytes");
        // 70000 is above 65535, so its CBOR header needs four length bytes.
        const QByteArray big(70000, 'x');
        // Each body is a CBOR byte string, and the view must end up covering exactly its payload.
        QTest::newRow("empty") << QCborValue(QByteArray()).toCbor() << QByteArray();
        QTest::newRow("short") << QCborValue(QByteArray("abc")).toCbor() << QByteArray("abc");
        QTest::newRow("one length byte") << QCborValue(QByteArray(200, 'a')).toCbor() << QByteArray(200, 'a');
        QTest::newRow("two length bytes") << QCborValue(QByteArray(1000, 'b')).toCbor() << QByteArray(1000, 'b');
        QTest::newRow("four length bytes") << QCborValue(big).toCbor() << big;
        // The header announces an eight-byte length, as the row name says; a longer length form
        // than needed must still be accepted.
        QTest::newRow("eight length bytes") << QByteArray::fromHex("5b0000000000000002") + "hi" << QByteArray("hi");
        QTest::newRow("longer length than needed") << QByteArray::fromHex("5a00000002") + "hi" << QByteArray("hi");
        // An indefinite-length string arrives in chunks and must read back as their join, "abc".
        QTest::newRow("indefinite length") << QByteArray::fromHex("5f4261624163ff") << QByteArray("abc");
    }

    void byteStringsOfEveryLengthForm()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, bytes);
        QByteArrayView view;
        QByteArray spare;
        // cborByteString returns true when body is a single byte string.
        QVERIFY(rpc::cborByteString(body, view, spare));
        QCOMPARE(view.toByteArray(), bytes);
    }

    void otherBodiesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("throws");
        // Well-formed CBOR that is not a byte string makes the function return false without
        // throwing.
        QTest::newRow("text string") << QCborValue(QStringLiteral("abc")).toCbor() << false;
        QTest::newRow("array") << QCborValue(QCborArray{1, 2}).toCbor() << false;
        // Malformed input throws rpc::Error instead: no bytes, a length that runs past the end,
        // bytes left over, or a length cut short.
        QTest::newRow("empty body") << QByteArray() << true;
        QTest::newRow("length past the end") << QByteArray::fromHex("4561") << true;
        QTest::newRow("trailing bytes") << QByteArray::fromHex("416161") << true;
        QTest::newRow("truncated length") << QByteArray::fromHex("5a0000") << true;
        QTest::newRow("huge length") << QByteArray::fromHex("5bffffffffffffffff61") << true;
    }

    void otherBodiesAreRefused()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, throws);
        QByteArrayView view;
        QByteArray spare;
        bool threw = false;
        try {
            // The QVERIFY sits inside the try, so a call that throws never reaches it and only
            // sets threw.
            QVERIFY(!rpc::cborByteString(body, view, spare));
        } catch (const rpc::Error &) {
            threw = true;
        }
        QCOMPARE(threw, throws);
    }

    void byteStringFramesReadBackAsCbor()
    {
        QTcpServer listener;
        // Port 0 lets the system choose a free port; serverPort() reports it.
        QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
        QTcpSocket out;
        out.connectToHost(QHostAddress::LocalHost, listener.serverPort());
        QVERIFY(out.waitForConnected(5000));
        QVERIFY(listener.waitForNewConnection(5000));
        QTcpSocket *in = listener.nextPendingConnection();
        rpc::FrameChannel writer(&out, 1 << 20, 5000);
        rpc::FrameChannel reader(in, 1 << 20, 5000);
        // Every CBOR length form the writer picks.
        const QList<int> sizes{1, 23, 24, 255, 256, 65535, 65536, 70000};
        for (int n : sizes) {
            QByteArray bytes(n, Qt::Uninitialized);
            for (int i = 0; i < n; ++i)
                bytes[i] = char(i * 7 + n);
            writer.writeByteString(bytes);
            // flush pushes the frame out before readBody reads it, with both ends in the same
            // thread.
            writer.flush();
            const QByteArray body = reader.readBody();
            QCOMPARE(rpc::decodeCbor(body).toByteArray(), bytes);
            // The writer must pick the same length form as Qt's own encoder, so the raw bodies
            // match byte for byte.
            QCOMPARE(body, QCborValue(bytes).toCbor());
        }
    }

    void assemblerKeepsToTheAnnouncedSize()
    {
        // 5 is the total number of bytes the chunks may add up to.
        rpc::ChunkAssembler chunks(5);
        QVERIFY(!chunks.complete());
        QVERIFY(chunks.add(QCborValue(QByteArray("abc")).toCbor()));
        // An empty chunk is refused, "def" would bring the total to 6, and a text string is not a
        // byte string.
        QVERIFY(!chunks.add(QCborValue(QByteArray()).toCbor()));
        QVERIFY(!chunks.add(QCborValue(QByteArray("def")).toCbor()));
        QVERIFY(!chunks.add(QCborValue(QStringLiteral("de")).toCbor()));
        // None of the refused chunks count, so 3 bytes are held and "de" fits exactly.
        QVERIFY(!chunks.complete());
        QVERIFY(chunks.add(QCborValue(QByteArray("de")).toCbor()));
        QVERIFY(chunks.complete());
        QCOMPARE(chunks.take(), QByteArray("abcde"));

        // A hostile announcement reserves nothing near its size.
        rpc::ChunkAssembler huge(Q_INT64_C(1) << 40);
        // A small chunk under a 2^40 announcement is still accepted; complete stays false until
        // the full size arrives.
        QVERIFY(huge.add(QCborValue(QByteArray("x")).toCbor()));
        QVERIFY(!huge.complete());
    }
};

QTEST_GUILESS_MAIN(TestRpcFrames)
#include "test_rpcframes.moc"
