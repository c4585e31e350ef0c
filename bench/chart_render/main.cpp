// A line series of 1,000,000 points drawn into a 1920x1080 image through
// the chart (model, thinning, view module), against a bare
// QPainter::drawPolyline of the same points into the same image;
// antialiasing off for both.

#include "platform/chart/ChartModel.h"
#include "platform/chart/ChartOutput.h"
#include "../support/RealTimeRecorder.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <cmath>
#include <cstdio>

namespace {

constexpr int kPoints = 1000000;
const QSize kImage(1920, 1080);

double value(int i) { return std::sin(i * 0.0005) * 100 + (i % 97) * 0.3; }

void ChartLine(benchmark::State& state)
{
    kestro::chart::ChartModel chart;
    kestro::chart::Series s(kestro::chart::Kind::Line);
    chart.addSeries(&s);
    for (int i = 0; i < kPoints; ++i) s.addXY(i, value(i));
    QImage img(kImage, QImage::Format_RGB32);
    for (auto _ : state) {
        img.fill(Qt::white);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, false);
        if (!kestro::chart::paintChart(chart, p, QRectF(QPointF(0, 0), kImage))) state.SkipWithError("no chart view module");
    }
}

void BarePolyline(benchmark::State& state)
{
    QPolygonF line;
    line.reserve(kPoints);
    for (int i = 0; i < kPoints; ++i)
        line.append(QPointF(i * (kImage.width() - 1.0) / (kPoints - 1), kImage.height() / 2.0 - value(i) * 4));
    QImage img(kImage, QImage::Format_RGB32);
    for (auto _ : state) {
        img.fill(Qt::white);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(Qt::blue, 1)); // the fastest pen: a one-pixel line
        p.drawPolyline(line);
    }
}

BENCHMARK(ChartLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BarePolyline)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    kestro::bench::RealTimeRecorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    std::printf("chart / bare polyline: %.2fx (target: at most 1x)\n", recorder.ratio("ChartLine", "BarePolyline"));
    benchmark::Shutdown();
    return 0;
}
