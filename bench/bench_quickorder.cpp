// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// Quick order and what the dealer usually buys. Measured:
//   QuickOrderLookup/200: 200 pasted lines (codes, barcodes and OEM numbers
//     of the demo catalogue, 2,000 items) handed to the quick order window
//     until every line is looked up on its workers against a dalmiro-server
//     process of its own (goal 10 s); counters: lines found, and the most
//     the user-interface thread was kept from its events meanwhile;
//   RankHistory/200k: ranking an order history of 200,000 lines (5,000
//     items over two years, seeded) in memory (goal 1 s).
//
// Run: bench_quickorder [--benchmark_...]; DALMIRO_SERVER_BIN points at the
// server (default: ../server/dalmiro-server next to this program).
#include "benchenv.h"
#include "core/frequentitems.h"
#include "core/quickorder.h"
#include "mainwindow/Unit1.h"
#include "orders/hizlisiparisu.h"
#include "platform/dataset/dataset.h"
#include "platform/rpc/connection.h"
#include "remote/baglantiu.h"
#include "remote/proxim.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

bench::Environment *env = nullptr;

// 200 lines as a workshop writes them: by turns a code, a barcode and an
// OEM number of items spread over the catalogue, each with a quantity.
QString pastedLines(int count)
{
    const std::unique_ptr<rpc::Connection> con = env->window->bagc->clone();
    con->open();
    TServerMethods1Client proxy(con.get());
    auto *copy = new TSonucBilgisi;
    copy->Kopyala(*env->window->sbilgi);
    ds::DataSet rows;
    // Every item whose code starts with one of the demo's prefixes.
    rows.loadPacket(proxy.StokAraGetir(QStringLiteral("KRV"), copy));
    QString text;
    for (int i = 0; i < count && rows.recordCount() > 0; ++i) {
        const quickorder::Candidate c = quickorder::candidateAt(rows, (i * 7) % rows.recordCount());
        const QString code = i % 3 == 0 ? c.kod : i % 3 == 1 ? c.barkod : c.oems.value(0, c.kod);
        text += code + u'\t' + QString::number(i % 5 + 1) + u'\n';
    }
    con->close();
    return text;
}

void BM_QuickOrderLookup(benchmark::State &state)
{
    const QString text = pastedLines(int(state.range(0)));
    int found = 0;
    qint64 longestGapMs = 0;
    for (auto _ : state) {
        Thizlisiparis dialog;
        dialog.bagim = env->window->bagc->clone();
        dialog.bilgi = std::make_unique<TSonucBilgisi>();
        dialog.bilgi->Kopyala(*env->window->sbilgi);
        // How long the event loop goes without turning: a 10 ms tick's lateness.
        QElapsedTimer tick;
        tick.start();
        QTimer beat;
        QObject::connect(&beat, &QTimer::timeout, [&] {
            longestGapMs = std::max(longestGapMs, tick.restart() - 10);
        });
        beat.start(10);
        QElapsedTimer timer;
        timer.start();
        dialog.AddText(text);
        if (!bench::waitFor([&] { return !dialog.lookupRunning(); }, 60000))
            return bench::fail(state, QStringLiteral("the lookups did not end"));
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        beat.stop();
        found = 0;
        for (int i = 0; i < dialog.lineCount(); ++i)
            found += dialog.chosenStock(i) > 0 ? 1 : 0;
        if (dialog.lineCount() != state.range(0))
            return bench::fail(state, QStringLiteral("lines missing"));
    }
    state.counters["found"] = found;
    state.counters["longest_ui_gap_ms"] = double(longestGapMs);
}

void BM_RankHistory(benchmark::State &state)
{
    const int lines = int(state.range(0));
    const QDate today(2026, 12, 13);
    ds::DataSet history;
    history.addField(QStringLiteral("STOKNO"), ds::FieldType::Integer);
    history.addField(QStringLiteral("MIKTAR"), ds::FieldType::Float);
    history.addField(QStringLiteral("VERILISTARIHI"), ds::FieldType::DateTime);
    history.open();
    history.reserve(lines);
    QRandomGenerator random(23);
    const QDateTime start(today.addDays(-730), QTime(9, 0));
    for (int i = 0; i < lines; ++i) {
        const int row = history.appendRow();
        history.setInteger(row, 0, 1 + int(random.bounded(5000)));
        history.setFloat(row, 1, 1 + random.bounded(10));
        history.setDateTime(row, 2, start.addSecs(qint64(i) * 730 * 86400 / lines).toMSecsSinceEpoch());
    }
    int ranked = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const QList<frequentitems::Ranked> r = frequentitems::rank(history, today);
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        ranked = int(r.size());
        benchmark::DoNotOptimize(r.data());
    }
    state.counters["items"] = ranked;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::withMinMax(benchmark::RegisterBenchmark("RankHistory", BM_RankHistory))
        ->Arg(200000)->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);
    bench::Environment environment;
    env = &environment;
    if (!environment.start(QString(), 2000)) {
        std::fprintf(stderr, "bench_quickorder: %s\n", qPrintable(environment.error));
        return 1;
    }
    bench::withMinMax(benchmark::RegisterBenchmark("QuickOrderLookup", BM_QuickOrderLookup))
        ->Arg(200)->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return bench::exitCode();
}
