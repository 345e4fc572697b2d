// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// Frame cost of the scrolling text band (one timer tick at full HD width must
// stay far below the 16 ms frame) and the price of formatting money boxes.
#include "platform/ui/moneybox.h"
#include "platform/ui/scrollingtext.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

void BM_ScrollingTextFrame(benchmark::State &state)
{
    ui::ScrollingText band;
    QFont f = band.font();
    f.setPixelSize(24);
    band.setFont(f);
    band.resize(int(state.range(0)), 40);
    for (int i = 0; i < 3; ++i)
        band.addItem(QStringLiteral("<b>Duyuru %1:</b> Yeni fiyat listesi yayınlandı. "
                                    "<font color=\"#E20A17\">Kampanyalı ürünlerde %15 indirim!</font>")
                         .arg(i + 1));
    QImage frame(band.size(), QImage::Format_ARGB32_Premultiplied);
    int x = 0;
    for (auto _ : state) {
        // What one tick costs: the band moves and repaints its own rectangle.
        QPainter p(&frame);
        band.render(&p, QPoint(-(x++ % 4), 0));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScrollingTextFrame)->Arg(1280)->Arg(1920)->Unit(benchmark::kMicrosecond);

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

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
