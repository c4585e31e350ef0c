// 100,000 paragraphs added item by item (AddNL in two text styles) and then
// formatted, against inserting the same texts and formats with one
// QTextCursor in one edit block; both laid out in full at the end.

#include "../support/RealTimeRecorder.h"
#include "platform/rtf/TframeRichView.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <benchmark/benchmark.h>

namespace {

constexpr int kItems = 100000;

// Each paragraph's text differs only in its number, so both benchmarks insert the same strings.
QString line(int i) { return QStringLiteral("Paragraph number %1 of the document").arg(i); }

// Set up the frame once: style 0's format made bold is stored in the style number
// GetHypertextStyleNo(0) returns. Odd items then use that style and even items style 0. Each
// iteration clears, adds every item, then formats.
void BM_AddNLThenFormat(benchmark::State& state)
{
    TframeRichView frame;
    frame.resize(800, 600);
    frame.show();
    QTextCharFormat bold = frame.textStyle(0);
    bold.setFontWeight(QFont::Bold);
    const int second = frame.GetHypertextStyleNo(0);
    frame.setTextStyle(second, bold);
    for (auto _ : state) {
        frame.clearDocument();
        for (int i = 0; i < kItems; ++i)
            frame.addText(line(i), i % 2 ? second : 0, 0);
        frame.format();
        // Reading the layout's document size, kept by DoNotOptimize, ends each iteration on the
        // laid-out document.
        benchmark::DoNotOptimize(frame.editor()->document()->documentLayout()->documentSize());
    }
}

// A plain QTextEdit with its own Arial 10 formats, plain and bold alternating as in the other
// benchmark.
void BM_CursorInOneEditBlock(benchmark::State& state)
{
    QTextEdit edit;
    edit.resize(800, 600);
    edit.show();
    QTextCharFormat plain;
    plain.setFontFamilies({QStringLiteral("Arial")});
    plain.setFontPointSize(10);
    QTextCharFormat bold = plain;
    bold.setFontWeight(QFont::Bold);
    for (auto _ : state) {
        QTextDocument* doc = edit.document();
        doc->clear();
        QTextCursor c(doc);
        // One edit block groups all insertions into a single edit of the document.
        c.beginEditBlock();
        for (int i = 0; i < kItems; ++i) {
            // The first text goes into the empty block the cleared document already has, so
            // inserting only before later items gives kItems blocks.
            if (i > 0)
                c.insertBlock();
            c.insertText(line(i), i % 2 ? bold : plain);
        }
        c.endEditBlock();
        benchmark::DoNotOptimize(doc->documentLayout()->documentSize());
    }
}

// Iterations(3) makes the names end in "/iterations:3", as the ratio lookup in main expects.
BENCHMARK(BM_AddNLThenFormat)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CursorInOneEditBlock)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    kestro::bench::RealTimeRecorder reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Divide the AddNL time by the edit-block time. For example, 900 ms against 600 ms gives 1.50,
    // at the target. A ratio that is not positive is not printed.
    const double ratio = reporter.ratio("BM_AddNLThenFormat/iterations:3", "BM_CursorInOneEditBlock/iterations:3");
    if (ratio > 0)
        std::printf("AddNL and Format / one edit block: %.2f (target: at most 1.5)\n", ratio);
    return 0;
}
