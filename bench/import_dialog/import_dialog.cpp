// The CSV import as a user meets it, against its core on the same file: the
// demo project started offscreen, a file of 100,000 order lines (with the
// line of column names, the customer and product lookups, and ten values
// the import refuses), imported into the demo's orders table
//  - through the dialog: opened from the menu (modal), the file chosen with
//    the open button, the first line taken as names, each column's field
//    picked with the keyboard in the grid's input line, Import clicked, the
//    progress window shown with its log, up to the result box (the list
//    refresh once the box is answered is printed beside);
//  - through the core: the file read and ImportCsv with no hooks.
// Both start from an empty orders table. The figure is the median ratio of
// pairs run side by side; each side's peak memory added over the run is
// printed beside it.
//   import_dialog [--lines=N] [benchmark options]

#include "../support/DemoProject.h"
#include "../support/ProcessMemory.h"
#include "../support/RealTimeRecorder.h"

#include "database/Globals.h"
#include "platform/csv/Csv.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/GridView.h"
#include "shell/CsvImport.h"
#include "shell/ImportDialog.h"
#include "shell/TfrmMainKestro.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

using namespace kestro;

namespace {

int g_lines = 100000;
constexpr int kPairs = 9; // a load that comes and goes swings a single pair by half
constexpr int kRefusedEvery = 10000; // a quantity that is no number
bench::DemoProject* g_demo = nullptr;
QString g_file;
const QStringList kFields{"record_count", "id_customers", "id_products", "order_date",
                          "quantity",     "amount",       "paid",        "note"};

void generate()
{
    std::string out = kFields.join(u',').toStdString() + "\r\n";
    for (int i = 0; i < g_lines; ++i) {
        char date[32];
        std::snprintf(date, sizeof date, "2024-%02d-%02d 00:00:00.000", i % 12 + 1, i % 28 + 1);
        out += std::to_string(5000 + i) + ',' + std::to_string(i % 4 + 1) + ',' + std::to_string(i / 4 % 4 + 1) + ',' +
               date + ',' + (i % kRefusedEvery == 7 ? std::string("n/a") : std::to_string(i % 9 + 1)) + ',' +
               std::to_string(i % 200) + '.' + std::to_string(i % 10) + ',' + (i % 2 ? "yes" : "no") + ',';
        if (i % 10 == 0)
            out += "\"Deliver to the back door, ring " + std::to_string(i % 3 + 1) + "x\"";
        out += "\r\n";
    }
    QFile f(g_file);
    f.open(QIODevice::WriteOnly);
    f.write(out.data(), qint64(out.size()));
}

using Clock = std::chrono::steady_clock;
double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

double g_corePeak = 0, g_dialogPeak = 0;
double g_afterBox = 0; // the list refresh after the result box is answered

void emptyOrders() { currentConnection()->execute(QStringLiteral("DELETE FROM orders")); }

void BM_Core(benchmark::State& state)
{
    for (auto _ : state) {
        emptyOrders();
        bench::RunPeak peak;
        peak.start();
        const auto t0 = Clock::now();
        TCsv csv;
        csv.LoadUtf8File(g_file);
        CsvImportSettings s;
        s.table = QStringLiteral("orders");
        s.columnFields = kFields;
        s.firstRowFieldsName = true;
        const int n = ImportCsv(csv, s, {});
        state.SetIterationTime(since(t0));
        g_corePeak = std::max(g_corePeak, peak.megabytes());
        if (n != g_lines)
            state.SkipWithError("the core did not store every line");
    }
}

template <class T>
T* child(QObject* owner, const char* name)
{
    return owner->findChild<T*>(QString::fromLatin1(name));
}

void choose(QComboBox* box, const QString& text)
{
    const int target = box->findText(text);
    while (box->currentIndex() < target)
        QTest::keyClick(box, Qt::Key_Down);
}

// Timed from the open button's click to the result box.
void BM_Dialog(benchmark::State& state)
{
    TfrmMainKestro* main = g_demo->main();
    auto* d = qobject_cast<TfrmKestroImport*>(main->fixedWindow(FixedWindow::frmKestroImport));
    for (auto _ : state) {
        emptyOrders();
        bench::RunPeak peak;
        peak.start();
        Clock::time_point t0, box;
        double seconds = 0;
        g_demo->user.onBox = [&](const QString&, const QString&) {
            if (seconds > 0)
                return;
            seconds = since(t0);
            box = Clock::now();
            g_dialogPeak = std::max(g_dialogPeak, peak.megabytes());
        };
        QTimer::singleShot(0, d, [&] {
            QApplication::setActiveWindow(d);
            t0 = Clock::now();
            g_demo->user.files.enqueue(g_file);
            QTest::mouseClick(child<QToolButton>(d, "bOpen"), Qt::LeftButton);
            QTest::mouseClick(child<QCheckBox>(d, "chbColumnNamesRow"), Qt::LeftButton);
            auto* g = child<grid::GridView>(d, "GridData");
            for (int c = 0; c < kFields.size(); ++c)
                choose(qobject_cast<QComboBox*>(g->inputEditor(c)), kFields[c]);
            QTest::mouseClick(child<QPushButton>(d, "bImport"), Qt::LeftButton);
            if (seconds > 0)
                g_afterBox = since(box);
            d->progressWindow()->close();
            d->reject();
        });
        main->menuItem(MainMenuItem::mniImportData)->trigger();
        g_demo->user.onBox = {};
        state.SetIterationTime(seconds);
        if (seconds <= 0 || bench::DemoProject::rows(QStringLiteral("orders")) != g_lines)
            state.SkipWithError("the dialog did not store every line");
    }
}

} // namespace

int main(int argc, char** argv)
{
    g_lines = bench::intArgument(argc, argv, "--lines=", g_lines);
    bench::DemoProject demo(argc, argv, 0);
    if (!demo.ok())
        return 1;
    g_demo = &demo;
    g_file = demo.dir + QStringLiteral("orders.csv");
    generate();
    benchmark::Initialize(&argc, argv);
    bench::registerPairs("BM_Core", BM_Core, "BM_Dialog", BM_Dialog, kPairs,
                         [](benchmark::internal::Benchmark* b) {
                             b->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
                         });
    bench::RealTimeRecorder reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ratio = reporter.pairedRatio("BM_Dialog", "BM_Core", kPairs, "/iterations:1/manual_time");
    const double dialog = reporter.pairedMedian("BM_Dialog", kPairs, "/iterations:1/manual_time") / 1000;
    const double core = reporter.pairedMedian("BM_Core", kPairs, "/iterations:1/manual_time") / 1000;
    std::printf("lines: %d, refused values: %d\n", g_lines, (g_lines + kRefusedEvery - 8) / kRefusedEvery);
    std::printf("measured: dialog %.2f s, peak %.1f MB; core %.2f s, peak %.1f MB\n", dialog, g_dialogPeak, core,
                g_corePeak);
    if (ratio > 0)
        std::printf("import dialog / import core: %.2f (median of %d pairs; target at most 1.25)\n", ratio, kPairs);
    if (g_corePeak > 0)
        std::printf("import dialog peak / core peak: %.2f (target under 2)\n", g_dialogPeak / g_corePeak);
    std::printf("after the result box, the list refresh: %.2f s\n", g_afterBox);
    benchmark::Shutdown();
    return 0;
}
