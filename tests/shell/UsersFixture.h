/*
 * Builds a temporary project whose tables.ini declares the role and user tables, loads that schema
 * and runs its CREATE TABLE statements on a TestDatabase, which is SQLite or, when constructed
 * with true, the MySQL-family server. The constructor and the destructor both reset the current
 * user. The destructor also frees the loaded schema and clears the project and settings folder
 * paths, so the next test starts with no user and no schema. Helpers insert users and roles with
 * raw SQL values, then read back ids, stored passwords, single values or a whole column. dbName
 * names the cases of a test parameterised on that bool.
 */
#pragma once
// A project database with the user tables, on SQLite or MariaDB, and the
// process-wide user reset around each test.

#include "database/CreateTable.h"
#include "database/CurrentUser.h"
#include "database/DbFixture.h"
#include "database/Globals.h"
#include "database/Schema.h"
#include "shell/User.h"
#include "shell/UserPassword.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kestro::test {

inline const char* kUserTables =
    "[_role]\n-name=TEXT\n"
    "[_user]\n-username=TEXT\n_password=TEXT\n_email=TEXT\n_first_name=TEXT\n_last_name=TEXT\n"
    "_is_admin=BOOLEAN\n_is_active=BOOLEAN\n>id__role=_role\n_date_joined=DATETIME\n_last_login=DATETIME\n"
    "[_pxn_roles]\nManager=1\nClerk=1\nclerk=1\n";

class UsersDb {
public:
    explicit UsersDb(bool mysql) : db(mysql)
    {
        loadEnglish();
        // writeFile and LoadTablesIni both resolve names against ProjectDir, so it is set before
        // the first file is written; the trailing slash lets a bare file name be appended.
        ProjectDir = dir.path() + u'/';
        SettingsDir = ProjectDir;
        writeFile("tables.ini", kUserTables);
        LoadTablesIni(ProjectDir + QStringLiteral("tables.ini"));
        // Every statement built from the same tables.ini runs on the test connection, so the
        // tables exist in whichever database db opened.
        for (const QString& sql : BuildCreateTableSql(ProjectDir + QStringLiteral("tables.ini")))
            db.connection().execute(sql);
        // Clears any user a previous test left in the process-wide state before this test runs.
        TUser::current().reset();
    }
    ~UsersDb()
    {
        TUser::current().reset();
        // Undoes LoadTablesIni from the constructor so the next fixture loads its own schema.
        FreeSchema();
        ProjectDir.clear();
        SettingsDir.clear();
    }

    void writeFile(const QString& name, const QByteArray& content)
    {
        // Unlike ProjectFolder::write, no folder is made, so name must sit in the project folder
        // or in a folder that already exists.
        QFile f(ProjectDir + name);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(content);
    }
    // Inserts a row as it stands; values are SQL text.
    int insertUser(const QString& name, const QString& storedPassword, const QString& isAdmin = "0",
                   const QString& isActive = "1", const QString& role = "NULL", const QString& joined = "NULL")
    {
        // Only name and password are bound; the other four values are pasted into the SQL as
        // given, so text needs its own quotes and "NULL" stores NULL. For example,
        // insertUser("ann", "x", "1") stores is_admin 1, is_active 1 and a NULL role and join
        // date.
        db.connection().execute(QStringLiteral("INSERT INTO %1_user%1 (username, password, is_admin, is_active, "
                                               "id__role, date_joined) VALUES(:n, :p, %2, %3, %4, %5)")
                                    .arg(currentDialect().identifierQuote(), isAdmin, isActive, role, joined),
                                sql::Params{{QStringLiteral("n"), name}, {QStringLiteral("p"), storedPassword}});
        // The id is found again by username; with duplicate names the first row the query returns
        // wins.
        return idOf(name);
    }
    int addRole(const QString& name)
    {
        db.connection().execute(QStringLiteral("INSERT INTO %1_role%1 (name) VALUES(:n)").arg(currentDialect().identifierQuote()),
                                sql::Params{{QStringLiteral("n"), name}});
        // Takes the highest id in _role after the insert as the id of the row just added.
        return scalar(QStringLiteral("SELECT MAX(id) FROM %1_role%1").arg(currentDialect().identifierQuote())).toInt();
    }
    int idOf(const QString& name)
    {
        // Scans every user and compares names in C++ rather than with a WHERE clause; gives -1
        // when no name matches.
        auto r = db.connection().query(QStringLiteral("SELECT id, username FROM %1_user%1").arg(currentDialect().identifierQuote()));
        while (r.next())
            if (r.value(1).toString() == name)
                return r.value(0).toInt();
        return -1;
    }
    QString storedPassword(int id)
    {
        return scalar(QStringLiteral("SELECT password FROM %1_user%1 WHERE id=%2").arg(currentDialect().identifierQuote()).arg(id))
            .toString();
    }
    Variant scalar(const QString& sql)
    {
        auto r = db.connection().query(sql);
        // Only the first column of the first row is read; with no rows the result is an empty
        // Variant.
        return r.next() ? r.value(0) : Variant();
    }
    QStringList column(const QString& sql)
    {
        QStringList out;
        auto r = db.connection().query(sql);
        // Collects the first column of every row as text, in the order the query returns them.
        while (r.next())
            out << r.value(0).toString();
        return out;
    }

    QTemporaryDir dir;
    TestDatabase db;
};

inline std::string dbName(const ::testing::TestParamInfo<bool>& info)
{
    // true gives the "MariaDB" case name and false gives "SQLite".
    return info.param ? "MariaDB" : "SQLite";
}

} // namespace kestro::test
