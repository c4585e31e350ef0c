#include "shell/Startup.h"

#include "database/CreateTable.h"
#include "database/Globals.h"
#include "database/Lang.h"
#include "database/Schema.h"
#include "platform/core/Ui.h"
#include "platform/sql/SqliteConnection.h"

#include <QFileInfo>
#include <QMainWindow>

namespace kestro {

Startup::Startup(ProjectArgs args) : args_(std::move(args)) {}

Startup::~Startup()
{
    if (SQLConnection == sqlite_.get())
        SQLConnection = nullptr;
}

bool Startup::run()
{
    ProjectDir = args_.projectDir;
    SettingsDir = args_.projectDir;
    LoadLanguage();

    auto window = std::make_unique<QMainWindow>();
    window->setObjectName(QStringLiteral("frmMainKestro"));
    window->resize(640, 480);
    mainWindow_ = std::move(window);

    IdentifierQuote = IsMySQL ? QStringLiteral("`") : QStringLiteral("\"");
    LoadTablesIni(ProjectDir + QStringLiteral("tables.ini"));
    if (!IsMySQL && !openSQLite())
        return false;
    return true;
}

bool Startup::openSQLite()
{
    SQLiteDatabaseFile = ProjectDir + QStringLiteral("sqlite.db");
    const bool existed = QFileInfo::exists(SQLiteDatabaseFile);
    auto connection = std::make_unique<sql::SqliteConnection>();
    try {
        connection->open(SQLiteDatabaseFile);
        sqlite_ = std::move(connection);
        sqlite_->execute(QStringLiteral("PRAGMA foreign_keys=ON;"));
        sqlite_->execute(QStringLiteral("PRAGMA busy_timeout=3000;"));
    } catch (const sql::Error& e) {
        Ui::message(QStringLiteral("Error"), e.message(), MsgIcon::Error);
        return false;
    }
    SQLConnection = sqlite_.get();
    if (existed)
        return true;
    // A new file gets every table at once or none: a half-created schema
    // would never be completed, because CREATE runs only for a new file.
    try {
        sql::Transaction tx(*sqlite_);
        for (const QString& statement : BuildCreateTableSql(ProjectDir + QStringLiteral("tables.ini")))
            sqlite_->execute(statement);
        tx.commit();
    } catch (const sql::Error& e) {
        Ui::message(QStringLiteral("Error"), QStringLiteral("Exception raised with message: ") + e.message(),
                    MsgIcon::Error);
        return false;
    }
    return true;
}

} // namespace kestro
