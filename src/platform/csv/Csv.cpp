#include "platform/csv/Csv.h"
#include "platform/csv/CsvScanner.h"

#include "platform/files/FileUtils.h"

#include <QFile>
#include <QIODevice>
#include <QStringDecoder>

#include <algorithm>
#include <bit>
#include <cstring>

namespace kestro {

using namespace csv;

namespace {

// Lines longer than this get their own allocation instead of arena space, so
// a few huge records cannot waste whole arena chunks.
constexpr qsizetype ArenaChunk = qsizetype(1) << 20;
constexpr qsizetype ArenaMaxRecord = ArenaChunk / 16;

// Every stored line may be read this many bytes past its end (the next
// line's bytes or room left for it), so that splitting and widening a line
// go sixteen bytes at a time without a slower tail near its end.
constexpr qsizetype LinePad = 16;

// The pad is zeroed, so that what is read there is never uninitialised.
void zeroPad(char* end)
{
    std::memset(end, 0, LinePad);
}

QByteArray readWholeFile(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EFileError::cannotOpen(fileName, f.errorString());
    QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw EFileError::cannotOpen(fileName, f.errorString());
    return data;
}

// What the load needs to know of a text before scanning it, gathered while
// the file is read: each piece is looked at while it is still in the cache,
// instead of in passes of their own over a text larger than the cache.
struct TextFacts {
    qsizetype asciiBytes = 0;  // leading bytes known to be ASCII
    qsizetype lineFeeds = -1;  // -1: not counted
};

// A file's bytes in a block of our own (see LargeBuffer), with LinePad
// bytes to spare after them; a file that does not tell its size is read as
// a stream.
LargeBuffer readWholeFileLarge(const QString& fileName, TextFacts& facts)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw EFileError::cannotOpen(fileName, f.errorString());
    const qint64 size = f.isSequential() ? 0 : f.size();
    if (size <= 0) {
        const QByteArray data = f.readAll();
        if (f.error() != QFileDevice::NoError)
            throw EFileError::cannotOpen(fileName, f.errorString());
        LargeBuffer b(static_cast<std::size_t>(data.size() + LinePad));
        std::memcpy(b.data(), data.constData(), static_cast<std::size_t>(data.size()));
        b.shrink(static_cast<std::size_t>(data.size()));
        zeroPad(b.data() + data.size());
        return b;
    }
    LargeBuffer b(static_cast<std::size_t>(size + LinePad));
    constexpr qint64 Piece = qint64(256) << 10;
    qint64 got = 0;
    qsizetype lineFeeds = 0;
    bool ascii = true;
    while (got < size) {
        const qint64 r = f.read(b.data() + got, std::min(Piece, size - got));
        if (r < 0)
            throw EFileError::cannotOpen(fileName, f.errorString());
        if (r == 0)
            break; // the file shrank meanwhile
        lineFeeds += countLineFeeds(b.data() + got, r);
        if (ascii) {
            // Whole 32-byte words only: the check goes on from where it stops.
            facts.asciiBytes = asciiPrefix(b.data(), got + r, facts.asciiBytes);
            ascii = facts.asciiBytes >= ((got + r) & ~qint64(31));
        }
        got += r;
    }
    facts.lineFeeds = lineFeeds;
    b.shrink(static_cast<std::size_t>(got));
    zeroPad(b.data() + got);
    return b;
}

} // namespace

TCsv::TCsv(QChar fieldSeparator, bool enclosing, QChar enclosingChar)
    : enclosing_(enclosing), enc_(enclosingChar), sep_(fieldSeparator)
{
}

TCsv::~TCsv()
{
    for (Line& l : lines_)
        freeLine(l);
}

void TCsv::freeLine(Line& line) const
{
    if (line.owned)
        delete[] line.data;
    line.data = nullptr;
    line.size = 0;
    line.owned = false;
}

void TCsv::setText(Line& line, const char* data, qsizetype size) const
{
    freeLine(line);
    if (size == 0)
        return;
    line.data = new char[size + LinePad];
    std::memcpy(line.data, data, size);
    zeroPad(line.data + size);
    line.size = static_cast<std::uint32_t>(size);
    line.owned = true;
}

char* TCsv::arenaAlloc(qsizetype size)
{
    if (arenaLeft_ < size) {
        const qsizetype chunk = std::max(ArenaChunk, size);
        // no zero fill: every byte is written first
        arena_.push_back(std::unique_ptr<char[]>(new char[chunk + LinePad]));
        arenaPos_ = arena_.back().get();
        arenaLeft_ = chunk;
    }
    return arenaPos_;
}

// Keeps the bytes just written at the arena's position (the chunk has room
// for the pad after its last line).
void TCsv::arenaCommit(qsizetype used)
{
    arenaPos_ += used;
    arenaLeft_ -= used;
    zeroPad(arenaPos_);
}

// The second pass: appends the checked text's records, each re-encoded into
// the document's own form. `store` turns a record of Ch into its line.
template <class Ch, class Store>
void TCsv::load(const Ch* s, qsizetype n, Store&& store)
{
    const Classes<Ch> k(sep_.unicode(), enc_.unicode());
    const qsizetype count = checkText<Ch>(s, n, k, enc_);
    appendRecords<false>(s, n, count, k, store);
}

// Appends the records of the text. Unchecked, the text has passed
// checkText and `count` is its line count; checked, the text is checked on
// the way and a malformed one throws MalformedText with the document as it
// was (the caller then reports the position).
template <bool Checked, class Ch, class K, class Store>
void TCsv::appendRecords(const Ch* s, qsizetype n, qsizetype count, const K& k, Store& store)
{
    if (n == 0)
        return;
    flush();
    const Ch sep = k.sep, enc = k.enc;
    const std::uint8_t need = Term | Enc | (enclosing_ ? Soft : 0);
    const std::size_t oldCount = lines_.size();
    const std::size_t oldChunks = arena_.size();
    const std::size_t oldKept = kept_.size();
    char* const oldPos = arenaPos_;
    const qsizetype oldLeft = arenaLeft_;
    auto rollback = [&] {
        for (std::size_t j = oldCount; j < lines_.size(); ++j)
            freeLine(lines_[j]);
        lines_.resize(oldCount);
        arena_.resize(oldChunks);
        kept_.resize(oldKept);
        arenaPos_ = oldPos;
        arenaLeft_ = oldLeft;
        throw MalformedText();
    };
    if (!Checked) {
        lines_.reserve(oldCount + static_cast<std::size_t>(count));
    } else if constexpr (sizeof(Ch) == 1) {
        // Unknown count before the check: size the array by the line feeds
        // (breaks inside fields only make it a little large).
        // (`count`, when not negative, is that number found beforehand).
        lines_.reserve(oldCount + static_cast<std::size_t>(count >= 0 ? count : countLineFeeds(s, n)) + 1);
    }

    std::vector<Ch> rec;
    qsizetype i = 0;
    while (i < n) {
        const qsizetype recStart = i;
        bool building = false; // rec holds the record so far once a field changed
        std::int32_t fields = 0;
        for (;;) {
            const qsizetype fieldStart = i;
            const Ch* keep = s + fieldStart; // the field's stored text
            qsizetype keepLen = 0;
            bool changes = false;
            bool encloseNew = false;
            std::uint8_t acc = 0;
            if (i < n && s[i] == enc) {
                const qsizetype close = scanEnclosed(s, n, i, k, acc, need);
                if (Checked && close < 0)
                    rollback();
                i = close + 1;
                if (Checked && i < n && !(k.of(s[i]) & Term))
                    rollback();
                if (acc & need) {
                    keepLen = i - fieldStart;
                } else {
                    // Holds no enclosing character, so no doubled pairs either.
                    changes = true;
                    keep = s + fieldStart + 1;
                    keepLen = close - fieldStart - 1;
                }
            } else {
                i = scanPlain(s, n, i, k, acc);
                keepLen = i - fieldStart;
                if (acc & need)
                    changes = encloseNew = true;
            }
            if (changes && !building) {
                building = true;
                rec.assign(s + recStart, s + fieldStart);
            }
            if (building) {
                if (encloseNew) {
                    rec.push_back(enc);
                    for (qsizetype j = 0; j < keepLen; ++j) {
                        rec.push_back(keep[j]);
                        if (keep[j] == enc)
                            rec.push_back(enc);
                    }
                    rec.push_back(enc);
                } else {
                    rec.insert(rec.end(), keep, keep + keepLen);
                }
            }
            ++fields;
            if (i < n && s[i] == sep) {
                if (building)
                    rec.push_back(sep);
                ++i;
                continue;
            }
            break;
        }
        const qsizetype recEnd = i;
        if (i < n)
            i += (s[i] == Ch(CR) && i + 1 < n && s[i + 1] == Ch(LF)) ? 2 : 1;
        Line& line = lines_.emplace_back();
        line.fieldCount = fields;
        if (building)
            store(line, rec.data(), static_cast<qsizetype>(rec.size()));
        else
            store(line, s + recStart, recEnd - recStart);
    }
}

void TCsv::LoadString(const QString& text)
{
    const auto* s = reinterpret_cast<const char16_t*>(text.constData());
    load<char16_t>(s, text.size(), [this](Line& line, const char16_t* p, qsizetype len) {
        if (len == 0)
            return;
        const qsizetype max = 3 * len;
        if (max > ArenaMaxRecord) {
            QByteArray u(max, Qt::Uninitialized);
            setText(line, u.data(), toUtf8(p, len, u.data()));
            return;
        }
        char* out = arenaAlloc(max);
        const qsizetype used = toUtf8(p, len, out);
        line.data = out;
        line.size = static_cast<std::uint32_t>(used);
        arenaCommit(used);
    });
}

void TCsv::LoadUtf8(const QByteArray& text)
{
    loadUtf8(text, 0, KeptText{text, {}});
}

// `pad`: how many bytes past the text's end may be read.
void TCsv::loadUtf8(QByteArrayView v, qsizetype pad, KeptText keep, qsizetype asciiBytes, qsizetype lineFeeds)
{
    if (v.startsWith("\xEF\xBB\xBF"))
        v = v.sliced(3); // not ASCII: asciiBytes is 0
    // With an ASCII separator and enclosing character, valid UTF-8 scans as
    // bytes and is stored as it is, skipping the round trip through UTF-16.
    if (sep_.unicode() >= 0x80 || enc_.unicode() >= 0x80 || !validUtf8(v, asciiBytes)) {
        LoadString(QString::fromUtf8(v));
        return;
    }
    const ByteScanner k(sep_.unicode(), enc_.unicode(), v.data(), v.size());
    // Records already in the document's form stay where they are: the text
    // is kept (shared, not copied) and their lines point into it.
    kept_.push_back(std::move(keep));
    const char* const begin = v.data();
    const char* const end = begin + v.size();
    auto store = [this, begin, end, pad](Line& line, const char* p, qsizetype len) {
        if (p >= begin && p < end && (end - (p + len)) + pad >= LinePad) {
            line.data = const_cast<char*>(p);
            line.size = static_cast<std::uint32_t>(len);
        } else {
            storeUtf8(line, p, len);
        }
    };
    try {
        appendRecords<true>(v.data(), v.size(), lineFeeds, k, store);
    } catch (const MalformedText&) {
        // Positions count UTF-16 units: the check of that form reports it.
        const QString text = QString::fromUtf8(v);
        checkText<char16_t>(reinterpret_cast<const char16_t*>(text.constData()), text.size(),
                            Classes<char16_t>(sep_.unicode(), enc_.unicode()), enc_);
        throw ECsvError(QStringLiteral("Malformed CSV text"));
    }
}

void TCsv::storeUtf8(Line& line, const char* p, qsizetype len)
{
    if (len == 0)
        return;
    if (len > ArenaMaxRecord) {
        setText(line, p, len);
        return;
    }
    char* out = arenaAlloc(len);
    std::memcpy(out, p, static_cast<std::size_t>(len));
    line.data = out;
    line.size = static_cast<std::uint32_t>(len);
    arenaCommit(len);
}

void TCsv::LoadUtf8File(const QString& fileName)
{
    TextFacts facts;
    LargeBuffer bytes = readWholeFileLarge(fileName, facts);
    const QByteArrayView v(bytes.data(), static_cast<qsizetype>(bytes.size()));
    loadUtf8(v, LinePad, KeptText{{}, std::move(bytes)}, facts.asciiBytes, facts.lineFeeds);
}

void TCsv::LoadAnsiString(const QByteArray& text, const QByteArray& codePage)
{
    QStringDecoder decoder(codePage.constData());
    if (!decoder.isValid())
        throw ECsvError(QStringLiteral("Unknown code page %1").arg(QString::fromLatin1(codePage)));
    load<char>(text.constData(), text.size(), [this, &decoder](Line& line, const char* p, qsizetype len) {
        if (len == 0)
            return;
        const QString u = decoder.decode(QByteArrayView(p, len));
        const QByteArray b = u.toUtf8();
        setText(line, b.constData(), b.size());
    });
}

void TCsv::LoadAnsiFile(const QString& fileName, const QByteArray& codePage)
{
    LoadAnsiString(readWholeFile(fileName), codePage);
}

void TCsv::checkLine(int lineIndex) const
{
    if (lineIndex < 0 || lineIndex >= LineCount())
        fail("Incorrect line index");
}

void TCsv::checkField(int lineIndex, int fieldIndex) const
{
    checkLine(lineIndex);
    if (fieldIndex < 0 || fieldIndex >= lines_[lineIndex].fieldCount)
        fail("Incorrect field index");
}

void TCsv::makeCurrent(int lineIndex) const
{
    if (current_ == lineIndex)
        return;
    flush();
    checkLine(lineIndex);
    const Line& line = lines_[lineIndex];
    const auto count = static_cast<std::size_t>(line.fieldCount);
    if (fields_.size() < count)
        fields_.resize(count);
    if (spans_.size() < count)
        spans_.resize(count);
    current_ = lineIndex;
    dirty_ = false;
    decoded_ = false;
    // The stored text stays until the line is changed: an unchanged line
    // needs no re-encoding when it stops being current.
    if (sep_.unicode() < 0x80 && enc_.unicode() < 0x80) {
        splitUtf8(line, count);
    } else {
        splitUtf16(line, count);
        decoded_ = true;
    }
}

void TCsv::decodeLine(int lineIndex) const
{
    makeCurrent(lineIndex);
    if (decoded_)
        return;
    const auto count = static_cast<std::size_t>(lines_[lineIndex].fieldCount);
    for (std::size_t k = 0; k < count; ++k)
        decodeSpan(spans_[k], fields_[k]);
    decoded_ = true;
}

// The first position from i before n whose byte is c; n if none. Reads
// sixteen bytes at a time and up to LinePad bytes past n: most fields are
// shorter, so a field's end costs one compare instead of a call.
qsizetype findByte(const char* p, qsizetype i, qsizetype n, char c)
{
#if defined(__SSE2__)
    const __m128i vc = _mm_set1_epi8(c);
    for (; i < n; i += 16) {
        const auto hits = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), vc)));
        if (hits)
            return std::min(n, i + std::countr_zero(hits));
    }
    return n;
#else
    while (i < n && p[i] != c)
        ++i;
    return i;
#endif
}

// Decodes UTF-8 into a field, reusing the field's buffer when nobody else
// holds it: reading a large document line by line then allocates little.
// ASCII is widened sixteen bytes at a time while it is checked (reading up
// to LinePad bytes past the field, writing as many past its end: the buffer
// keeps room for them); anything else goes to Qt's decoder.
// (Inlined: it is called once for every field read.)
[[gnu::always_inline]] inline void decodeField(QString& f, const char* p, qsizetype len)
{
    QString::DataPointer& dp = f.data_ptr();
    if (dp.needsDetach() || f.capacity() - dp.freeSpaceAtBegin() < len + LinePad) {
        f = QString();
        f.reserve(std::max<qsizetype>(len + LinePad, 48)); // room for the next lines' field too
    }
    char16_t* d = dp.data();
    unsigned high = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (qsizetype j = 0; j < len; j += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j));
        high |= static_cast<unsigned>(_mm_movemask_epi8(v)) & (len - j >= 16 ? 0xFFFFu : (1u << (len - j)) - 1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + j), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + j + 8), _mm_unpackhi_epi8(v, zero));
    }
#else
    for (qsizetype j = 0; j < len; ++j) {
        const auto c = static_cast<unsigned char>(p[j]);
        high |= c & 0x80;
        d[j] = c;
    }
#endif
    if (high) {
        f = QString::fromUtf8(p, len);
        return;
    }
    // The size set in place: resize() would cost as much as decoding a
    // short field. The buffer is ours and large enough (checked above).
    dp.size = len;
    d[len] = u'\0';
}

// Stored lines are in the document's own encoding, so a field is either
// enclosed up to its closing character or runs up to the next separator.
void TCsv::splitUtf8(const Line& line, std::size_t count) const
{
    const char* p = line.data;
    const qsizetype n = line.size;
    const char sep = static_cast<char>(sep_.unicode()), enc = static_cast<char>(enc_.unicode());
    qsizetype i = 0;
    std::size_t k = 0;
    while (i < n && k < count) {
        Span& span = spans_[k];
        if (p[i] == enc) {
            qsizetype j = findByte(p, i + 1, n, enc);
            span.doubled = false;
            while (j + 1 < n && p[j + 1] == enc) {
                span.doubled = true;
                j = findByte(p, j + 2, n, enc);
            }
            span.begin = static_cast<std::uint32_t>(i + 1);
            span.size = static_cast<std::uint32_t>(j - i - 1);
            i = j + 2;
        } else {
            const qsizetype j = findByte(p, i, n, sep);
            span = {static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j - i), false};
            i = j + 1;
        }
        ++k;
    }
    for (; k < count; ++k)
        spans_[k] = {};
}

void TCsv::decodeSpan(const Span& span, QString& into) const
{
    const char* p = lines_[current_].data + span.begin;
    if (span.doubled) [[unlikely]]
        decodeDoubled(p, span.size, into);
    else
        decodeField(into, p, span.size);
}

// The field's text without the second of each doubled pair.
void TCsv::decodeDoubled(const char* p, qsizetype n, QString& into) const
{
    const char enc = static_cast<char>(enc_.unicode());
    unquoted_.clear();
    unquoted_.reserve(n + LinePad);
    qsizetype runStart = 0;
    for (qsizetype j = findByte(p, 0, n, enc); j < n; j = findByte(p, runStart, n, enc)) {
        unquoted_.append(p + runStart, j + 1 - runStart);
        runStart = j + 2;
    }
    unquoted_.append(p + runStart, n - runStart);
    decodeField(into, unquoted_.constData(), unquoted_.size());
}

void TCsv::splitUtf16(const Line& line, std::size_t count) const
{
    const QString text = QString::fromUtf8(line.data, line.size);
    const QChar* p = text.constData();
    const qsizetype n = text.size();
    qsizetype i = 0;
    std::size_t k = 0;
    while (i < n && k < count) {
        QString& f = fields_[k];
        f.clear();
        if (p[i] == enc_) {
            qsizetype j = i + 1;
            qsizetype runStart = j;
            while (j < n) {
                if (p[j] == enc_) {
                    if (j + 1 < n && p[j + 1] == enc_) {
                        f.append(p + runStart, j + 1 - runStart);
                        j += 2;
                        runStart = j;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            f.append(p + runStart, j - runStart);
            i = j + 2;
        } else {
            qsizetype j = i;
            while (j < n && p[j] != sep_)
                ++j;
            f = QString(p + i, j - i);
            i = j + 1;
        }
        ++k;
    }
    for (; k < count; ++k)
        fields_[k].clear();
}

void TCsv::flush() const
{
    flushWith(encoding());
}

void TCsv::flushWith(const Encoding& e) const
{
    if (current_ < 0)
        return;
    Line& line = lines_[current_];
    if (dirty_) {
        qsizetype len = 0;
        for (std::int32_t k = 0; k < line.fieldCount; ++k)
            len += encodedLength(fields_[k], e.sep, e.enc, e.enclosing) + (k > 0 ? 1 : 0);
        QString text;
        text.reserve(len);
        for (std::int32_t k = 0; k < line.fieldCount; ++k) {
            if (k > 0)
                text += e.sep;
            appendEncoded(text, fields_[k], e.sep, e.enc, e.enclosing);
        }
        QByteArray u(3 * text.size(), Qt::Uninitialized);
        const qsizetype used = toUtf8(reinterpret_cast<const char16_t*>(text.constData()), text.size(), u.data());
        setText(line, u.constData(), used);
    }
    current_ = -1;
    dirty_ = false;
}

void TCsv::reencode(const Encoding& to)
{
    for (int i = LineCount() - 1; i >= 0; --i) {
        decodeLine(i);
        dirty_ = true;
        flushWith(to);
    }
}

void TCsv::SetFieldSeparator(QChar value)
{
    if (value == sep_)
        return;
    reencode({value, enc_, enclosing_});
    sep_ = value;
}

void TCsv::SetEnclosing(bool value)
{
    if (value == enclosing_)
        return;
    reencode({sep_, enc_, value});
    enclosing_ = value;
}

void TCsv::SetEnclosingChar(QChar value)
{
    if (value == enc_)
        return;
    reencode({sep_, value, enclosing_});
    enc_ = value;
}

void TCsv::SetLineCount(int value)
{
    if (value < 0)
        fail("Value cannot be negative");
    if (value == LineCount())
        return;
    if (value < LineCount()) {
        if (current_ >= value) {
            current_ = -1;
            dirty_ = false;
        }
        for (std::size_t i = value; i < lines_.size(); ++i)
            freeLine(lines_[i]);
    }
    lines_.resize(value);
}

int TCsv::GetFieldCount(int lineIndex) const
{
    checkLine(lineIndex);
    return lines_[lineIndex].fieldCount;
}

void TCsv::SetFieldCount(int lineIndex, int value)
{
    if (value < 0)
        fail("Value cannot be negative");
    const int old = GetFieldCount(lineIndex);
    if (value == old)
        return;
    decodeLine(lineIndex);
    if (fields_.size() < static_cast<std::size_t>(value))
        fields_.resize(value);
    // Entries past the count may hold stale text; fields that come into
    // existence are empty, and dropped ones must not come back.
    for (int k = std::min(old, value); k < std::max(old, value); ++k)
        fields_[k].clear();
    lines_[lineIndex].fieldCount = value;
    dirty_ = true;
}

QString TCsv::decodedField(int lineIndex, int fieldIndex) const
{
    checkField(lineIndex, fieldIndex);
    decodeLine(lineIndex);
    return fields_[fieldIndex];
}

void TCsv::readField(int lineIndex, int fieldIndex, QString& into) const
{
    checkField(lineIndex, fieldIndex);
    makeCurrent(lineIndex);
    if (!decoded_) {
        decodeSpan(spans_[fieldIndex], into);
        return;
    }
    // A copy of the text, not a share of the document's string.
    const QString& f = fields_[fieldIndex];
    into.resize(f.size());
    std::copy_n(f.constData(), f.size(), into.data());
}

void TCsv::SetField(int lineIndex, int fieldIndex, const QString& value)
{
    checkField(lineIndex, fieldIndex);
    decodeLine(lineIndex);
    fields_[fieldIndex] = value;
    dirty_ = true;
}

void TCsv::DeleteLine(int lineIndex)
{
    checkLine(lineIndex);
    flush();
    freeLine(lines_[lineIndex]);
    lines_.erase(lines_.begin() + lineIndex);
}

void TCsv::InsertLine(int lineIndex)
{
    if (lineIndex < 0)
        fail("Incorrect line index");
    flush();
    if (lineIndex < LineCount())
        lines_.insert(lines_.begin() + lineIndex, Line{});
    else
        lines_.resize(static_cast<std::size_t>(lineIndex) + 1);
}

void TCsv::DeleteField(int lineIndex, int fieldIndex)
{
    checkLine(lineIndex);
    const int count = lines_[lineIndex].fieldCount;
    if (fieldIndex < 0 || fieldIndex >= count)
        fail("Incorrect field index");
    decodeLine(lineIndex);
    std::rotate(fields_.begin() + fieldIndex, fields_.begin() + fieldIndex + 1, fields_.begin() + count);
    fields_[count - 1].clear();
    lines_[lineIndex].fieldCount = count - 1;
    dirty_ = true;
}

void TCsv::InsertField(int lineIndex, int fieldIndex)
{
    checkLine(lineIndex);
    if (fieldIndex < 0)
        fail("Incorrect field index");
    decodeLine(lineIndex);
    const int count = lines_[lineIndex].fieldCount;
    const int newCount = fieldIndex > count ? fieldIndex + 1 : count + 1;
    if (static_cast<std::size_t>(fieldIndex) >= fields_.size())
        fields_.resize(std::max<std::size_t>(16, 2 * static_cast<std::size_t>(fieldIndex)));
    if (fields_.size() < static_cast<std::size_t>(newCount))
        fields_.resize(newCount);
    if (fieldIndex >= count) {
        for (int k = count; k <= fieldIndex; ++k)
            fields_[k].clear();
    } else {
        std::rotate(fields_.begin() + fieldIndex, fields_.begin() + count, fields_.begin() + count + 1);
        fields_[fieldIndex].clear();
    }
    lines_[lineIndex].fieldCount = newCount;
    dirty_ = true;
}

QByteArray TCsv::ToUtf8(TCsvEndOfLine endOfLine) const
{
    flush();
    const QByteArray brk = endOfLine == ceCr ? QByteArray("\r") : endOfLine == ceLf ? QByteArray("\n") : QByteArray("\r\n");
    const QByteArray emptyField = QString(2, enc_).toUtf8();
    qsizetype total = 0;
    for (const Line& l : lines_)
        total += l.size == 0 ? (l.fieldCount == 1 ? emptyField.size() : 0) : l.size;
    if (!lines_.empty())
        total += brk.size() * (qsizetype(lines_.size()) - 1);
    if (total <= 0)
        return {};
    QByteArray out;
    out.reserve(total);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i > 0)
            out += brk;
        const Line& l = lines_[i];
        if (l.size != 0)
            out.append(l.data, l.size);
        else if (l.fieldCount == 1)
            out += emptyField;
    }
    return out;
}

QString TCsv::ToString(TCsvEndOfLine endOfLine) const
{
    return QString::fromUtf8(ToUtf8(endOfLine));
}

void TCsv::ToUtf8File(const QString& fileName, TCsvEndOfLine endOfLine) const
{
    const QByteArray bytes = ToUtf8(endOfLine);
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EFileError::cannotCreate(fileName, f.errorString());
    if (f.write(bytes) != bytes.size() || !f.flush())
        throw EFileError(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, f.errorString()));
}

} // namespace kestro
