#pragma once
// Streams CSV fields to a file or device as UTF-8, enclosing a field only
// where it must be to be read back.

#include "platform/csv/Csv.h"

#include <QByteArray>
#include <QChar>
#include <QString>

#include <memory>

class QIODevice;

namespace kestro {

class TCsvWriter {
public:
    // Writes into a device that stays the caller's.
    TCsvWriter(QIODevice* stream, QChar fieldSeparator, TCsvEndOfLine endOfLine, bool enclosing,
               QChar enclosingChar);
    // Creates (or empties) the file and owns it.
    explicit TCsvWriter(const QString& fileName, QChar fieldSeparator = u',',
                        TCsvEndOfLine endOfLine = ceCrLf, bool enclosing = true,
                        QChar enclosingChar = u'"');
    ~TCsvWriter();
    TCsvWriter(const TCsvWriter&) = delete;
    TCsvWriter& operator=(const TCsvWriter&) = delete;

    void Write(const QString& field);
    void NextLine();
    // Hands what is gathered to the device (the destructor does too, but
    // cannot report a failure); raises EFileError when it is not written.
    void Flush();

private:
    char* room(qsizetype bytes);

    QIODevice* stream_;
    bool destroyStream_;
    bool enclosing_;
    QChar enc_;
    QChar sep_;
    QByteArray sepUtf8_, encUtf8_;
    QByteArray endOfLine_;
    bool wasSeparator_ = true;
    std::unique_ptr<char[]> buf_;
    qsizetype cap_ = 0, used_ = 0;
};

} // namespace kestro
