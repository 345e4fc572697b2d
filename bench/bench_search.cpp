// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The stock search with a very large result, end to end: a dalmiro-server
// process with a 100,000-item catalogue, the main window signed in, a search
// that finds every item. Measured: Enter until the grid has painted the
// rows, the client's memory growth against the bytes received, and every
// frame of scrolling the grid from the top to the bottom.
//
// Run: bench_search [--benchmark_...]; DALMIRO_SERVER_BIN points at the
// server (default: ../server/dalmiro-server next to this program),
// DALMIRO_BENCH_DB at a catalogue to reuse (created when missing).
#include "benchenv.h"
#include "mainwindow/Unit1.h"
#include "platform/dataset/dataset.h"
#include "platform/grid/gridview.h"
#include "platform/rpc/connection.h"
#include "platform/ui/messagedialog.h"
#include "remote/proxim.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kCatalogue = 100000;
const QString kSearch = QStringLiteral("869"); // every barcode starts with it

using bench::residentBytes;
using bench::waitFor;

bench::Environment *env = nullptr;

// The size of the search's data packet as the server sends it.
qint64 packetBytes(int *rows, double *callSeconds, double *decodeSeconds)
{
    QElapsedTimer timer;
    timer.start();
    // The window's signed-in connection, as its own calls use it.
    const std::unique_ptr<rpc::Connection> clone = env->window->bagc->clone();
    rpc::Connection &con = *clone;
    con.open();
    TServerMethods1Client proxy(&con);
    auto *copy = new TSonucBilgisi;
    copy->Kopyala(*env->window->sbilgi);
    const QByteArray packet = proxy.StokAraGetir(kSearch, copy);
    *callSeconds = timer.nsecsElapsed() / 1e9;
    timer.restart();
    ds::DataSet set;
    set.loadPacket(packet);
    *decodeSeconds = timer.nsecsElapsed() / 1e9;
    *rows = set.recordCount();
    return packet.size();
}

void BM_SearchEnterToPainted(benchmark::State &state)
{
    TForm1 &w = *env->window;
    for (auto _ : state) {
        w.SpeedButton1Click(); // start from an empty list
        QCoreApplication::processEvents();
        malloc_trim(0);
        const qint64 before = residentBytes();
        w.araedit->setText(kSearch);
        w.araedit->setFocus();
        bool finished = false;
        auto c = QObject::connect(&w, &TForm1::searchFinished, [&finished] { finished = true; });
        QElapsedTimer timer;
        timer.start();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QCoreApplication::sendEvent(w.araedit, &enter);
        if (!waitFor([&finished] { return finished; }, 60000)) {
            QObject::disconnect(c);
            bench::fail(state, QStringLiteral("the search did not finish within 60 s"));
            break;
        }
        if (w.stok->recordCount() == 0) {
            QObject::disconnect(c);
            bench::fail(state, QStringLiteral("the search found nothing"));
            break;
        }
        const double loaded = timer.nsecsElapsed() / 1e9;
        QCoreApplication::processEvents();
        w.cxGrid1DBTableView1->view()->viewport()->repaint();
        const double seconds = timer.nsecsElapsed() / 1e9;
        state.counters["paint_s"] = seconds - loaded;
        QObject::disconnect(c);
        const qint64 growth = residentBytes() - before;
        state.SetIterationTime(seconds);

        int rows = 0;
        double call = 0;
        double decode = 0;
        const qint64 bytes = packetBytes(&rows, &call, &decode);
        state.counters["server_call_s"] = call;
        state.counters["decode_s"] = decode;
        state.counters["rows"] = w.stok->recordCount();
        state.counters["server_rows"] = rows;
        state.counters["packet_MB"] = bytes / 1e6;
        state.counters["rss_growth_MB"] = growth / 1e6;
        state.counters["growth_per_byte"] = bytes > 0 ? double(growth) / double(bytes) : 0.0;
        state.counters["enter_to_painted_s"] = seconds;
    }
}

void BM_ScrollTopToBottom(benchmark::State &state)
{
    TForm1 &w = *env->window;
    QTableView *view = w.cxGrid1DBTableView1->view();
    QScrollBar *bar = view->verticalScrollBar();
    for (auto _ : state) {
        bar->setValue(0);
        view->viewport()->repaint();
        qint64 slowest = 0;
        qint64 total = 0;
        int frames = 0;
        std::vector<qint64> times;
        QElapsedTimer frame;
        for (int v = 0; v <= bar->maximum(); v += std::max(1, bar->pageStep())) {
            frame.start();
            bar->setValue(v);
            view->viewport()->repaint();
            const qint64 ns = frame.nsecsElapsed();
            slowest = std::max(slowest, ns);
            times.push_back(ns);
            total += ns;
            ++frames;
        }
        state.SetIterationTime(total / 1e9);
        state.counters["frames"] = frames;
        state.counters["slowest_frame_ms"] = slowest / 1e6;
        std::sort(times.begin(), times.end());
        state.counters["p99_frame_ms"] = times.empty() ? 0.0 : times[times.size() * 99 / 100] / 1e6;
        state.counters["frames_over_50ms"] = double(std::count_if(times.begin(), times.end(), [](qint64 t) { return t > 50000000; }));
        state.counters["mean_frame_ms"] = frames ? total / 1e6 / frames : 0.0;
        state.counters["rows"] = view->model() ? view->model()->rowCount() : 0;
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::Environment environment;
    env = &environment;
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("DALMIRO_MAX_SEARCH_ROWS"), QString::number(kCatalogue * 2));
    if (!environment.start(qEnvironmentVariable("DALMIRO_BENCH_DB"), kCatalogue, extra)) {
        std::fprintf(stderr, "bench_search: %s\n", qPrintable(environment.error));
        return 1;
    }
    bench::withMinMax(benchmark::RegisterBenchmark("SearchEnterToPainted/100k", BM_SearchEnterToPainted))
        ->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ScrollTopToBottom/100k", BM_ScrollTopToBottom)
        ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return bench::exitCode();
}
