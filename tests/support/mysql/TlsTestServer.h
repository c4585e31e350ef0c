#pragma once
// A second private MariaDB server that offers TLS with a certificate the
// test made: its own CA, a server certificate for 127.0.0.1, and a second
// CA that signed nothing. Port: KESTRO_TEST_MYSQL_TLS_PORT, else the test
// server's port + 1. Stopped and removed when the object goes.

#include "mysql/PrivateMySqlServer.h"

#include <QTemporaryDir>
#include <optional>

namespace kestro::test {

class TlsTestServer {
public:
    TlsTestServer();   // fails the current test when it cannot start
    TlsTestServer(const TlsTestServer&) = delete;
    TlsTestServer& operator=(const TlsTestServer&) = delete;

    bool started() const { return server_ && server_->started(); }
    // TCP to 127.0.0.1 as the test user; no TLS setting made.
    sql::MySqlConnectParams params() const { return server_->params(); }
    QString caFile() const { return dir_.filePath(QStringLiteral("ca.pem")); }
    QString otherCaFile() const { return dir_.filePath(QStringLiteral("other-ca.pem")); }

private:
    QTemporaryDir dir_;   // the certificates
    std::optional<PrivateMySqlServer> server_;
};

} // namespace kestro::test
