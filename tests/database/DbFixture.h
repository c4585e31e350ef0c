#pragma once
// Shared by the database tests: one open database of either kind installed
// as the runtime's connection, the Ui log read back as boxes, and a stand-in
// for the project script.

#include "database/Globals.h"
#include "database/Lang.h"
#include "mysql/MySqlTestServer.h"
#include "support/BoxLog.h"
#include "platform/core/ScriptCalls.h"
#include "platform/ui/Ui.h"
#include "platform/sql/MariaDbConnection.h"
#include "platform/sql/SqliteConnection.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <stdexcept>

namespace kestro::test {

// The database of one test, installed in the globals the routines read.
class TestDatabase {
public:
    explicit TestDatabase(bool mysql) : mysql_(mysql)
    {
        IsMySQL = mysql;
        if (mysql) {
            fresh_ = std::make_unique<FreshMySqlDatabase>();
            my_ = fresh_->connect();
            MySQLConnection = my_.get();
        } else {
            lite_ = std::make_unique<sql::SqliteConnection>();
            lite_->open(dir_.filePath(QStringLiteral("sqlite.db")));
            lite_->execute(QStringLiteral("PRAGMA foreign_keys=ON;"));
            SQLConnection = lite_.get();
            SQLiteDatabaseFile = lite_->fileName();
        }
    }
    ~TestDatabase()
    {
        IsMySQL = false;
        SQLConnection = nullptr;
        MySQLConnection = nullptr;
        SQLiteDatabaseFile.clear();
        ReportQueryMySQL.reset();
        ReportDataSetSQLite.reset();
    }
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    bool isMySQL() const { return mysql_; }
    sql::Connection& connection() { return mysql_ ? static_cast<sql::Connection&>(*my_) : *lite_; }
    sql::MariaDbConnection& mysql() { return *my_; }
    FreshMySqlDatabase& fresh() { return *fresh_; }
    QString dir() const { return dir_.path(); }

    // The message the database gives for a statement, as the routines see it.
    QString errorOf(const QString& sql)
    {
        try {
            connection().query(sql);
        } catch (const sql::Error& e) {
            return e.message();
        }
        throw std::logic_error("statement did not fail");
    }

private:
    bool mysql_;
    QTemporaryDir dir_;
    std::unique_ptr<FreshMySqlDatabase> fresh_;
    std::unique_ptr<sql::MariaDbConnection> my_;
    std::unique_ptr<sql::SqliteConnection> lite_;
};


// The project script as far as these routines use it: OnSQLException.
class FakeScript : public ScriptCalls {
public:
    std::function<Variant(const VariantArray&)> onSQLException; // unset: the script has no such function
    QList<VariantArray> calls;

    FakeScript() { setScriptCalls(this); }
    ~FakeScript() override { setScriptCalls(nullptr); }

    Variant callFunction(const QString& name, const VariantArray& args) override
    {
        if (name != QStringLiteral("OnSQLException") || !onSQLException)
            return Variant::null();
        calls << args;
        return onSQLException(args);
    }
    Variant callFunction1(const QString& name, VariantArray& args) override { return callFunction(name, args); }
};

inline void loadEnglish()
{
    LoadLanguage(false);
}

} // namespace kestro::test
