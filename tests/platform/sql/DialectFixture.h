#pragma once
// Runs a test on both databases: a fresh SQLite file and a fresh database on
// the MariaDB test server.

#include "mysql/MySqlTestServer.h"
#include "platform/sql/MariaDbConnection.h"
#include "platform/sql/SqliteConnection.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace kestro::sql::testing {

// Column types that mean the same on both databases.
struct Types {
    QString id;      // auto-numbered primary key
    QString integer; // 32 bit
    QString bigint;
    QString real;
    QString text;
    QString blob;
};

class DialectTest : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override
    {
        if (GetParam() == Kind::SQLite) {
            ASSERT_TRUE(dir_.isValid());
            auto c = std::make_unique<SqliteConnection>();
            c->open(dir_.filePath(QStringLiteral("test.db")));
            conn_ = std::move(c);
        } else {
            mysql_ = std::make_unique<test::FreshMySqlDatabase>();
            conn_ = mysql_->connect();
        }
    }

    Connection& db() { return *conn_; }
    bool isMySql() const { return GetParam() == Kind::MySQL; }

    // A second, independent connection to the same database.
    std::unique_ptr<Connection> second()
    {
        if (!isMySql()) {
            auto c = std::make_unique<SqliteConnection>();
            c->open(dir_.filePath(QStringLiteral("test.db")), SqliteConnection::OpenMode::ReadWrite);
            return c;
        }
        return mysql_->connect();
    }

    Types types() const
    {
        if (isMySql())
            return {QStringLiteral("INT AUTO_INCREMENT PRIMARY KEY"), QStringLiteral("INT"), QStringLiteral("BIGINT"),
                    QStringLiteral("DOUBLE"), QStringLiteral("LONGTEXT"), QStringLiteral("LONGBLOB")};
        return {QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT"), QStringLiteral("INTEGER"), QStringLiteral("INTEGER"),
                QStringLiteral("REAL"), QStringLiteral("TEXT"), QStringLiteral("BLOB")};
    }

    QTemporaryDir dir_;
    std::unique_ptr<test::FreshMySqlDatabase> mysql_;
    std::unique_ptr<Connection> conn_;
};

inline std::string kindName(const ::testing::TestParamInfo<Kind>& info)
{
    return info.param == Kind::SQLite ? "SQLite" : "MySQL";
}

} // namespace kestro::sql::testing
