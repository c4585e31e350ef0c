/*
 * Parses dates, times and date-times written in the format settings' order and separators. A
 * Scanner walks the string and skips blanks and format marks. scanDate reads two or three numbers
 * joined by the date separator, in the order the short date format gives. scanTime reads an hour
 * with optional minutes, seconds and milliseconds, and an AM/PM marker placed before or after
 * them. The Try functions succeed only when the whole string is used up; the plain ones throw
 * ConversionError and the Def ones return the default.
 */
#include "platform/core/Format.h"
#include "platform/core/Variant.h"

#include <QDate>

namespace kestro {

namespace {

enum class DateOrder { MDY, DMY, YMD };

// The order of day, month and year is that of their first letters in the
// short date format.
DateOrder dateOrder(const QString& shortDateFormat)
{
    // The first D, M, Y or E found decides the order: "yyyy/mm/dd" gives YMD and "dd.mm.yy" gives
    // DMY. A format with none of these letters falls back to MDY.
    for (QChar c : shortDateFormat) {
        switch (c.toUpper().unicode()) {
        case 'E': case 'Y': return DateOrder::YMD;
        case 'M': return DateOrder::MDY;
        case 'D': return DateOrder::DMY;
        default: break;
        }
    }
    return DateOrder::MDY;
}

// Keeps a reference to the string it reads, so the string must outlive the scanner. A read that
// fails leaves the position where it was, apart from blanks already skipped.
class Scanner {
public:
    explicit Scanner(const QString& s) : s_(s) {}

    bool atEnd() const { return pos_ >= s_.size(); }
    int pos() const { return pos_; }
    void setPos(int p) { pos_ = p; }

    // Blanks, and the direction marks some locales put around separators.
    void blanks()
    {
        while (pos_ < s_.size() && (s_[pos_] == u' ' || s_[pos_].category() == QChar::Other_Format))
            ++pos_;
    }

    // Up to the first four digits of a number (it stops once the value
    // reaches 1000); `length` is the count of digits read.
    bool number(int& value, int& length)
    {
        blanks();
        int i = pos_, v = 0;
        // Stops before a fifth digit: "12345" reads 1234 with length 4 and leaves "5", which then
        // fails the end-of-string check.
        while (i < s_.size() && s_[i] >= u'0' && s_[i] <= u'9' && v < 1000) {
            v = v * 10 + (s_[i].unicode() - '0');
            ++i;
        }
        if (i == pos_)
            return false;
        length = i - pos_;
        pos_ = i;
        value = v;
        return true;
    }

    // Digits after a decimal separator as milliseconds: ".5" is 500, ".045"
    // is 45; digits beyond the third are dropped.
    bool fraction(int& msec)
    {
        int i = pos_, v = 0, digits = 0;
        while (i < s_.size() && s_[i] >= u'0' && s_[i] <= u'9') {
            if (digits < 3) {
                v = v * 10 + (s_[i].unicode() - '0');
                ++digits;
            }
            ++i;
        }
        if (i == pos_)
            return false;
        // Pads to three digits: ".5" reads 5 and becomes 500; ".04" reads 4 and becomes 40.
        for (; digits < 3; ++digits)
            v *= 10;
        pos_ = i;
        msec = v;
        return true;
    }

    bool character(QChar c)
    {
        blanks();
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    bool text(const QString& symbol)
    {
        blanks();
        // The match ignores case. An empty symbol never matches, so settings without an AM string
        // fall through to the literal "AM".
        if (!symbol.isEmpty() && QStringView(s_).mid(pos_).startsWith(symbol, Qt::CaseInsensitive)) {
            pos_ += symbol.size();
            return true;
        }
        return false;
    }

private:
    const QString& s_;
    int pos_ = 0;
};

bool scanDate(Scanner& sc, TDateTime& out, const FormatSettings& fs)
{
    const DateOrder order = dateOrder(fs.shortDateFormat);
    int n1, n2, n3, l1, l2, l3;
    if (!(sc.number(n1, l1) && sc.character(fs.dateSeparator) && sc.number(n2, l2)))
        return false;
    int y, m, d;
    const int currentYear = QDate::currentDate().year();
    if (sc.character(fs.dateSeparator)) {
        if (!sc.number(n3, l3))
            return false;
        int yearLength;
        switch (order) {
        case DateOrder::MDY: y = n3; yearLength = l3; m = n1; d = n2; break;
        case DateOrder::DMY: y = n3; yearLength = l3; m = n2; d = n1; break;
        case DateOrder::YMD: y = n1; yearLength = l1; m = n2; d = n3; break;
        }
        // A year of one or two digits is placed in the century window. windowStart is the current
        // year minus the window, and its century is added. With a window above zero, a year below
        // windowStart moves up 100: for a current year of 2030 and a window of 50, windowStart is
        // 1980, so "95" gives 1995 and "05" gives 1905 and then 2005. With a window of 0, the
        // current century is used unchanged.
        if (yearLength <= 2) {
            const int windowStart = currentYear - fs.twoDigitYearCenturyWindow;
            y += (windowStart / 100) * 100;
            if (fs.twoDigitYearCenturyWindow > 0 && y < windowStart)
                y += 100;
        }
    } else {
        // With only two numbers the year is the current one. YMD and MDY formats both read month
        // then day.
        y = currentYear;
        if (order == DateOrder::DMY) {
            d = n1;
            m = n2;
        } else {
            m = n1;
            d = n2;
        }
    }
    // Accepts one trailing separator, then skips blanks so that a time can follow.
    sc.character(fs.dateSeparator);
    sc.blanks();
    // TryEncodeDate decides whether month and day are in range, so "2/30" fails there rather than
    // in the scanner.
    return TryEncodeDate(y, m, d, out);
}

bool scanTime(Scanner& sc, TDateTime& out, const FormatSettings& fs)
{
    // Tries the settings' AM/PM strings first and then the literal "AM"/"PM". Returns the hour
    // offset: 0 for AM, 12 for PM, -1 when no marker is there.
    auto marker = [&]() -> int {
        if (sc.text(fs.timeAMString) || sc.text(QStringLiteral("AM")))
            return 0;
        if (sc.text(fs.timePMString) || sc.text(QStringLiteral("PM")))
            return 12;
        return -1;
    };
    int baseHour = marker();
    if (baseHour >= 0)
        sc.blanks();
    int hour, min = 0, sec = 0, msec = 0, len;
    if (!sc.number(hour, len))
        return false;
    if (sc.character(fs.timeSeparator)) {
        if (!sc.number(min, len))
            return false;
        if (sc.character(fs.timeSeparator)) {
            if (!sc.number(sec, len))
                return false;
            if (sc.character(fs.decimalSeparator) && !sc.fraction(msec))
                return false;
        }
    }
    // The marker may also follow the time, as in "3:15 PM".
    if (baseHour < 0)
        baseHour = marker();
    if (baseHour >= 0) {
        // With a marker the hour must be 1 to 12. 12 AM gives 0, 12 PM gives 12 and 3 PM gives 15.
        if (hour == 0 || hour > 12)
            return false;
        if (hour == 12)
            hour = 0;
        hour += baseHour;
    }
    sc.blanks();
    return TryEncodeTime(hour, min, sec, msec, out);
}

[[noreturn]] void invalid(const QString& s, const char* what)
{
    throw ConversionError(QStringLiteral("'%1' is not a valid %2").arg(s, QLatin1String(what)));
}

} // namespace

bool TryStrToDate(const QString& s, TDateTime& out, const FormatSettings& fs)
{
    Scanner sc(s);
    TDateTime d;
    if (!scanDate(sc, d, fs) || !sc.atEnd())
        return false;
    out = d;
    return true;
}

bool TryStrToTime(const QString& s, TDateTime& out, const FormatSettings& fs)
{
    Scanner sc(s);
    TDateTime t;
    if (!scanTime(sc, t, fs) || !sc.atEnd())
        return false;
    out = t;
    return true;
}

bool TryStrToDateTime(const QString& s, TDateTime& out, const FormatSettings& fs)
{
    Scanner sc(s);
    TDateTime d = 0, t = 0;
    // Accepts a date alone or a date followed by a time. Any other text is tried again from its
    // start as a time alone, so "14:30" parses as a time with no date part.
    if (!scanDate(sc, d, fs) || !(sc.atEnd() || (scanTime(sc, t, fs) && sc.atEnd())))
        return TryStrToTime(s, out, fs);
    // A negative date takes the time with the opposite sign: a date of -2 and a time of 0.25 give
    // -2.25.
    out = d >= 0 ? d + t : d - t;
    return true;
}

TDateTime StrToDate(const QString& s, const FormatSettings& fs)
{
    TDateTime v;
    if (!TryStrToDate(s, v, fs))
        invalid(s, "date");
    return v;
}

TDateTime StrToTime(const QString& s, const FormatSettings& fs)
{
    TDateTime v;
    if (!TryStrToTime(s, v, fs))
        invalid(s, "time");
    return v;
}

TDateTime StrToDateTime(const QString& s, const FormatSettings& fs)
{
    TDateTime v;
    if (!TryStrToDateTime(s, v, fs))
        invalid(s, "date and time");
    return v;
}

TDateTime StrToDateDef(const QString& s, TDateTime def, const FormatSettings& fs)
{
    TDateTime v;
    return TryStrToDate(s, v, fs) ? v : def;
}

TDateTime StrToDateTimeDef(const QString& s, TDateTime def, const FormatSettings& fs)
{
    TDateTime v;
    return TryStrToDateTime(s, v, fs) ? v : def;
}

} // namespace kestro
