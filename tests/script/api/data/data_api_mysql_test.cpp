// The script's MySQL components against the test run's MariaDB server: a
// connection and query made by the script, parameters bound and read back
// from the database, and the main window's own components reached by name.

#include "../../HostFixture.h"

#include "mysql/MySqlTestServer.h"
#include "platform/pascal/stdlib/Streams.h"
#include "shell/TfrmMainKestro.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QThread>

using namespace kestro;
using namespace kestro::test;

namespace {

// Open must run first: it stores the connection and query in the globals C and Q that every later
// procedure uses, and it creates table t with rows 1 Ann and 2 Bob. WrongPassword and RequireTls
// build their own connections and free them; ConnectionId's query is owned by C and is never
// freed.
const char* kScript = R"(
var C: TMyConnection;
    Q: TMyQuery;

procedure Open(Host: string; Port: Integer; User, Pass, Db: string);
begin
  C := TMyConnection.Create(nil);
  C.Server := Host;
  C.Port := Port;
  C.Username := User;
  C.Password := Pass;
  C.Database := Db;
  C.LoginPromt := False;
  Note('before ' + BoolToStr(C.Connected, True));
  C.Connected := True;
  Note('after ' + BoolToStr(C.Connected, True));
  C.ExecSQL('CREATE TABLE t (id INT PRIMARY KEY, name TEXT, born DATETIME, pic BLOB)');
  C.ExecSQL('INSERT INTO t (id, name) VALUES (1, ''Ann''), (2, ''Bob'')');
  Q := TMyQuery.Create(nil);
  Q.Connection := C;
end;

procedure Navigate;
var SL: TStringList;
begin
  try Q.Next; except on E: Exception do Note(E.ClassName + ': ' + E.Message); end;
  SL := TStringList.Create;
  SL.Add('SELECT id, name FROM t');
  SL.Add('ORDER BY id');
  Q.SQL := SL;
  SL.Free;
  Q.Execute;
  while not Q.Eof do
  begin
    Note(Q.FieldByName('name').AsString);
    Q.Next;
  end;
  Q.Last;
  Note('last ' + Q.FieldByName('id').AsString);
  Q.First;
  Note('first ' + Q.FieldByName('id').AsString + ' of ' + IntToStr(Q.RecordCount));
  try Q.FieldByName('nope'); except on E: Exception do Note(E.ClassName + ': ' + E.Message); end;
end;

procedure Bind(Id: Integer; Name: string; Blob: TStream);
var P: TParam;
begin
  Q.SQL.Text := 'INSERT INTO t (id, name, born, pic) VALUES (:id, :name, :born, :pic)';
  Q.Params.Clear;
  P := Q.Params.CreateParam(ftInteger, 'id', ptInput);
  P.AsInteger := Id;
  P := Q.Params.CreateParam(ftString, 'name', ptInput);
  P.AsString := Name;
  P := Q.Params.CreateParam(ftDateTime, 'born', ptInput);
  P.AsDateTime := EncodeDate(2024, 2, 29) + EncodeTime(13, 45, 30, 0);
  P := Q.Params.CreateParam(ftBlob, 'pic', ptInput);
  P.LoadFromStream(Blob, ftBlob);
  Q.Execute;
  Q.Params.ParamByName('ID').AsInteger := Id + 1;
  Q.Params.ParamByName('name').Clear;
  Q.Execute;
  Note(IntToStr(Q.Params.Count));
  try Q.Params.ParamByName('none'); except on E: Exception do Note(E.ClassName + ': ' + E.Message); end;
end;

procedure BindPositional(Id: Integer; Name: string);
var P: TParam;
begin
  Q.SQL.Text := 'INSERT INTO t (id, name) VALUES (?, ?)';
  Q.Params.Clear;
  P := Q.Params.CreateParam(ftInteger, '', ptInput);
  P.AsInteger := Id;
  P := Q.Params.CreateParam(ftString, '', ptInput);
  P.AsString := Name;
  Q.Execute;
  Note(IntToStr(Q.Params.Count));
end;

procedure Several;
begin
  try C.ExecSQL('DELETE FROM t; DROP TABLE t'); except on E: Exception do Note(E.ClassName); end;
end;

procedure WrongPassword(Host: string; Port: Integer; User, Db: string);
var W: TMyConnection;
begin
  W := TMyConnection.Create(nil);
  W.Server := Host;
  W.Port := Port;
  W.Username := User;
  W.Password := 'Wr0ng-s3cret';
  W.Database := Db;
  try W.Connect; except on E: Exception do Note(E.ClassName + ': ' + E.Message); end;
  Note(BoolToStr(W.Connected, True));
  W.Free;
end;

procedure RequireTls(Host: string; Port: Integer; User, Pass, Db: string);
var W: TMyConnection;
begin
  W := TMyConnection.Create(nil);
  W.Server := Host;
  W.Port := Port;
  W.Username := User;
  W.Password := Pass;
  W.Database := Db;
  W.Options.Protocol := mpSSL;
  W.SSLOptions.VerifyServerCert := False;
  try W.Connected := True; except on E: Exception do Note('refused ' + BoolToStr((Pos('TLS', E.Message) > 0) or (Pos('SSL', E.Message) > 0), True)); end;
  Note(BoolToStr(W.Connected, True));
  W.Free;
end;

// a query the connection owns goes with it
procedure ConnectionId;
var I: TMyQuery;
begin
  I := TMyQuery.Create(C);
  I.Connection := C;
  I.SQL.Text := 'SELECT CONNECTION_ID() AS id';
  I.Execute;
  Note(I.FieldByName('id').AsString);
end;

procedure MainWindow;
begin
  Note(BoolToStr(frmMain.MySQLConnection.Connected, True));
  frmMain.MySQLQuery.SQL.Text := 'SELECT count(*) AS n FROM t';
  frmMain.MySQLQuery.Execute;
  Note(frmMain.MySQLQuery.FieldByName('n').AsString);
end;

begin
end.
)";

// Each test runs on a fresh MySQL project database, and started calls Open, so the script's
// connection, table t and query are in place before the test body.
class MySqlComponents : public ScriptApiTest {
protected:
    MySqlComponents() : ScriptApiTest(kMainWindowOnly, kScript) { makeMySQLProject(p, db, mysqlParams().password); }
    void started() override
    {
        const sql::MySqlConnectParams c = db.params();
        // The notes of Open are kept for the first test to check.
        opened = call("Open", {Variant(c.host), Variant(int(c.port)), Variant(c.user), Variant(c.password), Variant(db.name())});
    }
    // Host, port, user and database name without the password, in the order WrongPassword takes
    // them.
    VariantArray place() const
    {
        const sql::MySqlConnectParams c = db.params();
        return {Variant(c.host), Variant(int(c.port)), Variant(c.user), Variant(db.name())};
    }
    FreshMySqlDatabase db;
    QString opened;
};

TEST_F(MySqlComponents, ConnectionAndQueryMadeByTheScript)
{
    // Connected reads False until it is set True, and True after that.
    EXPECT_EQ(opened, "before False\nafter True");
    // Next before any SQL fails on the closed data set; after that the rows come in id order, Last
    // and First move to ids 2 and 1, RecordCount is 2, and an unknown field raises.
    EXPECT_EQ(call("Navigate"), "EDatabaseError: Cannot perform this operation on a closed dataset\n"
                                "Ann\nBob\nlast 2\nfirst 1 of 2\nEDatabaseError: Field 'nope' not found");
    // No box was put up while the script ran; boxDump lists any that were.
    EXPECT_TRUE(p.boxes().isEmpty()) << p.boxDump();
}

TEST_F(MySqlComponents, ParametersAreBoundAndReadBackEqual)
{
    // The explicit length of 10 keeps every byte, including those after the leading zero byte.
    const QByteArray blob("\0\x01'\xff\"bin;\\", 10);
    // Quotes, a backslash, semicolons, a comment marker and a non-ASCII letter would break or
    // change the statement if the value were put into the SQL text instead of being bound.
    const QString name = QStringLiteral("O'Brien \"x\" \\ ; DROP TABLE t; -- é");
    const Handle stream = pascal::lib::newMemoryStream(QStringLiteral("TMemoryStream"), blob);
    pascal::lib::setStreamPosition(stream, 4);   // the whole stream counts, not what follows the position
    // Count is 4 after both executes: the second reuses the same four parameters, finds 'ID'
    // regardless of case to make the id 8, and clears name to NULL.
    EXPECT_EQ(call("Bind", {Variant(7), Variant(name), Variant::object(stream)}), "4\nEDatabaseError: Parameter 'none' not found");
    HandleTable::instance().release(stream);

    auto c = db.connect();
    // The filter id >= 7 returns exactly the two rows Bind inserted, in order.
    sql::ResultSet rs = c->query(QStringLiteral("SELECT id, name, born, pic FROM t WHERE id >= 7 ORDER BY id"));
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.value(1).toString(), name);
    // The DATETIME reads back with its seconds intact.
    EXPECT_EQ(rs.value(2).toString(), "2024-02-29 13:45:30");
    EXPECT_EQ(rs.value(3).toBytes(), blob);
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.value(0).toInt(), 8);
    // The parameter cleared by Clear is stored as NULL.
    EXPECT_TRUE(rs.value(1).isNull());
    EXPECT_FALSE(rs.next());
    EXPECT_TRUE(p.boxes().isEmpty()) << p.boxDump();
}

TEST_F(MySqlComponents, PositionalMarkersTakeTheListInOrder)
{
    const QString name = QStringLiteral("O'Brien ?");
    // Two unnamed parameters fill the two "?" markers in list order; the "?" inside the bound name
    // is stored as text, not taken as a third marker.
    EXPECT_EQ(call("BindPositional", {Variant(21), Variant(name)}), "2");
    auto c = db.connect();
    EXPECT_EQ(firstRow(c.get(), QStringLiteral("SELECT id, name FROM t WHERE id = 21")), QStringList({"21", name}));
    EXPECT_TRUE(p.boxes().isEmpty()) << p.boxDump();
}

TEST_F(MySqlComponents, ExecSqlRunsOneStatementOnly)
{
    // Two statements in one ExecSQL raise EDatabaseError.
    EXPECT_EQ(call("Several"), "EDatabaseError");
    auto c = db.connect();
    sql::ResultSet rs = c->query(QStringLiteral("SELECT count(*) FROM t"));
    ASSERT_TRUE(rs.next());
    // Both rows remain, so the DELETE before the semicolon did not run either.
    EXPECT_EQ(rs.value(0).toInt(), 2);
}

TEST_F(MySqlComponents, AFailedConnectKeepsThePasswordOutOfTheMessage)
{
    // The failure is noted as an EDatabaseError, Connected stays False afterwards, and the message
    // does not contain the password the script used.
    const QString notes = call("WrongPassword", place());
    EXPECT_TRUE(notes.startsWith("EDatabaseError: ")) << notes.toStdString();
    EXPECT_TRUE(notes.endsWith("\nFalse")) << notes.toStdString();
    EXPECT_FALSE(notes.contains("Wr0ng-s3cret")) << notes.toStdString();
}

// the test server offers no TLS
TEST_F(MySqlComponents, TheSslProtocolRequiresTls)
{
    // With the SSL protocol set, the connection to a server without TLS fails with a message
    // naming TLS or SSL, and Connected stays False.
    const sql::MySqlConnectParams c = db.params();
    EXPECT_EQ(call("RequireTls", {Variant(c.host), Variant(int(c.port)), Variant(c.user), Variant(c.password), Variant(db.name())}),
              "refused True\nFalse");
}

TEST_F(MySqlComponents, TheMainWindowsComponentsAreReachedByName)
{
    // The main window's connection is already open, and its query sees the two rows Open inserted.
    EXPECT_EQ(call("MainWindow"), "True\n2");
    EXPECT_TRUE(p.boxes().isEmpty()) << p.boxDump();
}

// The server's own list of sessions tells whether the socket was closed.
TEST_F(MySqlComponents, AConnectionTheScriptNeverFreedIsClosedWithTheProject)
{
    // The session id comes from a query owned by C; neither the query nor C is freed by the
    // script.
    bool number = false;
    const qint64 id = call("ConnectionId").toLongLong(&number);
    ASSERT_TRUE(number);
    auto watcher = db.connect();
    const QString sessions = QStringLiteral("SELECT count(*) FROM information_schema.PROCESSLIST WHERE ID = %1").arg(id);
    ASSERT_EQ(firstRow(watcher.get(), sessions), QStringList{"1"});
    // Resetting the project's startup tears the project down; the server's process list is then
    // polled every 10 ms for up to 60 s until the session is gone.
    p.startup.reset();
    QDeadlineTimer deadline(60000);
    while (firstRow(watcher.get(), sessions) != QStringList{"0"} && !deadline.hasExpired()) QThread::msleep(10);
    EXPECT_EQ(firstRow(watcher.get(), sessions), QStringList{"0"});
}

// Under the directive the script connects the main window itself; the login
// of a project with roles comes with the first opening only.
const char* kLoginOnceScript = R"(
procedure Open(Host: string; Port: Integer; User, Pass, Db: string);
begin
  frmMain.MySQLConnection.Server := Host;
  frmMain.MySQLConnection.Port := Port;
  frmMain.MySQLConnection.Username := User;
  frmMain.MySQLConnection.Password := Pass;
  frmMain.MySQLConnection.Database := Db;
  frmMain.MySQLConnection.Connected := True;
  Note(BoolToStr(frmMain.MySQLConnection.Connected, True));
end;

procedure Reopen;
begin
  frmMain.MySQLConnection.Connected := False;
  Note(BoolToStr(frmMain.MySQLConnection.Connected, True));
  frmMain.MySQLConnection.Connect;
  Note(BoolToStr(frmMain.MySQLConnection.Connected, True));
end;

begin
end.
)";

// Roles are on and the directive is set, and the form has no components, so the main window starts
// with no open MySQL connection.
const char* kRolesLeftToTheScript = R"(<?xml version="1.0" encoding="utf-8"?>
<main>
  <frmMain Caption="Main" Width="400" Height="300" ScriptEnabled="True" RolesEnabled="True" Directives="{$MySQL disable_connectdialog}"/>
</main>
)";

class LoginUnderTheDirective : public ScriptApiTest {
protected:
    // The login dialog is replaced with a counter that accepts, so each login is counted and no
    // dialog is shown.
    LoginUnderTheDirective() : ScriptApiTest(kRolesLeftToTheScript, kLoginOnceScript)
    {
        makeMySQLProject(p, db, mysqlParams().password);
        shellPieces().login.LoginShowDialog = [this] { ++logins; return true; };
    }
    FreshMySqlDatabase db;
    int logins = 0;
};

TEST_F(LoginUnderTheDirective, TheFirstOpeningByTheScriptLogsInAndAReopeningDoesNot)
{
    auto* main = static_cast<TfrmMainKestro*>(this->main);
    // Before the script connects, nothing is open, no login has happened and forms may not act.
    EXPECT_FALSE(MySQLConnection->isOpen());
    EXPECT_EQ(logins, 0);
    EXPECT_FALSE(main->formsMayAct());

    const sql::MySqlConnectParams c = db.params();
    EXPECT_EQ(call("Open", {Variant(c.host), Variant(int(c.port)), Variant(c.user), Variant(c.password), Variant(db.name())}), "True");
    // The first connection made by the script brings exactly one login and lets forms act.
    EXPECT_EQ(logins, 1);
    EXPECT_TRUE(main->formsMayAct());
    EXPECT_EQ(call("Reopen"), "False\nTrue");
    // Closing and reconnecting does not log in again.
    EXPECT_EQ(logins, 1);
    EXPECT_TRUE(p.boxes().isEmpty()) << p.boxDump();
}

} // namespace
