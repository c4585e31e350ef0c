#pragma once
// One connection to an SQLite file or a MySQL/MariaDB server. Failures raise
// Error (native code + message) and are also kept in lastError(). Not
// thread-safe: a connection belongs to the thread that uses it.

#include "platform/sql/Dialect.h"
#include "platform/sql/Error.h"
#include "platform/sql/Params.h"
#include "platform/sql/ResultSet.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace kestro::sql {

class Connection;
// Sees the text of every statement (as the caller wrote it) before it runs.
using TraceHook = std::function<void(const Connection&, const QString& sql)>;

class Connection {
public:
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    virtual ~Connection() = default;

    virtual Kind kind() const noexcept = 0;
    // How statements for this connection are written and its errors read.
    const Dialect& dialect() const noexcept { return Dialect::of(kind()); }
    virtual bool isOpen() const noexcept = 0;
    virtual void close() = 0;

    // Runs one statement and returns the number of rows it changed (0 for
    // statements that change no rows; rows a SELECT returns are discarded).
    virtual std::int64_t execute(const QString& sql, const Params& params = {}) = 0;
    // Runs one statement that returns rows; the result set starts before its
    // first row. A statement that cannot run fails here; an error met only
    // while stepping through later rows (SQLite) is raised by next().
    virtual ResultSet query(const QString& sql, const Params& params = {}) = 0;

    // Id of the row the last INSERT created; std::nullopt when it is unknown
    // (MySQL: no INSERT since the connection was made or remade).
    virtual std::optional<std::int64_t> lastInsertId() const = 0;
    // Rows changed by the last execute() (0 when it failed).
    std::int64_t changes() const noexcept { return changes_; }
    // The last failure; code 0 and empty text after a success.
    const Error& lastError() const noexcept { return lastError_; }

    virtual void begin() = 0;
    void commit() { execute(QStringLiteral("COMMIT")); }
    void rollback() { execute(QStringLiteral("ROLLBACK")); }
    // True while a transaction is open: false again once it ended, also when
    // the database ended it by itself after a failure.
    virtual bool inTransaction() const noexcept = 0;

    // True for an error code that says the database takes no more writes
    // for now (Dialect::isStorageFailure). Work that writes row after row
    // stops at it instead of failing every row.
    bool isStorageFailure(int code) const noexcept { return dialect().isStorageFailure(code); }

    // Process-wide; set it before statements run (tests capture SQL with it).
    // Returns the hook it replaces.
    static TraceHook setTraceHook(TraceHook hook);

protected:
    void trace(const QString& sql) const;
    // Records the failure in lastError() and raises it.
    [[noreturn]] void fail(int code, const QString& message);
    void succeeded() { if (lastError_.isError()) lastError_ = Error(); }

    std::int64_t changes_ = 0;

private:
    Error lastError_;
};

// Sets a trace hook for one scope and puts the previous one back.
class TraceScope {
public:
    explicit TraceScope(TraceHook hook) : previous_(Connection::setTraceHook(std::move(hook))) {}
    TraceScope(const TraceScope&) = delete;
    TraceScope& operator=(const TraceScope&) = delete;
    ~TraceScope() { Connection::setTraceHook(std::move(previous_)); }

private:
    TraceHook previous_;
};

// Rolls back on scope exit unless commit() was called.
class Transaction {
public:
    explicit Transaction(Connection& c) : c_(c) { c_.begin(); }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();
    void commit() { c_.commit(); done_ = true; }

private:
    Connection& c_;
    bool done_ = false;
};

} // namespace kestro::sql
