// kestro --project on a generated project of 50 forms and 2,000 controls over
// an SQLite database of 20 lookup tables of 1,000 rows (every lookup combo
// box and tree bound to one of them), from process start until the main
// window is shown and closed, against an empty Qt Widgets program showing one
// window. Goal: the difference at most 100 ms.

#include "platform/sql/SqliteConnection.h"

#include "../support/Median.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

constexpr int kForms = 50;
constexpr int kControlsPerForm = 40;
constexpr int kLookups = 20;
constexpr int kRows = 1000;

QString lookup(int i) { return QStringLiteral("lookup%1").arg(i % kLookups); }

// One form's 40 controls: labels, edits, lookup combo boxes, a tree, check
// boxes, memos, date pickers, a grid and buttons.
QString formControls(int form)
{
    QString x;
    int n = 0;
    auto pos = [&n] {
        const int i = n++;
        return QStringLiteral("Left=\"%1\" Top=\"%2\" Width=\"120\" Height=\"23\"").arg(10 + (i % 4) * 130).arg(10 + (i / 4) * 28);
    };
    for (int i = 0; i < 10; ++i)
        x += QStringLiteral("<TdbLabel Name=\"lbl%1\" Caption=\"Label %1\" %2/>\n").arg(i).arg(pos());
    for (int i = 0; i < 8; ++i)
        x += QStringLiteral("<TdbEdit Name=\"edt%1\" dbTable=\"main\" dbField=\"f%1\" %2/>\n").arg(i).arg(pos());
    for (int i = 0; i < 8; ++i)
        x += QStringLiteral("<TdbComboBox Name=\"cmb%1\" dbForeignKey=\"%2\" dbField=\"name\" %3/>\n")
                 .arg(i)
                 .arg(lookup(form * 8 + i), pos());
    x += QStringLiteral("<TdbTreeView Name=\"tree\" dbForeignKey=\"%1.id\" dbFieldParentID=\"parent_id\" "
                        "dbListFields=\"%1.name\" %2/>\n")
             .arg(lookup(form), pos());
    for (int i = 0; i < 4; ++i)
        x += QStringLiteral("<TdbCheckBox Name=\"chk%1\" Caption=\"Check\" dbTable=\"main\" dbField=\"b%1\" %2/>\n").arg(i).arg(pos());
    for (int i = 0; i < 2; ++i)
        x += QStringLiteral("<TdbMemo Name=\"mem%1\" dbTable=\"main\" dbField=\"m%1\" %2/>\n").arg(i).arg(pos());
    for (int i = 0; i < 3; ++i)
        x += QStringLiteral("<TdbDateTimePicker Name=\"dtp%1\" dbTable=\"main\" dbField=\"d%1\" %2/>\n").arg(i).arg(pos());
    x += QStringLiteral("<TdbStringGrid Name=\"grid\" dbGeneralTable=\"main\" dbListFields=\"main.f0,main.f1\" %1/>\n").arg(pos());
    for (int i = 0; i < 3; ++i)
        x += QStringLiteral("<TdbButton Name=\"btn%1\" Caption=\"Go\" dbActionType=\"adbSearch\" %2/>\n").arg(i).arg(pos());
    return x;
}

struct Project {
    QTemporaryDir tmp;
    QString dir;

    Project()
    {
        // STARTUP_BENCH_DIR keeps the generated project for profiling.
        const QString keep = qEnvironmentVariable("STARTUP_BENCH_DIR");
        dir = (keep.isEmpty() ? tmp.path() : keep) + QLatin1Char('/');
        QDir().mkpath(dir);
        QFile::remove(dir + QStringLiteral("sqlite.db"));
        QString forms = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<main>\n");
        for (int f = 0; f < kForms; ++f) {
            forms += QStringLiteral("<frm%1 Caption=\"Form %1\" Width=\"560\" Height=\"340\">\n").arg(f);
            forms += formControls(f);
            forms += QStringLiteral("</frm%1>\n").arg(f);
        }
        forms += QStringLiteral("</main>\n");
        write("forms.xml", forms.toUtf8());

        QByteArray tables = "[main]\n";
        for (int i = 0; i < 8; ++i)
            tables += "_f" + QByteArray::number(i) + "=TEXT\n";
        for (int i = 0; i < 4; ++i)
            tables += "_b" + QByteArray::number(i) + "=BOOLEAN\n";
        tables += "_m0=TEXT\n_m1=TEXT\n_d0=DATE\n_d1=DATE\n_d2=DATE\n";
        for (int t = 0; t < kLookups; ++t)
            tables += "\n[lookup" + QByteArray::number(t) + "]\n-name=TEXT\n_parent_id=INTEGER\nisdictionary=1\n";
        write("tables.ini", tables);
        write("settings.ini", "[Options]\n");

        kestro::sql::SqliteConnection c;
        c.open(dir + QStringLiteral("sqlite.db"));
        kestro::sql::Transaction tx(c);
        c.execute(QStringLiteral("CREATE TABLE main (id INTEGER PRIMARY KEY, f0 TEXT, f1 TEXT)"));
        for (int t = 0; t < kLookups; ++t) {
            c.execute(QStringLiteral("CREATE TABLE lookup%1 (id INTEGER PRIMARY KEY, name TEXT NOT NULL, parent_id INTEGER)").arg(t));
            // the trees show them nested: each row under one of the first tenth
            for (int r = 0; r < kRows; ++r)
                c.execute(QStringLiteral("INSERT INTO lookup%1 (name, parent_id) VALUES ('Item %2', %3)")
                              .arg(t)
                              .arg(r)
                              .arg(r < kRows / 10 ? QStringLiteral("NULL") : QString::number(1 + r % (kRows / 10))));
        }
        tx.commit();
    }

    void write(const char* name, const QByteArray& content)
    {
        QFile f(dir + QLatin1String(name));
        f.open(QIODevice::WriteOnly);
        f.write(content);
    }
};

Project& project()
{
    static Project p;
    return p;
}

int run(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double emptyMs = 0, kestroMs = 0;

// The median of the runs: on a shared machine a few runs are slowed by
// others, and the mean would follow them.
void measure(benchmark::State& state, const std::vector<std::string>& args, double& medianMs)
{
    std::vector<double> runs;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const int rc = run(args);
        const auto t1 = std::chrono::steady_clock::now();
        if (rc != 0) {
            state.SkipWithError("the probe failed");
            return;
        }
        runs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    if (!runs.empty())
        medianMs = kestro::bench::median(runs);
}

void BM_EmptyWidgetsProgram(benchmark::State& state) { measure(state, {PROBE_EMPTY}, emptyMs); }

void BM_KestroStartup(benchmark::State& state)
{
    measure(state, {PROBE_KESTRO, "--project", project().dir.toStdString()}, kestroMs);
}

BENCHMARK(BM_EmptyWidgetsProgram)->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_KestroStartup)->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // A box would wait for a person; log and answer it instead.
    setenv("KESTRO_UI_LOG", "/dev/null", 0);
    project();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("medians of the runs\nempty Qt Widgets program: %.1f ms\nkestro --project (50 forms, 2000 controls): %.1f ms\n"
                "difference: %.1f ms (goal: at most 100 ms)\n",
                emptyMs, kestroMs, kestroMs - emptyMs);
    return 0;
}
