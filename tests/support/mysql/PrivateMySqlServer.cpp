/*
 * Runs a MariaDB server for a single test beside the shared one. The constructor picks the port,
 * initialises a data folder in a temporary directory with mariadb-install-db, starts mariadbd with
 * arguments kept in args_ for later restarts, waits until root can connect over the private
 * socket, and then creates the shared server's test user here. kill and start let a test end the
 * server abruptly and bring it back on the same data, and started_ tracks whether it is answering.
 * runToEnd runs each setup program to completion and turns any failure into a test failure.
 */
#include "mysql/PrivateMySqlServer.h"

#include "mysql/MySqlTestServer.h"

#include <gtest/gtest.h>

#include <QThread>

#include <unistd.h>

namespace kestro::test {

// A program that cannot start also fails here, because waitForFinished returns false; the
// 60-second limit bounds slow installs.
bool runToEnd(const QString& program, const QStringList& args, const QString& dir)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << p.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

namespace {

// Both mariadb-install-db and mariadbd need --user=root when the test runs as root, and get
// nothing extra otherwise.
QStringList runAsRoot()
{
    return geteuid() == 0 ? QStringList{QStringLiteral("--user=root")} : QStringList{};
}

} // namespace

PrivateMySqlServer::PrivateMySqlServer(const char* portVariable, unsigned portOffset, const QStringList& serverArgs)
{
    const QString port = qEnvironmentVariable(portVariable);
    // For example, a shared server on port 3307 with offset 1 gives 3308, unless the variable
    // names a port.
    port_ = port.isEmpty() ? mysqlParams().port + portOffset : port.toUInt();
    const QString data = dir_.filePath(QStringLiteral("data"));
    // When installing fails, args_ stays empty and started_ stays false; runToEnd has already
    // recorded the failure.
    if (!runToEnd(QStringLiteral("mariadb-install-db"),
                  QStringList{"--no-defaults", "--auth-root-authentication-method=normal", "--datadir=" + data,
                              "--skip-test-db"} + runAsRoot(),
                  dir_.path()))
        return;
    args_ = QStringList{"--no-defaults", "--datadir=" + data, "--socket=" + dir_.filePath(QStringLiteral("s.sock")),
                        "--port=" + QString::number(port_), "--bind-address=127.0.0.1", "--skip-log-bin",
                        "--innodb-buffer-pool-size=16M"} + serverArgs + runAsRoot();
    server_.setProcessChannelMode(QProcess::MergedChannels);
    // Output is appended, so a restart after kill adds to the same server.log that the failure
    // message points to.
    server_.setStandardOutputFile(dir_.filePath(QStringLiteral("server.log")), QIODevice::Append);
    if (!start())
        return;
    const sql::MySqlConnectParams test = mysqlParams();
    try {
        auto root = connectAsRoot();
        root->execute(QStringLiteral("CREATE USER IF NOT EXISTS '%1'@'127.0.0.1' IDENTIFIED BY '%2'").arg(test.user, test.password));
        root->execute(QStringLiteral("GRANT ALL ON *.* TO '%1'@'127.0.0.1'").arg(test.user));
    } catch (const sql::Error& e) {
        ADD_FAILURE() << "The private server's test user: " << e.what();
        // The process may still be running; started_ is cleared so the test sees the failure, and
        // the destructor still stops the server.
        started_ = false;
    }
}

PrivateMySqlServer::~PrivateMySqlServer()
{
    // A graceful stop is tried first, with kill only when it has not finished within 30 seconds.
    server_.terminate();
    if (!server_.waitForFinished(30000)) server_.kill();
    server_.waitForFinished(5000);
}

bool PrivateMySqlServer::start()
{
    server_.start(QStringLiteral("mariadbd"), args_);
    // started_ is true only when the process launched and a root connection succeeded.
    started_ = server_.waitForStarted(10000) && waitUntilAnswering();
    if (!started_) ADD_FAILURE() << "The private MariaDB server did not start; see " << dir_.filePath("server.log").toStdString();
    return started_;
}

bool PrivateMySqlServer::waitUntilAnswering()
{
    // Up to 300 tries 100 ms apart, each bounded by the 2-second connect timeout; the loop ends
    // early when the process exits.
    for (int i = 0; i < 300 && server_.state() == QProcess::Running; ++i) {
        try {
            connectAsRoot();
            return true;
        } catch (const sql::Error&) {
            QThread::msleep(100);
        }
    }
    return false;
}

void PrivateMySqlServer::kill()
{
    server_.kill();
    server_.waitForFinished(10000);
    started_ = false;
}

// The test user and password come from mysqlParams; host and port are this server's, and the
// socket is cleared so the connection goes over TCP.
sql::MySqlConnectParams PrivateMySqlServer::params() const
{
    sql::MySqlConnectParams p = mysqlParams();
    p.host = QStringLiteral("127.0.0.1");
    p.port = port_;
    p.unixSocket.clear();
    return p;
}

std::unique_ptr<sql::MariaDbConnection> PrivateMySqlServer::connectAsRoot() const
{
    // The socket path matches the one given to mariadbd, and the short timeout keeps each
    // waitUntilAnswering try brief.
    sql::MySqlConnectParams p;
    p.host = QStringLiteral("localhost");
    p.unixSocket = dir_.filePath(QStringLiteral("s.sock"));
    p.user = QStringLiteral("root");
    p.connectTimeoutSeconds = 2;
    auto c = std::make_unique<sql::MariaDbConnection>();
    c->open(p);
    return c;
}

} // namespace kestro::test
