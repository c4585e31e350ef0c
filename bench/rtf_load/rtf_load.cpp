// Reading and writing a large RTF document against QTextDocument's own HTML
// path for the same content; pictures measured on their own.
#include "platform/rtf/RtfReader.h"
#include "platform/rtf/RtfWriter.h"

#include <benchmark/benchmark.h>
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>
#include <cstdio>
#include <map>
#include <memory>

namespace {

// Twenty words, some with letters outside ASCII (Cyrillic, a German sharp s and umlaut), so the
// written RTF and HTML both carry non-ASCII text; build picks among them by index.
const QString kWords[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing", "elit",
                          "sed", "do", "eiusmod", "tempor", "incididunt", "ut", "labore", "dolore", "magna",
                          "Привет", "мир", "Größe"};

// Each picture is stored as a document resource under its own name, and the inserted image format
// refers to it by that name with the image's size.
void addPictures(QTextDocument& doc, QTextCursor& c, int count)
{
    for (int picture = 0; picture < count; ++picture) {
        QImage img(120, 80, QImage::Format_RGB32);
        // The pixel colours depend on the picture index, so no two pictures are alike: for picture
        // 3 at x=1, y=2 the colour is red (2+3)&255=5, green 6, blue 1^2=3.
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                img.setPixel(x, y, qRgb((x * 2 + picture) & 255, (y * 3) & 255, (x ^ y) & 255));
        const QString name = QStringLiteral("bench:%1").arg(picture);
        doc.addResource(QTextDocument::ImageResource, QUrl(name), img);
        QTextImageFormat f;
        f.setName(name);
        f.setWidth(img.width());
        f.setHeight(img.height());
        c.insertImage(f);
        // A new block after each image puts every picture on a line of its own.
        c.insertBlock();
    }
}

// 20,000 formatted paragraphs and 50 tables.
void build(QTextDocument& doc)
{
    // A fixed seed gives the same word sequence on every run, so sizes and timings can be compared
    // between runs.
    QRandomGenerator rng(42);
    QTextCursor c(&doc);
    QTextCharFormat plain, bold, link;
    plain.setFontFamilies({QStringLiteral("Arial")});
    plain.setFontPointSize(10);
    // bold and link start as copies of plain, so all three share font family and size and differ
    // only in what is set after.
    bold = plain;
    bold.setFontWeight(QFont::Bold);
    bold.setForeground(QColor(200, 0, 0));
    link = plain;
    link.setAnchor(true);
    link.setAnchorHref(QStringLiteral("https://example.org/page"));
    link.setFontUnderline(true);
    for (int p = 0; p < 20000; ++p) {
        // The cursor starts in the document's existing first block, so a block is added only from
        // the second paragraph on, giving 20,000 blocks in all.
        if (p > 0)
            c.insertBlock();
        QTextBlockFormat bf;
        // Alignment cycles with p: p=4 gives 4%3=1, justified.
        bf.setAlignment(p % 3 == 0 ? Qt::AlignLeft : (p % 3 == 1 ? Qt::AlignJustify : Qt::AlignHCenter));
        bf.setBottomMargin(4);
        c.setBlockFormat(bf);
        for (int w = 0; w < 8; ++w) {
            const QString word = kWords[rng.bounded(int(std::size(kWords)))] + u' ';
            // Of the eight words, w=3 is bold (3%5==3) and w=6 is a link; the rest are plain.
            c.insertText(word, w % 5 == 3 ? bold : (w == 6 ? link : plain));
        }
        // True for p=200, 600, …, 19800, which is 50 tables.
        if (p % 400 == 200) {
            QTextTable* t = c.insertTable(5, 4);
            for (int r = 0; r < 5; ++r)
                for (int k = 0; k < 4; ++k)
                    t->cellAt(r, k).firstCursorPosition().insertText(QStringLiteral("cell %1.%2").arg(r).arg(k), plain);
            // insertTable leaves the cursor in the table's first cell; moving to End puts it after
            // the table so the next block follows it.
            c.movePosition(QTextCursor::End);
        }
    }
}

struct Data {
    QByteArray rtf, rtfPictures;
    QString html;
    std::unique_ptr<QTextDocument> doc, docPictures;
};

Data& data()
{
    // The lambda runs once, on the first call; main makes that call before any benchmark, so
    // building, writing and the size line are never timed.
    static Data d = [] {
        Data x;
        x.doc = std::make_unique<QTextDocument>();
        build(*x.doc);
        // The 20 pictures on their own, measured on a line of their own.
        x.docPictures = std::make_unique<QTextDocument>();
        QTextCursor c(x.docPictures.get());
        addPictures(*x.docPictures, c, 20);
        x.rtf = kestro::rtf::writeRtf(x.doc.get());
        x.rtfPictures = kestro::rtf::writeRtf(x.docPictures.get());
        // The HTML comes from the same document, so both readers get the same content.
        x.html = x.doc->toHtml();
        std::printf("RTF %.1f MB, 20 pictures %.2f MB, HTML %.1f MB\n", x.rtf.size() / 1e6,
                    x.rtfPictures.size() / 1e6, x.html.toUtf8().size() / 1e6);
        return x;
    }();
    return d;
}

void BM_ReadRtf(benchmark::State& s)
{
    for (auto _ : s) {
        // A fresh document each iteration, on both read sides alike, so every load starts from
        // empty.
        QTextDocument doc;
        kestro::rtf::loadRtf(&doc, data().rtf);
        benchmark::DoNotOptimize(doc.characterCount());
    }
}
void BM_ReadHtml(benchmark::State& s)
{
    for (auto _ : s) {
        QTextDocument doc;
        doc.setHtml(data().html);
        benchmark::DoNotOptimize(doc.characterCount());
    }
}
void BM_WriteRtf(benchmark::State& s)
{
    for (auto _ : s)
        benchmark::DoNotOptimize(kestro::rtf::writeRtf(data().doc.get()).size());
}
void BM_WriteHtml(benchmark::State& s)
{
    for (auto _ : s)
        benchmark::DoNotOptimize(data().doc->toHtml().size());
}
void BM_ReadPictures(benchmark::State& s)
{
    for (auto _ : s) {
        QTextDocument doc;
        kestro::rtf::loadRtf(&doc, data().rtfPictures);
        benchmark::DoNotOptimize(doc.characterCount());
    }
}
void BM_WritePictures(benchmark::State& s)
{
    for (auto _ : s)
        benchmark::DoNotOptimize(kestro::rtf::writeRtf(data().docPictures.get()).size());
}

BENCHMARK(BM_ReadRtf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadHtml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteRtf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteHtml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPictures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePictures)->Unit(benchmark::kMillisecond);

// Prints each run and, at the end, the ratios the target is stated in.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Keeps each run's adjusted real time, which is in the run's display unit (milliseconds here),
    // before the runs go on to the console output.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            times_[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        // The base class finishes its table first, so the ratios print after it.
        ConsoleReporter::Finalize();
        auto ratio = [&](const char* a, const char* b) {
            // A ratio is printed only when both runs were recorded and the divisor is positive, so
            // a filter that leaves one out prints nothing.
            if (times_.count(a) && times_.count(b) && times_[b] > 0)
                std::printf("%s / %s = %.2f (target at most 1.50)\n", a, b, times_[a] / times_[b]);
        };
        ratio("BM_ReadRtf", "BM_ReadHtml");
        ratio("BM_WriteRtf", "BM_WriteHtml");
        if (times_.count("BM_ReadPictures") && times_.count("BM_WritePictures"))
            std::printf("20 pictures alone: read %.1f ms, write %.1f ms\n", times_["BM_ReadPictures"],
                        times_["BM_WritePictures"]);
    }

private:
    std::map<std::string, double> times_;
};

} // namespace

int main(int argc, char** argv)
{
    // Offscreen is set only when the caller chose no platform, so the QGuiApplication can start
    // without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Builds the inputs before the runs so no benchmark's first iteration pays for them.
    data();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
