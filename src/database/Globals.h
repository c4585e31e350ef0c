#pragma once
// Process-wide values the shell sets during start-up and every layer below it
// reads. They live until exit; nothing here owns a connection.

#include "platform/sql/Dialect.h"

#include <QString>
#include <memory>

namespace kestro::sql {
class Connection;
class ResultSet;
}

namespace kestro {

// True once the project's settings name MySQL. It chooses the project's
// connection below; how a statement is written is asked of the connection
// (its dialect), never of this flag.
inline bool IsMySQL = false;

// From the main form of forms.xml: scripts on, and the three start-up directives.
inline bool ScriptEnabled = false;
inline bool MySQLDisableConnectDialog = false;
inline bool MySQLRunScriptBeforeConnect = false;
inline bool SQLiteRunScriptBeforeConnect = false;

// Folder of the project files (forms.xml, tables.ini, Report/, ...): the
// executable's folder or the one given with --project; ends in a separator.
// Empty means the current folder.
inline QString ProjectDir;

// Folder of settings.ini, always ending in a separator.
inline QString SettingsDir;
// Full path of the SQLite database file; empty for a MySQL project.
inline QString SQLiteDatabaseFile;

// The data set of the current report query, one per database kind. Only
// OpenReportQuery writes them; the report action resets both before each query.
inline std::shared_ptr<sql::ResultSet> ReportQueryMySQL;
inline std::shared_ptr<sql::ResultSet> ReportDataSetSQLite;

// The main window's two connections, owned by the shell (or by a test).
// Either may be null: SQLite before start-up opens the file, MySQL until
// the connection dialog or the script connects.
inline sql::Connection* SQLConnection = nullptr;
inline sql::Connection* MySQLConnection = nullptr;

// The kind of the project's database, as the settings name it.
inline sql::Kind projectKind() { return IsMySQL ? sql::Kind::MySQL : sql::Kind::SQLite; }

// Of two things, one per kind, the one of the project's database.
template <typename T>
T& ofProjectKind(T& sqlite, T& mysql) { return projectKind() == sql::Kind::MySQL ? mysql : sqlite; }

// The connection of the current database kind.
inline sql::Connection* currentConnection() { return ofProjectKind(SQLConnection, MySQLConnection); }

// The dialect of the project's connection; known from the settings before
// that connection is there.
inline const sql::Dialect& currentDialect() { return sql::Dialect::of(projectKind()); }
// The dialect of `c`, or of the project's database while `c` is not there.
const sql::Dialect& dialectOf(const sql::Connection* c);

// The data set of the current report query (ReportQueryMySQL or ReportDataSetSQLite).
inline std::shared_ptr<sql::ResultSet>& currentReportRows() { return ofProjectKind(ReportDataSetSQLite, ReportQueryMySQL); }

} // namespace kestro
