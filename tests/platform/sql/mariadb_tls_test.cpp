// TLS against a second private server whose certificate the test made.

#include "mysql/MySqlTestServer.h"
#include "mysql/TlsTestServer.h"

#include "platform/sql/MariaDbConnection.h"

#include <gtest/gtest.h>

using namespace kestro;
using namespace kestro::test;

namespace {

// One test: the server starts once for all cases.
TEST(MariaDbTls, CertificateChecksAndTheOptOut)
{
    // If the server fails to start, the ASSERT ends the test before any case runs.
    TlsTestServer server;
    ASSERT_TRUE(server.started());
    struct Case {
        const char* what;
        QString ca;
        bool require, verify;
        bool opens;
    };
    // A CA that did not sign the server certificate fails while verification is on. Requiring TLS
    // with no CA given checks against the system store, which lacks the test CA, so that open
    // fails too.
    const Case cases[] = {
        {"offered TLS is taken without settings", {}, false, true, true},
        {"the right CA", server.caFile(), false, true, true},
        {"required, the right CA", server.caFile(), true, true, true},
        {"a CA that signed nothing", server.otherCaFile(), false, true, false},
        {"required, the system store does not know the test CA", {}, true, true, false},
        {"required, verification turned off", server.otherCaFile(), true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sql::MySqlConnectParams p = server.params();
        p.sslCa = c.ca;
        p.requireTls = c.require;
        p.verifyServerCert = c.verify;
        sql::MariaDbConnection connection;
        try {
            connection.open(p);
            EXPECT_TRUE(c.opens);
            // Every case that opens must be encrypted, including the one with no TLS settings.
            EXPECT_TRUE(connection.isEncrypted());
        } catch (const sql::Error& e) {
            EXPECT_FALSE(c.opens) << e.what();
        }
    }
}

// Clearing the socket forces TCP to 127.0.0.1. The regular test server offers no TLS, so requiring
// it makes open throw and leaves the connection closed.
TEST(MariaDbTls, RequiredTlsRefusesAServerWithout)
{
    sql::MySqlConnectParams p = mysqlParams();
    p.unixSocket.clear();
    p.host = QStringLiteral("127.0.0.1");
    p.requireTls = true;
    p.verifyServerCert = false;
    sql::MariaDbConnection connection;
    EXPECT_THROW(connection.open(p), sql::Error);
    EXPECT_FALSE(connection.isOpen());
}

} // namespace
