#include "mysql/TlsTestServer.h"

#include "mysql/MySqlTestServer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QThread>

#include <unistd.h>

namespace kestro::test {

bool TlsTestServer::run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setWorkingDirectory(dir_.path());
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << p.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

TlsTestServer::TlsTestServer()
{
    const QString tlsPort = qEnvironmentVariable("KESTRO_TEST_MYSQL_TLS_PORT");
    port_ = tlsPort.isEmpty() ? mysqlParams().port + 1 : tlsPort.toUInt();
    const QString openssl = QStringLiteral("openssl");
    auto ca = [&](const QString& name) {
        return run(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=" + name + " test CA",
                             "-keyout", name + "-key.pem", "-out", name + ".pem"});
    };
    QFile ext(dir_.filePath(QStringLiteral("san.ext")));
    ext.open(QIODevice::WriteOnly);
    ext.write("subjectAltName=IP:127.0.0.1\n");
    ext.close();
    if (!ca(QStringLiteral("ca")) || !ca(QStringLiteral("other-ca"))
        || !run(openssl, {"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout", "server-key.pem", "-out", "server.csr"})
        || !run(openssl, {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca-key.pem", "-CAcreateserial",
                          "-days", "2", "-extfile", "san.ext", "-out", "server.pem"}))
        return;
    const QString data = dir_.filePath(QStringLiteral("data"));
    QStringList user;
    if (geteuid() == 0) user << QStringLiteral("--user=root");
    if (!run(QStringLiteral("mariadb-install-db"), QStringList{"--no-defaults", "--auth-root-authentication-method=normal",
                                                               "--datadir=" + data, "--skip-test-db"} + user))
        return;
    const QString sock = dir_.filePath(QStringLiteral("s.sock"));
    server_.setProcessChannelMode(QProcess::MergedChannels);
    server_.setStandardOutputFile(dir_.filePath(QStringLiteral("server.log")));
    server_.start(QStringLiteral("mariadbd"),
                  QStringList{"--no-defaults", "--datadir=" + data, "--socket=" + sock, "--port=" + QString::number(port_),
                              "--bind-address=127.0.0.1", "--skip-log-bin", "--innodb-buffer-pool-size=16M",
                              "--ssl-ca=" + caFile(), "--ssl-cert=" + dir_.filePath("server.pem"),
                              "--ssl-key=" + dir_.filePath("server-key.pem")} + user);
    const sql::MySqlConnectParams test = mysqlParams();
    for (int i = 0; i < 300 && !started_; ++i) {
        QProcess ping;
        ping.start(QStringLiteral("mariadb"), {"--socket=" + sock, "-uroot", "-e",
                                               QStringLiteral("CREATE USER IF NOT EXISTS '%1'@'127.0.0.1' IDENTIFIED BY '%2'; "
                                                              "GRANT ALL ON *.* TO '%1'@'127.0.0.1';")
                                                   .arg(test.user, test.password)});
        started_ = ping.waitForFinished(10000) && ping.exitCode() == 0;
        if (!started_) QThread::msleep(100);
    }
    if (!started_) ADD_FAILURE() << "The TLS test server did not start; see " << dir_.filePath("server.log").toStdString();
}

TlsTestServer::~TlsTestServer()
{
    server_.terminate();
    if (!server_.waitForFinished(30000)) server_.kill();
}

sql::MySqlConnectParams TlsTestServer::params() const
{
    sql::MySqlConnectParams p = mysqlParams();
    p.host = QStringLiteral("127.0.0.1");
    p.port = port_;
    p.unixSocket.clear();
    return p;
}

} // namespace kestro::test
