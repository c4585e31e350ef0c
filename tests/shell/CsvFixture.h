#pragma once
// A started SQLite project with one table of every column type, the CSV
// dialogs installed, and small helpers to read files and rows back.

#include "ShellFixture.h"

#include "database/CurrentUser.h"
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

class CsvProject : public ProjectFolder {
public:
    explicit CsvProject(const QStringList& answers = {}, const QByteArray& tables = kCsvTables)
    {
        write("tables.ini", tables);
        installCsvDialogs();
        Startup& s = start(answers);
        EXPECT_EQ(s.end(), InitEnd::Completed);
        saved_ = FormatSettings::global();
    }
    ~CsvProject() { FormatSettings::global() = saved_; }

    void exec(const QString& sql) { SQLConnection->execute(sql); }
    QStringList rows(const QString& sql) { return rowsOf(SQLConnection, sql); }
    // Read through a connection of its own: only what was committed.
    QStringList committedRows(const QString& sql)
    {
        sql::SqliteConnection other;
        other.open(SQLiteDatabaseFile, sql::SqliteConnection::OpenMode::ReadOnly);
        return rowsOf(&other, sql);
    }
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

} // namespace kestro::test
