#include "mysql/TlsTestServer.h"

#include <QFile>

namespace kestro::test {

TlsTestServer::TlsTestServer()
{
    const QString openssl = QStringLiteral("openssl");
    auto run = [&](const QStringList& args) { return runToEnd(openssl, args, dir_.path()); };
    // Each CA is self-signed, valid for two days, with an unencrypted key, written as name.pem and
    // name-key.pem in the temporary directory.
    auto ca = [&](const QString& name) {
        return run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=" + name + " test CA",
                    "-keyout", name + "-key.pem", "-out", name + ".pem"});
    };
    QFile ext(dir_.filePath(QStringLiteral("san.ext")));
    ext.open(QIODevice::WriteOnly);
    ext.write("subjectAltName=IP:127.0.0.1\n");
    ext.close();
    // The steps short-circuit: the first failing openssl run stops the rest, and server_ is never
    // created.
    if (!ca(QStringLiteral("ca")) || !ca(QStringLiteral("other-ca"))
        || !run({"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout", "server-key.pem", "-out", "server.csr"})
        || !run({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca-key.pem", "-CAcreateserial", "-days", "2",
                 "-extfile", "san.ext", "-out", "server.pem"}))
        return;
    server_.emplace("KESTRO_TEST_MYSQL_TLS_PORT", 1,
                    QStringList{"--ssl-ca=" + caFile(), "--ssl-cert=" + dir_.filePath("server.pem"),
                                "--ssl-key=" + dir_.filePath("server-key.pem")});
}

} // namespace kestro::test
