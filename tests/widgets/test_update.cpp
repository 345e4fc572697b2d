// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "common/signature.h"
#include "core/utils.h"
#include "deployment.h"
#include "platform/os/system.h"
#include "signin/dosyaindiru.h"
#include "support/dialogs.h"
#include "support/serverfixture.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QLocale>
#include <QNetworkReply>
#include <QPointer>
#include <QProgressBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// A small web server: answers the setup file's address with \a response and
// then closes, or (Stall) sends a little more later and then nothing; answers
// other addresses with what answer() gave them, or 404. It keeps the requests.
class OneReplyServer : public QObject
{
public:
    // Close drops the connection right after the response. Stall sends 1000 more bytes after 200
    // ms and then keeps the connection open without sending anything more.
    enum class After { Close, Stall };

    // Listening on port 0 lets the system pick a free local port; url() reads it back. Every
    // accepted connection is counted and becomes the one clientGone() watches, and its incoming
    // data goes to onRequest.
    OneReplyServer(const QByteArray &response, After after)
        : m_response(response)
        , m_after(after)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++connections;
                m_socket = socket;
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onRequest(socket); });
            }
        });
    }

    // Announces 100000 bytes and sends 1000 of them.
    static QByteArray announcedButShort()
    {
        // The client is promised 100000 bytes but gets 1000. With Close the body ends short; with
        // Stall the transfer stays unfinished.
        return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: 100000\r\n\r\n"
            + QByteArray(1000, 'M');
    }

    // Builds a complete 200 response whose Content-Length matches the body exactly.
    static QByteArray ok(const QByteArray &body)
    {
        return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }

    // Gives a canned reply for a path other than the setup file; the tests use it for the ".sig"
    // signature file.
    void answer(const QByteArray &path, const QByteArray &response) { m_others[path] = response; }

    QUrl url() const { return QUrl(u"http://127.0.0.1:%1/exe/ZelvarOtoSetup.exe"_s.arg(m_server.serverPort())); }
    // True before any connection and after the last one has closed; the closing test waits on it.
    bool clientGone() const { return !m_socket || m_socket->state() == QAbstractSocket::UnconnectedState; }

    // Counts TCP connections, so a test can prove a window opened only one.
    int connections = 0;
    QByteArray request;      ///< the setup file's request
    QList<QByteArray> paths; ///< every request's path, in order

private:
    // Data is collected per socket until the blank line that ends the headers arrives. The
    // "answered" property then makes sure each socket gets a single reply, however much more it
    // sends. The path is the second space-separated word of the request line: "GET
    // /exe/ZelvarOtoSetup.exe HTTP/1.1" gives "/exe/ZelvarOtoSetup.exe".
    void onRequest(QTcpSocket *socket)
    {
        QByteArray &pending = m_pending[socket];
        pending += socket->readAll();
        if (!pending.contains("\r\n\r\n") || socket->property("answered").toBool())
            return;
        socket->setProperty("answered", true);
        const QByteArray path = pending.split(' ').value(1);
        paths << path;
        if (path != "/exe/ZelvarOtoSetup.exe") {
            // Any other path gets its canned reply from answer(), or a 404 when there is none, and
            // the connection is then closed.
            socket->write(m_others.value(path, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"));
            socket->disconnectFromHost();
            return;
        }
        // Only the setup file's request is kept, so the tests can inspect the headers the window
        // sent.
        request = pending;
        socket->write(m_response);
        socket->flush();
        if (m_after == After::Close) {
            socket->disconnectFromHost();
            return;
        }
        // A little more later, so the progress (shown at most every few
        // milliseconds) has something to report, then nothing.
        QPointer<QTcpSocket> later(socket);
        QTimer::singleShot(200, this, [later] {
            if (later)
                later->write(QByteArray(1000, 'M'));
        });
    }

    QTcpServer m_server;
    QPointer<QTcpSocket> m_socket;
    QByteArray m_response;
    After m_after;
    QHash<QTcpSocket *, QByteArray> m_pending;
    QHash<QByteArray, QByteArray> m_others;
};

// A signature file as the distributor's tool writes it: base64 of the
// Ed25519 signature.
QByteArray signatureFile(const QByteArray &setup, const signature::KeyPair &key)
{
    // The signature covers the exact bytes of the uncompressed setup file. It is base64-encoded
    // with a trailing newline, like the file the distributor's tool writes.
    const std::string sig = signature::sign(std::string_view(setup.constData(), size_t(setup.size())), key.secretKey);
    return QByteArray(sig.data(), qsizetype(sig.size())).toBase64() + '\n';
}

QString publicKeyText(const signature::KeyPair &key)
{
    // init appends this text to the build's space-separated key list, so the tests' own signatures
    // verify.
    return QString::fromLatin1(QByteArray(key.publicKey.data(), qsizetype(key.publicKey.size())).toBase64());
}

// CRC-32 as gzip's trailer needs it: reflected polynomial 0xEDB88320, starting from all ones, with
// the result inverted. 0u - (crc & 1u) is all ones when the low bit is 1 and zero when it is 0, so
// the polynomial is XORed in only on a 1 bit, with no branch.
quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// gzip stores both the CRC and the length in its trailer as four little-endian bytes.
QByteArray littleEndian32(quint32 v)
{
    QByteArray out(4, '\0');
    qToLittleEndian(v, out.data());
    return out;
}

// \a body compressed as "gzip", "deflate" (the zlib stream HTTP means by it)
// or "raw deflate" (what some servers send as "deflate").
QByteArray encoded(const QByteArray &body, const QByteArray &form)
{
    // qCompress puts a 4-byte length in front of a zlib stream; dropping it leaves the stream
    // exactly as HTTP "deflate" sends it.
    const QByteArray zlib = qCompress(body, 9).mid(4); // qCompress puts the length first
    if (form == "deflate")
        return zlib;
    // A zlib stream is a 2-byte header, the deflate data and a 4-byte Adler-32. mid(2, size - 6)
    // keeps only the deflate data: from a 100-byte stream it takes bytes 2 to 95, which is 94
    // bytes.
    const QByteArray raw = zlib.mid(2, zlib.size() - 6); // without the zlib header and checksum
    if (form == "raw deflate")
        return raw;
    // A gzip member is a fixed ten-byte header, the raw deflate data, then the CRC-32 and the
    // uncompressed length, each four bytes little-endian.
    return QByteArray::fromHex("1f8b0800000000000003") + raw + littleEndian32(crc32(body))
        + littleEndian32(quint32(body.size()));
}

// The response of a web server that sends \a payload with Content-Encoding \a encoding.
QByteArray encodedResponse(const QByteArray &payload, const QByteArray &encoding)
{
    // Content-Length is the size of the compressed payload. That is the byte count the client sees
    // on the wire and uses for its progress.
    return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Encoding: " + encoding
        + "\r\nContent-Length: " + QByteArray::number(payload.size()) + "\r\n\r\n" + payload;
}

QString setupPath()
{
    // This is where the window saves the download; cleanup deletes it after every test.
    return LocalAppDataFolder() + u"/ZelvarOtoSetup.exe"_s;
}

// The request is split on '\n'. trimmed() removes the trailing '\r' and the spaces around the
// value. Names are compared without regard to case. Only the first ':' splits a line, so values
// that contain colons stay whole. The first match wins, and a missing header gives an empty array.
QByteArray headerValue(const QByteArray &request, const QByteArray &name)
{
    for (const QByteArray &line : request.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

} // namespace

// Qt Test calls initTestCase once, then init and cleanup around every test function and every data
// row. Each case therefore begins with fresh recorders, the same signing keys and no setup file on
// disk.
class TestUpdate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void progressText_data();
    void progressText();
    void message_data();
    void message();
    void downloadAddress();

    void downloadsSavesStartsAndEnds();
    void compressedDownloadIsDecoded_data();
    void compressedDownloadIsDecoded();
    void failureEndsWithoutStarting_data();
    void failureEndsWithoutStarting();
    void requestHeadersAndOneDownloadPerWindow();
    void closingAbortsTheTransfer();

private:
    void writeOldSetup();

    // Started once for the whole run; init points the deployment settings at it before every case.
    ServerFixture m_server;
    // A new key pair for each run; it is trusted only because init appends its public half to the
    // build's keys.
    signature::KeyPair m_key = signature::generate(); ///< the distributor's, in these tests
    QString m_demoKeys;                              ///< the build's keys (the demo server signs with them)
    // Both are recreated in init and released in cleanup, so the counts the tests read from them
    // cover only the current case.
    std::unique_ptr<testsupport::DialogAnswerer> m_dialogs;
    std::unique_ptr<os::ActionLog> m_actions;
};

void TestUpdate::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.log()));
    // The build's keys are saved once so that init can restore them for every case, since the "no
    // key" row clears them.
    m_demoKeys = deployment().updateSigningKeys;
}

void TestUpdate::init()
{
    m_server.applyToDeployment();
    // Both sets of keys are trusted together: the fixture's own signed files and the signatures
    // made in these tests both verify.
    deployment().updateSigningKeys = m_demoKeys + u' ' + publicKeyText(m_key);
    m_dialogs = std::make_unique<testsupport::DialogAnswerer>();
    m_actions = std::make_unique<os::ActionLog>();
}

void TestUpdate::cleanup()
{
    // The recorders are released before the setup file is removed, so the next case starts with
    // nothing left from this one.
    m_actions.reset();
    m_dialogs.reset();
    QFile::remove(setupPath());
}

void TestUpdate::writeOldSetup()
{
    // Puts a stale file at the save path, so the failure cases can check it is not left behind to
    // be started.
    QFile old(setupPath());
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("an older setup program");
}

// Percent and megabytes are shown with two decimals and the locale's decimal mark, with no
// thousands grouping: 1500 MB reads "1500,00", not "1.500,00". One Mb is 1048576 bytes, so a
// finished 1536-byte file shows "%100,00" but "0,00/0,00 Mb". 1 MB out of 3 MB gives "%33,33".
void TestUpdate::progressText_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<qint64>("read");
    QTest::addColumn<QString>("text");

    const qint64 mb = 1024 * 1024;
    QTest::newRow("half, comma") << u"tr_TR"_s << 20 * mb << 10 * mb << u"Bilgi: %50,00  İndirilen: 10,00/20,00 Mb"_s;
    QTest::newRow("half, point") << u"C"_s << 20 * mb << 10 * mb << u"Bilgi: %50.00  İndirilen: 10.00/20.00 Mb"_s;
    QTest::newRow("small file done") << u"tr_TR"_s << qint64(1536) << qint64(1536)
                                     << u"Bilgi: %100,00  İndirilen: 0,00/0,00 Mb"_s;
    QTest::newRow("third") << u"tr_TR"_s << 3 * mb << mb << u"Bilgi: %33,33  İndirilen: 1,00/3,00 Mb"_s;
    QTest::newRow("no grouping") << u"tr_TR"_s << 3000 * mb << 1500 * mb
                                 << u"Bilgi: %50,00  İndirilen: 1500,00/3000,00 Mb"_s;
}

void TestUpdate::progressText()
{
    QFETCH(QString, locale);
    QFETCH(qint64, length);
    QFETCH(qint64, read);
    QTEST(Tdosyaindir::ProgressText(length, read, QLocale(locale)), "text");
}

// The last line of the message is "Version: " followed by the version given to Yeni and a second
// number. That second number is 14 in both rows, whether the given version is higher or lower.
void TestUpdate::message_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("lastLine");
    QTest::newRow("newer") << 15 << u"Version: 15-14"_s;
    QTest::newRow("older") << 13 << u"Version: 13-14"_s;
}

void TestUpdate::message()
{
    QFETCH(int, version);
    std::unique_ptr<Tdosyaindir> window(Tdosyaindir::Yeni(nullptr, version));
    QCOMPARE(window->windowTitle(), u"Dosya İndir"_s);
    QCOMPARE(window->size(), QSize(543, 309));
    // basladi is false right after construction, so creating the window alone does not start a
    // download.
    QVERIFY(!window->basladi);
    const QStringList lines = window->findChild<QLabel *>(u"sLabel1"_s)->text().split(u"\r\n"_s);
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.at(0), u"Zelvar Otomotiv B2B Programının"_s);
    QCOMPARE(lines.at(1), u"Yeni versiyonu indirilecektir"_s);
    QCOMPARE(lines.at(2), u"Lütfen Bekleyiniz...!"_s);
    QTEST(lines.at(3), "lastLine");
}

void TestUpdate::downloadAddress()
{
    deployment().updateHost = u"guncelleme.zelvar.example"_s;
    deployment().webPort = 8080;
    // The address is built from the deployment's update host and web port plus the fixed setup
    // path.
    QCOMPARE(Tdosyaindir::DownloadAddress(), QUrl(u"http://guncelleme.zelvar.example:8080/exe/ZelvarOtoSetup.exe"_s));
}

void TestUpdate::downloadsSavesStartsAndEnds()
{
    writeOldSetup();
    QFile served(m_server.filesDir() + u"/exe/ZelvarOtoSetup.exe"_s);
    QVERIFY(served.open(QIODevice::ReadOnly));
    const QByteArray expected = served.readAll();
    QVERIFY(expected.size() > 1000);

    std::unique_ptr<Tdosyaindir> window(Tdosyaindir::Yeni(nullptr, 15));
    window->show();
    // Waiting for either a program start or a dialog means a failure shows up as dialog text in
    // the next check, not as a timeout.
    QVERIFY(QTest::qWaitFor([&] { return !m_actions->shellOpens().isEmpty() || m_dialogs->count() > 0; }, 30000));
    QCOMPARE(m_dialogs->texts(), QStringList());

    QCOMPARE(window->belgeyolu, setupPath());
    QFile saved(setupPath());
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), expected);
    // The saved file must be executable by its owner before it is started.
    QVERIFY(saved.permissions() & QFile::ExeOwner);

    const QList<os::ShellCall> opens = m_actions->shellOpens();
    QCOMPARE(opens.size(), 1);
    QCOMPARE(opens.first().target, setupPath());
    QCOMPARE(opens.first().arguments, QStringList{u"/silent"_s});
    // It is started exactly once, with "/silent", and the window asks once for the process to end;
    // after that the window is hidden.
    QCOMPARE(m_actions->processEnds(), 1);
    QVERIFY(window->isHidden());

    auto *bar = window->findChild<QProgressBar *>(u"ProgressBar1"_s);
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(window->findChild<QLabel *>(u"bilgi"_s)->text().startsWith(u"Bilgi: %100"_s));
}

// form decides how the payload is built and encoding is the header sent with it. The raw deflate
// row sends a bare deflate stream under the "deflate" name, so the client must accept both forms.
void TestUpdate::compressedDownloadIsDecoded_data()
{
    QTest::addColumn<QByteArray>("form");
    QTest::addColumn<QByteArray>("encoding");
    QTest::newRow("gzip") << "gzip"_ba << "gzip"_ba;
    QTest::newRow("deflate") << "deflate"_ba << "deflate"_ba;
    QTest::newRow("raw deflate") << "raw deflate"_ba << "deflate"_ba;
}

// An update server that compresses: the setup program is saved as it was
// before compression and started.
void TestUpdate::compressedDownloadIsDecoded()
{
    QFETCH(QByteArray, form);
    QFETCH(QByteArray, encoding);
    QFile served(m_server.filesDir() + u"/exe/ZelvarOtoSetup.exe"_s);
    QVERIFY(served.open(QIODevice::ReadOnly));
    const QByteArray expected = served.readAll();
    const QByteArray payload = encoded(expected, form);
    // The payload size must differ from the original, which shows that compression really changed
    // the bytes that are sent.
    QVERIFY(payload.size() != expected.size());
    OneReplyServer web(encodedResponse(payload, encoding), OneReplyServer::After::Close);
    // Signed as the distributor built it, before the web server compressed it.
    web.answer("/exe/ZelvarOtoSetup.exe.sig", OneReplyServer::ok(signatureFile(expected, m_key)));

    std::unique_ptr<Tdosyaindir> window(Tdosyaindir::Yeni(nullptr, 15));
    window->setDownloadAddress(web.url());
    window->show();
    QVERIFY(QTest::qWaitFor([&] { return !m_actions->shellOpens().isEmpty() || m_dialogs->count() > 0; }, 30000));
    QCOMPARE(m_dialogs->texts(), QStringList());
    // The window offers gzip and deflate, so the server is allowed to compress.
    QCOMPARE(headerValue(web.request, "Accept-Encoding"), "gzip, deflate"_ba);

    QFile saved(setupPath());
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), expected);
    QCOMPARE(m_actions->shellOpens().size(), 1);
    QCOMPARE(m_actions->processEnds(), 1);
    // The progress counted the bytes as they came over the network.
    auto *bar = window->findChild<QProgressBar *>(u"ProgressBar1"_s);
    // The bar's maximum is the compressed Content-Length, not the size of the saved file.
    QCOMPARE(bar->maximum(), int(payload.size()));
    QCOMPARE(bar->value(), bar->maximum());
}

// kind chooses the server's response and says is text the error message must contain. The last
// five rows serve a whole file but break the signature check in different ways.
void TestUpdate::failureEndsWithoutStarting_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("says"); // part of the message
    QTest::newRow("not found") << u"404"_s << u"404"_s;
    QTest::newRow("body cut short") << u"short"_s << QString();
    QTest::newRow("compressed body cut short") << u"short gzip"_s << QString();
    QTest::newRow("compressed stream broken") << u"broken gzip"_s << u"Sıkıştırılmış"_s;
    QTest::newRow("encoding not asked for") << u"br"_s << u"Desteklenmeyen"_s;
    QTest::newRow("nobody listening") << u"refused"_s << QString();
    // A whole, well-served file is still not started without the distributor's signature.
    QTest::newRow("no signature") << u"unsigned"_s << u"imzası alınamadı"_s;
    QTest::newRow("signed by another key") << u"other key"_s << u"imzası doğrulanamadı"_s;
    QTest::newRow("changed after signing") << u"tampered"_s << u"imzası doğrulanamadı"_s;
    QTest::newRow("signature not base64") << u"garbled"_s << u"imzası doğrulanamadı"_s;
    QTest::newRow("no key in the build") << u"no key"_s << u"imzası doğrulanamadı"_s;
}

void TestUpdate::failureEndsWithoutStarting()
{
    QFETCH(QString, kind);
    QFETCH(QString, says);
    writeOldSetup();
    QByteArray response = OneReplyServer::announcedButShort();
    // 50000 repeated bytes plus some digits compress into a gzip stream much shorter than the
    // body, so the two cut-short cases stay distinct.
    const QByteArray gzip = encoded(QByteArray(50000, 'Z') + QByteArray::number(123456789), "gzip");
    const QByteArray setup = "MZ" + QByteArray(5000, 'x');
    QByteArray sig;
    if (kind == u"short gzip"_s) {
        response = encodedResponse(gzip, "gzip");
        // Removing the last 10 bytes of the full response leaves the body shorter than its
        // Content-Length, so the transfer itself ends short.
        response.chop(10);
    } else if (kind == u"broken gzip"_s) {
        // Here Content-Length matches the cut payload, so the transfer completes but the gzip
        // stream lacks its end and cannot be decompressed.
        response = encodedResponse(gzip.left(gzip.size() - 10), "gzip");
    } else if (kind == u"br"_s) {
        // "br" was not in Accept-Encoding, so the window has to report the encoding as
        // unsupported.
        response = encodedResponse(QByteArray(300, 'B'), "br");
    } else if (kind == u"unsigned"_s) {
        // No ".sig" answer is registered, so the signature request gets a 404.
        response = OneReplyServer::ok(setup);
    } else if (kind == u"other key"_s) {
        response = OneReplyServer::ok(setup);
        // The signature is valid but made by a new key that the build does not trust.
        sig = signatureFile(setup, signature::generate());
    } else if (kind == u"tampered"_s) {
        // The signature covers setup, but the server sends setup plus five more bytes.
        response = OneReplyServer::ok(setup + "virus");
        sig = signatureFile(setup, m_key);
    } else if (kind == u"garbled"_s) {
        response = OneReplyServer::ok(setup);
        sig = "bu bir imza değil!\n";
    } else if (kind == u"no key"_s) {
        response = OneReplyServer::ok(setup);
        sig = signatureFile(setup, m_key);
        // With no keys in the build, even a correct signature cannot be verified.
        deployment().updateSigningKeys.clear();
    }
    OneReplyServer half(response, OneReplyServer::After::Close);
    if (!sig.isEmpty())
        half.answer("/exe/ZelvarOtoSetup.exe.sig", OneReplyServer::ok(sig));
    std::unique_ptr<Tdosyaindir> window(Tdosyaindir::Yeni(nullptr, 15));
    if (kind == u"404"_s) {
        // The fixture server is running but has no such file, so it answers 404.
        window->setDownloadAddress(QUrl(u"http://127.0.0.1:%1/exe/Olmayan.exe"_s.arg(m_server.webPort())));
    } else if (kind != u"refused"_s) {
        window->setDownloadAddress(half.url());
    } else {
        // The probe takes a free port and closes it again, so nothing is listening there when the
        // window connects.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        window->setDownloadAddress(QUrl(u"http://127.0.0.1:%1/exe/ZelvarOtoSetup.exe"_s.arg(port)));
    }
    window->show();
    QVERIFY(QTest::qWaitFor([&] { return m_dialogs->count() > 0; }, 30000));

    const ui::MessageRecord shown = m_dialogs->last();
    // Every failure message begins with the same fixed heading and must carry some detail after
    // it.
    QVERIFY2(shown.text.startsWith(u"Hata Oluştu !\r\nHata: "_s), qPrintable(shown.text));
    QVERIFY(shown.text.size() > u"Hata Oluştu !\r\nHata: "_s.size());
    QVERIFY2(shown.text.contains(says), qPrintable(shown.text));
    QCOMPARE(shown.kind, int(ui::Error));
    QCOMPARE(m_dialogs->count(), 1);
    QVERIFY(m_actions->shellOpens().isEmpty());
    // Even on failure the window asks once for the process to end, but it starts nothing.
    QCOMPARE(m_actions->processEnds(), 1);
    // Neither the broken or unsigned download nor the old file is left to be started.
    QVERIFY(!QFile::exists(setupPath()));
    QVERIFY(window->isHidden());
}

// A stalled transfer keeps the window in the middle of its download while the request headers and
// a second activation are checked.
void TestUpdate::requestHeadersAndOneDownloadPerWindow()
{
    OneReplyServer stall(OneReplyServer::announcedButShort(), OneReplyServer::After::Stall);
    std::unique_ptr<Tdosyaindir> window(Tdosyaindir::Yeni(nullptr, 15));
    window->setDownloadAddress(stall.url());
    window->show();
    QVERIFY(QTest::qWaitFor([&] { return stall.request.contains("\r\n\r\n"); }, 10000));
    // basladi is already true once the request has reached the server.
    QVERIFY(window->basladi);

    QCOMPARE(headerValue(stall.request, "Accept"),
             "text/html,application/xhtml+xml,application/xml;q=0.9,image/webp,image/apng,*/*;q=0.8"_ba);
    QCOMPARE(headerValue(stall.request, "Accept-Encoding"), "gzip, deflate"_ba);
    QCOMPARE(headerValue(stall.request, "Accept-Language"), "en-US,tr-TR;q=0.8,tr;q=0.6,en;q=0.4"_ba);
    QCOMPARE(headerValue(stall.request, "User-Agent"),
             "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
             "Chrome/60.0.3112.32 Safari/537.36"_ba);
    // The request must carry no Cookie header.
    QVERIFY(headerValue(stall.request, "Cookie").isEmpty());

    // Coming back to the window does not start another download.
    auto *bilgi = window->findChild<QLabel *>(u"bilgi"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!bilgi->text().isEmpty(), 10000);
    // The label shows either the first 1000 body bytes or 2000 after the stall's extra 1000,
    // depending on when it is read. Both are computed with the default locale, as the window's
    // text is.
    QVERIFY2(bilgi->text() == Tdosyaindir::ProgressText(100000, 1000, QLocale())
                 || bilgi->text() == Tdosyaindir::ProgressText(100000, 2000, QLocale()),
             qPrintable(bilgi->text()));
    // A second request would be there at once: the network layer makes its
    // reply object when asked.
    window->FormActivate();
    // Exactly one reply remains among the window's children and the server saw one connection, so
    // FormActivate did not start a second transfer.
    QCOMPARE(window->findChildren<QNetworkReply *>().size(), 1);
    QCOMPARE(stall.connections, 1);
}

void TestUpdate::closingAbortsTheTransfer()
{
    OneReplyServer stall(OneReplyServer::announcedButShort(), OneReplyServer::After::Stall);
    std::unique_ptr<Tdosyaindir> window(Tdosyaindir::Yeni(nullptr, 15));
    window->setDownloadAddress(stall.url());
    window->show();
    QVERIFY(QTest::qWaitFor([&] { return stall.connections == 1 && stall.request.contains("\r\n\r\n"); }, 10000));
    // The reply is found among the window's children; the QPointer becomes null once it is
    // deleted.
    const QPointer<QNetworkReply> transfer = window->findChild<QNetworkReply *>();
    QVERIFY(transfer);

    window->close();
    QVERIFY(window->isHidden());
    // Destroying the window must close the connection, which the server then sees as gone.
    window.reset();
    QVERIFY(QTest::qWaitFor([&] { return stall.clientGone(); }, 10000));
    // Once the transfer itself is gone, nothing of it can reach anyone.
    QVERIFY(QTest::qWaitFor([&] { return transfer.isNull(); }, 10000));
    // Queued events are delivered here, so any late signal from the ended transfer would have run
    // before the checks below.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(m_dialogs->count(), 0);
    QCOMPARE(m_actions->processEnds(), 0);
    QVERIFY(m_actions->shellOpens().isEmpty());
    // An aborted transfer leaves no dialog, no process end, no program start and no file.
    QVERIFY(!QFile::exists(setupPath()));
}

QTEST_MAIN(TestUpdate)
#include "test_update.moc"
