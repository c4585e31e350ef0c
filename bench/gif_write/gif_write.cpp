// Saves 100 true-colour frames of 640 x 480 as one animated GIF through
// TGIFImage, against Pillow's save(save_all=True) of the same frames in the
// same run, and prints the ratio (goal: at most Pillow's time). Only the
// saving is timed on both sides.
//   gif_write [--frames=N] [benchmark options]

#include "platform/graphics/Gif.h"
#include "support/RealTimeRecorder.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

namespace {

// Replaced by --frames=N, with a minimum of 1.
int g_frames = 100;
constexpr int kWidth = 640, kHeight = 480;
QString g_dir;
// Generated once in main. The same pixels are also written to frames.rgb so that Pillow encodes
// identical frames.
std::vector<QImage> g_images;

// Many colours in every frame, each frame different.
QImage frame(int f)
{
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < kWidth; ++x)
            line[x] = qRgb((x + 3 * f) & 255, (2 * y + f) & 255, (x * y / 64 + 7 * f) & 255);
    }
    return img;
}

void BM_TGIFImage(benchmark::State& state)
{
    kestro::graphics::TGIFImage gif;
    // Frames are added once, outside the loop, so only saveToFile is measured. setLoops(0) pairs
    // with Pillow's loop=0.
    for (const QImage& img : g_images) gif.add(img, 4);
    gif.setLoops(0);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        gif.saveToFile(g_dir + QStringLiteral("/ours.gif"));
        // Manual time: only the save is counted, and the benchmark's own clock is ignored.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
}

// Frame i is the slice of w·h·3 bytes starting at i·w·h·3. Only the save call is timed, and its
// seconds are printed on stdout.
const char* kPillow = R"(
import sys, time
from PIL import Image
w, h, n = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
raw = open(sys.argv[1], 'rb').read()
frames = [Image.frombytes('RGB', (w, h), raw[i * w * h * 3:(i + 1) * w * h * 3]) for i in range(n)]
t0 = time.perf_counter()
frames[0].save(sys.argv[5], save_all=True, append_images=frames[1:], duration=40, loop=0)
print(time.perf_counter() - t0)
)";

void BM_Pillow(benchmark::State& state)
{
    for (auto _ : state) {
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"), QLatin1String(kPillow), g_dir + QStringLiteral("/frames.rgb"), QString::number(kWidth),
                 QString::number(kHeight), QString::number(g_frames), g_dir + QStringLiteral("/pillow.gif")});
        if (!p.waitForFinished(-1) || p.exitCode() != 0) {
            state.SkipWithError("python3 with Pillow (python3-pil) is not available");
            // Stops after the first failure rather than starting Python again for each remaining
            // iteration.
            break;
        }
        // The script's own figure becomes the iteration time, so interpreter start-up and reading
        // the frames are left out.
        state.SetIterationTime(QString::fromUtf8(p.readAllStandardOutput()).trimmed().toDouble());
    }
}

// The "/iterations:3/manual_time" names that these registrations produce are the keys used in
// main's ratio.
BENCHMARK(BM_Pillow)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TGIFImage)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--frames=", 9) == 0) g_frames = std::max(1, std::atoi(argv[i] + 9));
    // Must outlive the benchmarks. The frames and both GIFs are removed when main returns.
    QTemporaryDir dir;
    g_dir = dir.path();
    QFile raw(g_dir + QStringLiteral("/frames.rgb"));
    if (!raw.open(QIODevice::WriteOnly)) return 1;
    for (int f = 0; f < g_frames; ++f) {
        g_images.push_back(frame(f));
        // RGB32 holds four bytes per pixel. After converting to RGB888, each row is written as
        // exactly 640 × 3 bytes, giving the packed layout that frombytes reads.
        const QImage rgb = g_images.back().convertToFormat(QImage::Format_RGB888);
        for (int y = 0; y < kHeight; ++y) raw.write(reinterpret_cast<const char*>(rgb.constScanLine(y)), kWidth * 3);
    }
    raw.close();
    kestro::bench::RealTimeRecorder recorder;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks(&recorder);
    benchmark::Shutdown();
    std::printf("frames: %d of %dx%d\n", g_frames, kWidth, kHeight);
    std::printf("TGIFImage vs Pillow save_all: %.2fx (goal at most 1x)\n",
                recorder.ratio("BM_TGIFImage/iterations:3/manual_time", "BM_Pillow/iterations:3/manual_time"));
    return 0;
}
