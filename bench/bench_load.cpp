// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// bench_load: simulated dealers calling running dalmiro-servers the way the
// client does, for a fixed time, on loopback; prints requests/s and
// p50/p95/p99 per method, the errors, and where the CPU went.
//
//   bench_load --port 9200[,9201...] [--dealers 50] [--seconds 60] [--warmup 5]
//              [--think MS [--open]] [--mix counter|letters] [--kept] [--pin SHA256]
//              [--server-pid PID[,PID...]]
//
// Dealer n signs in as load dealer n of the database (dalmiro-server --demo
// --dealers N makes them: an account, user and workstation each) and uses
// port n modulo the ports given, so two instances share the dealers. Each
// dealer repeats what a dealer does at the counter: three times a search and
// an add of one of the items found (the basket reloaded after it), then the
// basket page (basket, delivery types, may we order), a tick on every line
// and the order, the basket reloaded. Searches are what dealers type: codes,
// OEM numbers and barcodes of items seen before, code prefixes, a part name
// with a brand, now and then three to five letters alone (5,000 rows);
// --mix letters: every search three letters of a part name. --open: each
// dealer's actions fall due a think time apart whatever the server does (an
// open load), and a call's time counts from when it fell due.
// Every call opens a connection of its own as the client does (--kept: one
// connection per dealer, held), and a call's time includes that opening.
// bench/load.sh starts the servers and the database and runs this.
#include "benchenv.h"
#include "platform/dataset/dataset.h"
#include "platform/rpc/connection.h"
#include "platform/rpc/error.h"
#include "remote/proxim.h"
#include "remote/signinidentity.h"
#include "server/demo/seed.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <random>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

enum Method { SignIn, Search, Add, Basket, Delivery, Acceptance, Tick, Order, MethodCount };
const char *const MethodNames[MethodCount] = {"BuyukGetir",  "StokAraGetir",    "SepetEkle2",         "SepetVer2",
                                              "TeslimVer",   "SiparisAlinirmi", "SepetSecimGuncelle", "SiparisKaydet"};

struct Options
{
    QString host = QStringLiteral("127.0.0.1");
    QStringList ports;
    QString pin;
    int dealers = 50;
    int firstDealer = 1;
    double seconds = 60;
    double warmup = 5;
    int thinkMs = 0;
    bool open = false;    // actions on a schedule of their own (an open load)
    bool letters = false; // every search three letters of a part name
    bool kept = false;
};

struct Stats
{
    std::vector<float> ms[MethodCount];
    int errors[MethodCount] = {};
    std::map<QString, int> errorTexts;
    qint64 searchRows = 0;
    void merge(const Stats &o)
    {
        for (int m = 0; m < MethodCount; ++m) {
            ms[m].insert(ms[m].end(), o.ms[m].begin(), o.ms[m].end());
            errors[m] += o.errors[m];
        }
        for (const auto &[text, n] : o.errorTexts)
            errorTexts[text] += n;
        searchRows += o.searchRows;
    }
};

// What a dealer saw of an item in a search, enough to add it as the stock
// detail dialog does and to type its codes again later.
struct Item
{
    int stokno = 0;
    QString kod, barkod, oem, adi;
    double kdv = 0, fiyat = 0, ind[4] = {};
    int k = 0;
};

const char *const NameWords[] = {"FREN", "BALATASI", "DİSKİ", "FİLTRESİ", "HAVA", "POLEN", "YAKIT", "DEBRİYAJ",
                                 "AMORTİSÖR", "TRİGER", "POMPASI", "BUJİ", "ROTİL", "SALINCAK", "RADYATÖR", "TERMOSTAT",
                                 "SİLECEK", "DİNAMOSU", "MARŞ", "KAYIŞI", "EGZOZ", "SUSTURUCU", "LAMBASI"};
const char *const Brands[] = {"DALMERA", "KORVEX", "FRENTAS", "NORSIL", "TEKPAR", "VORTAN", "EZMIRA", "BALKORA"};

class Dealer
{
public:
    Dealer(const Options &o, int n, Clock::time_point start, Clock::time_point measureFrom, Clock::time_point end)
        : m_options(o)
        , m_start(start)
        , m_self(server::loadDealer(n))
        , m_rng(std::random_device{}() ^ unsigned(n) * 7919u)
        , m_measureFrom(measureFrom)
        , m_end(end)
    {
        m_template.setParam(QStringLiteral("HostName"), o.host);
        m_template.setParam(QStringLiteral("Port"), o.ports.at(n % o.ports.size()));
        m_template.setParam(QStringLiteral("TlsPins"), o.pin);
        // A loaded machine answers a greeting later than an idle one; the
        // client's short default would count that as a failed connection.
        m_template.setParam(QStringLiteral("HandshakeTimeout"), QStringLiteral("10000"));
        PresentWorkstation(m_template, m_self.ident);
    }

    void run()
    {
        // A user's first sign-in on a server costs a password hash (tens of
        // ms of a core): the dealers sign in one after another over the
        // first half of the warm-up, not all at once.
        std::this_thread::sleep_until(m_start);
        try {
            signIn();
        } catch (const rpc::Error &e) {
            m_stats.errorTexts[QStringLiteral("sign-in: ") + e.message()]++;
            return;
        }
        while (Clock::now() < m_end)
            workTheCounter();
    }

    const Stats &stats() const { return m_stats; }

private:
    // Times one operation: its own connection opened (or the kept one), a
    // proxy, the calls, the connection closed. False when it failed.
    template<typename Work>
    bool call(Method method, Work &&work)
    {
        const Clock::time_point start = m_dueSet ? m_due : Clock::now();
        m_dueSet = false;
        bool ok = true;
        try {
            std::unique_ptr<rpc::Connection> own;
            rpc::Connection *c = nullptr;
            if (m_options.kept) {
                if (!m_kept)
                    m_kept = m_template.clone();
                c = m_kept.get();
            } else {
                own = m_template.clone();
                c = own.get();
            }
            c->open();
            TServerMethods1Client proxy(c);
            work(proxy);
        } catch (const rpc::Error &e) {
            ok = false;
            if (m_kept)
                m_kept->close();
            if (start >= m_measureFrom)
                m_stats.errorTexts[QString::fromLatin1(MethodNames[method]) + QStringLiteral(": ") + e.message()]++;
        }
        // Every call begun in the measured window counts, also one that ends
        // after it: leaving the slowest out would flatter the percentiles.
        if (start >= m_measureFrom && start < m_end) {
            m_stats.ms[method].push_back(std::chrono::duration<float, std::milli>(Clock::now() - start).count());
            if (!ok)
                m_stats.errors[method]++;
        }
        return ok;
    }

    TSonucBilgisi *record() const
    {
        auto *copy = new TSonucBilgisi;
        copy->Kopyala(m_sbilgi);
        return copy;
    }

    // Open load: the dealer's next action is due a pause after the last one
    // was due, however long that one took, and its time counts from when it
    // was due (a slow server does not slow the arrivals down, nor hide the
    // wait of those that queued behind it).
    void think()
    {
        if (m_options.thinkMs <= 0)
            return;
        std::exponential_distribution<double> pause(1.0 / m_options.thinkMs);
        const auto step = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(pause(m_rng)));
        if (m_options.open) {
            if (m_due == Clock::time_point())
                m_due = Clock::now();
            m_due += step;
            m_dueSet = true;
            std::this_thread::sleep_until(std::min(m_end, m_due));
            return;
        }
        std::this_thread::sleep_until(std::min(m_end, Clock::now() + step));
    }

    // As the sign-in dialog: the workstation's record, its user name and
    // password compared with what was typed, then every later connection
    // presents them.
    void signIn()
    {
        auto c = m_template.clone();
        PresentCredentials(*c, m_self.ident, m_self.user, m_self.password);
        c->open();
        TServerMethods1Client proxy(c.get());
        const TSonucBilgisi *found = proxy.BuyukGetir(m_self.ident);
        if (!found || !found->Varmi() || found->ADI() != m_self.user || found->SIFRE() != m_self.password)
            throw rpc::Error(QStringLiteral("load dealer %1 is not registered (dalmiro-server --demo --dealers N)").arg(m_self.ident));
        m_sbilgi.Kopyala(*found);
        PresentSignIn(m_template, m_sbilgi);
    }

    int pick(int n) { return int(m_rng() % unsigned(n)); }

    QString searchText()
    {
        const int roll = pick(100);
        if (!m_options.letters && !m_seen.empty() && roll < 75) {
            const Item &item = m_seen[size_t(pick(int(m_seen.size())))];
            if (roll < 35)
                return item.kod;
            if (roll < 45)
                return item.kod.left(item.kod.size() - 2);
            if (roll < 60 && !item.oem.isEmpty())
                return item.oem;
            return item.barkod;
        }
        const QString word = QString::fromUtf8(NameWords[pick(int(std::size(NameWords)))]);
        // What dealers type first: three letters of a part name.
        if (m_options.letters)
            return word.left(3);
        const QString letters = word.left(std::min<qsizetype>(word.size(), 3 + pick(3)));
        if (roll >= 95)
            return letters;
        return letters + u' ' + QString::fromUtf8(Brands[pick(int(std::size(Brands)))]);
    }

    // The stock search loader: the packet into a result set, as the stock
    // list takes it.
    bool search(Item *chosen)
    {
        const QString text = searchText();
        ds::DataSet stok;
        if (!call(Search, [&](TServerMethods1Client &p) { stok.loadPacket(p.StokAraGetir(text, record())); }))
            return false;
        m_stats.searchRows += stok.recordCount();
        if (stok.recordCount() == 0)
            return false;
        const auto column = [&stok](const char *name) { return stok.fieldIndex(QLatin1StringView(name)); };
        const int row = pick(stok.recordCount());
        Item &item = *chosen;
        item.stokno = stok.value(row, column("STOK_STOKNO")).toInt();
        item.kod = stok.value(row, column("KOD")).toString();
        item.barkod = stok.value(row, column("BARKOD")).toString();
        item.oem = stok.value(row, column("OEM1")).toString();
        item.adi = stok.value(row, column("ADI")).toString();
        item.kdv = stok.value(row, column("KDV")).toDouble();
        item.fiyat = stok.value(row, column("FIYAT")).toDouble();
        item.k = stok.value(row, column("K")).toInt();
        for (int i = 0; i < 4; ++i)
            item.ind[i] = stok.value(row, column(QStringLiteral("IND%1").arg(i + 1).toLatin1().constData())).toDouble();
        if (m_seen.size() < 200)
            m_seen.push_back(item);
        else
            m_seen[size_t(pick(200))] = item;
        return true;
    }

    bool loadBasket(ds::DataSet *sepet)
    {
        return call(Basket, [&](TServerMethods1Client &p) { sepet->loadPacket(p.SepetVer2(m_sbilgi.CARINO())); });
    }

    void workTheCounter()
    {
        ds::DataSet sepet;
        for (int i = 0; i < 3 && Clock::now() < m_end; ++i) {
            think();
            Item item;
            if (!search(&item))
                continue;
            think();
            const double miktar = 1 + pick(3);
            if (call(Add, [&](TServerMethods1Client &p) {
                    p.SepetEkle2(record(), m_sbilgi.CARINO(), item.stokno, item.barkod, item.adi, miktar, item.kdv, item.fiyat,
                                 item.ind[0], m_sbilgi.Sirano(), item.k, item.ind[1], item.ind[2], item.ind[3]);
                }))
                loadBasket(&sepet);
        }
        if (Clock::now() >= m_end)
            return;
        // The basket page: its lines, the delivery types, whether orders are taken.
        think();
        if (!loadBasket(&sepet))
            return;
        call(Delivery, [](TServerMethods1Client &p) { p.TeslimVer(); });
        call(Acceptance, [&](TServerMethods1Client &p) { p.SiparisAlinirmi(m_sbilgi.CARINO()); });
        const int sirano = sepet.fieldIndex(QStringLiteral("SIRANO")), sec = sepet.fieldIndex(QStringLiteral("SEC"));
        for (int r = 0; r < sepet.recordCount(); ++r) {
            if (sepet.value(r, sec).toInt() == 1)
                continue;
            const int line = sepet.value(r, sirano).toInt();
            call(Tick, [&](TServerMethods1Client &p) { p.SepetSecimGuncelle(line, 1); });
        }
        think();
        if (call(Order, [&](TServerMethods1Client &p) {
                if (!p.SiparisKaydet(record(), m_sbilgi.CARINO(), 2, 3, QStringLiteral("yük denemesi"), m_sbilgi.Sirano(), 3))
                    throw rpc::Error(QStringLiteral("the order was not taken"));
            }))
            loadBasket(&sepet);
    }

    const Options &m_options;
    const Clock::time_point m_start;
    const server::LoadDealer m_self;
    std::mt19937 m_rng;
    const Clock::time_point m_measureFrom, m_end;
    rpc::Connection m_template;
    std::unique_ptr<rpc::Connection> m_kept;
    TSonucBilgisi m_sbilgi;
    std::vector<Item> m_seen;
    Stats m_stats;
    Clock::time_point m_due; // open load: when the next action is due
    bool m_dueSet = false;   // the next call is that action
};

// Minor page faults a process has taken so far (the 10th field of its
// stat): a fault is a page mapped in again, 13-22 us each on this machine.
qint64 minorFaults(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 7 ? fields[7].toLongLong() : 0;
}

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(u' ', 0, 2) : QString();
}

float percentile(std::vector<float> &v, double p)
{
    if (v.empty())
        return 0;
    const size_t at = std::min(v.size() - 1, size_t(p * double(v.size())));
    std::nth_element(v.begin(), v.begin() + qsizetype(at), v.end());
    return v[at];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Simulated dealers against running dalmiro-servers (loopback)."));
    p.addHelpOption();
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("Server host (default 127.0.0.1)."), QStringLiteral("H"),
                                  QStringLiteral("127.0.0.1"));
    const QCommandLineOption ports(QStringLiteral("port"), QStringLiteral("Remote-call ports, comma-separated; dealers take them in turn."),
                                   QStringLiteral("P[,P...]"));
    const QCommandLineOption dealers(QStringLiteral("dealers"), QStringLiteral("Simulated dealers (default 50)."), QStringLiteral("N"),
                                     QStringLiteral("50"));
    const QCommandLineOption first(QStringLiteral("first-dealer"), QStringLiteral("Number of the first load dealer (default 1)."),
                                   QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption seconds(QStringLiteral("seconds"), QStringLiteral("Measured time (default 60)."), QStringLiteral("S"),
                                     QStringLiteral("60"));
    const QCommandLineOption warmup(QStringLiteral("warmup"), QStringLiteral("Unmeasured time first (default 5)."), QStringLiteral("S"),
                                    QStringLiteral("5"));
    const QCommandLineOption think(QStringLiteral("think"), QStringLiteral("Mean pause before each action, ms (default 0: none)."),
                                   QStringLiteral("MS"), QStringLiteral("0"));
    const QCommandLineOption open(QStringLiteral("open"),
                                  QStringLiteral("Open load: each dealer's actions fall due on a schedule of their own (--think"
                                                 " apart), a call's time counted from when it fell due."));
    const QCommandLineOption mix(QStringLiteral("mix"),
                                 QStringLiteral("Searches: \"counter\" (codes, OEM numbers, names with a brand; default) or"
                                                " \"letters\" (three letters of a part name, as dealers type first)."),
                                 QStringLiteral("MIX"), QStringLiteral("counter"));
    const QCommandLineOption kept(QStringLiteral("kept"), QStringLiteral("One connection per dealer, kept open."));
    const QCommandLineOption pin(QStringLiteral("pin"), QStringLiteral("TLS with this server certificate SHA-256."), QStringLiteral("SHA256"));
    const QCommandLineOption pids(QStringLiteral("server-pid"), QStringLiteral("Server processes whose CPU use to report."),
                                  QStringLiteral("PID[,PID...]"));
    p.addOptions({host, ports, dealers, first, seconds, warmup, think, open, mix, kept, pin, pids});
    p.process(app);
    if (!p.isSet(ports))
        p.showHelp(2);

    Options o;
    o.host = p.value(host);
    o.ports = p.value(ports).split(u',', Qt::SkipEmptyParts);
    o.dealers = std::max(1, p.value(dealers).toInt());
    o.firstDealer = std::max(1, p.value(first).toInt());
    o.seconds = std::max(1.0, p.value(seconds).toDouble());
    o.warmup = std::max(0.0, p.value(warmup).toDouble());
    o.thinkMs = std::max(0, p.value(think).toInt());
    o.kept = p.isSet(kept);
    o.open = p.isSet(open) && o.thinkMs > 0;
    o.letters = p.value(mix) == QLatin1StringView("letters");
    o.pin = p.value(pin);
    std::vector<qint64> servers;
    for (const QString &pid : p.value(pids).split(u',', Qt::SkipEmptyParts))
        servers.push_back(pid.toLongLong());

    const Clock::time_point begin = Clock::now();
    const Clock::time_point measureFrom = begin + std::chrono::milliseconds(qint64(o.warmup * 1000));
    const Clock::time_point end = measureFrom + std::chrono::milliseconds(qint64(o.seconds * 1000));
    const auto spacing = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.warmup / 2 / o.dealers));
    std::vector<std::unique_ptr<Dealer>> all;
    for (int i = 0; i < o.dealers; ++i)
        all.push_back(std::make_unique<Dealer>(o, o.firstDealer + i, begin + i * spacing, measureFrom, end));
    std::vector<std::thread> threads;
    for (auto &d : all)
        threads.emplace_back([&d] { d->run(); });

    std::this_thread::sleep_until(measureFrom);
    const QString loadBefore = loadAverage();
    const double ownBefore = bench::cpuSeconds();
    std::vector<double> serverBefore;
    std::vector<qint64> faultsBefore;
    for (qint64 pid : servers) {
        serverBefore.push_back(bench::cpuSeconds(pid));
        faultsBefore.push_back(minorFaults(pid));
    }
    std::this_thread::sleep_until(end);
    const double ownUsed = bench::cpuSeconds() - ownBefore;
    std::vector<double> serverUsed;
    qint64 faults = 0;
    for (size_t i = 0; i < servers.size(); ++i) {
        serverUsed.push_back(bench::cpuSeconds(servers[i]) - serverBefore[i]);
        faults += minorFaults(servers[i]) - faultsBefore[i];
    }
    const QString loadAfter = loadAverage();
    for (std::thread &t : threads)
        t.join();

    Stats total;
    for (const auto &d : all)
        total.merge(d->stats());
    std::printf("%d dealers on %s port %s, %s, think %d ms%s, %s searches, %.0f s measured after %.0f s\n", o.dealers,
                qPrintable(o.host), qPrintable(o.ports.join(u',')), o.kept ? "kept connections" : "a connection per call",
                o.thinkMs, o.open ? " (open load)" : "", o.letters ? "three-letter" : "counter", o.seconds, o.warmup);
    std::printf("%-20s %8s %8s %9s %9s %9s %9s %7s\n", "method", "calls", "per s", "p50 ms", "p95 ms", "p99 ms", "max ms",
                "errors");
    std::vector<float> every;
    int errors = 0;
    for (int m = 0; m < MethodCount; ++m) {
        std::vector<float> &v = total.ms[m];
        if (v.empty())
            continue;
        every.insert(every.end(), v.begin(), v.end());
        errors += total.errors[m];
        const float max = *std::max_element(v.begin(), v.end());
        std::printf("%-20s %8zu %8.1f %9.1f %9.1f %9.1f %9.1f %7d\n", MethodNames[m], v.size(), double(v.size()) / o.seconds,
                    double(percentile(v, 0.50)), double(percentile(v, 0.95)), double(percentile(v, 0.99)), double(max),
                    total.errors[m]);
    }
    const float max = every.empty() ? 0 : *std::max_element(every.begin(), every.end());
    std::printf("%-20s %8zu %8.1f %9.1f %9.1f %9.1f %9.1f %7d\n", "all", every.size(), double(every.size()) / o.seconds,
                double(percentile(every, 0.50)), double(percentile(every, 0.95)), double(percentile(every, 0.99)), double(max),
                errors);
    const size_t searches = total.ms[Search].size();
    std::printf("rows per search %.0f; load average %s before, %s after; bench_load used %.2f cores",
                searches ? double(total.searchRows) / double(searches) : 0.0, qPrintable(loadBefore), qPrintable(loadAfter),
                ownUsed / o.seconds);
    for (size_t i = 0; i < servers.size(); ++i)
        std::printf(", server %lld %.2f cores", servers[i], serverUsed[i] / o.seconds);
    std::printf("\n");
    if (!servers.empty() && !every.empty()) {
        double cpu = 0;
        for (double used : serverUsed)
            cpu += used;
        // Calls begun in the window against the servers' use in it: close
        // enough over a minute of thousands of calls.
        std::printf("server per call: %.2f ms of CPU, %.1f minor faults (%lld in all)\n", cpu * 1000 / double(every.size()),
                    double(faults) / double(every.size()), faults);
    }
    for (const auto &[text, n] : total.errorTexts)
        std::printf("error x%d: %s\n", n, qPrintable(text));
    return errors == 0 && total.errorTexts.empty() ? 0 : 1;
}
