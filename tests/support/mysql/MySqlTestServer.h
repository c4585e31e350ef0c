#pragma once
// The private MariaDB server of the test run (started by test.sh, which
// exports KESTRO_TEST_MYSQL_HOST, _PORT, _SOCKET, _USER, _PASSWORD).
// Missing variables or an unreachable server fail the test; nothing skips.

#include "platform/sql/MariaDbConnection.h"

#include <QString>
#include <memory>

namespace kestro::test {

// Connection parameters of the test server, without a database. Fails the
// current test (and raises) when the variables are not set.
sql::MySqlConnectParams mysqlParams();

// A database of its own for one test: created empty with a name unique
// across the parallel test processes, dropped again at the end.
class FreshMySqlDatabase {
public:
    FreshMySqlDatabase();
    ~FreshMySqlDatabase();
    FreshMySqlDatabase(const FreshMySqlDatabase&) = delete;
    FreshMySqlDatabase& operator=(const FreshMySqlDatabase&) = delete;

    const QString& name() const { return name_; }
    // Parameters that connect to this database.
    sql::MySqlConnectParams params() const;
    // A new connection to this database.
    std::unique_ptr<sql::MariaDbConnection> connect() const;

private:
    QString name_;
    sql::MariaDbConnection admin_;
};

} // namespace kestro::test
