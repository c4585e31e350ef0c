// Loading a generated forms.xml of 50 forms and 2,000 controls of every kind,
// against building the same forms and controls directly in C++ with the same
// properties, event wiring, fonts, tab order and active pages.
//
// The figure is the median of pairs run side by side (loader, then direct),
// each timed run after an untimed run of its own side, so a load that comes
// and goes falls on both sides of a pair alike and neither side pays for
// caches the other one left cold; the CPU-time ratio is printed beside it.
// The ratio of the best of five runs of each side in a row, as measured
// before, is printed after it: there the side that runs first also pays the
// process's one-time costs (fonts, style, icons).

#include "loader/FormsLoader.h"

#include "controls/AssignEvents.h"
#include "controls/TAForm.h"
#include "loader/ControlHeaders.h"

#include "../support/Median.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <functional>
#include <map>

namespace {

// Each form holds 19 kinds twice, so 38 controls plus one tab sheet in each of its two page
// controls: 40 widgets.
constexpr int kForms = 50;
// Every kind twice per form; each page control holds one tab sheet.
const char* const kKinds[] = {"TdbButton", "TdbEdit", "TdbEditCount", "TdbMemo", "TdbCheckBox",
                              "TdbDateTimePicker", "TdbMonthCalendar", "TdbComboBox", "TdbStringGrid",
                              "TdbTreeView", "TdbLabel", "TdbRichEdit", "TdbPanel", "TdbGroupBox",
                              "TdbPageControl", "TdbImage", "TdbImageDataBase", "TdbFileToDatabase", "TdbMap"};

// One control's generated values, shared by the XML writer and the direct builder so that both
// sides build the same thing.
struct ControlSpec {
    QString kind, name;
    int x, y, w, h, tabOrder;
};

// n runs from 0 to 37 across both copies, so names c0 to c37 are unique within a form. Controls
// sit six to a row: for n = 7, x = 8 + 1*120 = 128 and y = 8 + 1*30 = 38. The tab order is (7*7) %
// 40 = 9. Because 7 and 40 share no factor, the 38 tab orders are all distinct. Every form gets
// the same list.
std::vector<std::vector<ControlSpec>> makeSpecs()
{
    std::vector<std::vector<ControlSpec>> forms(kForms);
    for (auto& form : forms) {
        int n = 0;
        for (int copy = 0; copy < 2; ++copy)
            for (const char* kind : kKinds) {
                form.push_back({QString::fromLatin1(kind), QStringLiteral("c%1").arg(n), 8 + (n % 6) * 120,
                                8 + (n / 6) * 30, 110, 24, (n * 7) % 40});
                ++n;
            }
    }
    return forms;
}

// Each attribute written here matches a setter call in buildDirect. dbOnClick="On<name>"
// corresponds to setProcedure("Click", ...), and a page control gets a child TdbTabSheet named
// <name>s.
QByteArray makeXml(const std::vector<std::vector<ControlSpec>>& forms)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<main>\n");
    for (int f = 0; f < int(forms.size()); ++f) {
        xml += QStringLiteral("<frm%1 Caption=\"Form %1\" Width=\"800\" Height=\"600\">\n").arg(f);
        for (const ControlSpec& c : forms[f]) {
            xml += QStringLiteral("<%1 Name=\"%2\" Left=\"%3\" Top=\"%4\" Width=\"%5\" Height=\"%6\" TabOrder=\"%7\" "
                                  "TabStop=\"True\" Hint=\"hint %2\" ShowHint=\"True\" FontName=\"DejaVu Sans\" "
                                  "FontSize=\"10\" dbOnClick=\"On%2\"")
                       .arg(c.kind, c.name).arg(c.x).arg(c.y).arg(c.w).arg(c.h).arg(c.tabOrder);
            if (c.kind == u"TdbPageControl")
                xml += QStringLiteral("><TdbTabSheet Name=\"%1s\" Caption=\"Page\"/></%2>\n").arg(c.name, c.kind);
            else
                xml += QStringLiteral("/>\n");
        }
        xml += QStringLiteral("</frm%1>\n").arg(f);
    }
    xml += QStringLiteral("</main>\n");
    return xml.toUtf8();
}

using Maker = std::function<QWidget*(QWidget*)>;
// Returns a factory that constructs T with the given parent.
template <class T> Maker maker() { return [](QWidget* p) { return new T(p); }; }

const std::map<QString, Maker>& makers()
{
    // Maps the kind names in kKinds to their classes; "TdbStringGrid" builds a TdbStringGridEx.
    // Looking up a kind that is missing here makes at() throw std::out_of_range.
    static const std::map<QString, Maker> m{
        {"TdbButton", maker<TdbButton>()}, {"TdbEdit", maker<TdbEdit>()}, {"TdbEditCount", maker<TdbEditCount>()},
        {"TdbMemo", maker<TdbMemo>()}, {"TdbCheckBox", maker<TdbCheckBox>()},
        {"TdbDateTimePicker", maker<TdbDateTimePicker>()}, {"TdbMonthCalendar", maker<TdbMonthCalendar>()},
        {"TdbComboBox", maker<TdbComboBox>()}, {"TdbStringGrid", maker<TdbStringGridEx>()},
        {"TdbTreeView", maker<TdbTreeView>()}, {"TdbLabel", maker<TdbLabel>()}, {"TdbRichEdit", maker<TdbRichEdit>()},
        {"TdbPanel", maker<TdbPanel>()}, {"TdbGroupBox", maker<TdbGroupBox>()},
        {"TdbPageControl", maker<TdbPageControl>()}, {"TdbImage", maker<TdbImage>()},
        {"TdbImageDataBase", maker<TdbImageDataBase>()}, {"TdbFileToDatabase", maker<TdbFileToDatabase>()},
        {"TdbMap", maker<TdbMap>()}};
    return m;
}

void applyFont(QWidget* w)
{
    QFont font = w->font();
    font.setFamily(QStringLiteral("DejaVu Sans"));
    font.setPointSize(10);
    w->setFont(font);
    QPalette pal = w->palette();
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(role, Qt::black);
    w->setPalette(pal);
}

void buildDirect(TAForm* form, const std::vector<ControlSpec>& specs)
{
    std::vector<std::pair<int, QWidget*>> order;
    for (const ControlSpec& c : specs) {
        // The form is the parent, so deleting the form also frees every control built here.
        QWidget* w = makers().at(c.kind)(form);
        kestro::DbControl* d = kestro::dbControl(w);
        d->setName(c.name);
        d->setLeft(c.x);
        d->setTop(c.y);
        d->setWidth(c.w);
        d->setHeight(c.h);
        d->setHint(QStringLiteral("hint ") + c.name);
        d->setShowHint(true);
        d->setTabStop(true);
        d->setFontName(QStringLiteral("DejaVu Sans"));
        d->setFontSize(10);
        d->setProcedure(QStringLiteral("Click"), QStringLiteral("On") + c.name);
        kestro::AssignEvents(w);
        // Each page control gets one tab sheet with its events assigned, as the XML's nested
        // TdbTabSheet gives on the loader side.
        if (auto* pc = qobject_cast<TdbPageControl*>(w)) {
            auto* sheet = new TdbTabSheet(pc);
            sheet->setPageControl(pc);
            sheet->setName(c.name + u's');
            sheet->setCaption(QStringLiteral("Page"));
            kestro::AssignEvents(sheet);
        }
        order.emplace_back(c.tabOrder, w);
    }
    // Sorting by tabOrder puts the widgets in tab sequence. The stable sort keeps creation order
    // for any equal values, though makeSpecs gives none.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QWidget* previous = nullptr;
    // Only focusable widgets are chained. previous skips NoFocus widgets, so a label between two
    // edits does not break the chain.
    for (const auto& [n, w] : order) {
        if (w->focusPolicy() != Qt::NoFocus && previous)
            QWidget::setTabOrder(previous, w);
        if (w->focusPolicy() != Qt::NoFocus)
            previous = w;
    }
    // findChildren searches recursively. Every widget that dbControl accepts gets the font, except
    // tab sheets, which are excluded by class name.
    for (QWidget* w : form->findChildren<QWidget*>())
        if (kestro::dbControl(w) && w->metaObject()->className() != QByteArray("TdbTabSheet"))
            applyFont(w);
    for (TdbPageControl* pc : form->findChildren<TdbPageControl*>())
        pc->setActivePageIndex(0);
}

// Built once on first use and shared by makeXml and buildForms.
std::vector<std::vector<ControlSpec>>& specs()
{
    static auto s = makeSpecs();
    return s;
}

// Zero means no run has been kept yet; keepBest relies on that.
double g_loaderBest = 0, g_directBest = 0; // seconds

// Both runs start with an empty event queue, as a program at start-up does.
void drain()
{
    // The plain call does not deliver DeferredDelete events, so the second call, which asks for
    // that type, runs pending deleteLater calls.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct Took {
    double wall = 0, cpu = 0; // seconds
};

// The CPU time of all threads of this process, in seconds.
double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Times `work`, then frees what it built untimed.
template <class Work> Took timed(Work work)
{
    // The CPU clock is read just outside the wall-clock interval, so its window is slightly wider.
    const double cpu0 = cpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    auto forms = work();
    Took took{std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), cpuSeconds() - cpu0};
    // Draining before the delete handles events posted during the build outside the timing.
    // Draining after it lets deferred deletes from the destructors finish before the next run
    // starts.
    drain();
    qDeleteAll(forms);
    drain();
    return took;
}

// The file lives in dir and disappears when the caller's QTemporaryDir is destroyed, so dir must
// outlive every load of path.
QString writeXml(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("forms.xml"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(makeXml(specs()));
    return path;
}

// One load of the file; no forms when it fails.
QList<QWidget*> loadForms(const QString& path)
{
    kestro::loader::LoadOptions options;
    options.screenDpi = 96;
    // The host form is deleted here only when the load fails.
    auto* main = new TAForm;
    const auto r = kestro::loader::loadFormsXml(main, path, options);
    if (!r.ok) {
        std::fprintf(stderr, "%s\n", qPrintable(r.error.text()));
        delete main;
    }
    return r.forms;
}

std::vector<TAForm*> buildForms()
{
    std::vector<TAForm*> forms;
    for (int i = 0; i < kForms; ++i) {
        // Each form is top-level. wireForm gets true only for frm0.
        auto* form = new TAForm(nullptr);
        form->setObjectName(QStringLiteral("frm%1").arg(i));
        form->setWindowTitle(QStringLiteral("Form %1").arg(i));
        form->resize(800, 600);
        kestro::wireForm(form, i == 0);
        buildDirect(form, specs()[i]);
        forms.push_back(form);
    }
    return forms;
}

void keepBest(double& best, double s)
{
    if (best == 0 || s < best)
        best = s;
}

// The XML is written once before the loop, so writing it is never timed. A failed load marks the
// error and stops the remaining iterations.
void BM_LoadFormsXml(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = writeXml(dir);
    for (auto _ : state) {
        bool ok = true;
        const Took t = timed([&] {
            const auto forms = loadForms(path);
            ok = !forms.isEmpty();
            return forms;
        });
        if (!ok) {
            state.SkipWithError("the forms did not load");
            break;
        }
        keepBest(g_loaderBest, t.wall);
        state.SetIterationTime(t.wall);
    }
    // 50 forms * 40 widgets = 2,000 items per iteration.
    state.SetItemsProcessed(state.iterations() * kForms * 40);
}

void BM_LoadFormsXml_Direct(benchmark::State& state)
{
    for (auto _ : state) {
        const Took t = timed(buildForms);
        keepBest(g_directBest, t.wall);
        state.SetIterationTime(t.wall);
    }
    state.SetItemsProcessed(state.iterations() * kForms * 40);
}

std::vector<double> g_pairWall, g_pairCpu; // loader / direct, one per pair

// Each pair runs an untimed loader run, a timed loader run, an untimed direct run and a timed
// direct run. Each timed side thus follows a warm-up of its own kind. A pair with a zero direct
// time is dropped, which avoids dividing by zero.
void BM_LoadFormsXml_Pairs(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = writeXml(dir);
    for (auto _ : state) {
        timed([&] { return loadForms(path); });
        const Took loader = timed([&] { return loadForms(path); });
        timed(buildForms);
        const Took direct = timed(buildForms);
        if (direct.wall > 0 && direct.cpu > 0) {
            g_pairWall.push_back(loader.wall / direct.wall);
            g_pairCpu.push_back(loader.cpu / direct.cpu);
        }
    }
}

} // namespace

// Manual time reports the wall time returned by timed, which excludes freeing. With five
// iterations, keepBest ends up with the best of five.
BENCHMARK(BM_LoadFormsXml)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(BM_LoadFormsXml_Direct)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
constexpr int kPairs = 7;
// This benchmark keeps automatic time, so its reported time covers all four runs and the freeing.
// The printed figure comes from g_pairWall instead.
BENCHMARK(BM_LoadFormsXml_Pairs)->Unit(benchmark::kMillisecond)->Iterations(kPairs);

int main(int argc, char** argv)
{
    // A platform the user set is kept; otherwise the run uses offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (!g_pairWall.empty())
        std::printf("ratio loader / direct construction = %.2f (target at most 1.1; median of %zu pairs side by side, "
                    "CPU time %.2f)\n",
                    kestro::bench::median(g_pairWall), g_pairWall.size(), kestro::bench::median(g_pairCpu));
    if (g_loaderBest > 0 && g_directBest > 0)
        std::printf("best of five runs each, as measured before: %.2f (%.0f ms, %.0f ms)\n", g_loaderBest / g_directBest,
                    g_loaderBest * 1e3, g_directBest * 1e3);
    return 0;
}
