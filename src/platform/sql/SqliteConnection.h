#pragma once
// Connection to an SQLite database file (libsqlite3).

#include "platform/sql/Connection.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kestro::sql {

class SqliteConnection final : public Connection {
public:
    enum class OpenMode { ReadWriteCreate, ReadWrite, ReadOnly };

    SqliteConnection() = default;
    ~SqliteConnection() override;

    // Closes a file already open, then opens `path`; raises Error on failure.
    void open(const QString& path, OpenMode mode = OpenMode::ReadWriteCreate);
    QString fileName() const { return fileName_; }

    Kind kind() const noexcept override { return Kind::SQLite; }
    bool isOpen() const noexcept override { return db_ != nullptr; }
    void close() override;

    std::int64_t execute(const QString& sql, const Params& params = {}) override;
    ResultSet query(const QString& sql, const Params& params = {}) override;
    std::optional<std::int64_t> lastInsertId() const override;
    void begin() override { execute(QStringLiteral("BEGIN")); }
    bool inTransaction() const noexcept override;

    // The native handle, for the few things this layer does not wrap.
    sqlite3* handle() const noexcept { return db_; }

private:
    struct Prepared;
    Prepared prepare(const QString& sql, const Params& params);
    [[noreturn]] void failFromDb(int rc);

    sqlite3* db_ = nullptr;
    QString fileName_;
    sqlite3_stmt* keptStmt_ = nullptr; // what execute() ran last, kept prepared
    QString keptSql_;
};

} // namespace kestro::sql
