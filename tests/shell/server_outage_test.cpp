// The MariaDB server lost and back under the real program: killed as a crash
// kills it while the connection is idle, during a save (an INSERT a trigger
// holds) and during a grid search (a SELECT a table lock holds), then started
// again on the same data. The project's show procedure drives the form and
// waits for the server in a Sleep loop, as the user would wait; the test
// reads the table back and asks that the program ends after its Close.

#include "RealProgram.h"

#include "database/Globals.h"
#include "database/Settings.h"
#include "mysql/PrivateMySqlServer.h"
#include "platform/sql/ResultSet.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <functional>

namespace kestro::test {
namespace {

const char* kForms = R"(<?xml version="1.0" encoding="utf-8"?>
<main>
  <frmMain Caption="Outage" Width="500" Height="300" ScriptEnabled="True" dbOnShow="MainShow">
    <TdbEdit Name="edName" dbTable="items" dbField="name" Left="10" Top="10" Width="100" Height="23"/>
    <TdbButton Name="btnSave" Caption="Save" dbActionType="adbSaveRecord" dbGeneralTable="items" dbListControls="edName" dbCloseFormAfterSave="False" Left="120" Top="10" Width="80" Height="25"/>
    <TdbButton Name="btnSearch" Caption="Search" dbActionType="adbSearch" dbResultControl="gridItems" dbGeneralTable="items" dbListFields="items.name" dbListFieldsNames="Name" Left="210" Top="10" Width="80" Height="25"/>
    <TdbButton Name="btnClose" Caption="Close" dbActionType="adbCloseForm" Left="300" Top="10" Width="80" Height="25"/>
    <TdbStringGrid Name="gridItems" dbGeneralTable="items" dbListFields="items.name" dbListFieldsNames="Name" Left="10" Top="40" Width="480" Height="200"/>
  </frmMain>
</main>
)";

// Marks tell the test where the procedure is; it waits for the test's marks.
const char* kScript = R"(procedure Mark(Name: string);
var L: TStringList;
begin
  L := TStringList.Create;
  L.SaveToFile('%1' + Name);
  L.Free;
end;

procedure WaitFor(Name: string);
begin
  while not FileExists('%1' + Name) do Sleep(100);
end;

procedure Save(Value: string);
begin
  frmMain.edName.Text := Value;
  frmMain.btnSave.Click;
end;

procedure MainShow(Sender: TObject; Action: string);
var i: Integer;
begin
%2
  Mark('closing');
%3
  // the procedure goes on a little after the close, as procedures do
  for i := 1 to 5 do Sleep(100);
end;

begin
end.
)";

// One program run on the server: a fresh database and project folder.
class ProgramRun {
public:
    explicit ProgramRun(PrivateMySqlServer& server) : server_(server) {}

    void prepare()
    {
        auto root = server_.connectAsRoot();
        root->execute(QStringLiteral("DROP DATABASE IF EXISTS outage"));
        root->execute(QStringLiteral("CREATE DATABASE outage"));
        root->execute(QStringLiteral("CREATE TABLE outage.items (id INTEGER PRIMARY KEY AUTO_INCREMENT, name TEXT)"));
        // a save of 'lost' waits in the server until the server is killed
        root->execute(QStringLiteral("CREATE TRIGGER outage.hold BEFORE INSERT ON outage.items FOR EACH ROW "
                                     "SET NEW.name = IF(NEW.name = 'lost' AND SLEEP(60) = 0, NEW.name, NEW.name)"));
        write("tables.ini", "[items]\n_name=TEXT\n");
        write("forms.xml", kForms);
        const sql::MySqlConnectParams p = server_.params();
        write("settings.ini", QStringLiteral("[Options]\nDBMS=mysql\n[mysql]\nhost=%1\nport=%2\nusername=%3\n"
                                             "database=outage\nsavepassword=1\n")
                                  .arg(p.host)
                                  .arg(p.port)
                                  .arg(p.user)
                                  .toUtf8());
        savePassword(p.password);
    }

    void start(const QString& steps, const char* close)
    {
        write("Script/script.pas", QString::fromLatin1(kScript).arg(project(), steps, QLatin1String(close)).toUtf8());
        program_.setProcessEnvironment(programEnvironment(tmp_.path()));
        program_.start(QStringLiteral(KESTRO_BINARY), {"--project", project()});
        ASSERT_TRUE(program_.waitForStarted(30000));
    }

    // Once the procedure marked "acting" (and, with `lock`, the table is
    // locked and the procedure told) and the server runs a statement that
    // begins with `statement` (none: at once), the server is killed, then
    // started again and the procedure told.
    void outage(const QString& statement, bool lock)
    {
        ASSERT_TRUE(waitUntil([&] { return marked("acting"); })) << output();
        std::unique_ptr<sql::MariaDbConnection> locker;
        if (lock) {
            locker = server_.connectAsRoot();
            locker->execute(QStringLiteral("LOCK TABLES outage.items WRITE"));
            mark("locked");
        }
        if (!statement.isEmpty())
            ASSERT_TRUE(waitUntil([&] { return running(statement); })) << output();
        server_.kill();
        if (statement.isEmpty())
            QThread::msleep(500);
        else
            ASSERT_TRUE(waitUntil([&] { return marked("failed"); })) << output();
        ASSERT_TRUE(server_.start());
        mark("back");
    }

    // The program ends soon after the procedure closed the main window; a
    // program that does not is killed after a generous wait.
    void expectEndsAfterClose()
    {
        ASSERT_TRUE(waitUntil([&] { return marked("closing"); }, 60000)) << output();
        const bool ended = program_.waitForFinished(20000);
        if (!ended) {
            program_.kill();
            program_.waitForFinished(5000);
        }
        EXPECT_TRUE(ended) << "the program went on after its main window closed";
        EXPECT_EQ(program_.exitStatus() == QProcess::NormalExit ? program_.exitCode() : -1, 0) << output();
    }

    QStringList names()
    {
        QStringList out;
        sql::ResultSet rs = server_.connectAsRoot()->query(QStringLiteral("SELECT name FROM outage.items ORDER BY id"));
        while (rs.next())
            out << rs.value(0).toString();
        return out;
    }

    bool marked(const QString& name) const { return QFile::exists(project() + name); }

    QString boxes() const
    {
        QFile f(tmp_.filePath("boxes.jsonl"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private:
    QString project() const { return tmp_.filePath("project") + u'/'; }
    void mark(const QString& name) { write(name, {}); }

    void write(const QString& name, const QByteArray& content)
    {
        QDir().mkpath(QFileInfo(project() + name).absolutePath());
        QFile f(project() + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }

    // Where the connection dialog reads it, as the dialog saves it.
    void savePassword(const QString& password)
    {
        const QByteArray config = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", tmp_.filePath("config").toUtf8());
        ProjectDir = SettingsDir = project();
        ScrambleMySQLPassword(password, false);
        ProjectDir.clear();
        SettingsDir.clear();
        qputenv("XDG_CONFIG_HOME", config);
    }

    // Waits while the program runs; false when it ended or the time ran out.
    bool waitUntil(const std::function<bool()>& done, int ms = 30000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (program_.state() != QProcess::Running || clock.elapsed() > ms)
                return false;
            program_.waitForFinished(50);
        }
        return true;
    }

    // True once the server runs a statement of another session that begins with `start`.
    bool running(const QString& start)
    {
        sql::ResultSet rs = server_.connectAsRoot()->query(
            QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE '%1%' AND ID <> CONNECTION_ID()")
                .arg(start));
        return rs.next() && rs.value(0).toInt() > 0;
    }

    std::string output() { return (boxes() + QString::fromUtf8(program_.readAllStandardError())).toStdString(); }

    PrivateMySqlServer& server_;
    QTemporaryDir tmp_;
    QProcess program_;
};

// One test: the server starts once for all cases. Its port is
// KESTRO_TEST_MYSQL_OUTAGE_PORT, else the test server's + 2 (the TLS
// server's is + 1).
TEST(ServerOutage, TheNextSaveConnectsAgainAndCloseEndsTheProgram)
{
    PrivateMySqlServer server("KESTRO_TEST_MYSQL_OUTAGE_PORT", 2);
    ASSERT_TRUE(server.started());
    const char* closeForm = "  frmMain.btnClose.Click;";
    const char* fileClose = "  frmMain.mniClose.Click;";
    const struct Case {
        const char* what;
        const char* statement; // the statement under way when the server dies; none: idle
        bool lock;
        const char* steps;
        const char* close;
        bool reconnectBox;     // the failure told that the connection could not be remade
    } cases[] = {
        {"idle, then File, Close", "", false,
         "  Mark('acting');\n  WaitFor('back');\n  Save('unsent');\n  Save('kept');", fileClose, false},
        {"during a save, then the Close-form button", "INSERT", false,
         "  Mark('acting');\n  Save('lost');\n  Mark('failed');\n  WaitFor('back');\n  Save('kept');", closeForm, true},
        {"during a grid search, then the Close-form button", "SELECT", true,
         "  Mark('acting');\n  WaitFor('locked');\n  frmMain.btnSearch.Click;\n  Mark('failed');\n  WaitFor('back');\n"
         "  Save('kept');\n  frmMain.btnSearch.Click;\n  Mark('rows' + IntToStr(frmMain.gridItems.RowCount));",
         closeForm, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramRun run(server);
        run.prepare();
        run.start(QString::fromLatin1(c.steps), c.close);
        run.outage(QString::fromLatin1(c.statement), c.lock);
        run.expectEndsAfterClose();
        // a statement that changes data runs once, on a connection made before it
        EXPECT_EQ(run.names(), QStringList{"kept"}) << run.boxes().toStdString();
        EXPECT_FALSE(run.boxes().contains("The database is not connected.")) << run.boxes().toStdString();
        EXPECT_EQ(run.boxes().contains("Application can not reconnect to MySQL server."), c.reconnectBox)
            << run.boxes().toStdString();
        if (c.lock)
            EXPECT_TRUE(run.marked("rows1")) << "the search after the save lists the saved row";
    }
}

} // namespace
} // namespace kestro::test
