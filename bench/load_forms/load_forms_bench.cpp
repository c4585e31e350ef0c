// Loading a generated forms.xml of 50 forms and 2,000 controls of every kind,
// against building the same forms and controls directly in C++ with the same
// properties, event wiring, fonts, tab order and active pages. Prints the
// ratio of the best run of each: the side that runs first also pays the
// process's one-time costs (fonts, style, icons), which a mean counted
// against it alone.

#include "loader/FormsLoader.h"

#include "controls/AssignEvents.h"
#include "controls/TAForm.h"
#include "loader/ControlHeaders.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>

namespace {

constexpr int kForms = 50;
// Every kind twice per form; each page control holds one tab sheet.
const char* const kKinds[] = {"TdbButton", "TdbEdit", "TdbEditCount", "TdbMemo", "TdbCheckBox",
                              "TdbDateTimePicker", "TdbMonthCalendar", "TdbComboBox", "TdbStringGrid",
                              "TdbTreeView", "TdbLabel", "TdbRichEdit", "TdbPanel", "TdbGroupBox",
                              "TdbPageControl", "TdbImage", "TdbImageDataBase", "TdbFileToDatabase", "TdbMap"};

struct ControlSpec {
    QString kind, name;
    int x, y, w, h, tabOrder;
};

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
template <class T> Maker maker() { return [](QWidget* p) { return new T(p); }; }

const std::map<QString, Maker>& makers()
{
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
        if (auto* pc = qobject_cast<TdbPageControl*>(w)) {
            auto* sheet = new TdbTabSheet(pc);
            sheet->setPageControl(pc);
            sheet->setName(c.name + u's');
            sheet->setCaption(QStringLiteral("Page"));
            kestro::AssignEvents(sheet);
        }
        order.emplace_back(c.tabOrder, w);
    }
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QWidget* previous = nullptr;
    for (const auto& [n, w] : order) {
        if (w->focusPolicy() != Qt::NoFocus && previous)
            QWidget::setTabOrder(previous, w);
        if (w->focusPolicy() != Qt::NoFocus)
            previous = w;
    }
    for (QWidget* w : form->findChildren<QWidget*>())
        if (kestro::dbControl(w) && w->metaObject()->className() != QByteArray("TdbTabSheet"))
            applyFont(w);
    for (TdbPageControl* pc : form->findChildren<TdbPageControl*>())
        pc->setActivePageIndex(0);
}

std::vector<std::vector<ControlSpec>>& specs()
{
    static auto s = makeSpecs();
    return s;
}

double g_loaderBest = 0, g_directBest = 0; // seconds

void keepBest(double& best, std::chrono::steady_clock::time_point t0)
{
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (best == 0 || s < best)
        best = s;
}

// Both runs start with an empty event queue, as a program at start-up does.
void drain()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_LoadFormsXml(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("forms.xml"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(makeXml(specs()));
    f.close();
    kestro::loader::LoadOptions options;
    options.screenDpi = 96;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        auto* main = new TAForm;
        const auto r = kestro::loader::loadFormsXml(main, path, options);
        keepBest(g_loaderBest, t0);
        state.PauseTiming();
        if (!r.ok) {
            state.SkipWithError(qPrintable(r.error.text()));
            delete main;
            break;
        }
        drain();
        qDeleteAll(r.forms);
        drain();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kForms * 40);
}

void BM_LoadFormsXml_Direct(benchmark::State& state)
{
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        std::vector<TAForm*> forms;
        for (int i = 0; i < kForms; ++i) {
            auto* form = new TAForm(nullptr);
            form->setObjectName(QStringLiteral("frm%1").arg(i));
            form->setWindowTitle(QStringLiteral("Form %1").arg(i));
            form->resize(800, 600);
            kestro::wireForm(form, i == 0);
            buildDirect(form, specs()[i]);
            forms.push_back(form);
        }
        keepBest(g_directBest, t0);
        state.PauseTiming();
        drain();
        qDeleteAll(forms);
        drain();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kForms * 40);
}

} // namespace

BENCHMARK(BM_LoadFormsXml)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LoadFormsXml_Direct)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (g_loaderBest > 0 && g_directBest > 0)
        std::printf("ratio loader / direct construction = %.2f (target <= 1.5; best of each: %.0f ms, %.0f ms)\n",
                    g_loaderBest / g_directBest, g_loaderBest * 1e3, g_directBest * 1e3);
    return 0;
}
