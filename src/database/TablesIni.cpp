/*
 * Reads ini-style text into sections kept in file order, each holding its key/value entries with
 * the one-based line each came from, so callers can report where a value sits. The constructor or
 * fromText fills the object once through parse; every other method only reads. Sections match
 * ignoring case, and a repeated header adds its line to the first section of that name.
 * readInteger and readBool convert through strToIntDef.
 */
#include "database/TablesIni.h"

#include <QFile>
#include <QRegularExpression>

namespace kestro {

TablesIni::TablesIni(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return;
    QByteArray bytes = f.readAll();
    // Without stripping the byte order mark the first header would start with U+FEFF instead of
    // "[", and its entries would be dropped.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    parse(QString::fromUtf8(bytes));
}

TablesIni TablesIni::fromText(const QString& text)
{
    TablesIni ini;
    ini.parse(text);
    return ini;
}

void TablesIni::parse(const QString& text)
{
    Section* current = nullptr;
    // Lines are numbered from 1 across all three line endings, blanks and ';' comments included.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    int number = 0;
    for (const QString& raw : lines) {
        ++number;
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            const QString name = line.endsWith(u']') ? line.mid(1, line.size() - 2) : line.mid(1);
            // find is const, but the section belongs to this object, so writing through the
            // pointer is allowed.
            current = const_cast<Section*>(find(name));
            if (current) {
                current->repeatedAt.append(number);
            } else {
                sections_.append(Section{name, number, {}, {}, {}});
                // current stays valid: sections_ grows only at a header, and current is reset
                // right after each append.
                current = &sections_.last();
            }
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Lines without "=" and entries before the first header are dropped; duplicate keys are
        // kept and readString returns the first.
        if (eq < 0 || !current)
            continue;
        current->entries.append({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
        // entries and lines grow together, so index i in keyLine and keyValue names the same
        // entry.
        current->lines.append(number);
    }
}

const TablesIni::Section* TablesIni::find(const QString& section) const
{
    for (const Section& s : sections_)
        if (s.name.compare(section, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

QStringList TablesIni::sections() const
{
    QStringList out;
    for (const Section& s : sections_)
        out << s.name;
    return out;
}

int TablesIni::sectionLine(const QString& section) const
{
    const Section* s = find(section);
    return s ? s->line : 0;
}

QList<int> TablesIni::repeatedHeaderLines(const QString& section) const
{
    const Section* s = find(section);
    return s ? s->repeatedAt : QList<int>();
}

int TablesIni::keyLine(const QString& section, int i) const
{
    const Section* s = find(section);
    return s && i >= 0 && i < s->lines.size() ? s->lines[i] : 0;
}

QString TablesIni::keyValue(const QString& section, int i) const
{
    const Section* s = find(section);
    return s && i >= 0 && i < s->entries.size() ? s->entries[i].second : QString();
}

QStringList TablesIni::keys(const QString& section) const
{
    QStringList out;
    if (const Section* s = find(section))
        for (const auto& e : s->entries)
            out << e.first;
    return out;
}

QString TablesIni::readString(const QString& section, const QString& key, const QString& def) const
{
    if (const Section* s = find(section))
        for (const auto& e : s->entries)
            if (e.first.compare(key, Qt::CaseInsensitive) == 0)
                return e.second;
    return def;
}

int TablesIni::readInteger(const QString& section, const QString& key, int def) const
{
    return strToIntDef(readString(section, key), def);
}

bool TablesIni::readBool(const QString& section, const QString& key, bool def) const
{
    // Any non-zero number is true; text that is no number, such as "yes", gives def.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

bool strToIntStrict(const QString& text, int& out)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    // The sign comes before any hex prefix: "-$10" gives -16.
    if (i < n && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    int base = 10;
    if (i < n && text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    } else if (i < n && (text[i] == u'x' || text[i] == u'X')) {
        base = 16;
        ++i;
    }
    // A sign or prefix with no digits after it fails, as does empty text; out is written only on
    // success.
    if (i >= n)
        return false;
    qint64 value = 0;
    for (; i < n; ++i) {
        // isDigit alone accepts other scripts' digits; the < 128 test keeps only 0-9.
        const int d = QChar(text[i]).isDigit() && text[i].unicode() < 128 ? text[i].unicode() - u'0'
                    : (base == 16 && text[i].toLower() >= u'a' && text[i].toLower() <= u'f')
                        ? text[i].toLower().unicode() - u'a' + 10 : -1;
        if (d < 0)
            return false;
        value = value * base + d;
        if (value > 0xFFFFFFFFLL)
            return false;
    }
    if (base == 10) {
        // Decimal must fit int, -2147483648 through 2147483647; hexadecimal wraps, so "$FFFFFFFF"
        // gives -1.
        if (negative ? value > 2147483648LL : value > 2147483647LL)
            return false;
        out = int(negative ? -value : value);
    } else {
        // Hexadecimal covers the full 32 bits, as in the original reader.
        const int v = int(quint32(value));
        out = negative ? -v : v;
    }
    return true;
}

int strToIntDef(const QString& text, int def)
{
    int v = 0;
    return strToIntStrict(text, v) ? v : def;
}

} // namespace kestro
