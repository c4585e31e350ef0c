/*
 * Keeps a script string list as two parallel arrays, the lines and their object handles, which
 * every edit changes together at the same position. A sorted list places new lines through the
 * binary search in find, and add applies the duplicates rule there; insert and move are refused on
 * a sorted list. The name=value members split a line at its first separator. Text, delimited text
 * and files turn the whole list to and from one string, rebuilding it through clear and add so
 * that a sorted list stays sorted. Errors go through fail under the class name EStringListError.
 */
#include "StringList.h"

#include "LibraryUtil.h"
#include "SortPositions.h"
#include "platform/files/AtomicFile.h"

#include <QFile>
#include <QStringDecoder>
#include <algorithm>

namespace kestro::pascal::lib {

namespace {
// Every list error passes through here. Being [[noreturn]], a call ends the caller's path, so the
// lines after a check run only when the check passed.
[[noreturn]] void listError(const QString& msg) { fail(QStringLiteral("EStringListError"), msg); }
}

int StringList::add(const QString& s, Handle object)
{
    // A sorted list places s by binary search, with duplicates read in the header's order: 0
    // ignore, 1 accept, 2 error. With 1, the new line goes in at the first equal position that
    // find reports, before the existing copies. With 0, nothing is added and the index of the line
    // already there is returned.
    if (sorted) {
        int at = 0;
        if (find(s, at) && duplicates != 1) {
            if (duplicates == 0) return at;
            listError(QStringLiteral("String list does not allow duplicates"));
        }
        lines.insert(at, s);
        objects.insert(at, object);
        return at;
    }
    // An unsorted list appends, and objects grows together with lines so the two stay the same
    // length.
    lines.append(s);
    objects.append(object);
    return count() - 1;
}

void StringList::insert(int index, const QString& s, Handle object)
{
    // A sorted list is refused before the bounds check. An index equal to count is allowed and
    // appends.
    if (sorted) listError(QStringLiteral("Operation not allowed on sorted list"));
    if (index < 0 || index > count()) listError(QStringLiteral("List index out of bounds (%1)").arg(index));
    lines.insert(index, s);
    objects.insert(index, object);
}

void StringList::move(int from, int to)
{
    // Equal positions return before any check, so they never raise.
    if (from == to) return;
    checkIndex(from);
    checkIndex(to);
    // refused before anything moves, so no line is lost
    if (sorted) listError(QStringLiteral("Operation not allowed on sorted list"));
    lines.move(from, to);
    objects.move(from, to);
}

void StringList::checkIndex(int index) const
{
    if (index < 0 || index >= count()) listError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

void StringList::remove(int index)
{
    checkIndex(index);
    lines.removeAt(index);
    objects.removeAt(index);
}

// Finds the first match by a linear scan that honours caseSensitive, and answers -1 when there is
// none. It does not use find, so it works on unsorted lists too.
int StringList::indexOf(const QString& s) const
{
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (int i = 0; i < count(); ++i)
        if (QString::compare(lines[i], s, cs) == 0) return i;
    return -1;
}

int StringList::indexOfObject(Handle object) const { return int(objects.indexOf(object)); }

// A line's name is the text before its first separator. Lines with no separator never match, even
// when n is empty.
int StringList::indexOfName(const QString& n) const
{
    for (int i = 0; i < count(); ++i) {
        const qsizetype sep = lines[i].indexOf(nameValueSeparator);
        if (sep >= 0 && QString::compare(lines[i].left(sep), n, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

// With '=' as the separator, 'a=b=c' gives the name 'a' and the value 'b=c'. A line without the
// separator gives empty strings for both.
QString StringList::name(int index) const
{
    checkIndex(index);
    const qsizetype sep = lines[index].indexOf(nameValueSeparator);
    return sep >= 0 ? lines[index].left(sep) : QString();
}

QString StringList::valueFromIndex(int index) const
{
    checkIndex(index);
    const qsizetype sep = lines[index].indexOf(nameValueSeparator);
    return sep >= 0 ? lines[index].mid(sep + 1) : QString();
}

QString StringList::value(const QString& n) const
{
    const int i = indexOfName(n);
    return i < 0 ? QString() : valueFromIndex(i);
}

void StringList::setValue(const QString& n, const QString& v)
{
    const int i = indexOfName(n);
    // An empty value deletes the named line, or does nothing when the name is absent. Otherwise
    // the line is rewritten in place, or added through add so that a sorted list places it.
    if (v.isEmpty()) { if (i >= 0) remove(i); return; }
    const QString line = n + nameValueSeparator + v;
    if (i >= 0) lines[i] = line;
    else add(line);
}

// Each line, the last one included, ends with CRLF. An empty list gives an empty string.
QString StringList::text() const
{
    QString out;
    for (const QString& l : lines) out += l + QStringLiteral("\r\n");
    return out;
}

void StringList::setText(const QString& t)
{
    // Splits at CR, LF or a CR LF pair, each pair counted as one break. So a, CR LF, CR LF, b
    // gives 'a', '' and 'b', while a final break adds no empty line. The lines go through add, so
    // a sorted list sorts them and applies duplicates.
    clear();
    qsizetype start = 0;
    const qsizetype n = t.size();
    while (start < n) {
        qsizetype end = start;
        while (end < n && t[end] != u'\r' && t[end] != u'\n') ++end;
        add(t.mid(start, end - start));
        if (end < n && t[end] == u'\r' && end + 1 < n && t[end + 1] == u'\n') ++end;
        start = end + 1;
    }
}

QString StringList::delimitedText(QChar delim, QChar quote, bool commaText) const
{
    QStringList parts;
    for (const QString& l : lines) {
        // A line is quoted when it holds the delimiter or the quote character, or, in comma mode
        // or when not strict, any character up to 32. A lone empty line is quoted so the text is
        // not empty. Quotes inside are doubled, so say "hi" becomes "say ""hi""".
        bool needs = l.isEmpty() && count() == 1;
        for (QChar c : l)
            if (c == delim || c == quote || (commaText || !strictDelimiter ? c.unicode() <= 32 : false)) needs = true;
        if (needs) {
            QString q = l;
            q.replace(quote, QString(quote) + quote);
            parts << quote + q + quote;
        } else {
            parts << l;
        }
    }
    return parts.join(delim);
}

void StringList::setDelimitedText(const QString& t, QChar delim, QChar quote, bool strict)
{
    clear();
    const qsizetype n = t.size();
    qsizetype i = 0;
    // When not strict, characters 1 to 32 also end an unquoted item, and runs of them around
    // delimiters are skipped. When strict, only the delimiter splits and blanks are kept.
    auto isBreak = [&](QChar c) { return c == delim || (!strict && c.unicode() > 0 && c.unicode() <= 32); };
    while (i < n && !strict && t[i].unicode() <= 32 && t[i] != delim) ++i;
    while (i < n) {
        QString item;
        // Inside quotes, a doubled quote stands for one quote. Text after the closing quote, up to
        // the next break, joins the same item, so "a"b,c gives 'ab' and 'c'.
        if (t[i] == quote) {
            ++i;
            while (i < n) {
                if (t[i] == quote) {
                    if (i + 1 < n && t[i + 1] == quote) { item += quote; i += 2; continue; }
                    ++i;
                    break;
                }
                item += t[i++];
            }
            while (i < n && !isBreak(t[i])) item += t[i++];
        } else {
            while (i < n && !isBreak(t[i])) item += t[i++];
        }
        add(item);
        if (!strict) while (i < n && t[i].unicode() <= 32 && t[i] != delim) ++i;
        if (i < n && t[i] == delim) {
            ++i;
            if (!strict) while (i < n && t[i].unicode() <= 32 && t[i] != delim) ++i;
            if (i >= n) add(QString());   // a trailing delimiter ends with an empty item
        }
    }
}

void StringList::sort()
{
    // Sorts positions rather than lines, with a stable sort so equal lines keep their order. Both
    // arrays are then rebuilt from that order, so each object stays with its line.
    QVector<int> order(count());
    for (int i = 0; i < count(); ++i) order[i] = i;
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return QString::compare(lines[a], lines[b], cs) < 0; });
    QStringList l;
    QVector<Handle> o;
    for (int i : order) { l << lines[i]; o << objects[i]; }
    lines = l;
    objects = o;
}

// There is no bounds check here; the customSort callback checks both positions first.
void StringList::exchange(int i, int j)
{
    lines.swapItemsAt(i, j);
    objects.swapItemsAt(i, j);
}

void StringList::customSort(const std::function<int(int, int)>& compare)
{
    sortPositions(count(), compare, [this](int i, int j) {
        checkIndex(i);   // the comparison may have shortened the list
        checkIndex(j);
        exchange(i, j);
    });
}

bool StringList::find(const QString& s, int& index) const
{
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // This is a lower-bound search: an equal line moves hi left and the search goes on, so lo ends
    // on the first equal line or on the insertion point. For a,b,b,c and 'b': mid 1 is equal, so
    // hi becomes 0; mid 0 is less, so lo becomes 1; the answer is 1, found.
    int lo = 0, hi = count() - 1;
    bool found = false;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int c = QString::compare(lines[mid], s, cs);
        if (c < 0) lo = mid + 1;
        else {
            hi = mid - 1;
            if (c == 0) found = true;
        }
    }
    index = lo;
    return found;
}

bool StringList::loadFromFile(const QString& path, QString& error, Decode plain)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Cannot open file \"%1\". %2").arg(path, f.errorString());
        return false;
    }
    const QByteArray data = f.readAll();
    QString t;
    // A byte-order mark decides the decoding and is stripped: three bytes for UTF-8, two for
    // UTF-16 little or big endian. Without a mark, plain decodes when given, and UTF-8 is used
    // otherwise.
    if (data.startsWith("\xEF\xBB\xBF")) t = QString::fromUtf8(data.mid(3));
    else if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
        auto enc = data.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE;
        QStringDecoder dec(enc);
        t = dec(data.mid(2));
    } else t = plain ? plain(data) : QString::fromUtf8(data);
    const bool wasSorted = sorted;
    // setText clears first, so the file's lines replace the list. When the file cannot be opened,
    // the list is left unchanged.
    setText(t);
    Q_UNUSED(wasSorted);
    return true;
}

bool StringList::saveToFile(const QString& path, QString& error, Encode encode) const
{
    // written whole or not at all
    return writeFileAtomically(path, encode ? encode(text()) : text().toUtf8(), &error);
}

} // namespace kestro::pascal::lib
