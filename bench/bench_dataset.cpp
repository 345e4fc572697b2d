// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// Filling a large result set: from a data packet, by copying another set
// (the reader copy), and value by value; time per row and memory per row.
#include "benchenv.h"
#include "platform/dataset/dataset.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

using namespace Qt::StringLiterals;
using ds::FieldType;

namespace {

// Row count shared by every benchmark here; the per-row counters divide by it, so changing it
// rescales all of them.
constexpr int kRows = 100000;

// 35 columns shaped like a stock search result.
const FieldType kTypes[35] = {
    FieldType::Integer,  FieldType::Text,     FieldType::Text,     FieldType::Text,    FieldType::Text,
    FieldType::Text,     FieldType::Text,     FieldType::LargeInt, FieldType::Text,    FieldType::Text,
    FieldType::Integer,  FieldType::Integer,  FieldType::Text,     FieldType::Text,    FieldType::Text,
    FieldType::Text,     FieldType::Text,     FieldType::Text,     FieldType::Text,    FieldType::Text,
    FieldType::Float,    FieldType::Text,     FieldType::Float,    FieldType::Float,   FieldType::Float,
    FieldType::Float,    FieldType::Float,    FieldType::Float,    FieldType::Integer, FieldType::Integer,
    FieldType::Text,     FieldType::Float,    FieldType::Float,    FieldType::DateTime, FieldType::Currency,
};

// Builds the 100,000-row set once, on the first call, and hands that same set to every benchmark;
// the pointer is never freed, so the set lives until exit. Each value comes from row r and column
// f. An Integer cell holds (7r+f) mod 1000, so row 1 column 0 is 7. LargeInt is r×100003, Float
// and Currency are 1.25r+f, and DateTime is the base time plus r seconds.
const ds::DataSet &source()
{
    static ds::DataSet *set = [] {
        auto *s = new ds::DataSet;
        for (int f = 0; f < 35; ++f)
            s->addField(u"F%1"_s.arg(f), kTypes[f]);
        s->reserve(kRows);
        const QDateTime base(QDate(2024, 1, 1), QTime(8, 0));
        for (int r = 0; r < kRows; ++r) {
            s->appendRow();
            for (int f = 0; f < 35; ++f) {
                switch (kTypes[f]) {
                case FieldType::Integer: s->setValue(r, f, (r * 7 + f) % 1000); break;
                case FieldType::LargeInt: s->setValue(r, f, qint64(r) * 100003); break;
                case FieldType::Float:
                case FieldType::Currency: s->setValue(r, f, r * 1.25 + f); break;
                case FieldType::DateTime: s->setValue(r, f, base.addSecs(r)); break;
                case FieldType::Text:
                    // A Text cell is left unset when r+f is a multiple of 11, for example row 0
                    // column 11 or row 5 column 6, which gives about one null in eleven.
                    if ((r + f) % 11 != 0) // some nulls
                        s->setValue(r, f, u"PARÇA %1-%2 ÖN"_s.arg(r).arg(f));
                    break;
                default: break;
                }
            }
        }
        return s;
    }();
    return *set;
}

// Bytes currently handed out by glibc's allocator (mallinfo2's uordblks); the benchmarks subtract
// two readings taken around a fill.
size_t heapInUse() { return mallinfo2().uordblks; }

// A kIsRate|kInvert counter over iterations×rows is reported as time per row, not rows per second;
// bytes_per_row spreads the last measured heap growth over kRows.
void reportPerRow(benchmark::State &state, size_t bytes)
{
    state.counters["ns_per_row"] = benchmark::Counter(double(state.iterations()) * kRows,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["bytes_per_row"] = double(bytes) / kRows;
}

void BM_LoadPacket(benchmark::State &state)
{
    const QByteArray packet = source().toPacket();
    size_t bytes = 0;
    for (auto _ : state) {
        // The second reading is taken while set is still in scope, so the difference is what the
        // filled set holds, not what its destructor gives back.
        const size_t before = heapInUse();
        ds::DataSet set;
        if (!set.loadPacket(packet))
            bench::fail(state, QStringLiteral("packet refused"));
        bytes = heapInUse() - before;
        benchmark::DoNotOptimize(set.recordCount());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * packet.size());
    state.counters["packet_bytes"] = double(packet.size());
    reportPerRow(state, bytes);
}
BENCHMARK(BM_LoadPacket)->Unit(benchmark::kMillisecond);

// A packet as wide as the argument, two rows: decoding must stay linear in
// the column count (names are checked for repeats as they are read).
void BM_LoadWidePacket(benchmark::State &state)
{
    const int columns = int(state.range(0));
    ds::DataSet wide;
    for (int f = 0; f < columns; ++f)
        wide.addField(u"SUTUN%1"_s.arg(f), f % 2 ? FieldType::Float : FieldType::Text);
    // Columns alternate between Text and Float, and the two rows get no values, so the packet
    // grows with the column count alone.
    for (int r = 0; r < 2; ++r)
        wide.appendRow();
    const QByteArray packet = wide.toPacket();
    for (auto _ : state) {
        ds::DataSet set;
        if (!set.loadPacket(packet))
            bench::fail(state, QStringLiteral("packet refused"));
        benchmark::DoNotOptimize(set.fieldCount());
    }
    // SetComplexityN together with oN lets the library fit the times for 2,000 to 32,000 columns
    // to a linear curve, which shows whether decoding grows faster than the column count.
    state.SetComplexityN(columns);
    state.counters["ns_per_column"] = benchmark::Counter(double(state.iterations()) * columns,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["packet_bytes"] = double(packet.size());
}
BENCHMARK(BM_LoadWidePacket)
    ->Arg(2000)->Arg(4000)->Arg(8000)->Arg(16000)->Arg(32000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

void BM_CopyFromReader(benchmark::State &state)
{
    const ds::DataSet &src = source();
    size_t bytes = 0;
    for (auto _ : state) {
        const size_t before = heapInUse();
        ds::DataSet set;
        // The whole source, fields and rows, is taken in one call; BM_FillValueByValue builds the
        // same shape through addField, appendRow and setValue for comparison.
        set.copyFrom(src);
        bytes = heapInUse() - before;
        benchmark::DoNotOptimize(set.recordCount());
    }
    reportPerRow(state, bytes);
}
BENCHMARK(BM_CopyFromReader)->Unit(benchmark::kMillisecond);

// A reader that hands over values one by one (the server building a packet).
void BM_FillValueByValue(benchmark::State &state)
{
    const ds::DataSet &src = source();
    size_t bytes = 0;
    for (auto _ : state) {
        const size_t before = heapInUse();
        ds::DataSet set;
        // Fields come first and keep the source's order, so setValue's column index f names the
        // same column in both sets.
        for (int f = 0; f < src.fieldCount(); ++f)
            set.addField(src.field(f)->name(), src.field(f)->type());
        set.reserve(kRows);
        for (int r = 0; r < kRows; ++r) {
            set.appendRow();
            for (int f = 0; f < 35; ++f)
                set.setValue(r, f, src.value(r, f));
        }
        bytes = heapInUse() - before;
        benchmark::DoNotOptimize(set.recordCount());
    }
    reportPerRow(state, bytes);
}
// Fixed at two iterations, because one pass sets 3.5 million values.
BENCHMARK(BM_FillValueByValue)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ToPacket(benchmark::State &state)
{
    const ds::DataSet &src = source();
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray packet = src.toPacket();
        size = packet.size();
        benchmark::DoNotOptimize(packet.constData());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
    // Serialising keeps only the transient packet, so zero is passed and bytes_per_row reads 0.
    reportPerRow(state, 0);
}
BENCHMARK(BM_ToPacket)->Unit(benchmark::kMillisecond);

void BM_DisplayTextColumn(benchmark::State &state)
{
    // The set is static, so the copy and the format are made once, on the first run, and later
    // repetitions time only displayText; an empty field list marks that first run.
    static ds::DataSet set;
    if (set.fieldCount() == 0) {
        set.copyFrom(source());
        // Index 20 is a Float column in kTypes, so this numeric display format applies to it.
        set.field(20)->setDisplayFormat(u"#,###,##0.00"_s);
    }
    for (auto _ : state) {
        // What a view asks for: one screen of formatted cells.
        for (int r = 0; r < 40; ++r)
            benchmark::DoNotOptimize(set.field(20)->displayText(r * 1000));
    }
}
BENCHMARK(BM_DisplayTextColumn);

} // namespace

int main(int argc, char **argv)
{
    // The BENCHMARK registrations above are made at static initialisation, so main only
    // initialises, runs and shuts down, and leaves the exit status to bench::exitCode.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return bench::exitCode();
}
