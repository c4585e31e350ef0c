/*
 * Supplies the MariaDB test server to the tests: mysqlParams reads its connection settings from
 * the environment, and FreshMySqlDatabase gives one test a database of its own on that server.
 * FreshMySqlDatabase opens an admin connection with mysqlParams, creates an empty uniquely named
 * database, hands out parameters or new connections that name it, and drops it again when
 * destroyed. Any missing setting or unreachable server marks the current test failed and throws,
 * so callers never go on without a server.
 */
#include "mysql/MySqlTestServer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>
#include <atomic>
#include <stdexcept>

namespace kestro::test {

sql::MySqlConnectParams mysqlParams()
{
    QStringList missing;
    // Each required variable read through this lambda is recorded when empty; the password is read
    // directly, so an empty password is accepted.
    auto env = [&](const char* name) {
        const QString v = qEnvironmentVariable(name);
        if (v.isEmpty())
            missing << QString::fromLatin1(name);
        return v;
    };
    sql::MySqlConnectParams p;
    p.host = env("KESTRO_TEST_MYSQL_HOST");
    const QString port = env("KESTRO_TEST_MYSQL_PORT");
    p.unixSocket = env("KESTRO_TEST_MYSQL_SOCKET");
    p.user = env("KESTRO_TEST_MYSQL_USER");
    p.password = qEnvironmentVariable("KESTRO_TEST_MYSQL_PASSWORD"); // may be empty
    // toUInt yields 0 for text that is not a number; an empty port is caught by the missing check
    // below.
    p.port = port.toUInt();
    // The check runs after all reads so the message names every missing variable at once;
    // ADD_FAILURE marks the test failed and the throw stops the caller from using half-filled
    // parameters.
    if (!missing.isEmpty()) {
        const std::string text = "MySQL tests need the test server: " + missing.join(QStringLiteral(", ")).toStdString()
            + " not set (./test.sh starts the server and sets them)";
        ADD_FAILURE() << text;
        throw std::runtime_error(text);
    }
    return p;
}

FreshMySqlDatabase::FreshMySqlDatabase()
{
    static std::atomic<int> counter{0};
    // The pid separates parallel test processes and the counter separates databases within one
    // process: for example, pid 4321 making its second database gets kt_4321_2.
    name_ = QStringLiteral("kt_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    try {
        admin_.open(mysqlParams());
    } catch (const sql::Error& e) {
        ADD_FAILURE() << "Cannot reach the MySQL test server: " << e.what();
        throw;
    }
    // A process that died before dropping its database may have had our pid.
    admin_.execute(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(name_));
    admin_.execute(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4").arg(name_));
}

FreshMySqlDatabase::~FreshMySqlDatabase()
{
    try {
        // The admin connection may have dropped during a long test, so it is pinged and
        // reconnected before the drop; errors are reported as failures instead of being thrown
        // from the destructor.
        if (!admin_.ping())
            admin_.reconnect();
        admin_.execute(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(name_));
    } catch (const sql::Error& e) {
        ADD_FAILURE() << "Cannot drop the test database " << name_.toStdString() << ": " << e.what();
    }
}

sql::MySqlConnectParams FreshMySqlDatabase::params() const
{
    // The admin parameters come from mysqlParams and so name no database; only the copy gets this
    // database's name.
    sql::MySqlConnectParams p = admin_.params();
    p.database = name_;
    return p;
}

std::unique_ptr<sql::MariaDbConnection> FreshMySqlDatabase::connect() const
{
    // Each call opens a new connection, owned by the caller.
    auto c = std::make_unique<sql::MariaDbConnection>();
    c->open(params());
    return c;
}

} // namespace kestro::test
