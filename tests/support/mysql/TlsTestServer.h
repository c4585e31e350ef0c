#pragma once
// A second private MariaDB server that offers TLS with a certificate the
// test made: its own CA, a server certificate for 127.0.0.1, and a second
// CA that signed nothing. Port: KESTRO_TEST_MYSQL_TLS_PORT, else the test
// server's port + 1. Stopped and removed when the object goes.

#include "platform/sql/MariaDbConnection.h"

#include <QProcess>
#include <QTemporaryDir>

namespace kestro::test {

class TlsTestServer {
public:
    TlsTestServer();   // fails the current test when it cannot start
    ~TlsTestServer();
    TlsTestServer(const TlsTestServer&) = delete;
    TlsTestServer& operator=(const TlsTestServer&) = delete;

    bool started() const { return started_; }
    // TCP to 127.0.0.1 as the test user; no TLS setting made.
    sql::MySqlConnectParams params() const;
    QString caFile() const { return dir_.filePath(QStringLiteral("ca.pem")); }
    QString otherCaFile() const { return dir_.filePath(QStringLiteral("other-ca.pem")); }

private:
    bool run(const QString& program, const QStringList& args);
    QTemporaryDir dir_;
    QProcess server_;
    unsigned port_ = 0;
    bool started_ = false;
};

} // namespace kestro::test
