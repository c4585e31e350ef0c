// The database global functions against the test run's MariaDB server:
// statements and data sets of a MySQL project, and a record read through a
// script's own MySQL connection in an SQLite project.

#include "../../HostFixture.h"

#include "controls/TdbEdit.h"
#include "mysql/MySqlTestServer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

using namespace kestro;
using namespace kestro::test;

namespace {

// frmCustomer's two edits are bound to the name and city of customers; ShowRecordEx fills them
// from one record.
const char* kForms = R"(<?xml version="1.0" encoding="utf-8"?>
<main>
  <frmMain Caption="Main" Width="400" Height="300" ScriptEnabled="True"/>
  <frmCustomer Caption="Customer" Width="300" Height="200">
    <TdbEdit Name="edtName" Left="10" Top="10" Width="150" Height="21" dbTable="customers" dbField="name"/>
    <TdbEdit Name="edtCity" Left="10" Top="40" Width="150" Height="21" dbTable="customers" dbField="city"/>
  </frmCustomer>
</main>
)";

// OnSQLException notes any statement it sees, so an unexpected "hook" line would show a failure.
// Exec notes the value SQLExecute gives, or 'empty'. Read walks a data set from SQLQuery, where
// FieldByNumber counts from 1. Ids notes the last insert id and the SQLite change count. ShowEx
// shows one record through a given connection.
const char* kScript = R"(
function OnSQLException(Sender: TObject; Msg, SQL: string): Variant;
begin
  Note('hook ' + SQL);
end;

procedure Exec(S: string);
var V: Variant;
begin
  V := SQLExecute(S);
  if VarIsEmpty(V) then Note('empty') else Note('value ' + VarToStr(V));
end;

procedure Read;
var Q: TDataSet;
begin
  Note('result ' + IntToStr(SQLQuery('SELECT name, city FROM customers ORDER BY id', Q)));
  Note('class ' + Q.ClassName + ' count ' + IntToStr(Q.RecordCount));
  while not Q.Eof do
  begin
    Note(Q.FieldByName('name').AsString + ' ' + Q.Fields.FieldByNumber(2).AsString);
    Q.Next;
  end;
  Q.Free;
end;

procedure Ids;
begin
  Note('last ' + IntToStr(Last_Insert_id));
  try
    Note(IntToStr(Total_changes));
  except
    on E: Exception do Note('changes ' + E.ClassName);
  end;
end;

procedure ShowEx(C: TMyConnection; Id: Integer);
begin
  ShowRecordEx(frmCustomer, 'customers', Id, C);
end;

begin
end.
)";

// Finds a top-level widget by object name, or returns nullptr.
QWidget* topLevel(const char* name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name)) return w;
    return nullptr;
}

// In a MySQL project, started adds Ann and Bob to the project's customers table, so they get ids 1
// and 2.
class MySqlGlobals : public ScriptApiTest {
protected:
    MySqlGlobals() : ScriptApiTest(kForms, kScript) { makeMySQLProject(p, db, mysqlParams().password); }
    void started() override
    {
        MySQLConnection->execute(QStringLiteral("INSERT INTO customers (name, city) VALUES ('Ann', 'Oslo'), ('Bob', 'Rome')"));
    }
    FreshMySqlDatabase db;
};

TEST_F(MySqlGlobals, StatementsAndDataSetsOfAMySqlProject)
{
    ASSERT_TRUE(IsMySQL);
    // Each statement's notes: the first column's value, or 'empty' when there is no row, for both
    // statements that return rows and those that do not.
    const struct {
        const char* sql;
        const char* notes;
    } cases[] = {
        {"SELECT count(*) FROM customers", "value 2"},
        {"SELECT name FROM customers WHERE id < 0", "empty"},
        // a statement without rows is no failure here
        {"DELETE FROM orders", "empty"},
        {"INSERT INTO customers (name, city) VALUES ('Cy', 'Lima')", "empty"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(call("Exec", {Variant(QString::fromUtf8(c.sql))}), QString::fromUtf8(c.notes)) << c.sql;
    // the insert's id; the SQLite count has no open SQLite database to ask
    EXPECT_EQ(call("Ids"), "last 3\nchanges EDatabaseError");
    // SQLQuery returns 0 and gives a TMyQuery holding all three customers, the inserted Cy
    // included.
    EXPECT_EQ(call("Read"), "result 0\nclass TMyQuery count 3\nAnn Oslo\nBob Rome\nCy Lima");
    // Neither a box nor a "hook" note appeared, so no statement failed.
    EXPECT_TRUE(p.boxes().isEmpty()) << p.boxDump();
}

// An SQLite project that reads one record through a MySQL connection of its script.
class MySqlConnectionInSqliteProject : public ScriptApiTest {
protected:
    // Without makeMySQLProject the project stays on SQLite, and db is only a separate MySQL
    // database.
    MySqlConnectionInSqliteProject() : ScriptApiTest(kForms, kScript) {}
    FreshMySqlDatabase db;
};

TEST_F(MySqlConnectionInSqliteProject, ShowRecordExReadsThroughTheGivenConnection)
{
    ASSERT_FALSE(IsMySQL);
    // A local row with id 1 makes the test fail unless the record comes from the MySQL connection.
    SQLConnection->execute(QStringLiteral("INSERT INTO customers (name, city) VALUES ('Local', 'Here')"));
    auto connection = db.connect();
    connection->execute(QStringLiteral("CREATE TABLE customers (id INT AUTO_INCREMENT PRIMARY KEY, name TEXT, city TEXT)"));
    connection->execute(QStringLiteral("INSERT INTO customers (name, city) VALUES ('Maria', 'Lima')"));
    // Registering the connection as a TMyConnection handle lets the script receive it as an
    // object; the handle is released at the end.
    const Handle h = HandleTable::instance().add(static_cast<sql::Connection*>(connection.get()), QStringLiteral("TMyConnection"));

    QWidget* customer = topLevel("frmCustomer");
    ASSERT_NE(customer, nullptr);
    QString shown;
    // The guard is the timer's context object, so the lambda is dropped if the guard is destroyed
    // before the timer fires.
    QObject guard;
    // The timer fires from the event loop that runs while the record is shown. It reads both edits
    // and closes the form so that run returns.
    QTimer::singleShot(0, &guard, [&] {
        shown = customer->findChild<TdbEdit*>("edtName")->text() + u' ' + customer->findChild<TdbEdit*>("edtCity")->text();
        customer->close();
    });
    run("ShowEx", {Variant::object(h), Variant(1)});
    EXPECT_EQ(shown, "Maria Lima");
    EXPECT_TRUE(p.boxes().isEmpty()) << p.boxDump();
    HandleTable::instance().release(h);
}

} // namespace
