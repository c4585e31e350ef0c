#pragma once
// A POP3 session from Connect to Disconnect on one connection. Messages are
// numbered from 1. DELE only flags a message; the server deletes it at the
// QUIT of the same connection, so a request that had to reconnect after a
// DELE is an error, never a silent loss or a false success.

#include "platform/net/CurlSession.h"

namespace kestro::net {

class Pop3Connection {
public:
    explicit Pop3Connection(const ServerOptions& options) : session_({"pop3", "pop3s"}, options) {}
    ~Pop3Connection();

    void connect();          // greeting, STLS and login
    int messageCount();      // STAT
    qint64 messageSize(int number);      // LIST n
    QByteArray retrieve(int number);     // RETR n, unstuffed
    QByteArray retrieveHeader(int number); // TOP n 0
    QString uid(int number);             // UIDL n
    void flagDeleted(int number);        // DELE n
    // Ends the session with QUIT; NetError when flagged deletions were lost.
    void quit();

private:
    QList<QByteArray> command(const QByteArray& verb, int number, bool withBody, QByteArray* body = nullptr);

    CurlSession session_;
    bool flagged_ = false;
};

} // namespace kestro::net
