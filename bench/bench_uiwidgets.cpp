// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// Frame cost of the scrolling text band (one timer tick at full HD width must
// stay far below the 16 ms frame), the price of formatting money boxes, and
// what the grid's column floors cost a large result.
#include "benchenv.h"
#include "platform/dataset/dataset.h"
#include "platform/grid/gridview.h"
#include "platform/ui/moneybox.h"
#include "platform/ui/scrollingtext.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

// The band as it runs on screen, with each paint timed.
class TimedBand : public ui::ScrollingText
{
public:
    std::vector<qint64> paints;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QElapsedTimer timer;
        timer.start();
        ui::ScrollingText::paintEvent(event);
        paints.push_back(timer.nsecsElapsed());
    }
};

// What a frame costs while the band scrolls by its own timer for a second:
// the mean paint (the iteration's time) and the slowest. Fails when the band
// painted nothing or did not move.
void BM_ScrollingTextFrame(benchmark::State &state)
{
    TimedBand band;
    QFont f = band.font();
    f.setPixelSize(24);
    band.setFont(f);
    band.resize(int(state.range(0)), 40);
    for (int i = 0; i < 3; ++i)
        band.addItem(QStringLiteral("<b>Duyuru %1:</b> Yeni fiyat listesi yayınlandı. "
                                    "<font color=\"#E20A17\">Kampanyalı ürünlerde %15 indirim!</font>")
                         .arg(i + 1));
    band.show();
    band.start();
    for (auto _ : state) {
        const QImage before = band.grab().toImage();
        band.paints.clear();
        QElapsedTimer wall;
        wall.start();
        while (wall.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const std::vector<qint64> paints = band.paints;
        if (paints.empty()) {
            bench::fail(state, QStringLiteral("the scrolling text painted nothing in a second"));
            break;
        }
        if (band.grab().toImage() == before) {
            bench::fail(state, QStringLiteral("the scrolling text did not move"));
            break;
        }
        qint64 total = 0;
        for (qint64 ns : paints)
            total += ns;
        state.SetIterationTime(double(total) / double(paints.size()) / 1e9);
        state.counters["frames_per_s"] = double(paints.size());
        state.counters["slowest_frame_ms"] = double(*std::max_element(paints.begin(), paints.end())) / 1e6;
    }
}
BENCHMARK(BM_ScrollingTextFrame)->Arg(1280)->Arg(1920)->Iterations(3)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ScrollingTextAddItem(benchmark::State &state)
{
    ui::ScrollingText band;
    for (auto _ : state) {
        band.clear();
        band.addItem(QStringLiteral("<b>Duyuru:</b> <font color=\"#E20A17\">Kampanya</font> başladı."));
    }
}
BENCHMARK(BM_ScrollingTextAddItem)->Unit(benchmark::kMicrosecond);

void BM_MoneyFormat(benchmark::State &state)
{
    const QLocale tr(QStringLiteral("tr_TR"));
    const QString format = QStringLiteral("#,###,##0.00");
    double v = 1234567.891;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ui::MoneyBox::formatValue(v, format, tr));
        v += 0.01;
    }
}
BENCHMARK(BM_MoneyFormat);

// What the column floors cost a large result: a search of `rows` items with
// eight amounts, a date and two short codes is shown, and the grid works out
// every floor (the widest value of each column) and shares out the width.
// Includes the model reset the load causes, not the load itself.
void BM_GridWidthsAfterLoad(benchmark::State &state)
{
    ds::DataSet set;
    for (const char *name : {"BARKOD", "INDIRIMYAZI"})
        set.addField(QLatin1StringView(name), ds::FieldType::Text);
    set.addField(QStringLiteral("TARIH"), ds::FieldType::DateTime);
    const char *const amounts[] = {"FIYAT", "LISTEFIYAT1", "KAMPFIYAT", "NETFIYAT", "KDVDAHIL", "KALAN",
                                   "ALINANSIPARIS", "VERILENSIPARIS"};
    for (const char *name : amounts)
        set.addField(QLatin1StringView(name), ds::FieldType::Float);
    for (int r = 0; r < int(state.range(0)); ++r) {
        const int row = set.appendRow();
        set.setValue(row, 0, QStringLiteral("869%1").arg(1000000000 + r));
        set.setValue(row, 1, QStringLiteral("40+10+5"));
        set.setValue(row, 2, QDateTime(QDate(2026, 1, 1 + r % 28), QTime(10, 0)));
        for (int a = 0; a < 8; ++a)
            set.setValue(row, 3 + a, double((r * 7919 + a * 31) % 250000) / 100.0);
    }
    set.open();
    for (int f = 3; f < set.fieldCount(); ++f)
        set.field(f)->setDisplayFormat(QStringLiteral("#,###,##0.00"));
    QList<grid::ColumnSpec> columns;
    for (int f = 0; f < set.fieldCount(); ++f) {
        grid::ColumnSpec c;
        c.field = set.field(f)->name();
        c.objectName = QStringLiteral("grid") + c.field;
        c.caption = c.field;
        columns << c;
    }
    grid::GridView view;
    view.setColumns(columns);
    view.resize(1366, 700);
    view.applyProportionalWidths(1366);
    for (auto _ : state) {
        view.setDataSet(&set); // a reset: the floors are worked out again
        view.applyProportionalWidths(1366);
        view.setDataSet(nullptr);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GridWidthsAfterLoad)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return bench::exitCode();
}
