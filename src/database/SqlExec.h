#pragma once
// The three routines that run the statements the runtime builds itself.
// They pick the connection by IsMySQL and share one failure path: the
// project script's OnSQLException first; then, on MySQL, one reconnect when
// the connection was lost; otherwise a box that offers to show the SQL.
// None of them raises for a failed statement: they return false.
//
// Form is the form holding Control (its name appears in the error box);
// Control is the control the statement runs for (handed to the script hook;
// its window owns the boxes). Either may be null.

#include <QString>
#include <memory>

class QObject;

namespace kestro::sql {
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

// True for the statements that change nothing (SELECT, SHOW, SET): only
// these run a second time after the MySQL connection was remade.
bool IsRetryableStatement(const QString& SQL);

} // namespace kestro
