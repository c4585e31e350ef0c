// A prepared 20,000-row report written as XLSX, ODS, ODT and RTF, each
// against a bare writer of the same cells or text: a libxlsxwriter loop,
// pugixml + libzip writing the same content.xml, and the RTF writer on a
// document built beforehand.

#include "../support/RealTimeRecorder.h"
#include "platform/report/Export.h"
#include "platform/report/ExportLayout_p.h"
#include "platform/report/Report.h"
#include "platform/rtf/RtfWriter.h"
#include "platform/sql/SqliteConnection.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <xlsxwriter.h>
#include <zip.h>

#include <map>

using namespace kestro;
using namespace kestro::report;

namespace {

// The number of rows inserted into the table, and so the number of data rows the prepared report
// prints.
constexpr int kRows = 20000;

// Put five memos on one master data band bound to the data set named "R", each showing one column.
// &#34; is an escaped double quote, so the first memo's text reads [R."id"]. Left steps by 135, so
// memo 4 sits at 540.
QByteArray reportXml()
{
    QString data;
    const char* fields[] = {"id", "name", "city", "qty", "price"};
    for (int i = 0; i < 5; ++i)
        data += QStringLiteral("<TfrxMemoView Name=\"M%1\" Left=\"%2\" Top=\"0\" Width=\"130\" Height=\"18\" Text=\"[R.&#34;%3&#34;]\"/>")
                    .arg(i).arg(i * 135).arg(QString::fromLatin1(fields[i]));
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport><TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" "
                           "PaperHeight=\"297\" LeftMargin=\"10\" RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\">"
                           "<TfrxMasterData Name=\"MasterData1\" Top=\"0\" Height=\"18\" DataSetName=\"R\">")
            + data + QStringLiteral("</TfrxMasterData></TfrxReportPage></TfrxReport>"))
        .toUtf8();
}

// Members are destroyed in reverse order of declaration. The report therefore goes before ds,
// whose address it is given in addDataSet, and db goes before dir, which holds its file.
struct Fixture {
    QTemporaryDir dir;
    sql::SqliteConnection db;
    TfrxDBDataset ds;
    TfrxReport report;
    ExportLayout layout;
    Fixture()
    {
        db.open(dir.filePath(QStringLiteral("b.db")));
        db.execute(QStringLiteral("CREATE TABLE t (id INTEGER, name TEXT, city TEXT, qty INTEGER, price REAL)"));
        // Run all inserts in one transaction between begin and commit. For example, i=40 inserts
        // 'Name 40', 'City 3', qty 5 and price 50.
        db.begin();
        for (int i = 0; i < kRows; ++i)
            db.execute(QStringLiteral("INSERT INTO t VALUES (%1, 'Name %1', 'City %2', %3, %4)")
                           .arg(i).arg(i % 37).arg(i % 9 + 1).arg(1.25 * (i % 50)));
        db.commit();
        // The user name "R" must match the data set name used in the memos' expressions.
        ds.setUserName(QStringLiteral("R"));
        ds.setResultSet(db.query(QStringLiteral("SELECT * FROM t ORDER BY id")));
        report.LoadFromText(reportXml());
        report.addDataSet(&ds);
        // Prepare the report once, here. Every export benchmark writes these same prepared pages,
        // and layoutOf yields the pages, rows and cells the bare writers use. None of these return
        // values are checked.
        report.PrepareReport();
        layout = layoutOf(report);
    }
    // Return a path inside the temporary directory, so every output file is removed along with it.
    QString file(const char* name) const { return dir.filePath(QLatin1String(name)); }
};

// The function-local static is built on the first call. That call happens in a benchmark body
// before its timed loop, so the inserts and the preparation are not timed.
Fixture& fixture()
{
    static Fixture f;
    return f;
}

// Configure the filter once. Each iteration then exports the whole prepared report to the same
// file name.
template <class Filter>
void exportWith(benchmark::State& state, const char* name)
{
    Fixture& f = fixture();
    Filter filter;
    // Turning the dialog off makes the export take FileName as given, with no prompt.
    filter.ShowDialog = false;
    filter.FileName = f.file(name);
    for (auto _ : state)
        if (!f.report.Export(&filter)) state.SkipWithError("export failed");
}

void BM_ReportToXlsx(benchmark::State& s) { exportWith<TfrxXLSExport>(s, "r.xlsx"); }
void BM_ReportToOds(benchmark::State& s) { exportWith<TfrxODSExport>(s, "r.ods"); }
void BM_ReportToOdt(benchmark::State& s) { exportWith<TfrxODTExport>(s, "r.odt"); }
void BM_ReportToRtf(benchmark::State& s) { exportWith<TfrxRTFExport>(s, "r.rtf"); }

// Create a new workbook each iteration. The row counter r never resets between pages, so all pages
// stack into one sheet, and each cell lands in its layout column.
void BM_BareXlsx(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        lxw_workbook* wb = workbook_new(f.file("bare.xlsx").toUtf8().constData());
        lxw_worksheet* ws = workbook_add_worksheet(wb, "Report");
        lxw_row_t r = 0;
        for (const LayoutPage& p : f.layout.pages)
            for (const LayoutRow& row : p.rows) {
                for (const LayoutCell& c : row.cells) {
                    double v = 0;
                    // Text that cellNumber accepts is written as a number, anything else as a
                    // UTF-8 string. The nullptr means no cell format.
                    if (cellNumber(c.text, v)) worksheet_write_number(ws, r, lxw_col_t(c.column), v, nullptr);
                    else worksheet_write_string(ws, r, lxw_col_t(c.column), c.text.toUtf8().constData(), nullptr);
                }
                ++r;
            }
        // workbook_close writes the file and frees the workbook and its worksheet.
        workbook_close(wb);
    }
}

// The same content.xml from the cells laid out beforehand, zipped alone.
void bareOdf(benchmark::State& state, bool spreadsheet, const char* name)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        pugi::xml_document doc;
        pugi::xml_node body = doc.append_child("office:document-content").append_child("office:body");
        // A spreadsheet puts rows inside office:spreadsheet/table:table. Text puts one text:p per
        // row directly under office:text.
        pugi::xml_node parent = body.append_child(spreadsheet ? "office:spreadsheet" : "office:text");
        if (spreadsheet) parent = parent.append_child("table:table");
        for (const LayoutPage& p : f.layout.pages)
            for (const LayoutRow& row : p.rows) {
                pugi::xml_node line = parent.append_child(spreadsheet ? "table:table-row" : "text:p");
                // In a spreadsheet, at is the next column to fill. In text, it counts the cells
                // already written on the line.
                int at = 0;
                for (const LayoutCell& c : row.cells) {
                    const std::string t = c.text.toStdString();
                    if (!spreadsheet) {
                        // Put a tab before every cell but the first, so a row of five cells
                        // carries four tabs.
                        if (at++ > 0) line.append_child("text:tab");
                        line.append_child(pugi::node_pcdata).set_value(t.c_str());
                        continue;
                    }
                    // Stand one empty cell in for the skipped columns, repeated when more than one
                    // is skipped. For example, with at=0 and column 3, one empty cell is repeated
                    // 3 times, at becomes 3, the cell is written, and at ends at 4.
                    if (c.column > at) {
                        pugi::xml_node gap = line.append_child("table:table-cell");
                        if (c.column - at > 1) gap.append_attribute("table:number-columns-repeated") = c.column - at;
                        at = c.column;
                    }
                    ++at;
                    pugi::xml_node td = line.append_child("table:table-cell");
                    double v = 0;
                    if (cellNumber(c.text, v)) {
                        td.append_attribute("office:value-type") = "float";
                        // Write the value with up to 15 significant digits in 'g' form, beside the
                        // displayed text in text:p.
                        td.append_attribute("office:value") = QString::number(v, 'g', 15).toStdString().c_str();
                    } else {
                        td.append_attribute("office:value-type") = "string";
                    }
                    td.append_child("text:p").append_child(pugi::node_pcdata).set_value(t.c_str());
                }
            }
        // Collect the serialized XML in memory so it can be handed to libzip as a buffer.
        struct W : pugi::xml_writer {
            std::string out;
            void write(const void* d, size_t n) override { out.append(static_cast<const char*>(d), n); }
        } w;
        doc.save(w, "", pugi::format_raw);
        int err = 0;
        // ZIP_TRUNCATE makes each iteration replace the previous archive. The zip holds only
        // content.xml.
        zip_t* z = zip_open(f.file(name).toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        // With freep set to 0, libzip does not take w.out. The buffer must stay alive until
        // zip_close, which writes the archive, and it does, since w lives to the end of the
        // iteration.
        zip_file_add(z, "content.xml", zip_source_buffer(z, w.out.data(), w.out.size(), 0), ZIP_FL_OVERWRITE);
        zip_close(z);
    }
}

void BM_BareOds(benchmark::State& s) { bareOdf(s, true, "bare.ods"); }
void BM_BareOdt(benchmark::State& s) { bareOdf(s, false, "bare.odt"); }

// Build the QTextDocument once, outside the timed loop, with one block per layout row and its
// cells joined by tabs. Only RTF serialization and the file write are timed.
void BM_BareRtf(benchmark::State& state)
{
    Fixture& f = fixture();
    QTextDocument doc;
    QTextCursor c(&doc);
    for (const LayoutPage& p : f.layout.pages)
        for (const LayoutRow& row : p.rows) {
            QStringList cells;
            for (const LayoutCell& cell : row.cells) cells << cell.text;
            c.insertText(cells.join(u'\t'));
            c.insertBlock();
        }
    for (auto _ : state) {
        // Opening with WriteOnly truncates the file, and the QFile closes it at the end of each
        // iteration.
        QFile out(f.file("bare.rtf"));
        out.open(QIODevice::WriteOnly);
        out.write(rtf::writeRtf(&doc));
    }
}

// Each pair as it always ran (one run of 2 iterations, the first pair also
// paying the process's first writes); the figures come from pairs run side
// by side after them (registered in main).
#define EXPORT_PAIR(Report, Bare)                                    \
    BENCHMARK(Report)->Unit(benchmark::kMillisecond)->Iterations(2); \
    BENCHMARK(Bare)->Unit(benchmark::kMillisecond)->Iterations(2)
// Each pair is registered with Iterations(2), so the names end in "/iterations:2", the suffix main
// uses for the once-run ratios.
EXPORT_PAIR(BM_ReportToXlsx, BM_BareXlsx);
EXPORT_PAIR(BM_ReportToOds, BM_BareOds);
EXPORT_PAIR(BM_ReportToOdt, BM_BareOdt);
EXPORT_PAIR(BM_ReportToRtf, BM_BareRtf);
// The number of side-by-side pairs registered for each kind in main. The paired ratios use the
// same count.
constexpr int kPairs = 5;

// Tie a display name to its report and bare benchmarks. main builds lookup names as "BM_ReportTo"
// or "BM_Bare" plus name, e.g. "BM_BareOds", which must match the names registered above.
struct Kind {
    const char* name;
    void (*report)(benchmark::State&);
    void (*bare)(benchmark::State&);
};
const Kind kKinds[] = {{"Xlsx", BM_ReportToXlsx, BM_BareXlsx},
                       {"Ods", BM_ReportToOds, BM_BareOds},
                       {"Odt", BM_ReportToOdt, BM_BareOdt},
                       {"Rtf", BM_ReportToRtf, BM_BareRtf}};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Register the pairs after Initialize and before RunSpecifiedBenchmarks, so they run after the
    // single runs registered by the macro.
    for (const Kind& k : kKinds)
        kestro::bench::registerPairs(std::string("BM_ReportTo") + k.name, k.report, std::string("BM_Bare") + k.name, k.bare,
                                     kPairs, [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->Iterations(2); });
    kestro::bench::RealTimeRecorder reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const Kind& k : kKinds) {
        const std::string report = std::string("BM_ReportTo") + k.name, bare = std::string("BM_Bare") + k.name;
        // The same pairs give a wall-time ratio here and, with true, a CPU-time ratio on the next
        // line.
        const double ratio = reporter.pairedRatio(report, bare, kPairs, "/iterations:2");
        const double cpu = reporter.pairedRatio(report, bare, kPairs, "/iterations:2", true);
        if (ratio > 0) std::printf("%s: report / bare writer: %.2f (target: at most 1.5)\n", k.name, ratio);
        if (cpu > 0) std::printf("%s: report / bare writer, CPU time: %.2f (target: at most 1.5)\n", k.name, cpu);
        // the figure as it was measured before the pairs, for comparison
        const double once = reporter.ratio(report + "/iterations:2", bare + "/iterations:2");
        const double onceCpu = reporter.cpuRatio(report + "/iterations:2", bare + "/iterations:2");
        if (once > 0) std::printf("%s: one run of 2 iterations, as measured before: %.2f, CPU time %.2f\n", k.name, once, onceCpu);
    }
    benchmark::Shutdown();
    return 0;
}
