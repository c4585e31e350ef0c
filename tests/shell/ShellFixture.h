#pragma once
// Fixture project folders for start-up tests: a forms.xml with one main form
// (its attributes given), tables.ini and settings.ini, started in-process
// with the box log and its answers.

#include "controls/Events.h"
#include "database/Globals.h"
#include "database/Settings.h"
#include "mysql/MySqlTestServer.h"
#include "platform/sql/Connection.h"
#include "platform/sql/ResultSet.h"
#include "platform/ui/Ui.h"
#include "shell/ShellPieces.h"
#include "shell/Startup.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace kestro::test {

// The first row a statement reads, each cell as text ("<null>" for NULL);
// empty when it reads none.
inline QStringList firstRow(sql::Connection* c, const QString& sql)
{
    QStringList out;
    sql::ResultSet rs = c->query(sql);
    if (!rs.next())
        return out;
    for (int i = 0; i < rs.columnCount(); ++i)
        out << (rs.isNull(i) ? QStringLiteral("<null>") : rs.value(i).toString());
    return out;
}

struct Box {
    QString caption;
    QString text;
    QString icon;
};

inline const char* kTables = "[customers]\n-name=TEXT\n_city=TEXT\n\n[orders]\n+id_customers=customers\n_qty=INTEGER\n";

class ProjectFolder {
public:
    ProjectFolder()
    {
        dir = tmp.path() + QLatin1Char('/');
        // The per-user store and settings folder stay inside the test.
        qputenv("XDG_CONFIG_HOME", (tmp.path() + QStringLiteral("/config")).toUtf8());
        log = tmp.path() + QStringLiteral("/ui.jsonl");
        write("tables.ini", kTables);
        write("settings.ini", "[Options]\n");
        setMainForm(QString());
    }
    ~ProjectFolder()
    {
        startup.reset();
        Ui::setLogForTests(QString(), {});
        shellPieces() = ShellPieces{};
    }

    void write(const QString& name, const QByteArray& content)
    {
        QDir().mkpath(QFileInfo(dir + name).absolutePath());
        QFile f(dir + name);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(content);
    }
    // The main form element with extra attributes and inner XML.
    void setMainForm(const QString& attributes, const QString& inner = QString())
    {
        write("forms.xml", QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<main>\n"
                                          "  <frmMain Caption=\"Test\" Width=\"400\" Height=\"300\" %1>%2</frmMain>\n"
                                          "</main>\n")
                               .arg(attributes, inner)
                               .toUtf8());
    }

    // Starts the project; `answers` answer its boxes in order.
    Startup& start(const QStringList& answers = {}, const QStringList& extraArgs = {})
    {
        QFile::remove(log);
        Ui::setLogForTests(log, answers);
        startup.reset();
        startup = std::make_unique<Startup>(parseProjectArgs(QStringList{"kestro", "--project", dir} + extraArgs, "/"));
        startup->run();
        return *startup;
    }

    QList<Box> boxes() const
    {
        QList<Box> out;
        QFile f(log);
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray& line : f.readAll().split('\n')) {
            if (line.trimmed().isEmpty())
                continue;
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            out.append({o.value("caption").toString(), o.value("text").toString(), o.value("icon").toString()});
        }
        return out;
    }

    QTemporaryDir tmp;
    QString dir;
    QString log;
    std::unique_ptr<Startup> startup;
};

// Counts the refills of the lists, seen on a tree of the main form whose
// procedure makes its refill run at once and raise its change.
struct WatchedLists : EventSink {
    int refills = 0;
    WatchedLists(ProjectFolder& p, const QString& mainAttrs)
    {
        p.write("tables.ini", QByteArray(kTables) + "\n[regions]\n-name=TEXT\n_parent=INTEGER\n");
        p.setMainForm(mainAttrs, QStringLiteral("<TdbTreeView Name=\"treeWatched\" dbForeignKey=\"regions.id\" "
                                                "dbFieldParentID=\"parent\" dbListFields=\"regions.name\" "
                                                "dbOnChange=\"RegionsChanged\"/>"));
        setEventSink(this);
    }
    ~WatchedLists() override { setEventSink(nullptr); }
    void handle(const QString& handler, QObject*, VariantArray&) override { refills += handler == u"OnGridChange"; }
};

// The demo project's files in the folder (its database is made at start-up).
inline void copyDemoProject(ProjectFolder& p)
{
    const QString demo = QStringLiteral(KESTRO_SOURCE_DIR "/demo/");
    for (const char* f : {"forms.xml", "tables.ini", "settings.ini", "Script/script.pas", "graphics.dll"}) {
        QFile::remove(p.dir + f);
        QDir().mkpath(QFileInfo(p.dir + f).absolutePath());
        ASSERT_TRUE(QFile::copy(demo + f, p.dir + f)) << f;
    }
}

// The demo folder as ./run.sh starts it the first time: the seed applied by
// the sqlite3 program to a new database file.
inline void copyDemoWithSeed(ProjectFolder& p)
{
    copyDemoProject(p);
    if (::testing::Test::HasFatalFailure()) return;
    const QString demo = QStringLiteral(KESTRO_SOURCE_DIR "/demo/");
    QProcess sqlite3;
    sqlite3.setStandardInputFile(demo + "seed.sql");
    sqlite3.start("sqlite3", {"-bail", p.dir + "sqlite.db"});
    ASSERT_TRUE(sqlite3.waitForFinished(30000));
    ASSERT_EQ(sqlite3.exitCode(), 0) << sqlite3.readAllStandardError().toStdString();
}

// A MySQL project whose settings name the fresh database and keep the
// password in the per-user store.
inline void makeMySQLProject(ProjectFolder& p, const FreshMySqlDatabase& db, const QString& password)
{
    const sql::MySqlConnectParams params = db.params();
    p.write("settings.ini", QStringLiteral("[Options]\nDBMS=mysql\n[mysql]\nhost=%1\nport=%2\nusername=%3\n"
                                           "database=%4\nsavepassword=1\n")
                                .arg(params.host)
                                .arg(params.port)
                                .arg(params.user, db.name())
                                .toUtf8());
    ProjectDir = p.dir;
    SettingsDir = p.dir;
    ScrambleMySQLPassword(password, false);
}

} // namespace kestro::test
