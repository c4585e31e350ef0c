// Replacing placeholders split over runs in a long document and saving it:
// our document layer against a python3-docx script that makes the same
// document (each paragraph's runs searched as one text, the replacement put
// into the run where the match starts, the other matched characters
// removed). The peer's time includes starting its interpreter, as a script
// doing the job would. Target: at most 0.5 of the peer's time.

#include "platform/docx/Document.h"

#include "../support/RealTimeRecorder.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Passed to the generating script as its paragraph count.
constexpr int kParagraphs = 6000;   // about 300 pages of 60-word paragraphs
// Paragraph i gets the placeholder when i % 3 == 0, so paragraphs 0, 3, …, 5997 get it: 6000 / 3 =
// 2,000 of them.
constexpr int kEvery = 3;           // a placeholder in every third: 2,000
// The generating script splits this over three runs: '{custo' in bold, 'mer_na', then 'me} '.
// Every match therefore spans three runs with different formatting.
const char* kPlaceholder = "{customer_name}";
const char* kReplacement = "Margaret Oakley-Smith";

// Each paragraph opens with a run of the first 150 characters of its text plus a space. Marked
// paragraphs then get the three placeholder runs, the last one carrying the rest of the text. The
// arguments are the output path, the paragraph count and the spacing of the marked paragraphs.
const char* kMake = R"(
import docx, sys
words = ('lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor incididunt ut labore et '
         'dolore magna aliqua ut enim ad minim veniam quis nostrud exercitation ullamco laboris nisi').split()
d = docx.Document()
for i in range(int(sys.argv[2])):
    text = ' '.join(words[(i + k) % len(words)] for k in range(60))
    p = d.add_paragraph(text[:150] + ' ')
    if i % int(sys.argv[3]) == 0:
        p.add_run('{custo').bold = True
        p.add_run('mer_na')
        p.add_run('me} ' + text[150:])
    else:
        p.add_run(text[150:])
d.save(sys.argv[1])
)";

// The search is case-insensitive over the paragraph's joined run text. Each new search starts at
// at + len(repl), so a replacement is never searched again within itself.
const char* kPeer = R"(
import docx, sys
find, repl = sys.argv[3], sys.argv[4]
d = docx.Document(sys.argv[1])
low = find.lower()
for p in d.paragraphs:
    runs = p.runs
    text = ''.join(r.text for r in runs)
    start = 0
    while True:
        at = text.lower().find(low, start)
        if at < 0:
            break
        # the run where the match starts takes the replacement
        pos, first = 0, None
        end = at + len(find)
        for r in runs:
            t = r.text
            a, b = pos, pos + len(t)
            if first is None and a <= at < b:
                first = r
                r.text = t[:at - a] + repl + t[min(end, b) - a:]
            elif first is not None and a < end and b > at:
                r.text = t[max(0, end - a):]
            pos = b
        text = ''.join(r.text for r in runs)
        start = at + len(repl)
d.save(sys.argv[2])
)";

// Built once, through data(). The temporary directory holds the source and both outputs, and it is
// removed when the static is destroyed at exit.
struct Data {
    QTemporaryDir dir;
    QString source, ours, theirs;
    Data()
    {
        source = dir.filePath(QStringLiteral("long.docx"));
        ours = dir.filePath(QStringLiteral("ours.docx"));
        theirs = dir.filePath(QStringLiteral("theirs.docx"));
        QProcess py;
        py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kMake), source,
                                                      QString::number(kParagraphs), QString::number(kEvery)});
        // There is no timeout. On a nonzero exit only Python's stderr is printed, and construction
        // goes on.
        py.waitForFinished(-1);
        if (py.exitCode() != 0) std::fprintf(stderr, "%s\n", py.readAllStandardError().constData());
    }
};

Data& data()
{
    // Constructed on first call. main calls data() before running the benchmarks, so generating
    // the document is never timed.
    static Data d;
    return d;
}

int replaceAll(kestro::docx::Document& d)
{
    const QString find = QString::fromUtf8(kPlaceholder), repl = QString::fromUtf8(kReplacement);
    int n = 0;
    // The value returned by replace is where the next search resumes. The loop ends once find
    // returns a negative position. For this document n should come to 2,000.
    for (int at = d.find(find, 0); at >= 0; at = d.find(find, at))
        at = d.replace(at, int(find.size()), repl), ++n;
    return n;
}

void BM_DocxReplaceAndSave(benchmark::State& s)
{
    int n = 0;
    // Each timed run opens the document, replaces and saves, so parsing and writing are inside the
    // timing. The counter shows the last run's count.
    for (auto _ : s) {
        auto d = kestro::docx::Document::open(data().source);
        n = replaceAll(*d);
        d->save(data().ours);
    }
    s.counters["replaced"] = n;
}

void BM_Python3DocxPeer(benchmark::State& s)
{
    for (auto _ : s) {
        QProcess py;
        py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kPeer), data().source, data().theirs,
                                                      QString::fromUtf8(kPlaceholder), QString::fromUtf8(kReplacement)});
        py.waitForFinished(-1);
        // The timing includes the interpreter's start-up. A failing script marks the benchmark as
        // skipped, with Python's stderr as the message.
        if (py.exitCode() != 0) s.SkipWithError(py.readAllStandardError().constData());
    }
}

// The iteration counts become part of the run names that main passes to times.ratio, so changing
// them means changing those strings too.
BENCHMARK(BM_DocxReplaceAndSave)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Python3DocxPeer)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // A platform already set in the environment is kept. Otherwise the benchmark runs without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    data();
    kestro::bench::RealTimeRecorder times;
    benchmark::RunSpecifiedBenchmarks(&times);
    benchmark::Shutdown();
    // both wrote the same text
    const auto ours = kestro::docx::Document::open(data().ours), theirs = kestro::docx::Document::open(data().theirs);
    // This compares the files written by each side's last run.
    std::printf("same text: %s\n", ours->text() == theirs->text() ? "yes" : "NO");
    if (const double r = times.ratio("BM_DocxReplaceAndSave/iterations:5", "BM_Python3DocxPeer/iterations:3"); r > 0)
        std::printf("ours / python3-docx = %.3f (target at most 0.5)\n", r);
    return 0;
}
