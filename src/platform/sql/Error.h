#pragma once
// A failed statement or connection: the native code and the message exactly
// as the database library or server gave it.

#include <QByteArray>
#include <QString>
#include <exception>

namespace kestro::sql {

class Error : public std::exception {
public:
    // Code of errors raised by this layer itself (no value for a parameter,
    // connection not open, ...); native codes are never negative.
    static constexpr int LayerError = -1;

    Error() = default;
    Error(int code, QString message) : code_(code), message_(std::move(message)), utf8_(message_.toUtf8()) {}

    // SQLite: the extended result code; MySQL: the client (2xxx) or server error number.
    int code() const noexcept { return code_; }
    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }
    bool isError() const noexcept { return code_ != 0; }

    // MySQL client codes that say the connection to the server is gone
    // (2006 "server has gone away", 2013 "lost connection during query").
    static bool isConnectionLostCode(int code) noexcept { return code == 2006 || code == 2013; }

private:
    int code_ = 0;
    QString message_;
    QByteArray utf8_;
};

} // namespace kestro::sql
