/*
 * Holds an INI file as a list of lines, so it can be edited and saved with every untouched line
 * kept byte for byte. load reads the file, cutting overlong lines when lineLimit_ is set, and
 * parse sorts the lines into headers, entries and others. The read and write methods find sections
 * and keys by case-insensitive name, first match only, so later duplicates are kept but never
 * read. saveAs rereads any cut lines, then toBytes joins the lines with the file's own line ending
 * for writeFileAtomically.
 */
#include "platform/files/IniDocument.h"
#include "platform/files/AtomicFile.h"
#include "platform/core/Format.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace kestro {

namespace {

// The UTF-8 byte order mark, which parse sets aside and toBytes writes back.
const QByteArray kBom("\xEF\xBB\xBF");

// Section and key names match regardless of case.
bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A line passed over while reading: its number (from 1), offset and length.
struct Cut {
    // Counted from 1, so line - 1 indexes lines_ after parse.
    int line;
    // Position and length in the file's bytes, the length including any trailing \r.
    qint64 offset, length;
};

// The file's bytes, read in pieces, with every line longer than `limit` cut
// to its first limit + 1 bytes, so that a huge line is never held.
QByteArray readCut(QFile& file, qsizetype limit, QList<Cut>& cut)
{
    // Worked example with limit 4 and the line "abcdefgh\r\n": out gets "abcde\n" and cut gets {1,
    // 0, 9}. The check against the limit leaves out the \r, and 8 > 4.
    QByteArray out;
    // Read in 1 MiB pieces. lineLength and last carry over between pieces, so a line split across
    // two pieces is measured as one.
    QByteArray piece(1 << 20, Qt::Uninitialized);
    qint64 offset = 0, lineStart = 0, lineLength = 0;
    int line = 1;
    char last = 0;
    auto endLine = [&] {
        if (lineLength - (last == '\r' ? 1 : 0) > limit)
            cut.append({line, lineStart, lineLength});
    };
    for (qint64 n; (n = file.read(piece.data(), piece.size())) > 0; offset += n) {
        for (qint64 i = 0; i < n;) {
            const char* from = piece.constData() + i;
            const char* nl = static_cast<const char*>(std::memchr(from, '\n', size_t(n - i)));
            const qint64 take = nl ? nl - from : n - i;
            // Once limit + 1 bytes of a line are kept, the rest is skipped. One byte past the
            // limit is enough for parse to see the line as too long.
            if (lineLength <= limit)
                out.append(from, qsizetype(std::min<qint64>(take, limit + 1 - lineLength)));
            if (take > 0)
                last = from[take - 1];
            lineLength += take;
            if (!nl)
                break;
            endLine();
            out.append('\n');
            i += take + 1;
            // offset + i is the file position just past the newline.
            lineStart = offset + i;
            lineLength = 0;
            last = 0;
            ++line;
        }
    }
    // Closes the last line, which need not end with a newline.
    endLine();
    return out;
}

} // namespace

bool IniDocument::load(const QString& path)
{
    // path_ is set first, so save() targets this path even when loading fails.
    path_ = path;
    error_.clear();
    QFile file(path);
    // A link to a file not yet there counts as missing too.
    if (!QFileInfo(path).exists()) {
        // A missing file is an empty document, not an error, so a first save creates it.
        parse(QByteArray());
        return true;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        error_ = QStringLiteral("Cannot read \"%1\": %2").arg(path, file.errorString());
        // An unreadable file also leaves an empty document, but the call returns false with error_
        // set.
        parse(QByteArray());
        return false;
    }
    if (lineLimit_ <= 0) {
        parse(file.readAll());
        return true;
    }
    // An overlong line is passed over as it is read, and read again only
    // to be saved.
    QList<Cut> cut;
    // parse has already marked the cut lines as overlong, with views of their first bytes. Each is
    // replaced by an empty Line that only records where the whole line sits in the file. A line
    // number already in overlong_ is not added twice, and inserting at lower_bound keeps the list
    // sorted.
    parse(readCut(file, lineLimit_, cut));
    for (const Cut& c : cut) {
        Line& line = lines_[size_t(c.line - 1)];
        line = Line{};
        line.inFile = {c.offset, c.length};
        if (!overlong_.contains(c.line))
            overlong_.insert(std::lower_bound(overlong_.begin(), overlong_.end(), c.line), c.line);
    }
    // Size and modification time are recorded so fetchPassedOver can tell whether the file changed
    // before it rereads the cut lines.
    const QFileInfo read(file);
    loadedSize_ = read.size();
    loadedTime_ = read.lastModified();
    return true;
}

bool IniDocument::fetchPassedOver()
{
    // Nothing to fetch when no line holds a file position.
    if (std::none_of(lines_.begin(), lines_.end(), [](const Line& l) { return l.inFile.first >= 0; }))
        return true;
    QFile file(path_);
    const QFileInfo now(path_);
    // Reread only when size and modification time match those seen at load; otherwise the stored
    // offsets may point elsewhere.
    bool same = now.size() == loadedSize_ && now.lastModified() == loadedTime_ && file.open(QIODevice::ReadOnly);
    for (Line& line : lines_) {
        if (line.inFile.first < 0)
            continue;
        QByteArray bytes;
        // Once same is false, the && stops any further seek or read, and the first failure ends
        // the save.
        same = same && file.seek(line.inFile.first) && (bytes = file.read(line.inFile.second)).size() == line.inFile.second;
        if (!same) {
            error_ = QStringLiteral("Cannot save \"%1\": it changed since it was read, and a line of it too long to be "
                                    "read would be lost")
                         .arg(path_);
            return false;
        }
        // The \r belongs to the line ending, which toBytes writes again from eol_.
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        line.raw = std::move(bytes);
        // Marked as fetched, so a later save reads nothing again.
        line.inFile = {-1, 0};
    }
    return true;
}

bool IniDocument::save()
{
    return saveAs(path_);
}

bool IniDocument::saveAs(const QString& path)
{
    error_.clear();
    if (path.isEmpty()) {
        error_ = QStringLiteral("Cannot save: the document has no file name");
        return false;
    }
    // Overlong lines are fetched before writing; if that fails, nothing is written.
    if (!fetchPassedOver())
        return false;
    if (!writeFileAtomically(path, toBytes(), &error_))
        return false;
    // path_ and modified_ change only after a successful write.
    path_ = path;
    modified_ = false;
    return true;
}

void IniDocument::parse(const QByteArray& input)
{
    // lines_ is cleared before source_ is replaced, because overlong lines are views into
    // source_'s bytes.
    lines_.clear();
    overlong_.clear();
    modified_ = false;
    source_ = input;
    bom_ = source_.startsWith(kBom);
    if (bom_)
        source_.remove(0, kBom.size());
    const QByteArray& data = source_;
    // Whether the last line is followed by a line ending; empty input counts as true.
    finalEol_ = data.isEmpty() || data.endsWith('\n') || data.endsWith('\r');
    const qsizetype firstLf = data.indexOf('\n');
    // The whole document uses the line ending of its first line, so "k=v\r\nx\n" is saved with
    // "\r\n" throughout. The check firstLf > 0 keeps at(firstLf - 1) in range.
    eol_ = (firstLf > 0 && data.at(firstLf - 1) == '\r') ? QByteArray("\r\n") : QByteArray("\n");

    qsizetype start = 0;
    // A trailing newline adds no empty line: "a\n" gives only "a", while "a\n\n" gives "a" and "".
    while (start < data.size()) {
        qsizetype end = data.indexOf('\n', start);
        if (end < 0)
            end = data.size();
        // A \r before the \n is left out of the line.
        const qsizetype length = end - start - (end > start && data.at(end - 1) == '\r' ? 1 : 0);
        Line line;
        if (lineLimit_ > 0 && length > lineLimit_) {
            // not copied: a view of the file's bytes, which the document keeps
            overlong_.append(int(lines_.size()) + 1);
            // fromRawData shares source_'s memory, so source_ must stay unchanged while these
            // lines exist.
            line.raw = QByteArray::fromRawData(data.constData() + start, length);
            lines_.push_back(std::move(line));
            start = end + 1;
            continue;
        }
        QByteArray raw = data.mid(start, length);
        start = end + 1;
        line.text = QString::fromUtf8(raw);
        line.raw = std::move(raw);
        const QString t = line.text.trimmed();
        // Example: "  [Main] ; note" is a header named "Main"; whatever follows the first ] is
        // ignored.
        if (t.startsWith(u'[') && t.contains(u']')) {
            line.kind = Line::Header;
            line.name = t.mid(1, t.indexOf(u']') - 1).trimmed();
        } else if (!t.startsWith(u';') && t.contains(u'=')) {
            const int eq = t.indexOf(u'=');
            line.kind = Line::Entry;
            line.name = t.left(eq).trimmed();
            line.value = t.mid(eq + 1).trimmed();
        }
        lines_.push_back(std::move(line));
    }
}

QByteArray IniDocument::toBytes() const
{
    QByteArray out;
    if (bom_)
        out += kBom;
    // Lines made by entryLine or addSection have a null raw, so their text is written as UTF-8.
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        // Unchanged lines go out byte for byte, even when they are not UTF-8.
        out += line.raw.isNull() ? line.text.toUtf8() : line.raw;
        // Every line but the last is followed by eol_, and the last one only when finalEol_ is
        // set.
        if (i + 1 < lines_.size() || finalEol_)
            out += eol_;
    }
    return out;
}

int IniDocument::findSection(const QString& section) const
{
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == Line::Header && sameName(lines_[i].name, section))
            return static_cast<int>(i);
    return -1;
}

// Returns the index of the next header, or lines_.size() when the section runs to the end. The
// section's lines are header + 1 up to this index.
int IniDocument::sectionEnd(int header) const
{
    size_t i = static_cast<size_t>(header) + 1;
    while (i < lines_.size() && lines_[i].kind != Line::Header)
        ++i;
    return static_cast<int>(i);
}

int IniDocument::findKey(int header, const QString& key) const
{
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i)
        if (lines_[i].kind == Line::Entry && sameName(lines_[i].name, key))
            return i;
    return -1;
}

// A name repeated in another case is listed once, in its first spelling.
QStringList IniDocument::sections() const
{
    QStringList out;
    for (const Line& line : lines_)
        if (line.kind == Line::Header && !out.contains(line.name, Qt::CaseInsensitive))
            out << line.name;
    return out;
}

QStringList IniDocument::keys(const QString& section) const
{
    QStringList out;
    const int header = findSection(section);
    if (header < 0)
        return out;
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i)
        if (lines_[i].kind == Line::Entry && !out.contains(lines_[i].name, Qt::CaseInsensitive))
            out << lines_[i].name;
    return out;
}

QHash<QString, QString> IniDocument::entries(const QString& section) const
{
    QHash<QString, QString> out;
    const int header = findSection(section);
    if (header < 0)
        return out;
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i)
        if (lines_[i].kind == Line::Entry) {
            // Keys are case-folded so lookups in the hash ignore case as findKey does. Of
            // duplicate keys the first wins, as in readString.
            const QString key = lines_[i].name.toCaseFolded();
            if (!out.contains(key))
                out.insert(key, lines_[i].value);
        }
    return out;
}

bool IniDocument::hasSection(const QString& section) const
{
    return findSection(section) >= 0;
}

bool IniDocument::hasKey(const QString& section, const QString& key) const
{
    const int header = findSection(section);
    return header >= 0 && findKey(header, key) >= 0;
}

QString IniDocument::readString(const QString& section, const QString& key, const QString& def) const
{
    const int header = findSection(section);
    const int at = header < 0 ? -1 : findKey(header, key);
    return at < 0 ? def : lines_[at].value;
}

int IniDocument::readInteger(const QString& section, const QString& key, int def) const
{
    std::int32_t v = 0;
    // A missing key reads as an empty string; def is returned whenever TryStrToInt fails.
    return TryStrToInt(readString(section, key), v) ? v : def;
}

bool IniDocument::readBool(const QString& section, const QString& key, bool def) const
{
    const QString s = readString(section, key);
    if (sameName(s, QStringLiteral("true")))
        return true;
    if (sameName(s, QStringLiteral("false")))
        return false;
    std::int32_t v = 0;
    // Besides true and false in any case, numbers count: "0" is false and "2" is true. Anything
    // else gives def.
    return TryStrToInt(s, v) ? v != 0 : def;
}

double IniDocument::readFloat(const QString& section, const QString& key, double def) const
{
    // The same invariant settings as writeFloat, so a value it writes is read with the same
    // format.
    static const FormatSettings dot = FormatSettings::invariant();
    double v = 0;
    return TryStrToFloat(readString(section, key), v, dot) ? v : def;
}

IniDocument::Line IniDocument::entryLine(const QString& key, const QString& value)
{
    Line line;
    line.kind = Line::Entry;
    line.name = key;
    line.value = value;
    // raw stays null, so toBytes writes this text; the original spacing around '=' is not kept.
    line.text = key + u'=' + value;
    return line;
}

bool IniDocument::writeString(const QString& section, const QString& key, const QString& rawValue)
{
    const QString k = key.trimmed();
    // These keys would read back differently: an '=' would split them, a leading '[' would make a
    // header and a leading ';' a comment.
    if (k.isEmpty() || k.contains(u'=') || k.contains(u'\n') || k.contains(u'\r') || k.startsWith(u'[')
        || k.startsWith(u';'))
        return false;
    const QString sec = section.trimmed();
    // A ']' would end the header early, and a line break would split it.
    if (sec.contains(u']') || sec.contains(u'\n') || sec.contains(u'\r'))
        return false;
    QString value = rawValue;
    // Line breaks become spaces because an entry is one line. The value is trimmed as parse trims
    // it, so " a\nb " becomes "a b".
    value.replace(u'\r', u' ').replace(u'\n', u' ');
    value = value.trimmed();

    int header = findSection(sec);
    if (header < 0) {
        // addSection puts the header at the end and sets modified_, so the entry appended next
        // lands right under it.
        addSection(sec);
        lines_.push_back(entryLine(k, value));
        return true;
    }
    const int at = findKey(header, k);
    if (at >= 0) {
        Line& line = lines_[at];
        // An unchanged value leaves the line, its original bytes and the modified flag as they
        // were.
        if (line.value == value)
            return true;
        line = entryLine(line.name, value); // keeps the key as written
        modified_ = true;
        return true;
    }
    // A new key follows the section's last entry, before the blank lines or
    // comments that separate it from the next section.
    int insertAt = header + 1;
    const int end = sectionEnd(header);
    // Example: for the lines "[a]", "x=1", "", "; c", "[b]", insertAt becomes 2, just after "x=1".
    // A section with no entries gets the key right after its header.
    for (int i = header + 1; i < end; ++i)
        if (lines_[i].kind == Line::Entry)
            insertAt = i + 1;
    // A key added after the last line makes the file end with a line ending.
    if (insertAt == static_cast<int>(lines_.size()))
        finalEol_ = true;
    lines_.insert(lines_.begin() + insertAt, entryLine(k, value));
    modified_ = true;
    return true;
}

bool IniDocument::addSection(const QString& section)
{
    const QString sec = section.trimmed();
    if (sec.contains(u']') || sec.contains(u'\n') || sec.contains(u'\r'))
        return false;
    // An existing section, in any case, counts as success and changes nothing.
    if (findSection(sec) >= 0)
        return true;
    // A new section goes at the end, set off by a blank line.
    if (!lines_.empty() && !lines_.back().text.trimmed().isEmpty())
        lines_.push_back(Line{Line::Other, QByteArray(), QString(), QString(), QString()});
    Line h;
    h.kind = Line::Header;
    h.name = sec;
    h.text = u'[' + sec + u']';
    lines_.push_back(std::move(h));
    finalEol_ = true;
    modified_ = true;
    return true;
}

bool IniDocument::writeInteger(const QString& section, const QString& key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniDocument::writeBool(const QString& section, const QString& key, bool value)
{
    // Written as 1 or 0, which readBool reads back as numbers.
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniDocument::writeFloat(const QString& section, const QString& key, double value)
{
    static const FormatSettings dot = FormatSettings::invariant();
    return writeString(section, key, FloatToStr(value, dot));
}

bool IniDocument::eraseKey(const QString& section, const QString& key)
{
    const int header = findSection(section);
    if (header < 0)
        return false;
    bool erased = false;
    // findKey runs again after each erase because indices shift, so duplicate keys are removed as
    // well.
    for (int at = findKey(header, key); at >= 0; at = findKey(header, key)) {
        lines_.erase(lines_.begin() + at);
        erased = true;
    }
    modified_ = modified_ || erased;
    return erased;
}

bool IniDocument::eraseSection(const QString& section)
{
    bool erased = false;
    for (int header = findSection(section); header >= 0; header = findSection(section)) {
        // Erases from the header up to the next header, taking the comments and blank lines before
        // it too. Repeating the search removes every section of that name.
        lines_.erase(lines_.begin() + header, lines_.begin() + sectionEnd(header));
        erased = true;
    }
    modified_ = modified_ || erased;
    return erased;
}

} // namespace kestro
