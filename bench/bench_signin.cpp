// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// bench_signin: what a sign-in costs the server, and how fast a remote call is
// answered while the web side works, against a real dalmiro-server process.
//
//   bench_signin [--server PATH] [--dealers 100] [--calls 400] [--runs 3]
//
// Seeds a demo database with load dealers (--dealers), starts the server on
// it (PATH: any dalmiro-server, an older one too), then per run:
//   sign-in, first: each dealer's hello with its user and password and a
//     BuyukGetir, once each (the password's hash verified); the server's CPU
//     for all of them (utime + stime from /proc) over their number, and the
//     wall time's p50;
//   sign-in, again: the same dealers once more (a password verified before);
//   workstation only: the same call without credentials (no hash at all);
//   echo, plain and TLS: --calls times (one every 10 ms) a new connection,
//     its hello and an EchoString, as the client makes every call; p50, p95;
//   the same while four clients post card payments on the payment page over
//     https (a GET for the form, then the POST; each makes a receipt PDF).
// Prints min / median / max over the runs of each figure, and the load average.
#include "benchenv.h"
#include "platform/rpc/connection.h"
#include "platform/rpc/error.h"
#include "remote/proxim.h"
#include "remote/signinidentity.h"
#include "server/demo/seed.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

struct Server
{
    QProcess process;
    quint16 port = 0, webPort = 0, tlsPort = 0;
    QString pin;

    bool start(const QString &bin, const QString &db)
    {
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(bin, {QStringLiteral("--database"), db, QStringLiteral("--port"), QStringLiteral("0"),
                            QStringLiteral("--web-port"), QStringLiteral("0"), QStringLiteral("--web-tls-port"),
                            QStringLiteral("0"), QStringLiteral("--listen"), QStringLiteral("127.0.0.1")});
        static const QRegularExpression listening(
            QStringLiteral("listening on port (\\d+), web port (\\d+), secure web port (\\d+)"));
        QString out;
        while (process.waitForReadyRead(120000)) {
            out += QString::fromUtf8(process.readAll());
            const QRegularExpressionMatch m = listening.match(out);
            if (m.hasMatch()) {
                port = quint16(m.captured(1).toUInt());
                webPort = quint16(m.captured(2).toUInt());
                tlsPort = quint16(m.captured(3).toUInt());
                return true;
            }
        }
        std::fprintf(stderr, "%s\n", qPrintable(out));
        return false;
    }
    ~Server()
    {
        process.terminate();
        process.waitForFinished(10000);
    }
};

std::unique_ptr<rpc::Connection> connection(const Server &s, bool tls)
{
    auto c = std::make_unique<rpc::Connection>();
    c->setParam(QStringLiteral("HostName"), QStringLiteral("127.0.0.1"));
    c->setParam(QStringLiteral("Port"), QString::number(s.port));
    c->setParam(QStringLiteral("TlsPins"), tls ? s.pin : QString());
    c->setParam(QStringLiteral("HandshakeTimeout"), QStringLiteral("10000"));
    return c;
}

// Server CPU per sign-in (ms) and the wall time's p50 (ms).
std::pair<double, double> signIns(const Server &s, int first, int dealers, bool withPassword)
{
    std::vector<double> wall;
    const double cpu0 = bench::cpuSeconds(s.process.processId());
    for (int n = first; n < first + dealers; ++n) {
        const server::LoadDealer d = server::loadDealer(n);
        auto c = connection(s, false);
        if (withPassword)
            PresentCredentials(*c, d.ident, d.user, d.password);
        else
            PresentWorkstation(*c, d.ident);
        const auto t = Clock::now();
        c->open();
        TServerMethods1Client proxy(c.get());
        const TSonucBilgisi *b = proxy.BuyukGetir(d.ident);
        wall.push_back(msSince(t));
        if (!b || !b->Varmi() || (withPassword && b->SIFRE() != d.password))
            throw rpc::Error(QStringLiteral("load dealer %1 did not sign in").arg(d.ident));
    }
    const double cpu = bench::cpuSeconds(s.process.processId()) - cpu0;
    return {cpu * 1000.0 / dealers, percentile(wall, 0.5)};
}

// p50 and p95 of a new connection, its hello and one EchoString, one call
// every 10 ms (so the calls spread over what else the server does).
std::pair<double, double> echoes(const Server &s, int calls, bool tls)
{
    std::vector<double> wall;
    auto next = Clock::now();
    for (int i = 0; i < calls; ++i) {
        std::this_thread::sleep_until(next);
        next += std::chrono::milliseconds(10);
        auto c = connection(s, tls);
        const auto t = Clock::now();
        c->open();
        TServerMethods1Client proxy(c.get());
        proxy.EchoString(QStringLiteral("merhaba"));
        wall.push_back(msSince(t));
    }
    return {percentile(wall, 0.5), percentile(wall, 0.95)};
}

// One HTTP/1.1 exchange over TLS; the answer's body.
QByteArray https(quint16 port, const QByteArray &request)
{
    QSslSocket socket;
    socket.setPeerVerifyMode(QSslSocket::VerifyNone);
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForEncrypted(10000))
        return {};
    socket.write(request);
    // Until the head and as many bytes as it announces have come (the
    // server may keep the connection open).
    QByteArray answer;
    qsizetype whole = -1;
    while ((whole < 0 || answer.size() < whole) && socket.waitForReadyRead(10000)) {
        answer += socket.readAll();
        const qsizetype head = answer.indexOf("\r\n\r\n");
        if (whole < 0 && head >= 0) {
            static const QRegularExpression length(QStringLiteral("(?i)content-length:\\s*(\\d+)"));
            const QRegularExpressionMatch m = length.match(QString::fromLatin1(answer.left(head)));
            whole = head + 4 + (m.hasMatch() ? m.captured(1).toLongLong() : 0);
        }
    }
    return answer;
}

// A dealer paying on the payment page, again and again, until told to stop.
void payments(quint16 port, std::atomic_bool &stop, std::atomic_int &made)
{
    static const QRegularExpression key(QStringLiteral("name=\"anahtar\" value=\"([0-9a-f]{32})\""));
    while (!stop) {
        const QByteArray page = https(port, "GET /pomika.html?carino=1005&sube=MERKEZ&firmasi=DEMO&bakiye=1,00 HTTP/1.1\r\n"
                                            "Host: 127.0.0.1\r\nConnection: close\r\n\r\n");
        const QString form = key.match(QString::fromUtf8(page)).captured(1);
        if (form.isEmpty())
            continue;
        const QByteArray body = "carino=1005&sube=MERKEZ&firmasi=DEMO&bakiye=1%2C00&anahtar=" + form.toLatin1()
                                + "&tutar=0%2C01&sahibi=YUK&kartno=4111111111111111&skt=12%2F"
                                + QByteArray::number(QDate::currentDate().year() % 100 + 2) + "&cvc=123";
        const QByteArray receipt = https(port, "POST /pomika.html HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                                               "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
                                                   + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        if (receipt.contains("SP-"))
            ++made;
    }
}

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    f.open(QIODevice::ReadOnly);
    return QString::fromLatin1(f.readAll()).section(u' ', 0, 2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    const QCommandLineOption serverBin(QStringLiteral("server"), QStringLiteral("dalmiro-server to measure."),
                                       QStringLiteral("PATH"));
    const QCommandLineOption dealersOption(QStringLiteral("dealers"), QStringLiteral("Dealers signing in (100)."),
                                           QStringLiteral("N"), QStringLiteral("100"));
    const QCommandLineOption callsOption(QStringLiteral("calls"), QStringLiteral("Echo calls per figure (400)."),
                                         QStringLiteral("N"), QStringLiteral("400"));
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Runs (3)."), QStringLiteral("N"),
                                        QStringLiteral("3"));
    p.addOptions({serverBin, dealersOption, callsOption, runsOption});
    p.addHelpOption();
    p.process(app);
    QString bin = p.value(serverBin);
    if (bin.isEmpty())
        bin = QCoreApplication::applicationDirPath() + QStringLiteral("/../server/dalmiro-server");
    const int dealers = std::max(1, p.value(dealersOption).toInt());
    const int calls = std::max(10, p.value(callsOption).toInt());
    const int runs = std::max(1, p.value(runsOption).toInt());

    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("signin.sqlite"));
    QProcess init;
    init.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    init.start(bin, {QStringLiteral("--database"), db, QStringLiteral("--init"), QStringLiteral("--demo"),
                     QStringLiteral("--dealers"), QString::number(dealers * runs)});
    if (!init.waitForFinished(600000) || init.exitCode() != 0) {
        std::fprintf(stderr, "seeding failed\n");
        return 1;
    }
    QProcess print;
    print.start(bin, {QStringLiteral("--database"), db, QStringLiteral("--print-certificate")});
    print.waitForFinished(60000);
    const QString pin =
        QRegularExpression(QStringLiteral("SHA-256: ([0-9a-f]{64})")).match(QString::fromUtf8(print.readAll())).captured(1);

    Server server;
    if (!server.start(bin, db))
        return 1;
    server.pin = pin;
    std::printf("server %s, load average before: %s\n", qPrintable(bin), qPrintable(loadAverage()));

    std::map<std::string, std::vector<double>> figures;
    try {
        for (int run = 0; run < runs; ++run) {
            // Dealers of their own each run, so "first" is a first sign-in.
            const int from = 1 + run * dealers;
            const auto [firstCpu, firstWall] = signIns(server, from, dealers, true);
            figures["sign-in, first: server CPU ms"].push_back(firstCpu);
            figures["sign-in, first: wall p50 ms"].push_back(firstWall);
            const auto [againCpu, againWall] = signIns(server, from, dealers, true);
            figures["sign-in, again: server CPU ms"].push_back(againCpu);
            figures["sign-in, again: wall p50 ms"].push_back(againWall);
            const auto [bareCpu, bareWall] = signIns(server, from, dealers, false);
            figures["workstation only: server CPU ms"].push_back(bareCpu);
            figures["workstation only: wall p50 ms"].push_back(bareWall);
            for (const bool tls : {false, true}) {
                const std::string kind = tls ? "TLS" : "plain";
                const auto [p50, p95] = echoes(server, calls, tls);
                figures["echo " + kind + ", idle: p50 ms"].push_back(p50);
                figures["echo " + kind + ", idle: p95 ms"].push_back(p95);
                std::atomic_bool stop{false};
                std::atomic_int made{0};
                std::vector<std::thread> payers;
                for (int i = 0; i < 4; ++i)
                    payers.emplace_back(payments, server.tlsPort, std::ref(stop), std::ref(made));
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                const auto [busy50, busy95] = echoes(server, calls, tls);
                stop = true;
                for (std::thread &t : payers)
                    t.join();
                figures["echo " + kind + ", 4 paying: p50 ms"].push_back(busy50);
                figures["echo " + kind + ", 4 paying: p95 ms"].push_back(busy95);
                figures["payments made while echoing " + kind].push_back(made);
            }
        }
    } catch (const rpc::Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    for (auto &[name, values] : figures) {
        std::sort(values.begin(), values.end());
        std::printf("%-40s min %8.2f  median %8.2f  max %8.2f\n", name.c_str(), values.front(), values[values.size() / 2],
                    values.back());
    }
    std::printf("load average after: %s\n", qPrintable(loadAverage()));
    return 0;
}
