// The RC5 file form (what EncryptFileRC5 runs) on a 256 MB file, against a
// bare loop that enciphers the same file in place with the same block core,
// reading and writing it in 1 MiB steps with pread/pwrite. Prints both
// rates and the ratio (target: at most 1.2), the median of pairs run side
// by side, with the former figure of one long run each beside it.

#include "../support/RealTimeRecorder.h"

#include "platform/text/Rc5.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

using namespace kestro;

namespace {

constexpr qint64 kFileSize = 256LL << 20;
constexpr std::size_t kStep = 1 << 20;
const QString kKey = QStringLiteral("benchmark key");
const QByteArray kPage = "windows-1252";

struct Data {
    QTemporaryDir dir;
    QString path;
    Data()
    {
        path = dir.filePath(QStringLiteral("data.bin"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return;
        QByteArray chunk(kStep, Qt::Uninitialized);
        for (qsizetype i = 0; i < chunk.size(); ++i) chunk[i] = char(i * 31 + i / 4099);
        for (qint64 written = 0; written < kFileSize; written += chunk.size()) f.write(chunk);
    }
};

Data& data()
{
    static Data d;
    return d;
}

void BM_EncryptFileRC5(benchmark::State& s)
{
    for (auto _ : s)
        if (text::rc5File(data().path, kKey, kPage, text::Rc5Direction::Encrypt) != text::Rc5FileResult::Done)
            s.SkipWithError("file form failed");
    s.SetBytesProcessed(s.iterations() * kFileSize);
}

void BM_BareLoop(benchmark::State& s)
{
    const QByteArray path = QFile::encodeName(data().path);
    std::vector<std::uint8_t> buffer(kStep);
    for (auto _ : s) {
        const text::Rc5 cipher(kKey, kPage);
        const int fd = ::open(path.constData(), O_RDWR);
        if (fd < 0) {
            s.SkipWithError("cannot open");
            break;
        }
        for (off_t at = 0;; at += off_t(kStep)) {
            const ssize_t n = ::pread(fd, buffer.data(), kStep, at);
            if (n <= 0) break;
            cipher.apply(text::Rc5Direction::Encrypt, buffer.data(), std::size_t(n));
            if (::pwrite(fd, buffer.data(), std::size_t(n - n % 8), at) < 0) s.SkipWithError("cannot write");
        }
        ::close(fd);
    }
    s.SetBytesProcessed(s.iterations() * kFileSize);
}

// Each as it always ran (one run of three seconds); the figure comes from
// pairs run side by side after them (registered in main), so a load that
// comes and goes stretches both runs of a pair.
BENCHMARK(BM_EncryptFileRC5)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_BareLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
constexpr int kPairs = 7;

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    data();
    kestro::bench::registerPairs("BM_EncryptFileRC5", BM_EncryptFileRC5, "BM_BareLoop", BM_BareLoop, kPairs,
                                 [](benchmark::internal::Benchmark* b) {
                                     b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
                                 });
    kestro::bench::RealTimeRecorder times;
    benchmark::RunSpecifiedBenchmarks(&times);
    benchmark::Shutdown();
    const double mb = double(kFileSize) / (1 << 20);
    for (const auto& [name, ms] : times.means)
        if (ms > 0 && name.find("/pair:") == std::string::npos)
            std::printf("%s: %.0f MB/s\n", name.c_str(), mb / (ms / 1000.0));
    const std::string shape = "/iterations:2/real_time";
    if (const double r = times.pairedRatio("BM_EncryptFileRC5", "BM_BareLoop", kPairs, shape); r > 0)
        std::printf("file form / bare loop = %.3f (target at most 1.2; median of %d pairs, CPU time %.3f)\n", r,
                    kPairs, times.pairedRatio("BM_EncryptFileRC5", "BM_BareLoop", kPairs, shape, true));
    // the figure as it was measured before the pairs, for comparison
    if (const double r = times.ratio("BM_EncryptFileRC5/min_time:3.000/real_time", "BM_BareLoop/min_time:3.000/real_time"); r > 0)
        std::printf("one run of three seconds each, as measured before: %.3f\n", r);
    return 0;
}
