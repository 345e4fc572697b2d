// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/metrics/metrics.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMap>

#include <array>
#include <atomic>
#include <mutex>

#include <unistd.h>

namespace server::metrics {

namespace {

// Seconds; a call of a search over a large catalogue may take a second or two.
constexpr std::array<double, 14> Bounds = {0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10, 30};

// Collects one duration series into Prometheus buckets. Each slot of buckets counts only the
// values that fell between its bound and the one below it, and writeHistogram turns these into the
// running totals the format needs.
struct Histogram
{
    std::array<quint64, Bounds.size() + 1> buckets{}; // the last: above every bound
    double sum = 0;
    quint64 count = 0;

    void add(double seconds)
    {
        size_t i = 0;
        // The comparison is strict, so a value equal to a bound counts under that bound, as "le"
        // (less or equal) requires. For example, 0.003 passes 0.001 and 0.0025 but not 0.005, so i
        // = 2. Anything above 30 leaves i = 14, the overflow slot.
        while (i < Bounds.size() && seconds > Bounds[i])
            ++i;
        ++buckets[i];
        sum += seconds;
        ++count;
    }
};

// Every map and histogram here is read and written only while holding mutex. The connection
// counters are atomics kept outside it.
struct Registry
{
    std::mutex mutex;
    // QMap keeps its keys sorted, so each scrape lists methods and results in the same
    // alphabetical order.
    QMap<QString, Histogram> latency;              // by method
    QMap<std::pair<QString, QString>, quint64> calls; // (method, result)
    QMap<QByteArray, quint64> refusals;
    QMap<QByteArray, quint64> mail;
    Histogram commits, syncs;
    // prometheusText copies this under the lock and then calls the copy after releasing it.
    std::function<QByteArray()> extras;
};

Registry &registry()
{
    // A function-local static is built on first use, and C++ makes that first construction
    // thread-safe, so any thread may record first.
    static Registry r;
    return r;
}

// Indexed by size_t(Connection): Rpc is 0 and Web is 1, the same order as ConnectionNames. g_open
// goes up and down as a gauge, while g_opened only grows.
std::array<std::atomic<qint64>, 2> g_open{};
std::array<std::atomic<quint64>, 2> g_opened{};
// Read during static initialisation, so it marks when the process started, not when the first
// scrape happened.
const qint64 g_started = QDateTime::currentSecsSinceEpoch();

const char *const ConnectionNames[] = {"rpc", "web"};

// "EAccessDenied" -> "access_denied": the label values Prometheus users expect.
QString resultLabel(const QString &errorClass)
{
    if (errorClass.isEmpty())
        return QStringLiteral("ok");
    // Only one leading E is dropped. Each later capital letter gets an underscore before it, so
    // "EAccessDenied" becomes "access_denied" and "EIOError" becomes "i_o_error".
    QString name = errorClass.startsWith(u'E') ? errorClass.mid(1) : errorClass;
    QString out;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i].isUpper() && i > 0)
            out += u'_';
        out += name[i].toLower();
    }
    return out;
}

QByteArray escaped(const QString &label)
{
    QByteArray v = label.toUtf8();
    // Backslashes are doubled first; otherwise the backslashes added for quotes and newlines would
    // be doubled again.
    v.replace('\\', "\\\\").replace('"', "\\\"").replace('\n', "\\n");
    return v;
}

QByteArray number(double v)
{
    // Uses at most 10 significant digits with no trailing zeros, so the bounds print as "0.0025",
    // "1" and "2.5".
    return QByteArray::number(v, 'g', 10);
}

void writeHistogram(QByteArray &out, const QByteArray &name, const QByteArray &labels, const Histogram &h)
{
    // When labels already exist, le is joined to them with a comma inside the same braces.
    const QByteArray sep = labels.isEmpty() ? QByteArray() : labels + ',';
    quint64 cumulative = 0;
    for (size_t i = 0; i < Bounds.size(); ++i) {
        cumulative += h.buckets[i];
        out += name + "_bucket{" + sep + "le=\"" + number(Bounds[i]) + "\"} " + QByteArray::number(cumulative) + '\n';
    }
    // Adding the overflow slot makes the +Inf bucket equal to count, as the format expects.
    cumulative += h.buckets[Bounds.size()];
    out += name + "_bucket{" + sep + "le=\"+Inf\"} " + QByteArray::number(cumulative) + '\n';
    const QByteArray plain = labels.isEmpty() ? QByteArray() : '{' + labels + '}';
    out += name + "_sum" + plain + ' ' + number(h.sum) + '\n';
    out += name + "_count" + plain + ' ' + QByteArray::number(h.count) + '\n';
}

// What the process holds: resident memory and open files, from /proc.
void writeProcess(QByteArray &out)
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (statm.open(QIODevice::ReadOnly)) {
        // The second field of statm is resident memory in pages, so it is multiplied by the page
        // size to give bytes. If the file can't be read, only this metric is left out.
        const QList<QByteArray> parts = statm.readAll().split(' ');
        if (parts.size() > 1) {
            out += "# HELP process_resident_memory_bytes Resident memory of the server process.\n"
                   "# TYPE process_resident_memory_bytes gauge\n";
            out += "process_resident_memory_bytes " + QByteArray::number(parts[1].toLongLong() * ::sysconf(_SC_PAGESIZE)) + '\n';
        }
    }
    out += "# HELP process_open_fds Open file descriptors of the server process.\n# TYPE process_open_fds gauge\n";
    out += "process_open_fds " + QByteArray::number(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size())
           + '\n';
    out += "# HELP process_start_time_seconds When the server started, in Unix seconds.\n# TYPE process_start_time_seconds gauge\n";
    out += "process_start_time_seconds " + QByteArray::number(g_started) + '\n';
}

} // namespace

void callAnswered(const QString &method, const QString &errorClass, double seconds)
{
    Registry &r = registry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    r.latency[method].add(seconds);
    // An empty errorClass is recorded under the label "ok".
    ++r.calls[{method, resultLabel(errorClass)}];
}

void connectionOpened(Connection kind)
{
    ++g_open[size_t(kind)];
    // The two increments are atomic one by one but not together, so a scrape may see one before
    // the other.
    ++g_opened[size_t(kind)];
}

void connectionClosed(Connection kind)
{
    // Nothing stops this going below zero; it relies on each close being paired with an open.
    --g_open[size_t(kind)];
}

void refused(const char *reason)
{
    Registry &r = registry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    ++r.refusals[QByteArray(reason)];
}

void committed(double seconds)
{
    Registry &r = registry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    r.commits.add(seconds);
}

void synced(double seconds)
{
    Registry &r = registry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    r.syncs.add(seconds);
}

void mailAttempt(const char *outcome)
{
    Registry &r = registry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    ++r.mail[QByteArray(outcome)];
}

void setScrapeExtras(std::function<QByteArray()> extras)
{
    Registry &r = registry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    r.extras = std::move(extras);
}

void reset()
{
    Registry &r = registry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    r.latency.clear();
    r.calls.clear();
    r.refusals.clear();
    r.mail.clear();
    // Assigning {} zeroes the buckets, sum and count. extras is left as it was set.
    r.commits = {};
    r.syncs = {};
    // The atomics are reset one by one, so a connection opening or closing during a reset can
    // leave them out of step.
    for (auto &n : g_open)
        n = 0;
    for (auto &n : g_opened)
        n = 0;
}

// Writes the families guarded by the registry under one lock, then the atomic connection counters,
// then the process figures, and finally the extras, which run without the lock.
QByteArray prometheusText()
{
    Registry &r = registry();
    std::function<QByteArray()> extras;
    QByteArray out;
    {
        // Copying extras inside the lock means a concurrent setScrapeExtras cannot swap out the
        // function while it is being called below.
        const std::lock_guard<std::mutex> lock(r.mutex);
        extras = r.extras;
        out += "# HELP dalmiro_calls_total Remote calls answered, by method and result (ok or the error class).\n"
               "# TYPE dalmiro_calls_total counter\n";
        for (auto it = r.calls.cbegin(); it != r.calls.cend(); ++it)
            out += "dalmiro_calls_total{method=\"" + escaped(it.key().first) + "\",result=\"" + escaped(it.key().second) + "\"} "
                   + QByteArray::number(it.value()) + '\n';
        out += "# HELP dalmiro_call_duration_seconds Time from a request's arrival to its reply, by method.\n"
               "# TYPE dalmiro_call_duration_seconds histogram\n";
        for (auto it = r.latency.cbegin(); it != r.latency.cend(); ++it)
            writeHistogram(out, "dalmiro_call_duration_seconds", "method=\"" + escaped(it.key()) + '"', it.value());
        out += "# HELP dalmiro_refusals_total Connections and requests turned away, by reason.\n"
               "# TYPE dalmiro_refusals_total counter\n";
        for (auto it = r.refusals.cbegin(); it != r.refusals.cend(); ++it)
            out += "dalmiro_refusals_total{reason=\"" + it.key() + "\"} " + QByteArray::number(it.value()) + '\n';
        out += "# HELP dalmiro_db_commit_seconds Write transactions, from COMMIT to durable.\n"
               "# TYPE dalmiro_db_commit_seconds histogram\n";
        writeHistogram(out, "dalmiro_db_commit_seconds", {}, r.commits);
        out += "# HELP dalmiro_db_sync_seconds Syncs of the SQLite write-ahead log (one covers every commit written before it).\n"
               "# TYPE dalmiro_db_sync_seconds histogram\n";
        writeHistogram(out, "dalmiro_db_sync_seconds", {}, r.syncs);
        out += "# HELP dalmiro_mail_attempts_total Attempts at delivering an outbox mail, by outcome.\n"
               "# TYPE dalmiro_mail_attempts_total counter\n";
        for (auto it = r.mail.cbegin(); it != r.mail.cend(); ++it)
            out += "dalmiro_mail_attempts_total{outcome=\"" + it.key() + "\"} " + QByteArray::number(it.value()) + '\n';
    }
    out += "# HELP dalmiro_connections_open Connections open now, by kind.\n# TYPE dalmiro_connections_open gauge\n";
    // Each kind's label comes from ConnectionNames at the same index as its counter.
    for (size_t i = 0; i < g_open.size(); ++i)
        out += QByteArray("dalmiro_connections_open{kind=\"") + ConnectionNames[i] + "\"} " + QByteArray::number(g_open[i].load()) + '\n';
    out += "# HELP dalmiro_connections_total Connections accepted, by kind.\n# TYPE dalmiro_connections_total counter\n";
    for (size_t i = 0; i < g_opened.size(); ++i)
        out += QByteArray("dalmiro_connections_total{kind=\"") + ConnectionNames[i] + "\"} " + QByteArray::number(g_opened[i].load())
               + '\n';
    writeProcess(out);
    // Outside the lock: it reads the database.
    if (extras)
        out += extras();
    return out;
}

} // namespace server::metrics
