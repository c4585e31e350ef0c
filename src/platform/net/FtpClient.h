#pragma once
// An FTP session from Connect to Disconnect on one control connection.
// The working folder is the client's: after a change it is read back from
// the server and every later name becomes an absolute path, so curl never
// needs to change folders itself. Names holding CR or LF are refused.
// Downloads go to a temporary file renamed over the target at the end.

#include "platform/net/CurlSession.h"

namespace kestro::net {

class FtpConnection {
public:
    FtpConnection(const ServerOptions& options, bool passive);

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

private:
    void* request(const QString& remotePath);
    QList<QByteArray> quote(const QList<QByteArray>& commands);

    CurlSession session_;
    bool passive_;
    QString cwd_ = QStringLiteral("/");
};

} // namespace kestro::net
