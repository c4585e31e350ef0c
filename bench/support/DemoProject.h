#pragma once
// The demo project as a user meets it: a copy of demo/ whose database holds
// the seed and a number of generated orders, started in this process as the
// program starts it (every piece installed), its main window shown
// offscreen. Boxes and file dialogs are answered by a user of the bench's
// own (BenchUser), who tells the bench when each box shows. The process is
// made as the program's main makes it (the start-up heap's settings shape
// what large blocks cost later). Needs KESTRO_SOURCE_DIR.

#include "platform/chart/ReportChart.h"
#include "platform/ui/DeferredIcon.h"
#include "platform/ui/IdleAccessibility.h"
#include "platform/memory/StartupHeap.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiScreen.h"
#include "database/Globals.h"
#include "platform/sql/SqliteConnection.h"
#include "script/TScript.h"
#include "shell/CsvInstall.h"
#include "shell/ExceptionHandler.h"
#include "shell/DesignerInstall.h"
#include "shell/ProjectArgs.h"
#include "shell/ProjectPictures.h"
#include "shell/Startup.h"
#include "shell/UserInstall.h"
#include "shell/actions/Actions.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QProcess>
#include <QTemporaryDir>

#include <QQueue>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

namespace kestro::bench {

// N of an argument "<prefix>N" (such as "--orders="), else `fallback`.
inline int intArgument(int argc, char** argv, const char* prefix, int fallback)
{
    const std::size_t n = std::strlen(prefix);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], prefix, n) == 0)
            return std::atoi(argv[i] + n);
    return fallback;
}

// Answers each box with its default button at once (an OK box with OK, the
// question whether to stop a long script with No) and each file dialog with
// the next file queued; `onBox` hears of every box as it shows.
class BenchUser : public UiScreen {
public:
    QQueue<QString> files;
    std::function<void(const QString& caption, const QString& text)> onBox;

    MsgButton message(const QString& caption, const QString& text, MsgIcon, MsgButtons, QWidget*, MsgButton def, int,
                      bool) override
    {
        if (onBox)
            onBox(caption, text);
        return def;
    }
    bool inputQuery(const QString&, const QString&, QString&, QWidget*, bool) override { return false; }
    QString openFileName(const QString&, const QString&, const QString&, QWidget*) override { return nextFile(); }
    QStringList openFileNames(const QString&, const QString&, const QString&, QWidget*) override { return {nextFile()}; }
    QString saveFileName(const QString&, const QString&, const QString&, QWidget*, QString*) override { return nextFile(); }
    bool printDialog(const QString&, PrintSetup&, int, QWidget*) override { return false; }
    QString directory(const QString&, const QString&, QWidget*, const DirectoryOptions&) override { return {}; }

private:
    QString nextFile() { return files.isEmpty() ? QString() : files.dequeue(); }
};

class DemoProject {
    // First of all, as the program's main makes them: the heap, then the
    // application, offscreen.
    StartupHeap heap_;
    KestroApplication app_;
    static int& offscreen(int& argc)
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return argc;
    }

public:
    // False from ok() when the copy or the start failed (told on stderr).
    // `orders` generated orders; an argument "--orders=N" asks for N instead.
    DemoProject(int& argc, char** argv, int orders) : app_(offscreen(argc), argv)
    {
        orders = intArgument(argc, argv, "--orders=", orders);
        dir = tmp.path() + QLatin1Char('/');
        // The per-user store and settings folder stay inside the run.
        qputenv("XDG_CONFIG_HOME", (tmp.path() + QStringLiteral("/config")).toUtf8());
        const QString demo = QStringLiteral(KESTRO_SOURCE_DIR "/demo/");
        for (const char* f : {"forms.xml", "tables.ini", "settings.ini", "Script/script.pas", "graphics.dll",
                              "Report/Orders.fr3", "Report/Invoice.fr3"}) {
            QDir().mkpath(QFileInfo(dir + f).absolutePath());
            if (!QFile::copy(demo + f, dir + f)) {
                fail("cannot copy the demo's " + QString::fromLatin1(f));
                return;
            }
        }
        QProcess sqlite3;
        sqlite3.setStandardInputFile(demo + QStringLiteral("seed.sql"));
        sqlite3.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), dir + QStringLiteral("sqlite.db")});
        if (!sqlite3.waitForFinished(60000) || sqlite3.exitCode() != 0) {
            fail(QStringLiteral("the sqlite3 program did not apply the demo's seed"));
            return;
        }
        addOrders(orders);
        // the program's own start, from its main
        installIdleAccessibility();
        QApplication::setFont(QFont(QStringLiteral("Segoe UI"), 9));
        QApplication::setStyle(new DeferredIconStyle);
        installScriptHost();
        installActions();
        installUsers();
        installCsvDialogs();
        installPictures();
        installReportDesigner();
        chart::installReportChart();
        setUiScreen(&user);
        startup = std::make_unique<Startup>(
            parseProjectArgs(QStringList{QStringLiteral("kestro"), QStringLiteral("--project"), dir}, QStringLiteral("/")));
        startup->run();
        if (startup->programEnds()) {
            fail(QStringLiteral("the demo's start-up ended early"));
            return;
        }
        startup->mainWindow()->show();
        QApplication::processEvents();
        heap_.end();
        ok_ = true;
    }
    ~DemoProject()
    {
        if (startup && startup->mainWindow()) {
            startup->mainWindow()->close();
            startup->mainWindow()->leaveProjectFormsAtExit();
        }
        startup.reset();
        setUiScreen(nullptr);
    }
    DemoProject(const DemoProject&) = delete;
    DemoProject& operator=(const DemoProject&) = delete;

    bool ok() const { return ok_; }
    // The rows of `table` in the project's database now.
    static int rows(const QString& table)
    {
        sql::ResultSet rs = currentConnection()->query(QStringLiteral("SELECT COUNT(*) FROM ") + table);
        return rs.next() ? rs.value(0).toInt() : -1;
    }
    TfrmMainKestro* main() const { return startup->mainWindow(); }
    QTemporaryDir tmp;
    QString dir;
    BenchUser user;
    std::unique_ptr<Startup> startup;

private:
    // Orders numbered from 2000 over the seed's customers and products, a
    // tenth with a note, every other one paid.
    void addOrders(int n)
    {
        sql::SqliteConnection c;
        c.open(dir + QStringLiteral("sqlite.db"));
        c.begin();
        constexpr int Batch = 500;
        for (int start = 0; start < n; start += Batch) {
            QString sql = QStringLiteral("INSERT INTO orders (record_count, id_customers, id_products, order_date, "
                                         "quantity, amount, paid, note) VALUES ");
            for (int i = start; i < std::min(n, start + Batch); ++i)
                sql += QStringLiteral("%1(%2,%3,%4,'2024-%5-%6 00:00:00.000',%7,%8,%9,%10)")
                           .arg(i == start ? QString() : QStringLiteral(","))
                           .arg(2000 + i)
                           .arg(i % 4 + 1)
                           .arg(i / 4 % 4 + 1)
                           .arg(i % 12 + 1, 2, 10, QChar(u'0'))
                           .arg(i % 28 + 1, 2, 10, QChar(u'0'))
                           .arg(i % 9 + 1)
                           .arg(0.5 * (i % 200) + 1)
                           .arg(i % 2)
                           .arg(i % 10 ? QStringLiteral("NULL") : QStringLiteral("'note %1'").arg(i));
            c.execute(sql);
        }
        c.commit();
    }
    void fail(const QString& why) { std::fprintf(stderr, "demo project: %s\n", qPrintable(why)); }

    bool ok_ = false;
};

} // namespace kestro::bench
