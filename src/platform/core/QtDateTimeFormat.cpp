/*
 * Translates one of our date-time formats into Qt's, one run of equal letters at a time. Quoted
 * text and letters with no meaning become Qt literals. AM/PM markers become "AP" and switch hours
 * to the 12-hour "h". An "m" counts as minutes only when it follows an hour.
 */
#include "platform/core/QtDateTimeFormat.h"

#include <algorithm>

namespace kestro {

namespace {

// Wraps the text in single quotes and doubles any quote inside, as Qt's literal syntax requires:
// it's becomes 'it''s'.
QString qtLiteral(const QString& text)
{
    QString t = text;
    return u'\'' + t.replace(u'\'', QStringLiteral("''")) + u'\'';
}

} // namespace

QString qtDateTimeFormat(const QString& format, const FormatSettings& fs)
{
    const QString lower = format.toLower();
    const bool twelveHours = lower.contains(QLatin1String("am/pm")) || lower.contains(QLatin1String("a/p"))
                             || lower.contains(QLatin1String("ampm"));
    QString out;
    bool afterHour = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = lower[i];
        if (c == u'"' || c == u'\'') {
            // A quote that is never closed makes the rest of the format literal.
            const qsizetype end = format.indexOf(format[i], i + 1);
            const qsizetype stop = end < 0 ? format.size() : end;
            out += qtLiteral(format.mid(i + 1, stop - i - 1));
            i = stop + 1;
            continue;
        }
        if (c == u'a') {
            bool matched = false;
            // The markers are compared against the lowercased text, so "AM/PM" matches as well.
            for (const char* marker : {"am/pm", "a/p", "ampm"}) {
                if (lower.mid(i).startsWith(QLatin1String(marker))) {
                    out += QStringLiteral("AP");
                    i += qsizetype(qstrlen(marker));
                    matched = true;
                    break;
                }
            }
            if (matched)
                continue;
        }
        qsizetype n = 1;
        while (i + n < format.size() && lower[i + n] == c)
            ++n;
        // Caps the run at Qt's longest field: "ddddd" gives "dddd".
        const auto run = [&](QChar letter, qsizetype most) { return QString(std::min(n, most), letter); };
        bool hour = false;
        switch (c.unicode()) {
        case u'd': out += run(u'd', 4); break;
        // "hh:mm" gives "HH:mm" but "dd/mm" gives "dd/MM". A run of three or more m always means
        // the month.
        case u'm': out += afterHour && n <= 2 ? run(u'm', 2) : run(u'M', 4); break;
        case u'n': out += run(u'm', 2); break;
        case u'y': out += n <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy"); break;
        case u'h': out += run(twelveHours ? u'h' : u'H', 2); hour = true; break;
        case u's': out += run(u's', 2); break;
        case u'z': out += n >= 3 ? QStringLiteral("zzz") : QStringLiteral("z"); break;
        case u'/': out += qtLiteral(QString(n, fs.dateSeparator)); break;
        case u':': out += qtLiteral(QString(n, fs.timeSeparator)); break;
        // Other letters are quoted so that Qt does not read them as fields; other characters are
        // copied as they are.
        default: out += c.isLetter() ? qtLiteral(format.mid(i, n)) : format.mid(i, n); break;
        }
        // blanks between the hour and its minutes keep the minutes' reading
        if (!hour && c != u':' && c != u' ')
            afterHour = false;
        else if (hour)
            afterHour = true;
        i += n;
    }
    return out;
}

} // namespace kestro
