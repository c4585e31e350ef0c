/*
 * Stores statement parameters and rewrites a MySQL statement's ":name" placeholders into "?" by
 * scanning character by character past string literals, quoted identifiers and comments. Names are
 * kept without their ':' and matched ignoring case, so one name never holds two entries, and
 * toPositional records one name per "?" in the order met, empty for a literal "?".
 */
#include "platform/sql/Params.h"

namespace kestro::sql {

namespace {
QString bareName(const QString& name)
{
    return name.startsWith(u':') ? name.mid(1) : name;
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}
} // namespace

Params::Params(std::initializer_list<std::pair<QString, Variant>> named)
{
    for (const auto& [name, value] : named)
        set(name, value);
}

Params& Params::set(const QString& name, Variant value)
{
    const QString bare = bareName(name);
    for (auto& [n, v] : named_) {
        // A repeat keeps the first spelling: set("ID", 1) then set(":id", 2) leaves the single
        // entry ("ID", 2).
        if (n.compare(bare, Qt::CaseInsensitive) == 0) {
            v = std::move(value);
            return *this;
        }
    }
    named_.append({bare, std::move(value)});
    return *this;
}

Params& Params::add(Variant value)
{
    positional_.append(std::move(value));
    return *this;
}

const Variant* Params::find(QStringView name) const
{
    for (const auto& [n, v] : named_)
        if (QStringView(n).compare(name, Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}

PositionalSql toPositional(const QString& sql)
{
    PositionalSql out;
    QString text;
    text.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    // Copies a quoted run starting at i (the opening quote); a doubled quote
    // stays inside, and in strings a backslash escapes the next character.
    auto copyQuoted = [&](QChar quote, bool backslash) {
        text += sql[i++];
        while (i < n) {
            const QChar c = sql[i];
            text += c;
            ++i;
            // In 'it\'s' the escaped quote is copied with its backslash and does not end the run;
            // backquoted identifiers pass false and get no escapes.
            if (backslash && c == u'\\' && i < n) {
                text += sql[i++];
            } else if (c == quote) {
                // A doubled quote such as 'it''s' stays inside the run; an unclosed quote copies
                // the rest of the text.
                if (i < n && sql[i] == quote) {
                    text += sql[i++];
                    continue;
                }
                return;
            }
        }
    };
    auto copyToLineEnd = [&] {
        while (i < n && sql[i] != u'\n')
            text += sql[i++];
    };
    while (i < n) {
        const QChar c = sql[i];
        const QChar next = i + 1 < n ? sql[i + 1] : QChar();
        if (c == u'\'' || c == u'"') {
            copyQuoted(c, true);
        } else if (c == u'`') {
            copyQuoted(c, false);
        } else if (c == u'#' || (c == u'-' && next == u'-' && (i + 2 >= n || sql[i + 2].isSpace()))) {
            copyToLineEnd();
        } else if (c == u'/' && next == u'*') {
            // An unclosed block comment swallows the rest of the text.
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            text += QStringView(sql).mid(i, stop - i);
            i = stop;
        } else if (c == u'?') {
            out.names.append(QString());
            text += c;
            ++i;
        } else if (c == u':' && isNameChar(next) && (i == 0 || sql[i - 1] != u':')) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            out.names.append(sql.mid(i + 1, j - i - 1));
            text += u'?';
            i = j;
        } else {
            text += c;
            ++i;
        }
    }
    out.sql = text.toUtf8();
    return out;
}

} // namespace kestro::sql
