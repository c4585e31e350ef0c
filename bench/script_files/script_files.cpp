// The file functions on a large tree: GetFilesList over 100,000 files in
// 1,000 folders with '*.txt' against `find DIR -iname '*.txt'`, and
// DirectoryCopy of the tree against `cp -r --reflink=never` (both copy the
// bytes). Real time, since the baselines run as child processes.
#include "script/api/GlobalFunctions.h"
#include "../support/RealTimeRecorder.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// 1,000 folders of 100 files each: 100,000 files.
constexpr int Folders = 1000;
constexpr int FilesPerFolder = 100;

// The temporary directory removes the whole tree when the static is destroyed; matching is the
// count a '*.txt' listing must give.
struct Tree {
    QTemporaryDir dir;
    QString root;
    int matching = 0;
};

// Ten folders of a hundred sub-folders, each with a hundred small files:
// half ".txt", a quarter ".TXT" (the mask ignores case), a quarter ".dat".
Tree& tree()
{
    static Tree t = [] {
        Tree t;
        t.root = t.dir.filePath(QStringLiteral("tree"));
        const QByteArray body(200, 'x');
        for (int f = 0; f < Folders; ++f) {
            // Folder f goes to g(f/100)/d(f%100): f=957 gives g9/d57, and the last, f=999, gives
            // g9/d99.
            const QString folder = QStringLiteral("%1/g%2/d%3").arg(t.root).arg(f / 100).arg(f % 100);
            QDir().mkpath(folder);
            for (int i = 0; i < FilesPerFolder; ++i) {
                // i%4 of 0 or 1 gives "txt", 2 gives "TXT", 3 gives "dat", so 75 files per folder
                // match, 75,000 in all.
                const char* ext = i % 4 == 3 ? "dat" : i % 4 == 2 ? "TXT" : "txt";
                QFile file(QStringLiteral("%1/file%2.%3").arg(folder).arg(i).arg(QLatin1String(ext)));
                file.open(QIODevice::WriteOnly);
                file.write(body);
                if (i % 4 != 3) ++t.matching;
            }
        }
        std::printf("%d files in %d folders, %d matching '*.txt'\n", Folders * FilesPerFolder, Folders, t.matching);
        return t;
    }();
    return t;
}

QByteArray runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // Waits with no timeout and checks no exit status; callers check the output or the copied tree
    // instead.
    p.waitForFinished(-1);
    return p.readAllStandardOutput();
}

void removeCopy(const QString& path) { runTool(QStringLiteral("rm"), {QStringLiteral("-rf"), path}); }

void BM_GetFilesList(benchmark::State& state)
{
    Tree& t = tree();
    qsizetype lines = 0;
    for (auto _ : state) {
        kestro::VariantArray args{kestro::Variant(t.root), kestro::Variant(QStringLiteral("*.txt")), kestro::Variant(true)};
        const QString list = kestro::api::callGlobalFunction(QStringLiteral("GETFILESLIST"), args).toString();
        // One newline is counted per listed file, so the check after the loop expects each entry
        // to end with one.
        lines = list.count(u'\n');
    }
    // Only the last iteration's count is checked; a wrong count marks the run as failed instead of
    // reporting its time.
    if (lines != t.matching) state.SkipWithError("wrong number of files listed");
}

void BM_FindIname(benchmark::State& state)
{
    Tree& t = tree();
    qsizetype lines = 0;
    for (auto _ : state)
        lines = runTool(QStringLiteral("find"), {t.root, QStringLiteral("-iname"), QStringLiteral("*.txt")}).count('\n');
    if (lines != t.matching) state.SkipWithError("find listed another number of files");
}

void BM_DirectoryCopy(benchmark::State& state)
{
    Tree& t = tree();
    const QString dest = t.dir.filePath(QStringLiteral("copy"));
    for (auto _ : state) {
        kestro::VariantArray args{kestro::Variant(t.root), kestro::Variant(dest)};
        kestro::api::callGlobalFunction(QStringLiteral("DIRECTORYCOPY"), args);
        // The check and the removal are paused out of the timing.
        state.PauseTiming();
        // The last file written (f=999, i=99, 99%4=3 so ".dat") shows that the whole tree arrived.
        if (!QFile::exists(dest + QStringLiteral("/g9/d99/file99.dat"))) state.SkipWithError("the tree was not copied");
        removeCopy(dest);
        state.ResumeTiming();
    }
}

void BM_CpR(benchmark::State& state)
{
    Tree& t = tree();
    const QString dest = t.dir.filePath(QStringLiteral("copy"));
    for (auto _ : state) {
        runTool(QStringLiteral("cp"), {QStringLiteral("-r"), QStringLiteral("--reflink=never"), t.root, dest});
        state.PauseTiming();
        if (!QFile::exists(dest + QStringLiteral("/g9/d99/file99.dat"))) state.SkipWithError("cp did not copy the tree");
        // Removing the copy matters: with dest already present, cp -r would copy into dest/tree
        // and the next check would miss.
        removeCopy(dest);
        state.ResumeTiming();
    }
}

// Real time, since the child processes' CPU is not this process's; the copies get only two
// iterations, as each writes 100,000 files.
BENCHMARK(BM_GetFilesList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_FindIname)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_DirectoryCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_CpR)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The mean of the run whose name starts with `name` (its options follow it).
double mean(const kestro::bench::RealTimeRecorder& r, const std::string& name)
{
    // Run names carry their options after a slash (such as iterations and real time), so a name
    // matches exactly or as a prefix followed by '/'; 0 means not found.
    for (const auto& [key, value] : r.means)
        if (key == name || key.rfind(name + "/", 0) == 0) return value;
    return 0;
}

void printRatio(const kestro::bench::RealTimeRecorder& r, const char* ours, const char* bare, const char* target)
{
    const double a = mean(r, ours), b = mean(r, bare);
    if (a > 0 && b > 0) std::printf("%s / %s = %.2f (real time; target at most %s)\n", ours, bare, a / b, target);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Built before the runs so making the tree is in no timed iteration.
    tree();
    kestro::bench::RealTimeRecorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    printRatio(recorder, "BM_GetFilesList", "BM_FindIname", "1.5");
    printRatio(recorder, "BM_DirectoryCopy", "BM_CpR", "1.3");
    benchmark::Shutdown();
    return 0;
}
