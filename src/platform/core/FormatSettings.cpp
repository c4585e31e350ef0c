#include "platform/core/FormatSettings.h"

#include <QLocale>

namespace kestro {

namespace {

QStringList englishNames(std::initializer_list<const char*> names)
{
    QStringList list;
    for (const char* n : names)
        list << QString::fromLatin1(n);
    return list;
}

// Qt's date/time format letters into ours: M is month, m minutes (n here),
// H/h hours, AP/ap the 12-hour marker, t (time zone) has no counterpart.
QString fromQtFormat(const QString& qt, bool widenYear)
{
    QString out;
    const int n = qt.size();
    for (int i = 0; i < n;) {
        const QChar c = qt[i];
        int run = 1;
        while (i + run < n && qt[i + run] == c)
            ++run;
        if (c == u'\'') {
            // Quoted literal; '' inside or alone is a single quote.
            int j = i + 1;
            QString lit;
            while (j < n) {
                if (qt[j] == u'\'') {
                    if (j + 1 < n && qt[j + 1] == u'\'') {
                        lit += u'\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                lit += qt[j++];
            }
            if (j == i + 1 && j < n && qt[j] == u'\'') {
                out += QStringLiteral("\"'\"");
                i = j + 1;
                continue;
            }
            out += u'"' + lit + u'"';
            i = j + 1;
            continue;
        }
        switch (c.unicode()) {
        case 'd':
            out += QString(qMin(run, 4), u'd');
            break;
        case 'M':
        case 'L':
            out += QString(qMin(run, 4), u'm');
            break;
        case 'y':
            out += (run <= 2 && !widenYear) ? QStringLiteral("yy") : QStringLiteral("yyyy");
            break;
        case 'h': case 'H':
            out += QString(qMin(run, 2), u'h');
            break;
        case 'm':
            out += QString(qMin(run, 2), u'n');
            break;
        case 's':
            out += QString(qMin(run, 2), u's');
            break;
        case 'z':
            out += run >= 3 ? QStringLiteral("zzz") : QStringLiteral("z");
            break;
        case 'A': case 'a':
            if (i + 1 < n && (qt[i + 1] == u'P' || qt[i + 1] == u'p')) {
                out += QStringLiteral("ampm");
                i += 2;
                continue;
            }
            out += u'"' + QString(run, c) + u'"';
            break;
        case 't':
            // Time zone: dropped together with the blank before it.
            while (out.endsWith(u' '))
                out.chop(1);
            break;
        default:
            if (c.isLetter())
                out += u'"' + QString(run, c) + u'"';
            else if (c == u'"')
                out += QStringLiteral("'\"'");
            else
                out += QString(run, c);
        }
        i += run;
    }
    return out.trimmed();
}

// The first character of a format that is no letter, digit, blank or mark
// and not quoted.
QChar separatorOf(const QString& qtFormat, QChar fallback)
{
    bool quoted = false;
    for (QChar c : qtFormat) {
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && !c.isLetterOrNumber() && c != u' ' && c.category() != QChar::Other_Format)
            return c; // direction marks around a separator are not it
    }
    return fallback;
}

// The separator between two placeholders, written as "/" and ":" in our formats
// so that DateSeparator / TimeSeparator drive them.
QString withSeparatorMarks(QString f, QChar sep, QChar mark)
{
    if (sep == mark || sep.isNull())
        return f;
    QString out;
    bool quoted = false;
    for (QChar c : f) {
        if (c == u'"')
            quoted = !quoted;
        out += (!quoted && c == sep) ? mark : c;
    }
    return out;
}

// The long time format is the short one with seconds: Qt's own long
// formats carry time zones and words that a time typed back cannot hold.
QString withSeconds(const QString& qtShortTime, QChar sep)
{
    if (qtShortTime.contains(u's'))
        return qtShortTime;
    const int m = qtShortTime.lastIndexOf(u'm');
    if (m < 0)
        return qtShortTime;
    return qtShortTime.left(m + 1) + sep + QStringLiteral("ss") + qtShortTime.mid(m + 1);
}

} // namespace

FormatSettings& FormatSettings::global()
{
    static FormatSettings fs = FormatSettings::fromSystemLocale();
    return fs;
}

FormatSettings FormatSettings::invariant()
{
    FormatSettings fs;
    fs.shortMonthNames = englishNames({"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"});
    fs.longMonthNames = englishNames({"January", "February", "March", "April", "May", "June", "July",
                                      "August", "September", "October", "November", "December"});
    fs.shortDayNames = englishNames({"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"});
    fs.longDayNames = englishNames({"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday",
                                    "Friday", "Saturday"});
    return fs;
}

FormatSettings FormatSettings::fromSystemLocale()
{
    return fromLocale(QLocale::system());
}

FormatSettings FormatSettings::fromLocale(const QLocale& loc)
{
    if (loc.language() == QLocale::C)
        return invariant();

    FormatSettings fs;
    const QString dp = loc.decimalPoint();
    const QString gs = loc.groupSeparator();
    fs.decimalSeparator = dp.isEmpty() ? QChar(u'.') : dp[0];
    fs.thousandSeparator = gs.isEmpty() ? QChar() : gs[0];

    const QString qtShortDate = loc.dateFormat(QLocale::ShortFormat);
    const QString qtShortTime = loc.timeFormat(QLocale::ShortFormat);
    fs.dateSeparator = separatorOf(qtShortDate, u'/');
    fs.timeSeparator = separatorOf(qtShortTime, u':');
    const QString qtLongTime = withSeconds(qtShortTime, fs.timeSeparator);
    fs.shortDateFormat = withSeparatorMarks(fromQtFormat(qtShortDate, true), fs.dateSeparator, u'/');
    fs.longDateFormat = fromQtFormat(loc.dateFormat(QLocale::LongFormat), false);
    fs.shortTimeFormat = withSeparatorMarks(fromQtFormat(qtShortTime, false), fs.timeSeparator, u':');
    fs.longTimeFormat = withSeparatorMarks(fromQtFormat(qtLongTime, false), fs.timeSeparator, u':');
    fs.timeAMString = loc.amText();
    fs.timePMString = loc.pmText();

    for (int m = 1; m <= 12; ++m) {
        fs.shortMonthNames << loc.monthName(m, QLocale::ShortFormat);
        fs.longMonthNames << loc.monthName(m, QLocale::LongFormat);
    }
    // Qt numbers the days Monday = 1 .. Sunday = 7; ours start on Sunday.
    for (int d = 0; d < 7; ++d) {
        const int qtDay = d == 0 ? 7 : d;
        fs.shortDayNames << loc.dayName(qtDay, QLocale::ShortFormat);
        fs.longDayNames << loc.dayName(qtDay, QLocale::LongFormat);
    }
    fs.currencyString = loc.currencySymbol();
    return fs;
}

} // namespace kestro
