#pragma once
// The three routines that run the statements the runtime builds itself.
// They run on the project's connection and share one failure path: the
// project script's OnSQLException first; then, on MySQL, one reconnect when
// the connection was lost; otherwise a box that offers to show the SQL.
// None of them raises for a failed statement: they return false.
//
// Form is the form holding Control (its name appears in the error box);
// Control is the control the statement runs for (handed to the script hook;
// its window owns the boxes). Either may be null.

#include <QString>
#include <functional>
#include <memory>

class QObject;
class QWidget;

namespace kestro::sql {
class Connection;
class Params;
class ResultSet;
}

namespace kestro {

// Runs a statement that returns no rows. On failure ErrorText is the
// database's message + "   SQL: " + the statement (empty when the script
// handled the error or a lost connection could not be remade).
bool ExecSql(const QString& SQL, QObject* Form, QObject* Control, QString& ErrorText,
             const sql::Params* Params = nullptr);
bool ExecSql(const QString& SQL, QObject* Form = nullptr, QObject* Control = nullptr);

// Runs a query; DataSet is its result on the first row (onRow() is false
// when there is none), or null when the query failed. The caller owns it.
bool OpenSql(const QString& SQL, QObject* Form, QObject* Control, std::unique_ptr<sql::ResultSet>& DataSet);

// Runs the query of a report into ReportQueryMySQL or ReportDataSetSQLite
// (Globals.h), on its first row.
bool OpenReportQuery(const QString& SQL, QObject* Form, QObject* Control);

// Where a statement comes from, for its failure path: the control handed
// to OnSQLException, the window that owns the boxes, the error box's line
// that names the source, and which steps of the path apply.
struct SqlSource {
    QObject* control = nullptr;
    QWidget* owner = nullptr;
    QString label;
    bool askScript = true;       // OnSQLException comes first
    bool reconnect = true;       // a lost MySQL connection is remade once
    bool errorBox = true;        // false: only ErrorText tells of the error
    bool reconnectBox = true;    // false: a failed reconnect is silent
    bool fixedEnglish = false;   // the error box in fixed English, not the message table
    QString quietMessage;        // a failure with exactly this message shows no box

    // "Component: " CR + form's name + "." + control's name.
    static QString componentLabel(QObject* form, QObject* control);
    // The action's prefix ("Action (Search): "), CR and the form's name.
    static QString actionLabel(const QString& prefix, QObject* form);
    // A control's own statement: the control for the script hook, its
    // window owning the boxes, which name the form and the control.
    static SqlSource ofControl(QWidget* control);
};

// The one failure path of the statements the runtime runs. Runs `run`,
// which raises sql::Error when the statement fails; then:
//  1. OnSQLException(control, message, SQL); True ends the path.
//  2. A lost MySQL connection (client codes 2006 and 2013): `connection` is
//     remade, and a statement that changes nothing runs once more (true on
//     success). When the remake or that run fails: the reconnect box. So
//     also when `run`'s ReadyConnection could not connect a connection a
//     failed reconnect left closed (that was the one attempt).
//  3. Otherwise: ErrorText = message + "   SQL: " + SQL, and the error box.
// Returns false whenever the statement did not run.
bool RunSql(const SqlSource& source, const QString& SQL, sql::Connection* connection,
            const std::function<void()>& run, QString* ErrorText = nullptr);

// The error box alone, for a failure reported without hook or reconnect:
// Yes shows the statement.
void ShowSqlError(const SqlSource& source, const QString& message, const QString& SQL);

// True for the statements that change nothing (SELECT, SHOW, SET): only
// these run a second time after the MySQL connection was remade.
bool IsRetryableStatement(const QString& SQL);

// The connection a statement of the runtime runs on. One that a failed
// reconnect left closed is connected once more first: nothing ran on it, so
// any statement may follow. Raises sql::Error: the connect's own when that
// fails, "The database is not connected." when there is no open connection.
// RunSql shows a failed connect here as a failed reconnect.
sql::Connection& ReadyConnection(sql::Connection* connection);

} // namespace kestro
