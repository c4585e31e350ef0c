// The global functions on the database, records, forms and the script
// engine, as a project script on SQLite calls them: statements and their
// failure path, the data sets SQLQuery hands out, stored files, string
// streams, transactions, forms opened for a new record, calls by name and
// the calculator.

#include "../../HostFixture.h"

#include "controls/TdbButton.h"
#include "controls/TdbEdit.h"
#include "database/Lang.h"
#include "platform/desktop/Desktop.h"
#include "platform/sql/SqliteConnection.h"
#include "script/api/GlobalFunctions.h"
#include "shell/TfrmMainKestro.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTest>
#include <QTimer>

using namespace kestro;
using namespace kestro::test;

namespace {

// Drives the database-facing global functions through a running project. Each test calls one
// procedure of kScript by name through the ScriptApiTest fixture and compares the Note lines it
// returns, joined by newlines, with the expected text. The fixture builds the project from kForms
// and kScript, and started() seeds two customers, Ann with a city and Bob with a NULL city, which
// most expectations count on. Boxes shown along the way are answered from the list given to
// answerBoxes and read back through p.boxes(), so answers must be queued before the call that
// shows them. StoredFiles keeps the same seed rows and adds a table of stored files.
const char* kForms = R"(<?xml version="1.0" encoding="utf-8"?>
<main>
  <frmMain Caption="Main" Width="400" Height="300" ScriptEnabled="True"/>
  <frmCustomer Caption="Customer" Width="300" Height="200">
    <TdbEdit Name="edtName" Left="10" Top="10" Width="150" Height="21" dbTable="customers" dbField="name"/>
    <TdbButton Name="btnSave" Caption="Save" Left="10" Top="40" Width="80" Height="25" dbActionType="adbSaveRecord" dbGeneralTable="customers" dbListControls="edtName"/>
  </frmCustomer>
</main>
)";

// OnSQLException is the project hook the failure path calls with the error text and the statement,
// and it answers with HookAnswer as SetHook last set it. Each other procedure exercises one group
// of globals and reports only through Note, so the C++ side sees every result as text. Counter is
// set to 21 by Calc so that the expression "Counter * 2" has a script variable to read.
const char* kScript = R"(
var HookAnswer: Variant;
    NestedCall: Boolean;
    Counter: Integer;

function OnSQLException(Sender: TObject; Msg, SQL: string): Variant;
begin
  Note('hook ' + Msg + ' | ' + SQL);
  if NestedCall then Note('nested ' + VarToStr(CallFunction('Twice', 21)));
  Result := HookAnswer;
end;

function Twice(N: Integer): Integer; begin Result := N * 2; end;
function Add(A, B: Integer): Integer; begin Result := A + B; end;
procedure SetHook(V: Variant); begin HookAnswer := V; end;

procedure Exec(S: string);
var V: Variant;
begin
  V := SQLExecute(S);
  if VarIsEmpty(V) then Note('empty') else Note('value ' + VarToStr(V));
end;

procedure ReadCustomers;
var Q: TDataSet;
begin
  Note('result ' + IntToStr(SQLQuery('SELECT id, name, city FROM customers ORDER BY id', Q)));
  Note('class ' + Q.ClassName + ' fields ' + IntToStr(Q.FieldCount) + ' count ' + IntToStr(Q.RecordCount)
       + ' empty ' + BoolToStr(Q.IsEmpty, True));
  while not Q.Eof do
  begin
    Note(Q.FieldByName('NAME').AsString + ' ' + Q.Fields[2].AsString + ' ' + BoolToStr(Q.FieldByName('city').IsNull, True));
    Q.Next;
  end;
  Q.Last;
  Note('last ' + Q.Fields.FieldByNumber(2).AsString + ' eof ' + BoolToStr(Q.Eof, True));
  Q.Prior;
  Note('prior ' + Q.Fields.FieldByName('name').Value);
  Q.First;
  Note('first ' + IntToStr(Q.FieldByName('id').AsInteger) + ' bof ' + BoolToStr(Q.Bof, True)
       + ' ' + Q.Fields[1].FieldName);
  Note('find ' + BoolToStr(Q.FindField('nope') = nil, True) + ' blob ' + BoolToStr(Q.FieldByName('name').IsBlob, True));
  try
    Q.FieldByName('nope');
  except
    on E: Exception do Note('raised ' + E.Message);
  end;
  Q.Close;
  Note('active ' + BoolToStr(Q.Active, True));
  Q.Open;
  Note('reopened ' + Q.FieldByName('name').AsString);
  Q.Free;
end;

procedure ReadKinds;
var Q: TDataSet; i: Integer; s: string;
begin
  SQLQuery('SELECT 1 AS i, 5000000000 AS big, 2.5 AS r, ''Grüße ✓'' AS t, '''' AS e, NULL AS n, x''00FF'' AS b '
         + 'UNION ALL SELECT -7, -1, 0.0, ''second'', ''x'', NULL, x''''', Q);
  Q.Last;
  Q.First;
  while not Q.Eof do
  begin
    s := '';
    for i := 0 to Q.FieldCount - 2 do
      s := s + IntToStr(VarType(Q.Fields[i].Value)) + ':' + Q.Fields[i].AsString + ':' + BoolToStr(Q.Fields[i].IsNull, True) + ' ';
    Note(s + BoolToStr(Q.FieldByName('b').IsBlob, True) + ':' + IntToStr(Length(Q.FieldByName('b').AsString)));
    Q.Next;
  end;
  Q.Free;
end;

procedure ReadNothing;
var Q: TDataSet;
begin
  SQLQuery('SELECT name FROM customers WHERE id < 0', Q);
  Note('empty ' + BoolToStr(Q.IsEmpty, True) + ' eof ' + BoolToStr(Q.Eof, True) + ' count ' + IntToStr(Q.RecordCount)
       + ' null ' + BoolToStr(VarIsNull(Q.FieldByName('name').Value), True));
  Q.Free;
end;

procedure KeepResults;
var Q: TDataSet; Before: Integer;
begin
  SQLQuery('SELECT name FROM customers ORDER BY id', Q);
  Before := ObjectToInt(Q);
  Note('bad ' + IntToStr(SQLQuery('SELECT nope FROM customers', Q)));
  Note('kept ' + BoolToStr(ObjectToInt(Q) = Before, True) + ' ' + Q.FieldByName('name').AsString);
  Note('delete ' + IntToStr(SQLQuery('DELETE FROM orders', Q)));
  Note('kept ' + BoolToStr(ObjectToInt(Q) = Before, True));
  Q.Free;
end;

procedure UseFreedObjects;
var Q, R: TDataSet; F: TField;
begin
  SQLQuery('SELECT id, name FROM customers ORDER BY id', Q);
  F := Q.FieldByName('name');
  Note('field ' + F.AsString);
  F.Free;
  try
    Note('freed field ' + F.AsString);
  except
    on E: Exception do Note('freed field raised');
  end;
  Note('asked again ' + Q.FieldByName('name').AsString);
  SQLQuery('SELECT name FROM customers ORDER BY id DESC', R);
  Q.Free;
  try
    Q.Next;
    Note('freed set moved');
  except
    on E: Exception do Note('freed set raised');
  end;
  Note('other ' + R.FieldByName('name').AsString);
  R.Free;
end;

procedure SaveFile(Table: string; Id: Integer; Dest: string);
begin
  Note(SaveFileFromDataBase(Table, 'doc', Id, Dest));
end;

procedure SaveFileToTemp(Table: string; Id: Integer);
begin
  Note(SaveFileFromDataBase(Table, 'doc', Id));
end;

procedure ToStringStream(Table: string; Id: Integer; Path: string);
var S: TStringStream;
begin
  S := TStringStream.Create;
  Note('saved ' + BoolToStr(SaveFileFromDataBaseToStream(Table, 'doc', Id, S), True) + ' at ' + IntToStr(S.Position));
  S.SaveToFile(Path);
  S.Free;
end;

procedure ToMemoryStream(Table: string; Id: Integer; Path: string);
var M: TMemoryStream;
begin
  M := TMemoryStream.Create;
  M.LoadFromFile(Path);
  M.Position := 2;
  Note('saved ' + BoolToStr(SaveFileFromDataBaseToStream(Table, 'doc', Id, M), True) + ' at ' + IntToStr(M.Position));
  M.SaveToFile(Path);
  M.Free;
end;

procedure ToXml(Path: string);
var Q: TDataSet;
begin
  SQLQuery('SELECT * FROM kinds ORDER BY id', Q);
  Q.Next;
  Note('xml ' + BoolToStr(DataSetToXML(Q, Path), True) + ' still ' + Q.FieldByName('id').AsString);
  Q.Free;
end;

procedure Transaction;
var T: TDBXSqliteTransaction;
begin
  SetHook(True);
  T := BeginSQLiteTransaction;
  Note('class ' + T.ClassName);
  SQLExecute('INSERT INTO customers (name) VALUES (''T1'')');
  SQLExecute('INSERT INTO customers (name) VALUES (''T2'')');
  CommitSQLiteTransaction(T);
end;

procedure CommitOther;
var O: TObject;
begin
  O := TStringList.Create;
  try
    CommitSQLiteTransaction(TDBXSqliteTransaction(O));
  except
    on E: Exception do Note('refused ' + E.Message);
  end;
  O.Free;
end;

procedure Nested;
begin
  NestedCall := True;
  SetHook(True);
  Exec('SELEC 1');
  NestedCall := False;
  Note('unknown ' + BoolToStr(VarIsNull(CallFunction('NoSuch', 1)), True));
  Note('one ' + VarToStr(CallFunction('Twice', 4)));
  Note('array ' + VarToStr(CallFunction('Add', VarArrayOf([2, 3]))));
end;

procedure Calc(E: string);
begin
  Counter := 21;
  try
    Note(VarToStr(Calculator(E)));
  except
    on X: Exception do Note('refused ' + X.Message);
  end;
end;

procedure NewCustomer;
begin
  Note('new ' + IntToStr(NewRecord(frmCustomer)) + ' last ' + IntToStr(Last_Insert_id));
end;

procedure NewOnVisible;
begin
  Note('visible ' + IntToStr(NewRecord(frmMain, 'orders', 5)));
end;

procedure Small;
begin
  Note('escape ' + escape_special_characters('O''Neil'));
  Note('object ' + BoolToStr(ObjectToInt(frmMain) <> 0, True) + ' ' + IntToStr(ObjectToInt(nil)));
  Translate('NOT_A_NUMBER', 'Kein Wert');
  Translate('No_such_key', 'x');
  Translate('export', 'Ausfuhr');
  Note('changes ' + BoolToStr(Total_changes >= 0, True));
end;

begin
end.
)";

// Every test on this fixture starts from the project built from kForms and kScript, with the two
// seeded customers already in place.
class DatabaseGlobals : public ScriptApiTest {
protected:
    DatabaseGlobals() : ScriptApiTest(kForms, kScript) {}

    // Runs once the project is up and before the test body. With a fresh table Ann gets id 1, and
    // ReadCustomers' "first 1" relies on that.
    void started() override
    {
        SQLConnection->execute(QStringLiteral("INSERT INTO customers (name, city) VALUES ('Ann', 'Oslo'), ('Bob', NULL)"));
    }
    // Queries the connection directly, not through the script, and joins the first column of every
    // row with commas. No rows gives an empty string, and "SELECT count(*)" with the seed rows
    // gives "2".
    QString rows(const QString& sql)
    {
        QStringList out;
        sql::ResultSet rs = SQLConnection->query(sql);
        while (rs.next()) out << rs.value(0).toString();
        return out.join(u',');
    }
    // Boxes from here on, answered in order.
    void answerBoxes(const QStringList& answers)
    {
        // Removing the log first drops boxes from earlier steps, so p.boxes() afterwards lists
        // only the boxes shown after this call.
        QFile::remove(p.log);
        Ui::setLogForTests(p.log, answers);
    }
    // Looks the form up among the top-level widgets by object name and returns nullptr when none
    // matches.
    QWidget* form(const char* name)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String(name)) return w;
        return nullptr;
    }
    // An unopenable or missing file reads as an empty array, so it compares equal to empty content
    // rather than failing.
    QByteArray readFile(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Linked file names in the stored-file cases resolve against this folder.
    QString dbFolder() const { return QFileInfo(SQLiteDatabaseFile).absolutePath(); }
};

TEST_F(DatabaseGlobals, SqlExecuteAnswersTheFirstValueOrEmpty)
{
    // The single "no" declines the debugging question of the only box expected, the one for the
    // two-statement case. HookAnswer is unset here, so the hook's answer does not stop that box.
    answerBoxes({"no"});
    struct Case {
        const char* sql;
        const char* notes;
    };
    const Case cases[] = {
        {"SELECT count(*) FROM customers", "value 2"},
        {"SELECT name FROM customers WHERE id < 0", "empty"},
        // a statement with result columns is no failure
        {"INSERT INTO customers (name) VALUES ('Cy') RETURNING name", "value Cy"},
        // run first, then reported to the hook only
        {"DELETE FROM orders", "hook Cursor not returned from Query | DELETE FROM orders\nempty"},
        // a second statement is refused, never run in part
        {"DELETE FROM customers; DELETE FROM orders",
         "hook Only one statement can run at a time | DELETE FROM customers; DELETE FROM orders\nempty"},
    };
    // Each expected text is Exec's whole output, so a hook line, when there is one, comes before
    // the "empty" or "value" note.
    for (const Case& c : cases)
        EXPECT_EQ(call("Exec", {Variant(QString::fromUtf8(c.sql))}), QString::fromUtf8(c.notes)) << c.sql;
    // Orders holds no rows after both deletes. Three customers (Ann, Bob and Cy from RETURNING)
    // show that the refused pair deleted nothing from customers.
    EXPECT_EQ(rows("SELECT count(*) FROM orders"), "0");
    EXPECT_EQ(rows("SELECT count(*) FROM customers"), "3");
    // only the refused pair showed a box
    ASSERT_EQ(p.boxes().size(), 1) << p.boxDump();
    EXPECT_TRUE(p.boxes()[0].text.contains("Only one statement")) << p.boxDump();
}

// The hook's answer decides the box. True suppresses it. False or Null lets the box show, and
// answering "yes" adds a second box holding the statement.
TEST_F(DatabaseGlobals, FailurePathAsksTheHookThenShowsTheFixedBox)
{
    struct Case {
        Variant hook;
        QStringList answers;
        int boxes;
    };
    const Case cases[] = {
        {Variant(false), {"yes"}, 2},   // box, then the statement
        {Variant(false), {"no"}, 1},
        {Variant::null(), {"no"}, 1},   // a Null answer claims nothing
        {Variant(true), {}, 0},
    };
    for (const Case& c : cases) {
        // HookAnswer is set first, then fresh answers are queued, so each case's boxes are counted
        // on their own.
        run("SetHook", {c.hook});
        answerBoxes(c.answers);
        EXPECT_EQ(call("Exec", {Variant(QStringLiteral("SELEC 1"))}),
                  "hook near \"SELEC\": syntax error | SELEC 1\nempty");
        const QList<Box> boxes = p.boxes();
        ASSERT_EQ(boxes.size(), c.boxes) << p.boxDump();
        if (c.boxes == 0) continue;
        EXPECT_EQ(boxes[0].caption, "Error");
        EXPECT_EQ(boxes[0].icon, "error");
        // The box text breaks its lines with \r and names the global that failed, here SQLExecute.
        EXPECT_EQ(boxes[0].text, "Error message: \rnear \"SELEC\": syntax error\r\rScript: \rSQLExecute\r\r"
                                 "Display the SQL query for debugging?");
        if (c.boxes == 2) EXPECT_EQ(boxes[1].text, "SELEC 1");
    }
}

TEST_F(DatabaseGlobals, FailurePathWithoutHookShowsTheBox)
{
    // a project without OnSQLException: the box comes at once
    ScriptProject other;
    other.write("forms.xml", kForms);
    // The second project's script is kNotes followed by one procedure Q and an empty main block.
    // It has no OnSQLException, so no hook line comes before the box.
    other.script(QString::fromUtf8(kNotes) + QStringLiteral("procedure Q; var D: TDataSet; begin SQLQuery('SELEC 1', D); end; begin end."));
    ASSERT_EQ(other.start().end(), InitEnd::Completed) << other.boxDump();
    QFile::remove(other.log);
    Ui::setLogForTests(other.log, {"no"});
    // The box is expected in other's log, which shows that scriptHost() here runs Q of the second
    // project.
    scriptHost()->CallFunction(QStringLiteral("Q"), {});
    ASSERT_EQ(other.boxes().size(), 1) << other.boxDump();
    EXPECT_EQ(other.boxes()[0].text, "Error message: \rnear \"SELEC\": syntax error\r\rScript: \rSQLQuery\r\r"
                                     "Display the SQL query for debugging?");
}

TEST_F(DatabaseGlobals, SqlQueryDataSetMovesAndKeepsItsRows)
{
    // "result 0" is SQLQuery's answer on success. FieldByName matches 'NAME' to the name column,
    // and Bob's NULL city reads as an empty string with IsNull True. After Last, Eof reads True.
    // Close and Open go back to the first row, Ann.
    EXPECT_EQ(call("ReadCustomers"), "result 0\n"
                                     "class TCustomSQLDataSet fields 3 count 2 empty False\n"
                                     "Ann Oslo False\n"
                                     "Bob  True\n"
                                     "last Bob eof True\n"
                                     "prior Ann\n"
                                     "first 1 bof True name\n"
                                     "find True blob False\n"
                                     "raised Field 'nope' not found\n"
                                     "active False\n"
                                     "reopened Ann");
    // An empty result is at Eof at once with RecordCount 0, and reading a field there gives Null
    // rather than raising.
    EXPECT_EQ(call("ReadNothing"), "empty True eof True count 0 null True");
}

// Each note gives VarType:AsString:IsNull for every column but the blob, then the blob's IsBlob
// and byte length. The kind follows each value, not the column: 5000000000 reports 20 while -1 in
// the same column reports 3. The empty string is not null but NULL is, and the empty blob x''
// still reports IsBlob True with length 0.
TEST_F(DatabaseGlobals, SqlQueryDataSetKeepsEachValueWithItsKind)
{
    // read again from the rows kept, after Last and First
    EXPECT_EQ(call("ReadKinds"), "3:1:False 20:5000000000:False 5:2.5:False 258:Grüße ✓:False 258::False 1::True True:2\n"
                                 "3:-7:False 3:-1:False 5:0:False 258:second:False 258:x:False 1::True True:0");
}

// Asking FieldByName again after F.Free gives a working field. Freeing Q leaves R readable, and
// R's first row is Bob because R is sorted by id descending.
TEST_F(DatabaseGlobals, FreedFieldsAndDataSetsRaiseAndOthersStayReadable)
{
    // a loop's field and data set are remembered between calls; freeing
    // them must not leave the remembered objects in use
    EXPECT_EQ(call("UseFreedObjects"), "field Ann\n"
                                       "freed field raised\n"
                                       "asked again Ann\n"
                                       "freed set raised\n"
                                       "other Bob");
}

TEST_F(DatabaseGlobals, SqlQueryKeepsResultsOnError)
{
    // With the hook answering True, each failure adds only its hook note and shows no box.
    run("SetHook", {Variant(true)});
    // The failing SELECT and the DELETE without a cursor both answer 0. Q then still holds the
    // same object on its current row, Ann, rather than being replaced or emptied.
    EXPECT_EQ(call("KeepResults"), "hook no such column: nope | SELECT nope FROM customers\n"
                                   "bad 0\n"
                                   "kept True Ann\n"
                                   "hook Cursor not returned from Query | DELETE FROM orders\n"
                                   "delete 0\n"
                                   "kept True");
}

class StoredFiles : public DatabaseGlobals {
protected:
    void started() override
    {
        DatabaseGlobals::started();
        // the table's name holds the quote; id is no key, so it may repeat
        SQLConnection->execute(QStringLiteral("CREATE TABLE \"do\"\"cs\" (id INTEGER, doc BLOB, doc_filename TEXT)"));
        // All 256 byte values are stored, so any byte changed or lost on the way out shows in the
        // comparisons.
        QByteArray all;
        for (int b = 0; b < 256; ++b) all.append(char(b));
        allBytes = all;
        sql::Params params;
        params.set(QStringLiteral("b"), Variant(all));
        // The seeded records cover a full path, a name relative to the database folder with no
        // blob, id 3 twice, a name ending in a parent step, a name that climbs out of the folder,
        // and a record with neither blob nor name.
        SQLConnection->execute(QStringLiteral("INSERT INTO \"do\"\"cs\" VALUES (1, :b, 'C:\\dir\\report.pdf'), "
                                              "(2, NULL, '\\sub\\a.pdf'), (3, :b, 'x'), (3, :b, 'y'), "
                                              "(4, :b, 'C:\\dir\\..'), (5, NULL, '\\..\\outside.pdf'), (6, NULL, NULL)"),
                               params);
    }
    QByteArray allBytes;
};

TEST_F(StoredFiles, SaveFileFromDataBaseWritesOnlyASinglePlainNamedRecord)
{
    const QString dest = p.dir + "out";
    QDir().mkpath(dest);
    const QString table = QStringLiteral("do\"cs");
    struct Case {
        int id;
        QString answer;
    };
    const Case cases[] = {
        {1, dest + "/report.pdf"},            // the name's last part, in the folder given
        {2, dbFolder() + "/sub/a.pdf"},       // linked: where it is, nothing written
        {3, QString()},                       // two records
        {4, QString()},                       // no plain name
        {5, QString()},                       // would leave the database folder
        {6, QString()},                       // nothing stored
        {99, QString()},                      // no record
    };
    for (const Case& c : cases)
        EXPECT_EQ(call("SaveFile", {Variant(table), Variant(c.id), Variant(dest)}), c.answer) << c.id;
    EXPECT_EQ(readFile(dest + "/report.pdf"), allBytes);
    // Only report.pdf exists in the destination, which shows that none of the refused records
    // wrote a file there.
    EXPECT_EQ(QDir(dest).entryList(QDir::Files), QStringList{"report.pdf"});
    // The linked record's path is answered without any file being created at that path.
    EXPECT_FALSE(QFile::exists(dbFolder() + "/sub/a.pdf"));

    // the destination left out: the private temp folder
    const QString temp = Desktop::tempFolder();
    ASSERT_FALSE(temp.isEmpty());
    const QString answer = call("SaveFileToTemp", {Variant(table), Variant(1)});
    // Both sides go through a child name "x" so that the two folder paths are normalised the same
    // way before they are compared.
    EXPECT_EQ(QFileInfo(answer).absolutePath(), QFileInfo(temp + "/x").absolutePath());
    EXPECT_EQ(readFile(answer), allBytes);
    QFile::remove(answer);
}

TEST_F(StoredFiles, UnknownTableReachesTheScriptAsItsError)
{
    // A missing table comes out of run as ScriptRunError instead of an empty answer.
    EXPECT_THROW(run("SaveFile", {Variant(QStringLiteral("nope")), Variant(1), Variant(p.dir)}), ScriptRunError);
}

TEST_F(StoredFiles, ToStreamAppendsTextOrWritesBytesAtThePosition)
{
    const QString table = QStringLiteral("do\"cs");
    const QString text = p.dir + "text.bin";
    // The string stream ends at position 256, right after the last byte written.
    EXPECT_EQ(call("ToStringStream", {Variant(table), Variant(1), Variant(text)}), "saved True at 256");
    // every byte value survives the legacy code page
    EXPECT_EQ(readFile(text), allBytes);

    const QString bytes = p.dir + "bytes.bin";
    // The file starts as "ABCD" and ToMemoryStream sets Position to 2. The blob is then written
    // from offset 2 over "CD", giving "AB" plus 256 bytes with the position at 258.
    p.write("bytes.bin", "ABCD");
    EXPECT_EQ(call("ToMemoryStream", {Variant(table), Variant(1), Variant(bytes)}), "saved True at 258");
    EXPECT_EQ(readFile(bytes), "AB" + allBytes);

    // a linked file leaves the stream untouched
    p.write("bytes.bin", "ABCD");
    // Record 2 has no stored blob, so the answer is False, the position stays at 2 and the saved
    // file is still "ABCD".
    EXPECT_EQ(call("ToMemoryStream", {Variant(table), Variant(2), Variant(bytes)}), "saved False at 2");
    EXPECT_EQ(readFile(bytes), "ABCD");
}

TEST_F(DatabaseGlobals, DataSetToXmlWritesThePacketOfEveryRecord)
{
    SQLConnection->execute(QStringLiteral(
        "CREATE TABLE kinds (id INTEGER, name TEXT, price REAL, born DATETIME, pic BLOB, big INTEGER)"));
    // The rows mix markup characters, a leap day, a fraction of a second, a blob, NULLs and a
    // value beyond 32 bits, so every kind of field is written into the packet.
    SQLConnection->execute(QStringLiteral(
        "INSERT INTO kinds VALUES (1, 'A & \"B\" <c>', 2.5, '2024-02-29 13:45:00', x'00ff41', NULL), "
        "(2, NULL, -0.125, '2024-03-01 00:00:00.250', NULL, 5000000000)"));
    const QString path = p.dir + "kinds.xml";
    // "still 2" shows that DataSetToXML leaves the cursor on the row Next moved it to.
    EXPECT_EQ(call("ToXml", {Variant(path)}), "xml True still 2");
    QFile golden(QStringLiteral(KESTRO_TEST_DIR "/data/dataset.xml"));
    const QByteArray written = readFile(path);
    // A missing golden file counts as a mismatch too. Either way the written packet is saved for
    // comparison and printed with the failure.
    if (!golden.open(QIODevice::ReadOnly) || written.trimmed() != golden.readAll().trimmed()) {
        // beside the test binary, to compare with the golden file
        QFile actual(QStringLiteral("dataset.actual.xml"));
        if (actual.open(QIODevice::WriteOnly)) actual.write(written);
        ADD_FAILURE() << "the packet differs from data/dataset.xml:\n" << written.toStdString();
    }
}

TEST_F(DatabaseGlobals, TransactionCommitsBothRowsAndRefusesOtherObjects)
{
    // Transaction calls SetHook(True), so each INSERT's missing cursor is only noted. Both inserts
    // still take place inside the transaction.
    EXPECT_EQ(call("Transaction"), "class TDBXSqliteTransaction\n"
                                   "hook Cursor not returned from Query | INSERT INTO customers (name) VALUES ('T1')\n"
                                   "hook Cursor not returned from Query | INSERT INTO customers (name) VALUES ('T2')");
    // another connection sees them: committed
    sql::SqliteConnection reader;
    reader.open(SQLiteDatabaseFile, sql::SqliteConnection::OpenMode::ReadOnly);
    // firstRow reads the first row through the separate read-only connection, and group_concat
    // joins the two names with a comma.
    EXPECT_EQ(firstRow(&reader, "SELECT group_concat(name) FROM customers WHERE name LIKE 'T%'"), QStringList{"T1,T2"});

    // CommitOther casts a TStringList to the transaction class. The message is expected to name
    // the class it wanted.
    const QString refused = call("CommitOther");
    EXPECT_TRUE(refused.startsWith("refused ")) << refused.toStdString();
    EXPECT_TRUE(refused.contains("TDBXSqliteTransaction")) << refused.toStdString();
}

TEST_F(DatabaseGlobals, CallFunctionRunsNestedInTheHook)
{
    // The hook calls Twice(21) while SQLExecute is still failing, giving "nested 42". An unknown
    // function answers Null, and VarArrayOf([2, 3]) is spread into Add's two arguments, giving 5.
    EXPECT_EQ(call("Nested"), "hook near \"SELEC\": syntax error | SELEC 1\n"
                              "nested 42\n"
                              "empty\n"
                              "unknown True\n"
                              "one 8\n"
                              "array 5");
}

TEST_F(DatabaseGlobals, CalculatorEvaluatesExpressionsOnly)
{
    struct Case {
        const char* expression;
        const char* note;
    };
    // Arithmetic, built-ins such as Sqrt and Length, script variables and
    // escape_special_characters are evaluated. Database calls, script functions, properties and
    // dialogs are refused by name.
    const Case cases[] = {
        {"1 + 2 * 3", "7"},
        {"Sqrt(16) + Length('abc')", "7"},
        {"Counter * 2", "42"},
        {"UpperCase(escape_special_characters('o''k'))", "O''K"},
        {"SQLExecute('DELETE FROM customers')", "refused Not allowed in an expression: 'SQLExecute'"},
        {"Twice(2)", "refused Not allowed in an expression: 'Twice'"},
        {"frmMain.Caption", "refused Not allowed in an expression: 'Caption'"},
        {"ShowMessage('x')", "refused Not allowed in an expression: 'ShowMessage'"},
    };
    answerBoxes({});
    for (const Case& c : cases)
        EXPECT_EQ(call("Calc", {Variant(QString::fromUtf8(c.expression))}), QString::fromUtf8(c.note)) << c.expression;
    // Two customers remain, so the refused SQLExecute never ran. The empty box list shows
    // ShowMessage was refused before any box appeared.
    EXPECT_EQ(rows("SELECT count(*) FROM customers"), "2");
    EXPECT_TRUE(p.boxes().isEmpty()) << p.boxDump();
}

TEST_F(DatabaseGlobals, NewRecordShowsTheFormUntilItIsSavedOrClosed)
{
    QWidget* customer = form("frmCustomer");
    ASSERT_NE(customer, nullptr);
    QObject guard;
    // call blocks while NewRecord runs the form modally, and the zero-delay timer fires inside
    // that loop to type a name and click Save. Tying it to guard means a timer that never fired
    // dies with the test.
    QTimer::singleShot(0, &guard, [&] {
        ASSERT_TRUE(customer->isVisible());
        QTest::keyClicks(customer->findChild<TdbEdit*>("edtName"), "Zoe");
        QTest::mouseClick(customer->findChild<TdbButton*>("btnSave"), Qt::LeftButton);
    });
    const QString saved = call("NewCustomer");
    const QString id = rows("SELECT id FROM customers WHERE name = 'Zoe'");
    ASSERT_FALSE(id.isEmpty());
    // NewRecord answers the new record's id, and Last_Insert_id agrees with it.
    EXPECT_EQ(saved, "new " + id + " last " + id);

    // Closing without saving makes NewRecord answer -1 and leaves Last_Insert_id at the id saved
    // before.
    QTimer::singleShot(0, &guard, [&] { customer->close(); });
    EXPECT_EQ(call("NewCustomer"), "new -1 last " + id);

    // a form on screen is prepared, not run modally
    EXPECT_EQ(call("NewOnVisible"), "visible 0");
    // Instead of a modal run, the visible main form is left with its dbAction property set to
    // NewRecord.
    EXPECT_EQ(main->property("dbAction").toString(), "NewRecord");
}

TEST_F(DatabaseGlobals, SmallForwards)
{
    // Lang is shared by all tests, so the two strings Translate changes are saved and then
    // restored. A failing EXPECT does not return, so the restore still runs.
    const QString before = Lang.Not_a_number, export_ = Lang._Export;
    // Translate matches 'NOT_A_NUMBER' to Not_a_number and 'export' to _Export. 'No_such_key'
    // leaves nothing in the output.
    EXPECT_EQ(call("Small"), "escape O''Neil\nobject True 0\nchanges True");
    EXPECT_EQ(Lang.Not_a_number, "Kein Wert");
    EXPECT_EQ(Lang._Export, "Ausfuhr");
    Lang.Not_a_number = before;
    Lang._Export = export_;
}

TEST_F(DatabaseGlobals, EveryRowIsRegisteredAndReachedWithoutAnInstance)
{
    for (const api::GlobalFunction& row : api::globalFunctions()) {
        const QString name = api::globalFunctionName(row);
        // Rows flagged report-only or library-served are skipped. Every other row must be a
        // function the script engine knows.
        const bool offered = !(row.flags & (api::GlobalReportOnly | api::GlobalLibraryServed));
        if (offered) EXPECT_TRUE(host->fsScript().hasFunction(name)) << row.text;
    }
    // reports call the dispatcher so
    VariantArray args{Variant(QStringLiteral("SELECT count(*) FROM customers"))};
    // Instance 0 with an empty class name reaches the global functions by their upper-case names.
    EXPECT_EQ(host->CallMethod(0, QString(), QStringLiteral("SQLEXECUTE"), args).toInt(), 2);
    VariantArray none;
    // SAVESTREAMTODATABASE called with no arguments answers 0 rather than raising.
    EXPECT_EQ(host->CallMethod(0, QString(), QStringLiteral("SAVESTREAMTODATABASE"), none).toInt(), 0);
}

} // namespace
