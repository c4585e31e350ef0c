/*
 * Runs the Python fixture script named by KESTRO_LOOPBACK_SERVER as a child process in its own
 * temporary folder and learns its port from a "PORT n" line on its standard output. The test then
 * reads back what the server saw from the JSON-lines log files the script writes into that folder.
 * The process is killed when the object goes.
 */
#include "net/LoopbackServer.h"

#include <QFile>
#include <QJsonDocument>
#include <QTcpServer>

namespace kestro::test {

LoopbackServer::LoopbackServer(Kind kind) : kind_(kind)
{
    QStringList args{QStringLiteral(KESTRO_LOOPBACK_SERVER)};
    // Kinds not named here (Smtp, SmtpWithoutStartTls) fall to "smtp"; the TLS and STARTTLS
    // variants differ only by the flags added below.
    const char* mode = kind == Http || kind == Https ? "http"
                       : kind == Pop3 || kind == Pop3WithoutStls ? "pop3"
                       : kind == Ftp || kind == FtpWithTls ? "ftp"
                                                           : "smtp";
    args << QString::fromLatin1(mode) << dir_.path();
    if (kind == Https || kind == FtpWithTls) args << QStringLiteral("--tls");
    if (kind == SmtpWithoutStartTls || kind == Pop3WithoutStls) args << QStringLiteral("--no-starttls");
    // Only stderr goes to the test's stderr, so stdout stays readable for the port line.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // the system's interpreter: its packages hold the mail server
    process_.start(QStringLiteral("/usr/bin/python3"), args);
    if (!process_.waitForStarted(10000)) {
        error_ = process_.errorString();
        return;
    }
    // the CA is made on start: allow for it
    while (process_.waitForReadyRead(30000)) {
        while (process_.canReadLine()) {
            const QByteArray line = process_.readLine().trimmed();
            if (line.startsWith("PORT ")) {
                // "PORT 40123" gives 40123; running() is true from here on.
                port_ = line.mid(5).toInt();
                return;
            }
        }
    }
    // Reached when 30 s pass without output or the process ends first; port_ stays 0.
    error_ = QStringLiteral("the fixture server did not start");
}

LoopbackServer::~LoopbackServer()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

QString LoopbackServer::url(const QString& path) const
{
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(kind_ == Https ? u"https" : u"http").arg(port_).arg(path);
}

QList<QJsonObject> LoopbackServer::log(const QString& name) const
{
    QList<QJsonObject> out;
    QFile f(dir_.path() + u'/' + name);
    // A log not yet written reads as an empty list.
    if (!f.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (!line.trimmed().isEmpty()) out.append(QJsonDocument::fromJson(line).object());
    return out;
}

QString LoopbackServer::dataFolder() const
{
    return dir_.path() + (kind_ == Ftp || kind_ == FtpWithTls ? QStringLiteral("/root") : QStringLiteral("/maildrop"));
}

void LoopbackServer::clearLog() const
{
    for (const char* name : {"requests.jsonl", "mail.jsonl", "connections.jsonl", "pop3.jsonl", "ftp.jsonl"})
        QFile::remove(dir_.path() + u'/' + QString::fromLatin1(name));
}

int LoopbackServer::closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    // Another process may take the port before the test uses it.
    return probe.serverPort(); // closed again when probe goes
}

} // namespace kestro::test
