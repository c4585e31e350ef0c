// Running the CREATE TABLE statements and reading the MySQL grants.
#include "database/CreateTable.h"

#include "database/Globals.h"
#include "database/Schema.h"
#include "database/ShellServices.h"
#include "database/SqlExec.h"
#include "database/TablesIni.h"
#include "database/TablesIniCheck.h"
#include "platform/ui/AppTitle.h"
#include "platform/ui/Ui.h"
#include "platform/sql/Connection.h"


namespace kestro {

namespace {

void showPlainMessage(const QString& text)
{
    Ui::message(applicationTitle(), text, MsgIcon::None, MsgOk, shellServices().mainWindow());
}

// Runs the statements of tables.ini in order; the first failure is shown,
// with the section and line it comes from, and ends the series.
bool runCreateStatements(sql::Connection& connection)
{
    const QString file = TablesIniFileName();
    for (const CreateStatement& statement : BuildCreateStatements(file, QString(), connection.dialect())) {
        try {
            connection.execute(statement.sql);
        } catch (const sql::Error& e) {
            showPlainMessage(QStringLiteral("Exception raised with message: ") + e.message() + u'\r' +
                             TablesIniPlace(file, TablesIni(file), statement.table));
            return false;
        }
    }
    return true;
}

} // namespace

bool GetMySQLPrivileges(TMySQLPrivileges& Privileges)
{
    std::unique_ptr<sql::ResultSet> rs;
    if (!OpenSql(QStringLiteral("SHOW GRANTS FOR CURRENT_USER;"), nullptr, nullptr, rs))
        return false;
    QStringList rows;
    for (; rs->onRow(); rs->next())
        rows << rs->value(0).toString();
    if (rows.size() != 2)
        return false;
    Privileges = ParseMySQLGrants(rows[0] + rows[1]);
    return true;
}

bool MayCreateMySQLTables()
{
    TMySQLPrivileges privileges;
    return !GetMySQLPrivileges(privileges) || privileges.test(mpCreate);
}

bool CreateDatabaseTablesMySQL()
{
    if (!MySQLConnection || !MySQLConnection->isOpen())
        return false;
    bool ok = false;
    try {
        MySQLConnection->execute(QStringLiteral("SET foreign_key_checks = 0;"));
        ok = runCreateStatements(*MySQLConnection);
    } catch (const sql::Error& e) {
        showPlainMessage(QStringLiteral("Exception raised with message: ") + e.message());
    }
    MySQLConnection->execute(QStringLiteral("SET foreign_key_checks = 1;"));
    return ok;
}

bool CreateDatabaseTablesSQLite()
{
    if (!SQLConnection || !SQLConnection->isOpen())
        return false;
    // All tables or none: tables are created only for a new file, so a
    // half-made schema would never be completed.
    sql::Transaction transaction(*SQLConnection);
    if (!runCreateStatements(*SQLConnection))
        return false;
    transaction.commit();
    return true;
}

} // namespace kestro
