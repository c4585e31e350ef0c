/*
 * Tests reading dates, times and date-times from text. The TryStrTo forms return false on bad
 * text, the StrTo forms throw a ConversionError naming the text, and the Def forms return the
 * given default. The order of day, month and year comes from shortDateFormat, the separator from
 * dateSeparator, and two-digit years fall into a window around the current year.
 */
#include "platform/core/Format.h"
#include "platform/core/Variant.h"

#include "support/QtPrinting.h"

#include <gtest/gtest.h>

using namespace kestro;

namespace {

// Only the short date format and the date separator change from the invariant settings. The '/' in
// each format stands for whatever separator is passed in.
FormatSettings settings(const char* shortDate, QChar dateSep = u'/')
{
    FormatSettings fs = FormatSettings::invariant();
    fs.shortDateFormat = QString::fromUtf8(shortDate);
    fs.dateSeparator = dateSep;
    return fs;
}

// Read once; cases without a year expect this one, and the two-digit window is measured from it.
const int kYear = QDate::currentDate().year();

} // namespace

TEST(StrToDate, NumbersInTheOrderOfTheShortDateFormat)
{
    // Spaces around the numbers are allowed and a trailing separator is ignored. "1/1/1" reads as
    // 2001, but four digits in "0001" keep year 1. With only two numbers, they are taken as day
    // and month in the format's order, and the year is the current one. Literal text in the format
    // is not required in the input, and right-to-left marks are skipped.
    const struct { const char* format; QChar sep; const char* text; QDate date; } cases[] = {
        {"dd/mm/yyyy", u'/', "05/03/2024", {2024, 3, 5}},
        {"dd/mm/yyyy", u'/', "5/3/2024", {2024, 3, 5}},
        {"dd/mm/yyyy", u'/', " 5 / 3 / 2024 ", {2024, 3, 5}},
        {"dd/mm/yyyy", u'/', "5/3/2024/", {2024, 3, 5}},
        {"dd/mm/yyyy", u'/', "29/2/2024", {2024, 2, 29}},
        {"dd/mm/yyyy", u'/', "1/1/1", {2001, 1, 1}},
        {"dd/mm/yyyy", u'/', "1/1/0001", {1, 1, 1}},
        {"dd/mm/yyyy", u'/', "5/3", {kYear, 3, 5}},
        {"m/d/yyyy", u'/', "3/5/2024", {2024, 3, 5}},
        {"m/d/yyyy", u'/', "3/5", {kYear, 3, 5}},
        {"yyyy/mm/dd", u'-', "2024-03-05", {2024, 3, 5}},
        {"yyyy/mm/dd", u'-', "3-5", {kYear, 3, 5}},
        {"dd/mm/yyyy", u'.', "05.03.2024", {2024, 3, 5}},
        {"'Date' dd/mm/yyyy", u'/', "05/03/2024", {2024, 3, 5}},
        {"d/m/yyyy", u'/', "5\u200F/3\u200F/2024", {2024, 3, 5}}, // with right-to-left marks
    };
    for (const auto& c : cases) {
        const FormatSettings fs = settings(c.format, c.sep);
        double v = -1;
        ASSERT_TRUE(TryStrToDate(QString::fromUtf8(c.text), v, fs)) << c.text << " as " << c.format;
        EXPECT_EQ(DateTimeToQDate(v), c.date) << c.text << " as " << c.format;
        // A date alone parses to a whole day number, with no fraction.
        EXPECT_EQ(v, std::trunc(v));
    }
}

// A year yy maps to the one year from kYear-50 to kYear+49 that ends in yy. If kYear is 2025, "75"
// becomes 1975 and "74" becomes 2074. With the window set to 0, the current century is simply
// prefixed, so "05" becomes 2005.
TEST(StrToDate, TwoDigitYearsFallInTheCenturyWindow)
{
    const FormatSettings fs = settings("dd/mm/yyyy");
    // The window starts 50 years before this year.
    const struct { int year; } cases[] = {{kYear - 50}, {kYear - 1}, {kYear}, {kYear + 49}};
    for (const auto& c : cases) {
        const QString text = QStringLiteral("1/1/%1").arg(c.year % 100, 2, 10, QLatin1Char('0'));
        EXPECT_EQ(DateTimeToQDate(StrToDate(text, fs)).year(), c.year) << text.toStdString();
    }
    FormatSettings noWindow = fs;
    noWindow.twoDigitYearCenturyWindow = 0;
    EXPECT_EQ(DateTimeToQDate(StrToDate(QStringLiteral("1/1/05"), noWindow)).year(), kYear / 100 * 100 + 5);
}

TEST(StrToDate, RefusesWhatIsNoDate)
{
    const FormatSettings fs = settings("dd/mm/yyyy");
    // Refused: a single number, a day that does not exist such as 31 February, month 13, day 0,
    // year-first text against a day-first format, trailing text, an empty field, letters, a sign,
    // and years of five digits.
    for (const char* text : {"", "5", "31/02/2024", "5/13/2024", "0/1/2024", "2024-03-05", "5/3/2024 x",
                             "5//3", "a/b/c", "-5/3/2024", "5/3/20245", "5/3/10000"}) {
        double v;
        EXPECT_FALSE(TryStrToDate(QString::fromUtf8(text), v, fs)) << text;
    }
    try {
        StrToDate(QStringLiteral("x"), fs);
        FAIL();
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("'x' is not a valid date"));
    }
    EXPECT_EQ(StrToDateDef(QStringLiteral("x"), 7, fs), 7);
}

TEST(StrToTime, HoursMinutesSecondsAndMarkers)
{
    const FormatSettings fs = FormatSettings::invariant();
    // An hour alone is enough. A fraction after the seconds becomes milliseconds cut off, not
    // rounded, so .0456 gives 45. AM and PM may come before or after the time, in any case and
    // with or without a space, and 12 AM is hour 0.
    const struct { const char* text; QTime time; } cases[] = {
        {"14:07", {14, 7}}, {"14:07:09", {14, 7, 9}}, {" 9 : 5 ", {9, 5}}, {"9", {9, 0}},
        {"14:07:09.5", {14, 7, 9, 500}}, {"14:07:09.045", {14, 7, 9, 45}}, {"14:07:09.0456", {14, 7, 9, 45}},
        {"2:07 PM", {14, 7}}, {"2:07 pm", {14, 7}}, {"PM 2:07", {14, 7}}, {"12:00 AM", {0, 0}},
        {"12 PM", {12, 0}}, {"12:30am", {0, 30}}, {"11:59:59 PM", {23, 59, 59}},
    };
    for (const auto& c : cases) {
        double v = -1;
        ASSERT_TRUE(TryStrToTime(QString::fromUtf8(c.text), v, fs)) << c.text;
        EXPECT_EQ(DateTimeToQDateTime(v).time(), c.time) << c.text;
    }
    // With a marker, the hour must be 1 to 12, which refuses "13 PM" and "0 AM". A trailing
    // separator is refused, and so is "14.07", because '.' is not the time separator.
    for (const char* text : {"", "25:00", "13 PM", "0 AM", "14:", "14:07:", "14:60", "14.07", "x", "14:07 x"}) {
        double v;
        EXPECT_FALSE(TryStrToTime(QString::fromUtf8(text), v, fs)) << text;
    }
    try {
        StrToTime(QStringLiteral("25:00"), fs);
        FAIL();
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("'25:00' is not a valid time"));
    }
}

// The settings' marker strings and separators are read, and English "PM" is still accepted after
// the strings change.
TEST(StrToTime, LocalisedMarkersAndSeparators)
{
    FormatSettings fs = FormatSettings::invariant();
    fs.timeSeparator = u'.';
    fs.decimalSeparator = u',';
    fs.timeAMString = QStringLiteral("vorm.");
    fs.timePMString = QStringLiteral("nachm.");
    EXPECT_EQ(DateTimeToQDateTime(StrToTime(QStringLiteral("2.07.09,5 nachm."), fs)).time(), QTime(14, 7, 9, 500));
    EXPECT_EQ(DateTimeToQDateTime(StrToTime(QStringLiteral("2.07 PM"), fs)).time(), QTime(14, 7));
}

// A date alone means midnight. A time alone gives day 0 plus the fraction. Text before 30/12/1899
// reads back to the same negative value that DateTimeToStr writes.
TEST(StrToDateTime, DateTimeOrTimeAlone)
{
    const FormatSettings fs = settings("dd/mm/yyyy");
    const struct { const char* text; QDateTime dt; } cases[] = {
        {"05/03/2024 14:07:09", {{2024, 3, 5}, {14, 7, 9}}},
        {"05/03/2024", {{2024, 3, 5}, {0, 0}}},
        {"5/3/2024 2:07 PM", {{2024, 3, 5}, {14, 7}}},
        {"29/12/1899 06:00", {{1899, 12, 29}, {6, 0}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateTimeToQDateTime(StrToDateTime(QString::fromUtf8(c.text), fs)), c.dt) << c.text;
    EXPECT_EQ(StrToDateTime(QStringLiteral("29/12/1899 06:00"), fs), -1.25);
    EXPECT_DOUBLE_EQ(StrToDateTime(QStringLiteral("14:07"), fs), EncodeTime(14, 7, 0));
    try {
        StrToDateTime(QStringLiteral("05/03/2024 xx"), fs);
        FAIL();
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("'05/03/2024 xx' is not a valid date and time"));
    }
    // A valid date with an invalid time still fails as a whole, so the default comes back.
    EXPECT_EQ(StrToDateTimeDef(QStringLiteral("05/03/2024 25:00"), 3, fs), 3);
}

// Covers a month-first 12-hour layout and a day-first dotted one. 12:30 checks that PM is not
// added to hour 12, and the leap day checks that 29/02 is accepted.
TEST(StrToDateTime, ReadsWhatDateTimeToStrWrites)
{
    FormatSettings us = settings("m/d/yyyy");
    us.longTimeFormat = QStringLiteral("h:nn:ss AMPM");
    FormatSettings de = settings("dd/mm/yyyy", u'.');
    de.longTimeFormat = QStringLiteral("hh:nn:ss");
    for (const FormatSettings& fs : {us, de}) {
        for (double dt : {EncodeDateTime(2024, 3, 5, 14, 7, 9), EncodeDateTime(1999, 12, 31, 0, 0, 1),
                          EncodeDate(2000, 2, 29), EncodeDateTime(2024, 7, 1, 12, 30, 0)})
            EXPECT_DOUBLE_EQ(StrToDateTime(DateTimeToStr(dt, fs), fs), dt) << DateTimeToStr(dt, fs).toStdString();
    }
}
