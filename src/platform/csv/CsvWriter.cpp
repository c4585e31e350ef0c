#include "platform/csv/CsvWriter.h"

#include "platform/files/FileUtils.h"
#include "platform/csv/CsvScanner.h"

#include <QFile>

#include <algorithm>
#include <utility>

namespace kestro {

using csv::needsEnclosing;
using csv::toUtf8;

namespace {
// Bytes gathered before they go to the device: one write per block, not
// two per field.
constexpr qsizetype WriterBlock = qsizetype(64) << 10;
} // namespace

TCsvWriter::TCsvWriter(QIODevice* stream, QChar fieldSeparator, TCsvEndOfLine endOfLine, bool enclosing,
                       QChar enclosingChar)
    : stream_(stream), destroyStream_(false), enclosing_(enclosing), enc_(enclosingChar), sep_(fieldSeparator),
      sepUtf8_(QString(fieldSeparator).toUtf8()), encUtf8_(QString(enclosingChar).toUtf8()),
      endOfLine_(endOfLine == ceCr ? "\r" : endOfLine == ceLf ? "\n" : "\r\n"),
      buf_(new char[WriterBlock]), cap_(WriterBlock)
{
}

TCsvWriter::TCsvWriter(const QString& fileName, QChar fieldSeparator, TCsvEndOfLine endOfLine, bool enclosing,
                       QChar enclosingChar)
    : TCsvWriter(nullptr, fieldSeparator, endOfLine, enclosing, enclosingChar)
{
    auto file = std::make_unique<QFile>(fileName);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EFileError::cannotCreate(fileName, file->errorString());
    stream_ = file.release();
    destroyStream_ = true;
}

TCsvWriter::~TCsvWriter()
{
    try {
        Flush();
    } catch (const EFileError&) {
        // nobody is left to tell; Flush() reports it to a caller who asks
    }
    if (destroyStream_)
        delete stream_;
}

void TCsvWriter::Flush()
{
    const qsizetype n = std::exchange(used_, 0);
    if (n > 0 && stream_->write(buf_.get(), n) != n)
        throw EFileError(QStringLiteral("Stream write error"));
}

// Room for `bytes` more at the end of the buffer.
char* TCsvWriter::room(qsizetype bytes)
{
    if (used_ + bytes > cap_) {
        Flush();
        if (bytes > cap_) {
            buf_.reset(new char[bytes]);
            cap_ = bytes;
        }
    }
    return buf_.get() + used_;
}

void TCsvWriter::Write(const QString& field)
{
    const auto* s = reinterpret_cast<const char16_t*>(field.constData());
    const qsizetype n = field.size();
    const bool enclose = needsEnclosing(field, sep_, enc_, enclosing_);
    const qsizetype doubled = enclose ? field.count(enc_) : 0;
    auto copy = [](char* o, const QByteArray& b) { return std::copy(b.begin(), b.end(), o); };
    // A UTF-16 unit takes at most three bytes: the separator, the two
    // enclosing characters and the doubled ones too.
    char* const start = room(3 * (n + doubled + 3));
    char* o = start;
    if (!wasSeparator_)
        o = copy(o, sepUtf8_);
    // Lone surrogates become '?', as Qt's conversion writes them.
    if (!enclose) {
        o += toUtf8(s, n, o, u'?');
    } else {
        o = copy(o, encUtf8_);
        const char16_t enc = enc_.unicode();
        qsizetype from = 0;
        for (qsizetype i = 0; i < n; ++i) {
            if (s[i] == enc) {
                o += toUtf8(s + from, i + 1 - from, o, u'?');
                o = copy(o, encUtf8_);
                from = i + 1;
            }
        }
        o += toUtf8(s + from, n - from, o, u'?');
        o = copy(o, encUtf8_);
    }
    used_ += o - start;
    wasSeparator_ = false;
}

void TCsvWriter::NextLine()
{
    char* const o = room(endOfLine_.size());
    std::copy(endOfLine_.begin(), endOfLine_.end(), o);
    used_ += endOfLine_.size();
    wasSeparator_ = true;
}

} // namespace kestro
