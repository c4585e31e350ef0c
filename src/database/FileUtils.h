#pragma once
// File routines of the database layer: sizes, times, listings, and the error
// they raise when a file cannot be opened, created, read or written.

#include <QByteArray>
#include <QString>
#include <exception>

namespace kestro {

class EFileError : public std::exception {
public:
    explicit EFileError(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

    static EFileError cannotOpen(const QString& fileName, const QString& reason)
    {
        return EFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, reason));
    }
    static EFileError cannotCreate(const QString& fileName, const QString& reason)
    {
        return EFileError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, reason));
    }

private:
    QString message_;
    QByteArray utf8_;
};

} // namespace kestro
