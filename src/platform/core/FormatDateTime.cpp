/*
 * Writes a TDateTime as text by a format of Pascal-style specifiers. DateTimeWriter decodes the
 * value into fields once, then append walks the format, picking each specifier from its first
 * character upper-cased in ASCII and the length of its run, and adds the text to one output
 * string. Named formats such as c, t and ddddd expand by calling append on the settings' format
 * strings, at most one level deep. FormatDateTime uses c for an empty format; the other three
 * functions pass fixed specifiers.
 */
#include "platform/core/Format.h"

namespace kestro {

namespace {

QChar upperAscii(QChar c)
{
    return (c >= u'a' && c <= u'z') ? QChar(c.unicode() - 32) : c;
}

bool startsWithCi(const QString& s, int at, QLatin1String what)
{
    return QStringView(s).mid(at).startsWith(what, Qt::CaseInsensitive);
}

QString nameAt(const QStringList& names, int index)
{
    return (index >= 0 && index < names.size()) ? names[index] : QString();
}

class DateTimeWriter {
public:
    DateTimeWriter(TDateTime dt, const FormatSettings& fs) : dt_(dt), fs_(fs)
    {
        DecodeDate(dt, year_, month_, day_);
        DecodeTime(dt, hour_, min_, sec_, msec_);
    }

    QString result() const { return out_; }

    void append(const QString& format)
    {
        // The named formats may refer to one another only one level deep.
        if (level_ >= 2)
            return;
        ++level_;
        // lastToken and use12Hour are local, so a nested format starts over with neither.
        QChar lastToken = u' ';
        bool use12Hour = false;
        const int n = format.size();
        int i = 0;
        while (i < n) {
            const QChar starter = format[i++];
            QChar token = upperAscii(starter);
            if (token >= u'A' && token <= u'Z') {
                // Any letter in between resets this but other characters do not, so in "hh:mm" the
                // m run means minutes.
                if (token == u'M' && lastToken == u'H')
                    token = u'N';
                lastToken = token;
            }
            // A run counts only repeats of the exact same character ("Dd" is two runs).
            auto count = [&] {
                int c = 1;
                while (i < n && format[i] == starter) {
                    ++i;
                    ++c;
                }
                return c;
            };
            switch (token.unicode()) {
            case 'Y': {
                const int c = count();
                // One or two y write a two-digit year (2024 as 24); more write four digits.
                if (c <= 2)
                    number(year_ % 100, 2);
                else
                    number(year_, 4);
                break;
            }
            case 'G':
                count();
                // A g run of any length writes the era name once.
                out_ += fs_.eraName;
                break;
            case 'E':
                number(year_, count() >= 2 ? 2 : 1);
                break;
            case 'M': {
                const int c = count();
                // One or two m write the month with at least that many digits (3 as "3" or "03"),
                // three the short name, four or more the long one.
                if (c <= 2)
                    number(month_, c);
                else if (c == 3)
                    out_ += nameAt(fs_.shortMonthNames, month_ - 1);
                else
                    out_ += nameAt(fs_.longMonthNames, month_ - 1);
                break;
            }
            case 'D': {
                const int c = count();
                // Five d expand the short date format, six or more the long one.
                if (c <= 2)
                    number(day_, c);
                else if (c == 3)
                    out_ += nameAt(fs_.shortDayNames, DayOfWeek(dt_) - 1);
                else if (c == 4)
                    out_ += nameAt(fs_.longDayNames, DayOfWeek(dt_) - 1);
                else if (c == 5)
                    append(fs_.shortDateFormat);
                else
                    append(fs_.longDateFormat);
                break;
            }
            case 'H': {
                const int c = count();
                // The hour form is chosen at the first hour specifier and kept for the rest of
                // this format.
                if (!use12Hour)
                    use12Hour = markerFollows(format, i);
                int h = hour_;
                // In 12-hour form 0 becomes 12 and 13..23 lose 12, so 15 writes 3.
                if (use12Hour) {
                    if (h == 0)
                        h = 12;
                    else if (h > 12)
                        h -= 12;
                }
                number(h, qMin(c, 2));
                break;
            }
            case 'N':
                number(min_, qMin(count(), 2));
                break;
            case 'S':
                number(sec_, qMin(count(), 2));
                break;
            case 'Z':
                // z writes at least one digit, zz or more three: 5 ms gives "5" or "005".
                number(msec_, count() > 1 ? 3 : 1);
                break;
            case 'T':
                append(count() == 1 ? fs_.shortTimeFormat : fs_.longTimeFormat);
                break;
            case 'C':
                count();
                append(fs_.shortDateFormat);
                // The time follows the date only when it is not exactly midnight.
                if (hour_ != 0 || min_ != 0 || sec_ != 0 || msec_ != 0) {
                    out_ += u' ';
                    append(fs_.longTimeFormat);
                }
                break;
            case 'A':
                // i - 1 is the a that started this; ampm returns where scanning resumes.
                i = ampm(format, i - 1, use12Hour);
                break;
            case '/':
                // An unset separator writes nothing.
                if (!fs_.dateSeparator.isNull())
                    out_ += fs_.dateSeparator;
                break;
            case ':':
                if (!fs_.timeSeparator.isNull())
                    out_ += fs_.timeSeparator;
                break;
            case '\'':
            case '"': {
                // Copies the text up to the same quote character; without one, the rest of the
                // format.
                const int end = format.indexOf(starter, i);
                if (end < 0) {
                    out_ += QStringView(format).mid(i);
                    i = n;
                } else {
                    out_ += QStringView(format).mid(i, end - i);
                    i = end + 1;
                }
                break;
            }
            default:
                // Other characters, letters without a case here among them, are copied as they
                // are.
                out_ += starter;
            }
        }
        --level_;
    }

private:
    void number(int v, int digits)
    {
        // Pads with zeros to the width but never cuts a longer number.
        out_ += QString::number(v).rightJustified(digits, u'0');
    }

    // Looks ahead from an hour specifier: a 12-hour marker before the next
    // hour specifier makes the hour 12-hour.
    static bool markerFollows(const QString& format, int from)
    {
        bool quoted = false;
        for (int p = from; p < format.size(); ++p) {
            const QChar c = format[p];
            // Either quote character flips the same flag.
            if (c == u'\'' || c == u'"') {
                quoted = !quoted;
            } else if (!quoted && (c == u'a' || c == u'A')) {
                // The first unquoted a decides; any other a-word means 24-hour, as does reaching
                // another hour specifier.
                return startsWithCi(format, p, QLatin1String("am/pm"))
                    || startsWithCi(format, p, QLatin1String("a/p"))
                    || startsWithCi(format, p, QLatin1String("ampm"));
            } else if (!quoted && (c == u'h' || c == u'H')) {
                return false;
            }
        }
        return false;
    }

    // Handles a specifier starting with "a" at `at`; returns the index after it.
    int ampm(const QString& format, int at, bool& use12Hour)
    {
        const bool pm = hour_ >= 12;
        if (startsWithCi(format, at, QLatin1String("am/pm"))) {
            // Written in the case of the format text.
            out_ += QStringView(format).mid(pm ? at + 3 : at, 2);
            use12Hour = true;
            return at + 5;
        }
        if (startsWithCi(format, at, QLatin1String("a/p"))) {
            // One letter, likewise: "a/p" in the afternoon gives "p".
            out_ += format[pm ? at + 2 : at];
            use12Hour = true;
            return at + 3;
        }
        if (startsWithCi(format, at, QLatin1String("ampm"))) {
            out_ += pm ? fs_.timePMString : fs_.timeAMString;
            use12Hour = true;
            return at + 4;
        }
        // aaaa and aaa give day names without touching the hour form; a lone a is copied.
        if (startsWithCi(format, at, QLatin1String("aaaa"))) {
            out_ += nameAt(fs_.longDayNames, DayOfWeek(dt_) - 1);
            return at + 4;
        }
        if (startsWithCi(format, at, QLatin1String("aaa"))) {
            out_ += nameAt(fs_.shortDayNames, DayOfWeek(dt_) - 1);
            return at + 3;
        }
        out_ += format[at];
        return at + 1;
    }

    TDateTime dt_;
    // Held by reference, so the settings must outlive the writer.
    const FormatSettings& fs_;
    int year_, month_, day_, hour_, min_, sec_, msec_;
    // Nesting depth of append: the top call runs at 0, one nested format at 1, and anything deeper
    // writes nothing.
    int level_ = 0;
    QString out_;
};

} // namespace

QString FormatDateTime(const QString& format, TDateTime dt, const FormatSettings& fs)
{
    DateTimeWriter w(dt, fs);
    w.append(format.isEmpty() ? QStringLiteral("c") : format);
    return w.result();
}

QString DateToStr(TDateTime dt, const FormatSettings& fs)
{
    return FormatDateTime(QStringLiteral("ddddd"), dt, fs);
}

QString TimeToStr(TDateTime dt, const FormatSettings& fs)
{
    return FormatDateTime(QStringLiteral("tt"), dt, fs);
}

QString DateTimeToStr(TDateTime dt, const FormatSettings& fs)
{
    return FormatDateTime(QStringLiteral("c"), dt, fs);
}

} // namespace kestro
