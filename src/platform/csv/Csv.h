#pragma once
// CSV documents: TCsv holds every line as its encoded CSV text in UTF-8 with
// a field count and decodes one line at a time, so a large file costs little
// more than its own size. Reading a text is CsvScanner; streaming fields out
// is TCsvWriter (CsvWriter.h).

#include "platform/memory/LargeBuffer.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

namespace kestro {

class ECsvError : public std::exception {
public:
    explicit ECsvError(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    // A fault of a loaded text: "Error at <line>, <column>: <reason>".
    static ECsvError at(qint64 line, qint64 column, const QString& reason)
    {
        ECsvError e(QStringLiteral("Error at %1, %2: %3").arg(line).arg(column).arg(reason));
        e.line_ = line;
        e.column_ = column;
        e.reason_ = reason;
        return e;
    }
    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }
    // Where in a loaded text the fault is (from 1); 0 for other errors.
    qint64 line() const noexcept { return line_; }
    qint64 column() const noexcept { return column_; }
    const QString& reason() const noexcept { return reason_; }

private:
    QString message_;
    QByteArray utf8_;
    qint64 line_ = 0, column_ = 0;
    QString reason_;
};

enum TCsvEndOfLine { ceCr, ceLf, ceCrLf };

class TCsv {
public:
    explicit TCsv(QChar fieldSeparator = u',', bool enclosing = true, QChar enclosingChar = u'"');
    ~TCsv();
    TCsv(const TCsv&) = delete;
    TCsv& operator=(const TCsv&) = delete;

    // Every load checks the whole text first (a malformed text raises
    // ECsvError and changes nothing), then appends its lines.
    void LoadString(const QString& text);
    void LoadWideString(const QString& text) { LoadString(text); }
    void LoadUtf8(const QByteArray& text);          // a leading BOM is dropped
    void LoadUtf8File(const QString& fileName);
    // 8-bit text in the given code page (a name QStringDecoder knows, e.g.
    // "windows-1252"); bytes are compared, the line texts stored as UTF-8.
    void LoadAnsiString(const QByteArray& text, const QByteArray& codePage);
    void LoadAnsiFile(const QString& fileName, const QByteArray& codePage);

    QByteArray ToUtf8(TCsvEndOfLine endOfLine = ceCrLf) const;
    QString ToString(TCsvEndOfLine endOfLine = ceCrLf) const;
    void ToUtf8File(const QString& fileName, TCsvEndOfLine endOfLine = ceCrLf) const;

    void InsertLine(int lineIndex);
    void DeleteLine(int lineIndex);
    void InsertField(int lineIndex, int fieldIndex);
    void DeleteField(int lineIndex, int fieldIndex);

    int LineCount() const { return static_cast<int>(lines_.size()); }
    void SetLineCount(int value);
    int GetFieldCount(int lineIndex) const;
    void SetFieldCount(int lineIndex, int value);
    QString GetField(int lineIndex, int fieldIndex) const
    {
        // Reading a line field by field finds it decoded already.
        if (lineIndex == current_ && decoded_ && lineIndex >= 0 &&
            static_cast<unsigned>(fieldIndex) < static_cast<unsigned>(lines_[lineIndex].fieldCount))
            return fields_[fieldIndex];
        return decodedField(lineIndex, fieldIndex);
    }
    // The same text written into a string of the caller's. A loop that reads
    // field after field into one string reuses its buffer instead of sharing
    // (and later releasing) one of the document's; the string stays the
    // caller's whatever the document does next.
    void ReadField(int lineIndex, int fieldIndex, QString& into) const
    {
        if (lineIndex == current_ && !decoded_ && lineIndex >= 0 &&
            static_cast<unsigned>(fieldIndex) < static_cast<unsigned>(lines_[lineIndex].fieldCount))
            decodeSpan(spans_[fieldIndex], into);
        else
            readField(lineIndex, fieldIndex, into);
    }
    void SetField(int lineIndex, int fieldIndex, const QString& value);

    QChar FieldSeparator() const { return sep_; }
    void SetFieldSeparator(QChar value);
    bool Enclosing() const { return enclosing_; }
    void SetEnclosing(bool value);
    QChar EnclosingChar() const { return enc_; }
    void SetEnclosingChar(QChar value);

private:
    // Sixteen bytes: a large file has a line for every few dozen bytes.
    struct Line {
        char* data = nullptr;   // UTF-8 CSV text, no line break; owned, in the arena or in a kept text
        std::uint32_t size = 0;
        std::uint32_t fieldCount : 31 = 0;
        std::uint32_t owned : 1 = 0;
    };
    static_assert(sizeof(Line) == 16);
    struct Encoding {
        QChar sep, enc;
        bool enclosing;
    };
    // A loaded text that lines point into: the caller's, shared, or a file's.
    struct KeptText {
        QByteArray shared;
        LargeBuffer own;
    };
    template <class Ch, class Store> void load(const Ch* s, qsizetype n, Store&& store);
    template <bool Checked, class Ch, class K, class Store>
    void appendRecords(const Ch* s, qsizetype n, qsizetype count, const K& k, Store& store);
    void storeUtf8(Line& line, const char* p, qsizetype len);
    // `asciiBytes` and `lineFeeds` (-1: unknown): what is known of the text already.
    void loadUtf8(QByteArrayView text, qsizetype pad, KeptText kept, qsizetype asciiBytes = 0,
                  qsizetype lineFeeds = -1);
    QString decodedField(int lineIndex, int fieldIndex) const;
    void readField(int lineIndex, int fieldIndex, QString& into) const;

    // Where a field of the current line lies in its stored text.
    struct Span {
        std::uint32_t begin = 0, size = 0;
        bool doubled = false; // holds doubled enclosing characters
    };
    void checkLine(int lineIndex) const;
    void checkField(int lineIndex, int fieldIndex) const;
    void makeCurrent(int lineIndex) const;
    void decodeLine(int lineIndex) const;
    void decodeSpan(const Span& span, QString& into) const;
    void decodeDoubled(const char* p, qsizetype n, QString& into) const;
    void splitUtf8(const Line& line, std::size_t count) const;
    void splitUtf16(const Line& line, std::size_t count) const;
    void flush() const;
    void flushWith(const Encoding& e) const;
    void setText(Line& line, const char* data, qsizetype size) const;
    char* arenaAlloc(qsizetype size);
    void arenaCommit(qsizetype used);
    void freeLine(Line& line) const;
    void reencode(const Encoding& to);
    Encoding encoding() const { return {sep_, enc_, enclosing_}; }

    mutable std::vector<Line, LargeAllocator<Line>> lines_;
    std::vector<std::unique_ptr<char[]>> arena_;
    std::vector<KeptText> kept_;   // loaded UTF-8 texts whose lines point into them
    char* arenaPos_ = nullptr;
    qsizetype arenaLeft_ = 0;
    mutable int current_ = -1;
    mutable bool dirty_ = false;
    // The current line is split into spans; its fields are decoded into
    // fields_ only when a read returns one of them or an edit needs them.
    mutable bool decoded_ = false;
    mutable std::vector<Span> spans_;
    mutable std::vector<QString> fields_;
    mutable QByteArray unquoted_;
    bool enclosing_;
    QChar enc_;
    QChar sep_;
};

} // namespace kestro
