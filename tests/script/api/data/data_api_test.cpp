// The script's SQLite connection component and parameter lists.

#include "../../HostFixture.h"

#include "database/Globals.h"

#include <gtest/gtest.h>

using namespace kestro;
using namespace kestro::test;

namespace {

// Both procedures work on table n through the main window's SQLite connection. Counts checks
// change counts, binding by name, which ignores case (":V" takes parameter "v"), and lookup
// errors. Positional binds "?" markers in list order and fails when there are more markers than
// parameters.
const char* kScript = R"(
procedure Counts;
var P: TParams;
    X: TParam;
begin
  Note(IntToStr(frmMain.SQLConnection.Execute('UPDATE n SET v = v + 1', nil)));
  Note(IntToStr(frmMain.SQLConnection.Execute('SELECT * FROM n', nil)));
  P := TParams.Create(nil);
  X := P.CreateParam(ftString, 's', ptInput);
  X.AsString := 'it''s; DROP TABLE n';
  X := P.CreateParam(ftInteger, 'v', ptInput);
  X.Value := 2;
  Note(IntToStr(P.Count) + ' ' + P.Items[1].Name + ' ' + IntToStr(ftWideString) + ' ' + IntToStr(ptResult));
  Note(IntToStr(frmMain.SQLConnection.Execute('UPDATE n SET s = :s WHERE v > :V', P)));
  Note(P.ParamByName('S').AsString);
  try P.ParamByName('zz'); except on E: Exception do Note(E.ClassName + ': ' + E.Message); end;
  try frmMain.SQLConnection.Execute('UPDATE nowhere SET v = 1', P); except on E: Exception do Note(E.ClassName); end;
  P.Free;
end;

// "?" markers take the list's values in order, as ":name" markers take them by name.
procedure Positional;
var P: TParams;
    X: TParam;
begin
  P := TParams.Create(nil);
  X := P.CreateParam(ftString, '', ptInput);
  X.AsString := 'it''s marked';
  Note(IntToStr(frmMain.SQLConnection.Execute('INSERT INTO n (v, s) VALUES (9, ?)', P)));
  X := P.CreateParam(ftInteger, 'v', ptInput);
  X.AsInteger := 9;
  Note(IntToStr(frmMain.SQLConnection.Execute('UPDATE n SET s = ? || ''!'' WHERE v = ?', P)));
  try frmMain.SQLConnection.Execute('UPDATE n SET s = ? WHERE v = ? OR v = ?', P); except on E: Exception do Note(E.ClassName); end;
  P.Free;
end;

begin
end.
)";

// Table n starts with v = 1, 2, 3 and every s NULL.
class SqliteComponents : public ScriptApiTest {
protected:
    SqliteComponents() : ScriptApiTest(kMainWindowOnly, kScript) {}
    void started() override
    {
        SQLConnection->execute(QStringLiteral("CREATE TABLE n (v INTEGER, s TEXT)"));
        SQLConnection->execute(QStringLiteral("INSERT INTO n (v) VALUES (1), (2), (3)"));
    }
};

TEST_F(SqliteComponents, ExecuteCountsChangedRowsAndBindsTheList)
{
    // Trace: the UPDATE changes 3 rows (v becomes 2, 3, 4), and the SELECT changes 0. The list has
    // 2 parameters with item 1 named v, followed by the two constants. The bound UPDATE with v > 2
    // changes the rows with v 3 and 4, so 2. 'S' finds s, and the unknown name and the unknown
    // table both raise EDatabaseError.
    EXPECT_EQ(call("Counts"), "3\n0\n2 v 24 4\n2\nit's; DROP TABLE n\n"
                              "EDatabaseError: Parameter 'zz' not found\nEDatabaseError");
    // Both rows hold the text exactly as bound, quote and semicolon included, and the table still
    // exists.
    sql::ResultSet rs = SQLConnection->query(QStringLiteral("SELECT count(*) FROM n WHERE s = 'it''s; DROP TABLE n'"));
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.value(0).toInt(), 2);
    EXPECT_TRUE(p.boxes().isEmpty()) << p.boxDump();
}

TEST_F(SqliteComponents, PositionalMarkersTakeTheListInOrder)
{
    // The insert with one marker changes 1 row, the two-marker UPDATE changes 1 row, and three
    // markers with two parameters raise.
    EXPECT_EQ(call("Positional"), "1\n1\nEDatabaseError");
    EXPECT_EQ(firstRow(SQLConnection, QStringLiteral("SELECT s FROM n WHERE v = 9")), QStringList({"it's marked!"}));
    EXPECT_TRUE(p.boxes().isEmpty()) << p.boxDump();
}

} // namespace
