#pragma once
// A MariaDB server of one test, beside the shared server of the run: its own
// data folder, socket and port, with the test user reaching it over TCP on
// 127.0.0.1. It can be killed as a crash kills it and started again on the
// same data. Stopped and removed when the object goes.

#include "platform/sql/MariaDbConnection.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace kestro::test {

class PrivateMySqlServer {
public:
    // The port: the variable `portVariable` when set, else the test server's
    // port + `portOffset`. `serverArgs` go to mariadbd as they are. Fails the
    // current test when the server cannot start.
    PrivateMySqlServer(const char* portVariable, unsigned portOffset, const QStringList& serverArgs = {});
    ~PrivateMySqlServer();
    PrivateMySqlServer(const PrivateMySqlServer&) = delete;
    PrivateMySqlServer& operator=(const PrivateMySqlServer&) = delete;

    bool started() const { return started_; }
    // TCP to 127.0.0.1 as the test user; no database, no TLS setting made.
    sql::MySqlConnectParams params() const;
    // As root over the server's own socket, for what the test itself does.
    std::unique_ptr<sql::MariaDbConnection> connectAsRoot() const;

    // SIGKILL, as a crash ends it: no connection hears a goodbye.
    void kill();
    // Starts it again on the same data; false (and a failure) when it does not answer.
    bool start();

private:
    bool waitUntilAnswering();
    QTemporaryDir dir_;
    QProcess server_;
    QStringList args_;
    unsigned port_ = 0;
    bool started_ = false;
};

// Runs a program to its end in `dir`; false (and a failure) when it fails.
bool runToEnd(const QString& program, const QStringList& args, const QString& dir);

} // namespace kestro::test
