// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The representatives' workspace end to end: a dalmiro-server whose first
// representative serves 50,000 more customers (--customers), who gave 50,000
// orders of 20 lines, 1,000,000 lines, over the past year (--orders); the
// main window signed in as that representative (DEMO-1001). Measured:
//   StatusCounts: what the customer selection window asks before it shows,
//     the basket count and the order counts by state (goal 0.1 s);
//   CustomerSearch/<case>: a search typed into the selection window, from
//     Enter until the window has painted the list (goal 0.2 s): one
//     customer by name and number, a city many share (the list stops at the
//     server's limit), every customer (the empty search) and a text no
//     customer holds (every key read);
//   SalesReport/<report>: "Göster" in the reports window over the past year,
//     the orders taken (grouped by representative) and the items sold, until
//     the window has painted the report (goal 2 s).
// Each is repeated (7 times, the reports 5) and reported as mean and median;
// counters give the server call alone, the rows, and the CPU time the server
// and the client used (what a step costs, where the wall clock on a shared
// machine also counts the wait for a core).
//
// Run: bench_salesrep [--benchmark_...]; DALMIRO_SERVER_BIN points at the
// server (default: ../server/dalmiro-server next to this program),
// DALMIRO_BENCH_SALESREP_DB at a database to reuse (created when missing;
// seeding takes several minutes).
#include "account/raporformu.h"
#include "benchenv.h"
#include "mainwindow/Unit1.h"
#include "platform/dataset/dataset.h"
#include "platform/rpc/connection.h"
#include "platform/rpc/daynumber.h"
#include "remote/proxim.h"
#include "salesrep/seccariu.h"

#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kCustomers = 50000;
constexpr int kOrders = 50000; // of 20 lines each
constexpr int kItems = 20000;
const QString kRepresentative = QStringLiteral("DEMO-1001");
constexpr int kWorksFor = 1003;

bench::Environment *env = nullptr;

// One call straight to the server over the window's signed-in connection.
double serverCall(const std::function<int(TServerMethods1Client &, TSonucBilgisi *)> &call, int *rows)
{
    const std::unique_ptr<rpc::Connection> con = env->window->bagc->clone();
    con->open();
    TServerMethods1Client proxy(con.get());
    auto *copy = new TSonucBilgisi;
    copy->Kopyala(*env->window->sbilgi);
    QElapsedTimer timer;
    timer.start();
    *rows = call(proxy, copy);
    return timer.nsecsElapsed() / 1e9;
}

// The CPU time the server and this process (all its threads) used since
// made: on a machine shared with other work the wall clock tells mostly how
// long a step waited for a core, the CPU what it cost.
class CpuUse
{
public:
    CpuUse() : m_server(bench::cpuSeconds(env->server.processId())), m_client(bench::cpuSeconds()) {}
    void report(benchmark::State &state) const
    {
        state.counters["server_cpu_s"] = bench::cpuSeconds(env->server.processId()) - m_server;
        state.counters["client_cpu_s"] = bench::cpuSeconds() - m_client;
    }

private:
    double m_server, m_client;
};

int rowsOf(ds::DataSet *set)
{
    return set && set->active() ? set->recordCount() : 0;
}

// The selection window as its openers make it, over the main window's
// connection and sign-in record.
std::unique_ptr<Tseccari> selectionWindow()
{
    auto w = std::make_unique<Tseccari>();
    w->bag = env->window->bagc.get();
    w->bilgim = env->window->sbilgi.get();
    return w;
}

void BM_StatusCounts(benchmark::State &state)
{
    for (auto _ : state) {
        const std::unique_ptr<Tseccari> w = selectionWindow();
        const CpuUse cpu;
        QElapsedTimer timer;
        timer.start();
        w->SepetSayisiYaz();
        const double basket = timer.nsecsElapsed() / 1e9;
        w->TusSonuclari();
        const double seconds = timer.nsecsElapsed() / 1e9;
        cpu.report(state);
        state.SetIterationTime(seconds);
        state.counters["basket_count_s"] = basket;
        state.counters["state_counts_s"] = seconds - basket;
        state.counters["in_basket"] = w->sepettus->text().toInt();
        state.counters["dispatched"] = w->sevktus->text().toInt();
    }
}

struct SearchCase
{
    const char *name;
    QString text;
};

const SearchCase SearchCases[] = {
    {"OneCustomer", QStringLiteral("YILMAZ 36001")},
    {"City", QStringLiteral("ANKARA")},
    {"Everyone", QString()},
    {"NoCustomer", QStringLiteral("BÖYLE BİR CARİ YOK")},
};

void BM_CustomerSearch(benchmark::State &state, const SearchCase &c)
{
    const std::unique_ptr<Tseccari> w = selectionWindow();
    w->SepetSayisiYaz();
    w->TusSonuclari();
    w->show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        w->CARILER->close(); // start from an empty list
        w->repaint();
        w->NEdit1->setText(c.text);
        const CpuUse cpu;
        QElapsedTimer timer;
        timer.start();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QCoreApplication::sendEvent(w->NEdit1, &enter);
        const double loaded = timer.nsecsElapsed() / 1e9;
        QCoreApplication::processEvents();
        w->repaint();
        const double seconds = timer.nsecsElapsed() / 1e9;
        cpu.report(state);
        state.SetIterationTime(seconds);
        state.counters["paint_s"] = seconds - loaded;
        state.counters["rows"] = rowsOf(w->CARILER);
        int rows = 0;
        state.counters["server_call_s"] = serverCall(
            [&c](TServerMethods1Client &p, TSonucBilgisi *b) { return rowsOf(p.CariAra(b, c.text)); }, &rows);
    }
}

void BM_SalesReport(benchmark::State &state, bool orders)
{
    const QDate today = QDate::currentDate();
    const QDate yearAgo = today.addYears(-1);
    Traporform form;
    form.bag = env->window->bagc->clone();
    form.sbilgi = env->window->sbilgi.get();
    form.tarih1->setDate(yearAgo);
    form.tarih2->setDate(today);
    form.cxPageControl1->setCurrentWidget(orders ? form.tabsiparis : form.tabstok);
    form.showNormal();
    form.resize(1440, 860);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        bool done = false;
        bool ok = false;
        auto conn = QObject::connect(&form, &Traporform::reportLoaded, [&](bool loaded) {
            done = true;
            ok = loaded;
        });
        const CpuUse cpu;
        QElapsedTimer timer;
        timer.start();
        form.Button1->click();
        bench::waitFor([&done] { return done; }, 120000);
        const double loaded = timer.nsecsElapsed() / 1e9;
        QCoreApplication::processEvents();
        form.repaint();
        const double seconds = timer.nsecsElapsed() / 1e9;
        cpu.report(state);
        QObject::disconnect(conn);
        if (!ok) {
            bench::fail(state, QStringLiteral("the report did not load"));
            return;
        }
        state.SetIterationTime(seconds);
        state.counters["paint_s"] = seconds - loaded;
        state.counters["rows"] = rowsOf(orders ? form.siparis : form.stok);
        const double first = rpc::dayNumber(yearAgo), last = rpc::dayNumber(today);
        int rows = 0;
        state.counters["server_call_s"] = serverCall(
            [&](TServerMethods1Client &p, TSonucBilgisi *b) {
                return rowsOf(orders ? p.RaporAlinanSiparisler(b, first, last)
                                     : p.RaporEnCokSatilanStoklar(b, first, last));
            },
            &rows);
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
    environment.workstation = kRepresentative;
    environment.user = QStringLiteral("PAZARLAMA1");
    environment.password = QStringLiteral("PAZAR123");
    environment.customer = kWorksFor;
    if (!environment.start(qEnvironmentVariable("DALMIRO_BENCH_SALESREP_DB"), kItems, {}, {},
                           {QStringLiteral("--customers"), QString::number(kCustomers), QStringLiteral("--orders"),
                            QString::number(kOrders)})) {
        std::fprintf(stderr, "bench_salesrep: %s\n", qPrintable(environment.error));
        return 1;
    }
    benchmark::RegisterBenchmark("StatusCounts/50k", BM_StatusCounts)
        ->Iterations(1)->Repetitions(7)->ReportAggregatesOnly()->UseManualTime()->Unit(benchmark::kMillisecond);
    for (const SearchCase &c : SearchCases)
        benchmark::RegisterBenchmark((std::string("CustomerSearch/50k/") + c.name).c_str(),
                                     [&c](benchmark::State &state) { BM_CustomerSearch(state, c); })
            ->Iterations(1)->Repetitions(7)->ReportAggregatesOnly()->UseManualTime()->Unit(benchmark::kMillisecond);
    for (const bool orders : {true, false})
        benchmark::RegisterBenchmark(orders ? "SalesReport/1M/OrdersTaken" : "SalesReport/1M/ItemsSold",
                                     [orders](benchmark::State &state) { BM_SalesReport(state, orders); })
            ->Iterations(1)->Repetitions(5)->ReportAggregatesOnly()->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return bench::exitCode();
}
