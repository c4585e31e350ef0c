// A 20,000-row report (six memos per row, a group per 100 rows with sums,
// page header and footer) prepared and written to PDF, against drawing the
// same texts at the same places straight on a QPdfWriter.

#include "../support/RealTimeRecorder.h"
#include "platform/report/Report.h"
#include "platform/sql/SqliteConnection.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPageSize>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

using namespace kestro;
using namespace kestro::report;

namespace {

constexpr int kRows = 20000;

// HTML-escape the text so quotes and angle brackets in expressions stay valid inside the
// attribute. For example, the sum memo's <R."total"> becomes &lt;R.&quot;total&quot;&gt;.
QString memo(int i, const QString& text, double left, double width, const QString& extra = {})
{
    return QStringLiteral("<TfrxMemoView Name=\"M%1\" Left=\"%2\" Top=\"0\" Width=\"%3\" Height=\"18\" Text=\"%4\" %5/>")
        .arg(i).arg(left).arg(width).arg(text.toHtmlEscaped(), extra);
}

// Place six data memos 115 apart with a width of 112, the last three right-aligned. The group
// header breaks on grp, and the footer sums total over MasterData1.
QByteArray reportXml()
{
    QString data;
    const char* fields[] = {"id", "name", "city", "qty", "price", "total"};
    for (int i = 0; i < 6; ++i)
        data += memo(i, QStringLiteral("[R.\"%1\"]").arg(QString::fromLatin1(fields[i])), i * 115, 112,
                     i >= 3 ? QStringLiteral("HAlign=\"haRight\"") : QString());
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport><TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" "
                           "PaperHeight=\"297\" LeftMargin=\"10\" RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\">"
                           "<TfrxPageHeader Name=\"PH\" Top=\"0\" Height=\"22\">")
            + memo(10, QStringLiteral("Orders"), 0, 300) + QStringLiteral("</TfrxPageHeader>"
            "<TfrxGroupHeader Name=\"GH\" Top=\"30\" Height=\"20\" Condition=\"R.&#34;grp&#34;\">")
            + memo(11, QStringLiteral("Group [R.\"grp\"]"), 0, 300) + QStringLiteral("</TfrxGroupHeader>"
            "<TfrxMasterData Name=\"MasterData1\" Top=\"60\" Height=\"18\" DataSetName=\"R\">") + data + QStringLiteral("</TfrxMasterData>"
            "<TfrxGroupFooter Name=\"GF\" Top=\"90\" Height=\"20\">")
            + memo(12, QStringLiteral("Sum [SUM(<R.\"total\">, MasterData1)]"), 400, 300, QStringLiteral("HAlign=\"haRight\""))
            + QStringLiteral("</TfrxGroupFooter><TfrxPageFooter Name=\"PF\" Top=\"120\" Height=\"20\">")
            + memo(13, QStringLiteral("Page [Page#]"), 0, 300) + QStringLiteral("</TfrxPageFooter></TfrxReportPage></TfrxReport>"))
        .toUtf8();
}

// xml is built once, at member initialization. The constructor fills the table in one transaction.
struct Fixture {
    QTemporaryDir dir;
    sql::SqliteConnection db;
    QByteArray xml = reportXml();
    Fixture()
    {
        db.open(dir.filePath(QStringLiteral("b.db")));
        db.execute(QStringLiteral("CREATE TABLE t (id INTEGER, grp INTEGER, name TEXT, city TEXT, qty INTEGER, price REAL, total REAL)"));
        db.begin();
        // grp is i/100, so groups change every 100 rows, and total is qty times price. For
        // example, i=123 gives grp 1, qty 7, price 28.75 and total 201.25.
        for (int i = 0; i < kRows; ++i)
            db.execute(QStringLiteral("INSERT INTO t VALUES (%1, %2, 'Name %1', 'City %3', %4, %5, %6)")
                           .arg(i).arg(i / 100).arg(i % 37).arg(i % 9 + 1).arg(1.25 * (i % 50)).arg((i % 9 + 1) * 1.25 * (i % 50)));
        db.commit();
    }
    // Run the query anew on each call, so each caller gets its own result set from the first row.
    sql::ResultSet rows() { return db.query(QStringLiteral("SELECT * FROM t ORDER BY id")); }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// The data set and report are built inside the loop, so loading, preparing and PDF export are all
// timed. The page count from the last iteration becomes the counter.
void BM_ReportToPdf(benchmark::State& state)
{
    Fixture& f = fixture();
    int pages = 0;
    for (auto _ : state) {
        TfrxDBDataset ds;
        ds.setUserName(QStringLiteral("R"));
        ds.setResultSet(f.rows());
        TfrxReport r;
        r.LoadFromText(f.xml);
        r.addDataSet(&ds);
        // Because of the short-circuit, the PDF is written only when preparation succeeds. Either
        // failure errors the run.
        if (!r.PrepareReport() || !r.exportPdf(f.dir.filePath(QStringLiteral("r.pdf")))) state.SkipWithError("report failed");
        pages = int(r.preparedPages().size());
    }
    state.counters["pages"] = pages;
}

// The same texts at the same places, positions computed beforehand.
void BM_BareDrawing(benchmark::State& state)
{
    Fixture& f = fixture();
    TfrxDBDataset ds;
    ds.setUserName(QStringLiteral("R"));
    ds.setResultSet(f.rows());
    TfrxReport r;
    r.LoadFromText(f.xml);
    r.addDataSet(&ds);
    r.PrepareReport();
    struct Text { QRectF rect; QString text; int flags; };
    QVector<QVector<Text>> pages;
    for (const auto& p : r.preparedPages()) {
        QVector<Text> t;
        for (const auto& it : p.items)
            t.append({it.rect.adjusted(2, 1, -2, -1), it.text, (it.hAlign == 1 ? Qt::AlignRight : Qt::AlignLeft) | Qt::TextWordWrap});
        pages.append(t);
    }
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    for (auto _ : state) {
        QPdfWriter w(f.dir.filePath(QStringLiteral("bare.pdf")));
        // At 1200 dpi, scaling by 1200/96 maps 96 user units to 1200 device units. For example, a
        // rectangle at x=96 is drawn one inch in.
        w.setResolution(1200);
        w.setPageMargins(QMarginsF(0, 0, 0, 0));
        w.setPageSize(QPageSize(QPageSize::A4));
        QPainter p(&w);
        p.scale(1200 / 96.0, 1200 / 96.0);
        for (int i = 0; i < pages.size(); ++i) {
            // QPdfWriter starts with a page open, so newPage comes only before the second and
            // later pages.
            if (i) w.newPage();
            // Set the font and pen again at the start of each page.
            p.setFont(font);
            p.setPen(Qt::black);
            for (const Text& t : pages[i]) p.drawText(t.rect, t.flags, t.text);
        }
    }
    state.counters["pages"] = int(pages.size());
}

// Each as it always ran (one run of 2 iterations); the figure comes from
// pairs run side by side after them (registered in main).
BENCHMARK(BM_ReportToPdf)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_BareDrawing)->Unit(benchmark::kMillisecond)->Iterations(2);
constexpr int kPairs = 5;

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The pairs use Iterations(1), unlike the two-iteration single runs, so their names end in
    // "/iterations:1", as the paired lookups below expect.
    kestro::bench::registerPairs("BM_ReportToPdf", BM_ReportToPdf, "BM_BareDrawing", BM_BareDrawing, kPairs,
                                 [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->Iterations(1); });
    kestro::bench::RealTimeRecorder reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ratio = reporter.pairedRatio("BM_ReportToPdf", "BM_BareDrawing", kPairs, "/iterations:1");
    const double cpu = reporter.pairedRatio("BM_ReportToPdf", "BM_BareDrawing", kPairs, "/iterations:1", true);
    // the figure as it was measured before the pairs, for comparison
    const double once = reporter.ratio("BM_ReportToPdf/iterations:2", "BM_BareDrawing/iterations:2");
    const double onceCpu = reporter.cpuRatio("BM_ReportToPdf/iterations:2", "BM_BareDrawing/iterations:2");
    // Read usage after all runs, so ru_maxrss is the peak over the whole process. Dividing by 1024
    // treats it as kilobytes, as Linux reports it.
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    if (ratio > 0) std::printf("report / bare drawing: %.2f (target: at most 2)\n", ratio);
    if (cpu > 0) std::printf("report / bare drawing, CPU time: %.2f (target: at most 2)\n", cpu);
    if (once > 0) std::printf("one run of 2 iterations, as measured before: %.2f, CPU time %.2f\n", once, onceCpu);
    // Print peak memory unconditionally, even when no ratio was printed.
    std::printf("peak memory: %.1f MB\n", u.ru_maxrss / 1024.0);
    benchmark::Shutdown();
    return 0;
}
