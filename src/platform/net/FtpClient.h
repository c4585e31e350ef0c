#pragma once
// An FTP session from Connect to Disconnect on one control connection.
// curl opens it (the connection, TLS and the login); the commands and the
// data connections are this class's own, because the curl of the supported
// systems cannot move files under TLS with every server (it starts the data
// connection's handshake before the transfer command, and in active mode
// sends the data in clear). A data connection is protected when the control
// connection is, and resumes its TLS session.
// The working folder is the client's: after a change it is read back from
// the server and every later name becomes an absolute path. Names holding
// CR or LF are refused. Downloads go to a temporary file renamed over the
// target at the end.

#include "platform/net/CurlSession.h"

#include <functional>
#include <memory>

struct ssl_st;

namespace kestro::net {

class FtpDataConnection;

class FtpConnection {
public:
    FtpConnection(const ServerOptions& options, bool passive);
    ~FtpConnection(); // says goodbye to the server

    void connect();
    QString currentDir() const { return cwd_; }
    void changeDir(const QString& dir);
    // Replaces the remote file from the local file's start.
    void put(const QString& localPath, const QString& remoteName);
    // LocalIoError when the target exists and `overwrite` is false.
    void get(const QString& remoteName, const QString& localPath, bool overwrite);
    qint64 size(const QString& remoteName);
    void remove(const QString& remoteName);
    void makeDir(const QString& name);
    void removeDir(const QString& name);
    void rename(const QString& from, const QString& to);
    void noop();

    // A name as the server takes it: absolute, "." and ".." left to it.
    QString absolute(const QString& name) const;
    // Whether data connections go under TLS (the control connection does).
    bool dataProtected() const { return controlTls_ != nullptr; }

private:
    struct Reply {
        int code = 0;
        QByteArray text; // the whole reply, its lines joined by "\n"
    };
    // Sends a command and reads its reply; NetError unless the reply is of
    // the kind wanted (the code's first digit).
    Reply command(const QByteArray& line, char wanted = '2');
    Reply send(const QByteArray& line);
    Reply readReply();
    void wait(bool forWrite);
    // Opens the data connection, sends `transferCommand`, moves the data
    // with `move` and reads the transfer's reply.
    void transfer(const QByteArray& transferCommand, const std::function<void(FtpDataConnection&)>& move);
    std::unique_ptr<FtpDataConnection> openData();

    CurlSession session_;
    void* handle_ = nullptr;
    long socket_ = -1;
    QByteArray received_; // read from the server, not yet a whole reply
    ssl_st* controlTls_ = nullptr;
    bool passive_;
    QString cwd_ = QStringLiteral("/");
};

} // namespace kestro::net
