#pragma once
// A started project on SQLite or on the test run's MariaDB server, with one
// table of every column type, the CSV dialogs installed, and small helpers
// to read files and rows back.

#include "ShellFixture.h"

#include "database/CurrentUser.h"
#include "shell/OptionsKestro.h"
#include "database/Settings.h"
#include "mysql/MySqlTestServer.h"
#include "platform/core/FormatSettings.h"
#include "platform/sql/SqliteConnection.h"
#include "shell/CsvInstall.h"

#include <gtest/gtest.h>

namespace kestro::test {

inline const char* kCsvTables =
    "[items]\n-name=TEXT\n_qty=INTEGER\n_price=REAL\n_paid=BOOLEAN\n_day=DATE\n_at=TIME\n_stamp=DATETIME\n"
    "_cost=CURRENCY\n\n[notes]\n_body=TEXT\n";

// Every row a query reads, its cells joined by "|" ("<null>" for NULL).
inline QStringList rowsOf(sql::Connection* c, const QString& sql)
{
    QStringList out;
    sql::ResultSet rs = c->query(sql);
    while (rs.next()) {
        QStringList cells;
        for (int i = 0; i < rs.columnCount(); ++i)
            cells << (rs.isNull(i) ? QStringLiteral("<null>") : rs.value(i).toString());
        out << cells.join(u'|');
    }
    return out;
}

// What the CSV tests ask of a project on either database.
class CsvFolder : public ProjectFolder {
public:
    CsvFolder() : saved_(FormatSettings::global()) {}
    ~CsvFolder() { FormatSettings::global() = saved_; }

    virtual void exec(const QString& sql) = 0;
    // Read through the project's connection.
    virtual QStringList rows(const QString& sql) = 0;
    // Read through a connection of its own: only what was committed.
    virtual QStringList committedRows(const QString& sql) = 0;

    static QByteArray read(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // The answers for the boxes that come next.
    void answer(const QStringList& answers)
    {
        QFile::remove(log);
        Ui::setLogForTests(log, answers);
    }

private:
    FormatSettings saved_;
};

class CsvProject : public CsvFolder {
public:
    explicit CsvProject(const QStringList& answers = {}, const QByteArray& tables = kCsvTables)
    {
        write("tables.ini", tables);
        installCsvDialogs();
        Startup& s = start(answers);
        EXPECT_EQ(s.end(), InitEnd::Completed);
    }

    void exec(const QString& sql) override { SQLConnection->execute(sql); }
    QStringList rows(const QString& sql) override { return rowsOf(SQLConnection, sql); }
    QStringList committedRows(const QString& sql) override
    {
        sql::SqliteConnection other;
        other.open(SQLiteDatabaseFile, sql::SqliteConnection::OpenMode::ReadOnly);
        return rowsOf(&other, sql);
    }
};

// The same on a fresh database of the test run's MariaDB server.
class MySqlCsvProject : public CsvFolder {
public:
    explicit MySqlCsvProject(const QByteArray& tables = kCsvTables)
    {
        const sql::MySqlConnectParams params = db.params();
        write("tables.ini", tables);
        write("settings.ini", QStringLiteral("[Options]\nDBMS=mysql\n[mysql]\nhost=%1\nport=%2\nusername=%3\n"
                                             "database=%4\nsavepassword=1\n")
                                  .arg(params.host)
                                  .arg(params.port)
                                  .arg(params.user, db.name())
                                  .toUtf8());
        ProjectDir = dir;
        SettingsDir = dir;
        ScrambleMySQLPassword(mysqlParams().password, false);
        installCsvDialogs();
        EXPECT_EQ(start().end(), InitEnd::Completed);
    }

    void exec(const QString& sql) override { MySQLConnection->execute(sql); }
    QStringList rows(const QString& sql) override { return rowsOf(MySQLConnection, sql); }
    QStringList committedRows(const QString& sql) override
    {
        auto other = db.connect();
        return rowsOf(other.get(), sql);
    }

    FreshMySqlDatabase db;
};

} // namespace kestro::test
