// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// Remote-call benchmarks on loopback with an in-process server:
//   OpenConnection/plain, /tls  p50/p99 of opening a connection (connect, TLS, greeting)
//   EchoRoundTrip/plain, /tls   p50/p99 of 10,000 EchoString calls on one connection
//   SearchOverTheWire/plain, /tls  a StokAraGetir finding 100,000 items, query to decoded rows
//   DecodeStockPacket  client decode of a 100,000-row stock reply (frames + packet load)
//   PlainScan          a plain pass over the same bytes, for comparison
//   Stream50MB/plain, /tls      a 50 MB stream read in 1024-byte chunks
//   SearchExact/Prefix the server's stock search over 1,000,000 items (p95)
// The 1,000,000-item database is built once and kept (DALMIRO_BENCH_DB, default
// /tmp/dalmiro-bench-1m.sqlite); building it takes a few minutes.
#include "benchenv.h"
#include "platform/dataset/dataset.h"
#include "platform/rpc/connection.h"
#include "platform/rpc/frame.h"
#include "platform/rpc/stream.h"
#include "platform/rpc/tls.h"
#include "remote/proxim.h"
#include "server/demo/seed.h"
#include "server/methods/methods.h"
#include "server/net/rpcserver.h"
#include "server/net/tlsidentity.h"
#include "server/rpc/dispatcher.h"
#include "server/store/store.h"

#include <QCborMap>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>
#ifdef DALMIRO_HAVE_SIMDJSON
#include <simdjson.h>
#endif

#include <algorithm>
#include <future>
#include <random>

namespace {

constexpr qint64 StreamBytes = 50LL * 1024 * 1024;

QSqlDatabase hundredThousandItems();

// The server on a thread of its own with its own event loop for accepting,
// with every method of the real server and a large stream for the
// throughput run; it takes TLS and plain TCP alike. Its threads open the
// database configured when they start: the 100,000-item demo catalogue, whose
// demo dealer the connections sign in as.
class InProcessServer
{
public:
    InProcessServer()
    {
        hundredThousandItems();
        server::store::closeThreadDatabase();
        server::defaultDispatcher().add(QStringLiteral("KelvomaVer"), [](server::Call &c) {
            static const QByteArray bytes(StreamBytes, 'z');
            c.setResultStream(bytes);
        });
        const server::TlsIdentity identity = server::makeTlsIdentity(QStringLiteral("bench"));
        m_pin = rpc::certificatePin(QSslCertificate(identity.certificatePem));
        std::promise<quint16> port;
        auto bound = port.get_future();
        m_thread = std::thread([this, &port, identity] {
            QEventLoop loop;
            server::RpcServer rpc(server::defaultDispatcher());
            if (!rpc.setTlsIdentity(identity.keyPem, identity.certificatePem))
                qFatal("TLS is not available");
            rpc.listen(QHostAddress::LocalHost, 0);
            m_loop = &loop;
            port.set_value(rpc.serverPort());
            loop.exec();
            rpc.shutdown();
        });
        m_port = bound.get();
    }
    ~InProcessServer()
    {
        QMetaObject::invokeMethod(m_loop, "quit", Qt::QueuedConnection);
        m_thread.join();
    }
    std::unique_ptr<rpc::Connection> connect(bool tls = false) const
    {
        auto c = std::make_unique<rpc::Connection>();
        c->setParam(QStringLiteral("HostName"), QStringLiteral("127.0.0.1"));
        c->setParam(QStringLiteral("Port"), QString::number(m_port));
        c->setParam(QStringLiteral("TlsPins"), tls ? m_pin : QString());
        c->setParam(QStringLiteral("Workstation"), QStringLiteral("DEMO-1005"));
        c->setParam(QStringLiteral("UserName"), QStringLiteral("DEMO"));
        c->setParam(QStringLiteral("Password"), QStringLiteral("DEMO123"));
        c->open();
        return c;
    }

private:
    std::thread m_thread;
    QEventLoop *m_loop = nullptr;
    quint16 m_port = 0;
    QString m_pin;
};

std::unique_ptr<InProcessServer> g_server;

InProcessServer &rpcServer()
{
    if (!g_server)
        g_server = std::make_unique<InProcessServer>();
    return *g_server;
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

void EchoRoundTrip(benchmark::State &state, bool tls)
{
    auto con = rpcServer().connect(tls);
    TServerMethods1Client proxy(con.get());
    const QString text = QStringLiteral("merhaba");
    std::vector<double> us;
    us.reserve(10000);
    QElapsedTimer t;
    for (auto _ : state) {
        t.start();
        benchmark::DoNotOptimize(proxy.EchoString(text));
        us.push_back(double(t.nsecsElapsed()) / 1000.0);
    }
    state.counters["p50_us"] = percentile(us, 0.50);
    state.counters["p99_us"] = percentile(us, 0.99);
}
// What every operation pays first: connect, TLS handshake (or not) and the
// greeting.
void OpenConnection(benchmark::State &state, bool tls)
{
    std::vector<double> us;
    QElapsedTimer t;
    for (auto _ : state) {
        t.start();
        auto con = rpcServer().connect(tls);
        us.push_back(double(t.nsecsElapsed()) / 1000.0);
    }
    state.counters["p50_us"] = percentile(us, 0.50);
    state.counters["p99_us"] = percentile(us, 0.99);
}
BENCHMARK_CAPTURE(OpenConnection, plain, false)->Iterations(500)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(OpenConnection, tls, true)->Iterations(500)->Unit(benchmark::kMicrosecond);

BENCHMARK_CAPTURE(EchoRoundTrip, plain, false)->Iterations(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(EchoRoundTrip, tls, true)->Iterations(10000)->Unit(benchmark::kMicrosecond);

// The server's search result as a result set.
std::unique_ptr<ds::DataSet> searchSet(QSqlDatabase db, const QString &text)
{
#if __has_include("server/store/searchindex.h")
    auto set = std::make_unique<ds::DataSet>();
    set->loadPacket(server::searchStock(db, text, nullptr).packet);
    return set;
#else
    return server::searchStock(db, text, nullptr);
#endif
}

// The same rows as JSON, {"rows": [[value, ...], ...]}, for the comparison
// with a JSON parser.
std::string g_stockJson;

std::string jsonOf(const ds::DataSet &set)
{
    std::string out = "{\"rows\":[";
    for (int r = 0; r < set.recordCount(); ++r) {
        out += r ? ",[" : "[";
        for (int f = 0; f < set.fieldCount(); ++f) {
            if (f)
                out += ',';
            const ds::Field *field = set.field(f);
            if (field->isNull(r)) {
                out += "null";
            } else if (field->type() == ds::FieldType::Text) {
                out += '"';
                for (char c : field->asString(r).toStdString()) {
                    if (c == '"' || c == '\\')
                        out += '\\';
                    out += c;
                }
                out += '"';
            } else {
                out += QString::number(field->asFloat(r), 'g', 17).toStdString();
            }
        }
        out += ']';
    }
    return out + "]}";
}

// The frame bodies of a 100,000-row StokAraGetir reply as the client gets
// them: the reply announcing the packet, then the packet in chunk frames.
// (5,000 searched rows with all their columns, repeated.)
const std::vector<QByteArray> &stockReplyFrames()
{
    static std::vector<QByteArray> frames = [] {
        QTemporaryDir dir;
        // The in-process server's threads must not find this passing database.
        const server::StoreConfig previous = server::store::config();
        server::StoreConfig config;
        config.sqlitePath = dir.filePath(QStringLiteral("packet.sqlite"));
        server::store::configure(config);
        QByteArray packet;
        {
            QSqlDatabase db = server::store::database();
            server::store::createSchema(db);
            server::seedDemo(db, 6000);
            auto found = searchSet(db, QStringLiteral("FREN"));
            if (found->recordCount() == 0)
                qFatal("no rows to build the packet from");
            ds::DataSet big;
            for (int f = 0; f < found->fieldCount(); ++f)
                big.addField(found->field(f)->name(), found->field(f)->type());
            big.reserve(100000);
            for (int r = 0; r < 100000; ++r) {
                const int from = r % found->recordCount();
                const int row = big.appendRow();
                for (int f = 0; f < found->fieldCount(); ++f)
                    big.setValue(row, f, found->value(from, f));
            }
            big.open();
            packet = big.toPacket();
            g_stockJson = jsonOf(big);
        }
        server::store::closeThreadDatabase();
        server::store::configure(previous);
        std::vector<QByteArray> out;
        QCborArray values{QCborValue(), QCborMap{{QStringLiteral("packet"), qint64(packet.size())}}};
        out.push_back(QCborValue(QCborMap{{QStringLiteral("values"), values}}).toCbor());
        for (qint64 at = 0; at < packet.size(); at += rpc::StreamChunkSize)
            out.push_back(QCborValue(packet.mid(at, rpc::StreamChunkSize)).toCbor());
        return out;
    }();
    return frames;
}

qint64 frameBytes()
{
    qint64 n = 0;
    for (const QByteArray &f : stockReplyFrames())
        n += f.size();
    return n;
}

// The client's half of a reply: the announcing frame read, the chunks joined.
QByteArray assembledStockPacket()
{
    const std::vector<QByteArray> &frames = stockReplyFrames();
    const QCborValue reply = rpc::decodeCbor(frames[0]);
    const qint64 size = reply.toMap().value(QStringLiteral("values")).toArray().at(1).toMap().value(QStringLiteral("packet")).toInteger();
    rpc::ChunkAssembler chunks(size);
    for (size_t i = 1; i < frames.size(); ++i)
        chunks.add(frames[i]);
    return chunks.take();
}

void DecodeStockPacket(benchmark::State &state)
{
    stockReplyFrames(); // built once, outside the timing
    int rows = 0;
    for (auto _ : state) {
        const QByteArray packet = assembledStockPacket();
        ds::DataSet set;
        set.loadPacket(packet);
        rows = set.recordCount();
    }
    state.counters["rows"] = rows;
    state.counters["MB"] = double(frameBytes()) / 1e6;
    state.SetBytesProcessed(qint64(state.iterations()) * frameBytes());
}
BENCHMARK(DecodeStockPacket)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same into one result set again and again, as the stock list does.
void DecodeStockPacketReused(benchmark::State &state)
{
    stockReplyFrames();
    ds::DataSet set;
    for (auto _ : state)
        set.loadPacket(assembledStockPacket());
    state.counters["rows"] = set.recordCount();
    state.SetBytesProcessed(qint64(state.iterations()) * frameBytes());
}
BENCHMARK(DecodeStockPacketReused)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef DALMIRO_HAVE_SIMDJSON
// simdjson reading every value of the same rows as JSON: the yardstick for
// the packet decode.
void ParseStockJson(benchmark::State &state)
{
    stockReplyFrames();
    const simdjson::padded_string json(g_stockJson);
    simdjson::ondemand::parser parser;
    for (auto _ : state) {
        size_t values = 0, textBytes = 0;
        double sum = 0;
        auto doc = parser.iterate(json);
        for (auto row : doc["rows"].get_array()) {
            for (auto v : row.get_array()) {
                ++values;
                switch (v.type().value()) {
                case simdjson::ondemand::json_type::string: textBytes += v.get_string().value().size(); break;
                case simdjson::ondemand::json_type::number: sum += v.get_double().value(); break;
                default: break;
                }
            }
        }
        benchmark::DoNotOptimize(sum);
        state.counters["values"] = double(values);
    }
    state.counters["json_MB"] = double(json.size()) / 1e6;
    state.SetBytesProcessed(qint64(state.iterations()) * qint64(json.size()));
}
BENCHMARK(ParseStockJson)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

// The frame half of the decode alone (without the packet load).
void DecodeFramesOnly(benchmark::State &state)
{
    const std::vector<QByteArray> &frames = stockReplyFrames();
    for (auto _ : state) {
        rpc::ChunkAssembler chunks(frameBytes());
        for (size_t i = 1; i < frames.size(); ++i)
            chunks.add(frames[i]);
        benchmark::DoNotOptimize(chunks.take().size());
    }
    state.SetBytesProcessed(qint64(state.iterations()) * frameBytes());
}
BENCHMARK(DecodeFramesOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void PlainScan(benchmark::State &state)
{
    const std::vector<QByteArray> &frames = stockReplyFrames();
    for (auto _ : state) {
        quint64 sum = 0;
        for (const QByteArray &f : frames)
            for (char c : f)
                sum += uchar(c);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(qint64(state.iterations()) * frameBytes());
}
BENCHMARK(PlainScan)->Unit(benchmark::kMillisecond)->UseRealTime();

void Stream50MB(benchmark::State &state, bool tls)
{
    auto con = rpcServer().connect(tls);
    TServerMethods1Client proxy(con.get());
    for (auto _ : state) {
        rpc::Stream *s = proxy.KelvomaVer();
        char chunk[1024];
        qint64 total = 0, n = 0;
        do {
            n = s->read(chunk, sizeof chunk);
            total += n;
        } while (n == qint64(sizeof chunk));
        if (total != StreamBytes)
            bench::fail(state, QStringLiteral("short stream"));
    }
    state.SetBytesProcessed(qint64(state.iterations()) * StreamBytes);
}
BENCHMARK_CAPTURE(Stream50MB, plain, false)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK_CAPTURE(Stream50MB, tls, true)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

QSqlDatabase millionItems()
{
    static bool ready = false;
    const QString path = qEnvironmentVariableIsSet("DALMIRO_BENCH_DB")
                             ? qEnvironmentVariable("DALMIRO_BENCH_DB")
                             : QStringLiteral("/tmp/dalmiro-bench-1m.sqlite");
    if (!ready) {
        server::StoreConfig config;
        config.sqlitePath = path;
        server::store::closeThreadDatabase();
        server::store::configure(config);
        QSqlDatabase db = server::store::database();
        server::store::createSchema(db);
        if (!server::store::isSeeded(db))
            server::seedDemo(db, 1000000);
        ready = true;
        return db;
    }
    return server::store::database();
}

// The server's search as the handler runs it; the number of rows found.
int searchRows(QSqlDatabase db, const QString &text)
{
#if __has_include("server/store/searchindex.h")
    return server::searchStock(db, text, nullptr).rows;
#else
    return server::searchStock(db, text, nullptr)->recordCount();
#endif
}

// p50/p95 of the server's search over a list of texts, taken in turn.
void searchTexts(benchmark::State &state, const std::vector<QString> &texts)
{
    QSqlDatabase db = millionItems();
    std::vector<double> us;
    qint64 rows = 0;
    size_t next = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        const QString &text = texts[next++ % texts.size()];
        t.start();
        rows += searchRows(db, text);
        us.push_back(double(t.nsecsElapsed()) / 1000.0);
    }
    state.counters["p50_us"] = percentile(us, 0.50);
    state.counters["p95_us"] = percentile(us, 0.95);
    state.counters["rows_per_search"] = double(rows) / double(state.iterations());
}

// The search's whole server half: query, filling, packet.
QByteArray searchPacket(QSqlDatabase db, const QString &text, int *rows)
{
#if __has_include("server/store/searchindex.h")
    server::ResultPacket found = server::searchStock(db, text, nullptr);
    *rows = found.rows;
    return found.packet;
#else
    auto found = server::searchStock(db, text, nullptr);
    *rows = found->recordCount();
    return found->toPacket();
#endif
}

// Columns of random items of the million (the same items every run).
std::vector<QStringList> randomItems(int count, const QString &columns)
{
    QSqlDatabase db = millionItems();
    std::mt19937 rng(7);
    std::vector<QStringList> items;
    for (int i = 0; i < count; ++i) {
        QSqlQuery q = server::store::exec(db, QStringLiteral("SELECT %1 FROM stok WHERE stokno = ?").arg(columns),
                                          {int(rng() % 1000000u) + 1});
        QStringList values;
        if (q.next()) {
            for (int c = 0; c < q.record().count(); ++c)
                values << q.value(c).toString();
        }
        items.push_back(values);
    }
    return items;
}

void search(benchmark::State &state, bool prefix)
{
    // Real codes of random items; a prefix drops the last two digits (up to
    // a hundred codes share it, about a dozen of them of the same brand).
    std::vector<QString> codes;
    for (const QStringList &item : randomItems(2000, QStringLiteral("kod"))) {
        QString code = item.value(0);
        if (prefix)
            code.chop(2);
        codes.push_back(code);
    }
    searchTexts(state, codes);
}

void SearchExact(benchmark::State &state)
{
    search(state, false);
}
void SearchPrefix(benchmark::State &state)
{
    search(state, true);
}
BENCHMARK(SearchExact)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(SearchPrefix)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// What a dealer types for a part or a brand: its first 3 to 5 letters.
void SearchNameLetters(benchmark::State &state)
{
    const char *const words[] = {"FREN", "BALATASI", "DİSKİ", "FİLTRESİ", "HAVA", "POLEN", "YAKIT", "DEBRİYAJ",
                                 "AMORTİSÖR", "TRİGER", "POMPASI", "BUJİ", "ROTİL", "SALINCAK", "RADYATÖR",
                                 "TERMOSTAT", "SİLECEK", "SÜPÜRGESİ", "DİNAMOSU", "MARŞ", "MOTORU", "KAYIŞI",
                                 "EGZOZ", "SUSTURUCU", "LAMBASI", "DALMERA", "KORVEX", "FRENTAS", "NORSIL",
                                 "TEKPAR", "VORTAN", "EZMIRA", "BALKORA"};
    std::mt19937 rng(11);
    std::vector<QString> texts;
    for (int i = 0; i < 500; ++i) {
        const QString word = QString::fromUtf8(words[rng() % std::size(words)]);
        texts.push_back(word.left(std::min<qsizetype>(word.size(), 3 + rng() % 3)));
    }
    searchTexts(state, texts);
}
BENCHMARK(SearchNameLetters)->Iterations(200)->Unit(benchmark::kMicrosecond);

// The middle of an OEM number typed with its blank ("627 98"), of a barcode,
// and of a part name ("ISKI"), in turn.
void SearchMiddle(benchmark::State &state)
{
    const char *const names[] = {"DİSKİ", "FİLTRESİ", "BALATASI", "AMORTİSÖR", "RADYATÖR", "SUSTURUCU", "DİNAMOSU"};
    std::vector<QString> texts;
    int n = 0;
    for (const QStringList &item : randomItems(600, QStringLiteral("oem1, barkod"))) {
        switch (n++ % 3) {
        case 0: texts.push_back(item.value(0).section(u' ', 1)); break;       // "627 98"
        case 1: texts.push_back(item.value(1).mid(4, 6)); break;              // "000123"
        default: texts.push_back(QString::fromUtf8(names[n % std::size(names)]).mid(1, 4)); break; // "İSKİ"
        }
    }
    searchTexts(state, texts);
}
BENCHMARK(SearchMiddle)->Iterations(300)->Unit(benchmark::kMicrosecond);

// A 100,000-item catalogue in which every barcode starts with "869", built
// once and kept (DALMIRO_BENCH_DB_100K, default /tmp/dalmiro-bench-100k.sqlite).
QSqlDatabase hundredThousandItems()
{
    const QString path = qEnvironmentVariableIsSet("DALMIRO_BENCH_DB_100K")
                             ? qEnvironmentVariable("DALMIRO_BENCH_DB_100K")
                             : QStringLiteral("/tmp/dalmiro-bench-100k.sqlite");
    server::StoreConfig config;
    config.sqlitePath = path;
    server::store::closeThreadDatabase();
    server::store::configure(config);
    QSqlDatabase db = server::store::database();
    server::store::createSchema(db);
    if (!server::store::isSeeded(db))
        server::seedDemo(db, 100000);
    return db;
}

// The server's half of a search that finds the whole catalogue: the query
// filling the result set, then the packet made from it.
void SearchEveryItem(benchmark::State &state)
{
    QSqlDatabase db = hundredThousandItems();
    qputenv("DALMIRO_MAX_SEARCH_ROWS", "200000");
    double fill = 0;
    qint64 bytes = 0;
    int rows = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        t.start();
        const QByteArray packet = searchPacket(db, QStringLiteral("869"), &rows);
        fill += t.nsecsElapsed() / 1e9;
        bytes = packet.size();
    }
    qunsetenv("DALMIRO_MAX_SEARCH_ROWS");
    state.counters["rows"] = rows;
    state.counters["packet_MB"] = bytes / 1e6;
    state.counters["search_to_packet_s"] = fill / double(state.iterations());
    server::store::closeThreadDatabase();
}
BENCHMARK(SearchEveryItem)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same search as the client makes it: query, packet, frames over
// loopback (plain or TLS) and the client's decode into rows.
void SearchOverTheWire(benchmark::State &state, bool tls)
{
    hundredThousandItems();
    server::store::closeThreadDatabase();
    qputenv("DALMIRO_MAX_SEARCH_ROWS", "200000");
    // A server of its own: its threads open the catalogue configured now.
    InProcessServer server;
    auto con = server.connect(tls);
    TServerMethods1Client proxy(con.get());
    TSonucBilgisi dealer;
    dealer.Kopyala(*proxy.BuyukGetir(QStringLiteral("DEMO-1005")));
    int rows = 0;
    for (auto _ : state) {
        ds::DataSet set;
        auto *copy = new TSonucBilgisi;
        copy->Kopyala(dealer);
        if (!set.loadPacket(proxy.StokAraGetir(QStringLiteral("869"), copy)))
            bench::fail(state, QStringLiteral("packet unreadable"));
        rows = set.recordCount();
    }
    qunsetenv("DALMIRO_MAX_SEARCH_ROWS");
    state.counters["rows"] = rows;
}
BENCHMARK_CAPTURE(SearchOverTheWire, plain, false)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(SearchOverTheWire, tls, true)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // The demo data draws its documents and receipts (fonts, QPdfWriter), as
    // the server itself does under a QGuiApplication.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_server.reset();
    return bench::exitCode();
}
