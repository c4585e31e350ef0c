// HTTPGetFile of a large file from a loopback server, against the curl
// program fetching the same URL in the same run.

#include "../support/RealTimeRecorder.h"

#include "net/LoopbackServer.h"
#include "script/api/GlobalFunctions.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// 512 MiB, that is 512 * 1024 * 1024 = 536,870,912 bytes, sent to the server as the size query.
constexpr qint64 kSize = 512LL * 1024 * 1024;

// Members are built in declaration order, so server exists before url reads it, and dir exists
// before the two paths are taken from it.
struct Data {
    kestro::test::LoopbackServer server{kestro::test::LoopbackServer::Http};
    QTemporaryDir dir;
    QString url = server.url(QStringLiteral("/large?size=%1").arg(kSize));
    QString ours = dir.filePath(QStringLiteral("ours.bin"));
    QString theirs = dir.filePath(QStringLiteral("curl.bin"));
};

// Built on the first call, which comes in main after the QCoreApplication exists.
Data& data()
{
    static Data d;
    return d;
}

void BM_HTTPGetFile(benchmark::State& state)
{
    for (auto _ : state) {
        // Each iteration writes to the same ours path again; false from HTTPGETFILE marks the run
        // as failed.
        kestro::VariantArray args{kestro::Variant(data().url), kestro::Variant(data().ours)};
        if (!kestro::api::callGlobalFunction(QStringLiteral("HTTPGETFILE"), args).toBool()) state.SkipWithError("download failed");
    }
}

void BM_CurlProgram(benchmark::State& state)
{
    for (auto _ : state) {
        QProcess curl;
        curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), data().theirs, data().url});
        // waitForFinished(-1) waits with no timeout; it also returns false when curl could not be
        // started.
        if (!curl.waitForFinished(-1) || curl.exitCode() != 0) state.SkipWithError("curl failed");
    }
}

BENCHMARK(BM_HTTPGetFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CurlProgram)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!data().server.running()) {
        std::fprintf(stderr, "fixture server: %s\n", qPrintable(data().server.error()));
        return 1;
    }
    kestro::bench::RealTimeRecorder times;
    benchmark::RunSpecifiedBenchmarks(&times);
    benchmark::Shutdown();
    // Both sizes should equal kSize if each side stored the whole body.
    std::printf("sizes: %lld / %lld\n", QFileInfo(data().ours).size(), QFileInfo(data().theirs).size());
    // The names carry the "/iterations:3" suffix that Iterations(3) adds; the line is printed only
    // for a positive ratio.
    if (const double r = times.ratio("BM_HTTPGetFile/iterations:3", "BM_CurlProgram/iterations:3"); r > 0)
        std::printf("HTTPGetFile / curl = %.3f (target at most 1.2)\n", r);
    return 0;
}
