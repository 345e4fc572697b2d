// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// Orders after sending, end to end, for an account with 10,000 orders and
// 200,000 order lines (dalmiro-server --orders 10000, 20 lines each, plus the
// demo orders): a dalmiro-server process, the main window signed in as the
// demo dealer. Measured:
//   PreviousOrdersShowToPainted: the page "Önceki Siparişler" made current
//     until its grid has painted the loaded list (goal 0.5 s);
//   MovementsAllItemsToPainted: "Tüm Siparişler" until the order movements
//     window, loaded with every line, has painted its grid (goal 1 s).
// Counters give the server call, the rows and the client's memory growth.
//
// Run: bench_orders [--benchmark_...]; DALMIRO_SERVER_BIN points at the
// server (default: ../server/dalmiro-server next to this program),
// DALMIRO_BENCH_ORDERS_DB at a database to reuse (created when missing).
#include "benchenv.h"
#include "mainwindow/Unit1.h"
#include "orders/tumsiparislerU.h"
#include "platform/dataset/dataset.h"
#include "platform/grid/gridview.h"
#include "platform/rpc/connection.h"
#include "platform/ui/messagedialog.h"
#include "remote/proxim.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>

namespace {

constexpr int kOrders = 10000;

bench::Environment *env = nullptr;

// One call of a rows method straight to the server, timed.
double serverCall(const std::function<ds::DataSet *(TServerMethods1Client &)> &call, int *rows)
{
    // The window's signed-in connection: the server answers only a caller it knows.
    const std::unique_ptr<rpc::Connection> con = env->window->bagc->clone();
    con->open();
    TServerMethods1Client proxy(con.get());
    QElapsedTimer timer;
    timer.start();
    ds::DataSet *result = call(proxy);
    const double seconds = timer.nsecsElapsed() / 1e9;
    *rows = result ? result->recordCount() : 0;
    return seconds;
}

void BM_PreviousOrdersShowToPainted(benchmark::State &state)
{
    TForm1 &w = *env->window;
    for (auto _ : state) {
        w.sPageControl1->setCurrentWidget(w.sstoklistesi);
        QCoreApplication::processEvents();
        malloc_trim(0);
        const qint64 before = bench::residentBytes();
        bool loaded = false;
        auto c = QObject::connect(&w, &TForm1::pageLoadFinished, [&loaded, &w](QWidget *page) {
            loaded = loaded || page == w.sonceki;
        });
        QElapsedTimer timer;
        timer.start();
        w.sPageControl1->setCurrentWidget(w.sonceki);
        if (!bench::waitFor([&loaded] { return loaded; }, 60000)) {
            QObject::disconnect(c);
            bench::fail(state, QStringLiteral("the previous orders page did not load within 60 s"));
            break;
        }
        QCoreApplication::processEvents();
        w.cxGridDBTableView2->view()->viewport()->repaint();
        const double seconds = timer.nsecsElapsed() / 1e9;
        QObject::disconnect(c);
        state.SetIterationTime(seconds);
        state.counters["show_to_painted_s"] = seconds;
        state.counters["rows"] = w.ONCEKILER->recordCount();
        state.counters["rss_growth_MB"] = (bench::residentBytes() - before) / 1e6;
        int rows = 0;
        state.counters["server_call_s"] = serverCall(
            [&w](TServerMethods1Client &p) { return p.OncekiSiparisler(w.sbilgi->CARINO()); }, &rows);
    }
}

void BM_MovementsAllItemsToPainted(benchmark::State &state)
{
    TForm1 &w = *env->window;
    for (auto _ : state) {
        malloc_trim(0);
        const qint64 before = bench::residentBytes();
        QElapsedTimer timer;
        double seconds = 0;
        int rows = 0;
        qint64 growth = 0;
        // The window is shown and painted in place of running it modally.
        ui::setModalHook([&](QDialog *dialog) -> std::optional<int> {
            auto *window = qobject_cast<Ttumsiparisler *>(dialog);
            if (!window)
                return QDialog::Rejected;
            window->show();
            QCoreApplication::processEvents();
            window->cxGridDBTableView1->view()->viewport()->repaint();
            seconds = timer.nsecsElapsed() / 1e9;
            rows = window->bakiyesepet->recordCount();
            growth = bench::residentBytes() - before;
            return QDialog::Rejected;
        });
        timer.start();
        w.T1Click();
        ui::setModalHook({});
        if (seconds == 0 || rows == 0) {
            bench::fail(state, QStringLiteral("the order movements window did not open with rows"));
            break;
        }
        state.SetIterationTime(seconds);
        state.counters["click_to_painted_s"] = seconds;
        state.counters["rows"] = rows;
        state.counters["rss_growth_MB"] = growth / 1e6;
        int serverRows = 0;
        state.counters["server_call_s"] = serverCall(
            [&w](TServerMethods1Client &p) { return p.TumSiparislerVer(w.sbilgi->CARINO(), 0); }, &serverRows);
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
    if (!environment.start(qEnvironmentVariable("DALMIRO_BENCH_ORDERS_DB"), 20000, {}, {},
                           {QStringLiteral("--orders"), QString::number(kOrders)})) {
        std::fprintf(stderr, "bench_orders: %s\n", qPrintable(environment.error));
        return 1;
    }
    bench::withMinMax(benchmark::RegisterBenchmark("PreviousOrdersShowToPainted/10k", BM_PreviousOrdersShowToPainted))
        ->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);
    bench::withMinMax(benchmark::RegisterBenchmark("MovementsAllItemsToPainted/200k", BM_MovementsAllItemsToPainted))
        ->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return bench::exitCode();
}
