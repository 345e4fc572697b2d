// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "core/utils.h"
#include "deployment.h"
#include "platform/os/system.h"
#include "signin/dosyaindiru.h"
#include "support/dialogs.h"
#include "support/serverfixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// A web server that misbehaves on purpose: it announces a body and either
// closes after a part of it or stops sending. It keeps the request it got.
class HalfServer : public QObject
{
public:
    enum class Mode { CloseEarly, Stall };

    explicit HalfServer(Mode mode)
        : m_mode(mode)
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

    QUrl url() const { return QUrl(u"http://127.0.0.1:%1/exe/ZelvarOtoSetup.exe"_s.arg(m_server.serverPort())); }
    bool clientGone() const { return !m_socket || m_socket->state() == QAbstractSocket::UnconnectedState; }

    int connections = 0;
    QByteArray request;

private:
    void onRequest(QTcpSocket *socket)
    {
        request += socket->readAll();
        if (!request.contains("\r\n\r\n") || m_answered)
            return;
        m_answered = true;
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: 100000\r\n\r\n");
        socket->write(QByteArray(1000, 'M'));
        socket->flush();
        if (m_mode == Mode::CloseEarly) {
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
    Mode m_mode;
    bool m_answered = false;
};

QString setupPath()
{
    return LocalAppDataFolder() + u"/ZelvarOtoSetup.exe"_s;
}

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
    void failureEndsWithoutStarting_data();
    void failureEndsWithoutStarting();
    void requestHeadersAndOneDownloadPerWindow();
    void closingAbortsTheTransfer();

private:
    void writeOldSetup();

    ServerFixture m_server;
    std::unique_ptr<testsupport::DialogAnswerer> m_dialogs;
    std::unique_ptr<os::ActionLog> m_actions;
};

void TestUpdate::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.log()));
}

void TestUpdate::init()
{
    m_server.applyToDeployment();
    m_dialogs = std::make_unique<testsupport::DialogAnswerer>();
    m_actions = std::make_unique<os::ActionLog>();
}

void TestUpdate::cleanup()
{
    m_actions.reset();
    m_dialogs.reset();
    QFile::remove(setupPath());
}

void TestUpdate::writeOldSetup()
{
    QFile old(setupPath());
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("an older setup program");
}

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
    QVERIFY(QTest::qWaitFor([&] { return !m_actions->shellOpens().isEmpty() || m_dialogs->count() > 0; }, 30000));
    QCOMPARE(m_dialogs->texts(), QStringList());

    QCOMPARE(window->belgeyolu, setupPath());
    QFile saved(setupPath());
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), expected);
    QVERIFY(saved.permissions() & QFile::ExeOwner);

    const QList<os::ShellCall> opens = m_actions->shellOpens();
    QCOMPARE(opens.size(), 1);
    QCOMPARE(opens.first().target, setupPath());
    QCOMPARE(opens.first().arguments, QStringList{u"/silent"_s});
    QCOMPARE(m_actions->processEnds(), 1);
    QVERIFY(window->isHidden());

    auto *bar = window->findChild<QProgressBar *>(u"ProgressBar1"_s);
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(window->findChild<QLabel *>(u"bilgi"_s)->text().startsWith(u"Bilgi: %100"_s));
}

void TestUpdate::failureEndsWithoutStarting_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("not found") << u"404"_s;
    QTest::newRow("body cut short") << u"short"_s;
    QTest::newRow("nobody listening") << u"refused"_s;
}

void TestUpdate::failureEndsWithoutStarting()
{
    QFETCH(QString, kind);
    writeOldSetup();
    HalfServer half(HalfServer::Mode::CloseEarly);
    std::unique_ptr<Tdosyaindir> window(Tdosyaindir::Yeni(nullptr, 15));
    if (kind == u"404"_s) {
        window->setDownloadAddress(QUrl(u"http://127.0.0.1:%1/exe/Olmayan.exe"_s.arg(m_server.webPort())));
    } else if (kind == u"short"_s) {
        window->setDownloadAddress(half.url());
    } else {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        window->setDownloadAddress(QUrl(u"http://127.0.0.1:%1/exe/ZelvarOtoSetup.exe"_s.arg(port)));
    }
    window->show();
    QVERIFY(QTest::qWaitFor([&] { return m_dialogs->count() > 0; }, 30000));

    const ui::MessageRecord shown = m_dialogs->last();
    QVERIFY2(shown.text.startsWith(u"Hata Oluştu !\r\nHata: "_s), qPrintable(shown.text));
    QVERIFY(shown.text.size() > u"Hata Oluştu !\r\nHata: "_s.size());
    QCOMPARE(shown.kind, int(ui::Error));
    QCOMPARE(m_dialogs->count(), 1);
    QVERIFY(m_actions->shellOpens().isEmpty());
    QCOMPARE(m_actions->processEnds(), 1);
    // Neither the broken download nor the old file is left to be started.
    QVERIFY(!QFile::exists(setupPath()));
    QVERIFY(window->isHidden());
}

void TestUpdate::requestHeadersAndOneDownloadPerWindow()
{
    HalfServer stall(HalfServer::Mode::Stall);
    std::unique_ptr<Tdosyaindir> window(Tdosyaindir::Yeni(nullptr, 15));
    window->setDownloadAddress(stall.url());
    window->show();
    QVERIFY(QTest::qWaitFor([&] { return stall.request.contains("\r\n\r\n"); }, 10000));
    QVERIFY(window->basladi);

    QCOMPARE(headerValue(stall.request, "Accept"),
             "text/html,application/xhtml+xml,application/xml;q=0.9,image/webp,image/apng,*/*;q=0.8"_ba);
    QCOMPARE(headerValue(stall.request, "Accept-Encoding"), "gzip, deflate"_ba);
    QCOMPARE(headerValue(stall.request, "Accept-Language"), "en-US,tr-TR;q=0.8,tr;q=0.6,en;q=0.4"_ba);
    QCOMPARE(headerValue(stall.request, "User-Agent"),
             "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
             "Chrome/60.0.3112.32 Safari/537.36"_ba);
    QVERIFY(headerValue(stall.request, "Cookie").isEmpty());

    // Coming back to the window does not start another download.
    auto *bilgi = window->findChild<QLabel *>(u"bilgi"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!bilgi->text().isEmpty(), 10000);
    QVERIFY2(bilgi->text() == Tdosyaindir::ProgressText(100000, 1000, QLocale())
                 || bilgi->text() == Tdosyaindir::ProgressText(100000, 2000, QLocale()),
             qPrintable(bilgi->text()));
    window->FormActivate();
    QTest::qWait(200);
    QCOMPARE(stall.connections, 1);
}

void TestUpdate::closingAbortsTheTransfer()
{
    HalfServer stall(HalfServer::Mode::Stall);
    std::unique_ptr<Tdosyaindir> window(Tdosyaindir::Yeni(nullptr, 15));
    window->setDownloadAddress(stall.url());
    window->show();
    QVERIFY(QTest::qWaitFor([&] { return stall.connections == 1 && stall.request.contains("\r\n\r\n"); }, 10000));

    window->close();
    QVERIFY(window->isHidden());
    window.reset();
    QVERIFY(QTest::qWaitFor([&] { return stall.clientGone(); }, 10000));
    QTest::qWait(100);
    QCOMPARE(m_dialogs->count(), 0);
    QCOMPARE(m_actions->processEnds(), 0);
    QVERIFY(m_actions->shellOpens().isEmpty());
    QVERIFY(!QFile::exists(setupPath()));
}

QTEST_MAIN(TestUpdate)
#include "test_update.moc"
