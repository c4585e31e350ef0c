#pragma once
// Connection to a MySQL or MariaDB server (MariaDB Connector/C). Text
// protocol for statements without parameters, server-side prepared
// statements for statements with parameters. Never reconnects by itself:
// the caller decides (see Error::isConnectionLostCode) and calls reconnect().

#include "platform/sql/Connection.h"

#include <QStringList>
#include <memory>

struct st_mysql; // the client library's session

namespace kestro::sql {

struct MySqlConnectParams {
    QString host = QStringLiteral("localhost");
    unsigned port = 3306;
    QString user;
    QString password;
    QString database;           // may be empty
    QString unixSocket;         // used when host is "localhost" or empty
    QString sslCa;              // CA file: the server's certificate must verify against it
    QString sslCert;            // client certificate and its key, when the server asks for one
    QString sslKey;
    QString sslCipher;          // allowed ciphers; empty: the library's choice
    bool requireTls = false;    // refuse a server without TLS; verifies its certificate
    bool verifyServerCert = true;   // the explicit opt-out of the verification above
    unsigned connectTimeoutSeconds = 10;
};

class MariaDbConnection final : public Connection {
public:
    MariaDbConnection() = default;
    ~MariaDbConnection() override;

    // Connects (closing a previous connection first); raises Error on failure.
    // Uses utf8mb4, and TLS whenever the server offers it; with sslCa the
    // server must offer TLS and its certificate must verify.
    void open(const MySqlConnectParams& params);
    const MySqlConnectParams& params() const noexcept { return params_; }

    Kind kind() const noexcept override { return Kind::MySQL; }
    bool isOpen() const noexcept override { return session_ != nullptr; }
    void close() override;

    std::int64_t execute(const QString& sql, const Params& params = {}) override;
    ResultSet query(const QString& sql, const Params& params = {}) override;
    std::optional<std::int64_t> lastInsertId() const override { return lastInsertId_; }
    void begin() override { execute(QStringLiteral("START TRANSACTION")); }
    bool inTransaction() const noexcept override;

    // Makes `name` the default database (also for later reconnects).
    void selectDatabase(const QString& name);
    QString database() const { return params_.database; }
    QStringList databaseNames();

    // True when the server answers.
    bool ping();
    // One attempt to connect again with the same parameters and database;
    // raises Error when it fails, and the connection is then lost (below).
    // The last insert id becomes unknown.
    void reconnect();
    // Closed because a reconnect failed, not by close(): the statements the
    // runtime runs connect once more before they run (nothing ran on it).
    bool isLost() const noexcept { return lost_; }
    // True when the session uses TLS.
    bool isEncrypted() const;
    // The native handle, for the few things this layer does not wrap;
    // nullptr when closed. Invalid after close() or reconnect().
    st_mysql* handle() const noexcept;

    struct Session; // the native handle, shared with open result sets

private:
    void connect();
    [[noreturn]] void failFromSession();
    std::int64_t executeText(const QByteArray& sql);
    std::int64_t executePrepared(const QString& sql, const Params& params);

    MySqlConnectParams params_;
    std::shared_ptr<Session> session_;
    std::optional<std::int64_t> lastInsertId_;
    bool lost_ = false;
};

} // namespace kestro::sql
