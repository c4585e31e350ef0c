#pragma once
// The project's tables, created from tables.ini: one CREATE TABLE IF NOT
// EXISTS statement per table section in a connection's dialect, and the
// MySQL user's grants that decide whether start-up may create them.

#include <QString>
#include <QStringList>
#include <QVector>
#include <bitset>

namespace kestro::sql {
class Dialect;
}

namespace kestro {

// Statements for every table of the file (or only OnlyTable, compared
// without regard to case), in file order, in the project's dialect; empty
// when the file is missing.
QStringList BuildCreateTableSql(const QString& IniFileName, const QString& OnlyTable = QString());
// The same with the section each comes from, for the connection of `Dialect`.
struct CreateStatement {
    QString table;
    QString sql;
};
QVector<CreateStatement> BuildCreateStatements(const QString& IniFileName, const QString& OnlyTable,
                                               const sql::Dialect& Dialect);

// The MySQL privileges, numbered as the grants are tested.
enum TMySQLPrivilege {
    mpAllPrivileges, mpAlter, mpAlterRoutine, mpCreate, mpCreateRole, mpCreateRoutine,
    mpCreateTablespace, mpCreateTemporaryTables, mpCreateUser, mpCreateView, mpDelete, mpDrop,
    mpDropRole, mpEvent, mpExecute, mpFile, mpGrantOption, mpIndex, mpInsert, mpLockTables,
    mpProcess, mpProxy, mpReferences, mpReload, mpReplicationClient, mpReplicationSlave, mpSelect,
    mpShowDatabases, mpShowView, mpShutdown, mpSuper, mpTrigger, mpUpdate, mpUsage,
    mpCount
};
using TMySQLPrivileges = std::bitset<mpCount>;

// The privileges named in the joined text of the grant rows.
TMySQLPrivileges ParseMySQLGrants(const QString& Grants);

// Reads "SHOW GRANTS FOR CURRENT_USER;" (errors reported by OpenSql). False,
// with Privileges unchanged, when it failed or did not give exactly two rows.
bool GetMySQLPrivileges(TMySQLPrivileges& Privileges);
// Start-up's rule: the grants could not be read, or they include CREATE.
bool MayCreateMySQLTables();

// Creates the tables of tables.ini on the open MySQL connection between
// "SET foreign_key_checks = 0;" and "= 1;". The first failing statement is
// shown ("Exception raised with message: ...") and ends the series.
bool CreateDatabaseTablesMySQL();
// The same on the SQLite connection (start-up, for a new database file), in
// one transaction: after a failure no table of the file was created.
bool CreateDatabaseTablesSQLite();

} // namespace kestro
