#pragma once
// A fixture server on 127.0.0.1 for one test: started on a free port from
// loopback_server.py, stopped when the object goes. Web fixtures (plain or
// behind TLS with a CA made for the run) and a mail server (with or without
// STARTTLS; AUTH for user/secret), a POP3 server and an FTP server (both
// for user/secret, with or without TLS). What the server saw is read back from its
// log.

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace kestro::test {

class LoopbackServer {
public:
    enum Kind { Http, Https, Smtp, SmtpWithoutStartTls, Pop3, Pop3WithoutStls, Ftp, FtpWithTls };
    explicit LoopbackServer(Kind kind);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    bool running() const { return port_ > 0; }
    QString error() const { return error_; }
    int port() const { return port_; }
    // "http://127.0.0.1:<port>" + path (https for Https).
    QString url(const QString& path = QString()) const;
    QString folder() const { return dir_.path(); }
    QString caFile() const { return dir_.path() + QStringLiteral("/ca.pem"); }

    // Every request (method, path, headers, body) or mail event so far.
    QList<QJsonObject> requests() const { return log(QStringLiteral("requests.jsonl")); }
    QList<QJsonObject> mailEvents() const { return log(QStringLiteral("mail.jsonl")); }
    // One entry per connection the mail server took (its own start-up probe too).
    QList<QJsonObject> mailConnections() const { return log(QStringLiteral("connections.jsonl")); }
    // POP3 commands as {conn, command, tls}; FTP commands as {conn, command}.
    QList<QJsonObject> pop3Commands() const { return log(QStringLiteral("pop3.jsonl")); }
    QList<QJsonObject> ftpCommands() const { return log(QStringLiteral("ftp.jsonl")); }
    // The POP3 maildrop (*.eml, served in name order) or the FTP root.
    QString dataFolder() const;
    void clearLog() const;

    // A port on 127.0.0.1 where nothing listens.
    static int closedPort();

private:
    QList<QJsonObject> log(const QString& name) const;

    Kind kind_;
    QTemporaryDir dir_;
    QProcess process_;
    int port_ = 0;
    QString error_;
};

} // namespace kestro::test
