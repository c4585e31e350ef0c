/*
 * Tests FormatDateTime on one fixed moment: every specifier letter, the 12-hour markers, and the
 * separators and named formats taken from FormatSettings. It also covers DateTimeToStr, DateToStr
 * and TimeToStr, settings built from Qt locales, and qtDateTimeFormat's translation into the
 * patterns of Qt's date-time edits. Each table pairs a format with its exact expected text, and
 * each loop streams the format so that a failure names its case.
 */
#include "platform/core/Format.h"
#include "platform/core/QtDateTimeFormat.h"

#include "support/QtPrinting.h"

#include <gtest/gtest.h>

#include <QLocale>

using namespace kestro;

namespace {

// Day-first settings over the invariant ones, so the separators stay '/' and ':' and the day and
// month names stay English, as the expected texts show.
FormatSettings dmy()
{
    FormatSettings fs = FormatSettings::invariant();
    fs.shortDateFormat = QStringLiteral("dd/mm/yyyy");
    fs.longDateFormat = QStringLiteral("dddd, d mmmm yyyy");
    fs.shortTimeFormat = QStringLiteral("hh:nn");
    fs.longTimeFormat = QStringLiteral("hh:nn:ss");
    return fs;
}

// Tuesday 5 March 2024, 14:07:09.045
const double kSample = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);

} // namespace

// "c" and the empty format both give the short date plus the long time. ddddd and dddddd expand
// the short and long date formats. An m right after an h, even across a literal, means minutes,
// but only the first such m does. am/pm markers keep the case they are written in and switch h to
// a 12-hour clock. A lone "a" is literal. Single and double quotes both hold literal text, and an
// unclosed quote runs to the end.
TEST(FormatDateTime, EverySpecifier)
{
    const FormatSettings fs = dmy();
    const struct { const char* format; const char* out; } cases[] = {
        {"c", "05/03/2024 14:07:09"},
        {"", "05/03/2024 14:07:09"},
        {"d", "5"}, {"dd", "05"}, {"ddd", "Tue"}, {"dddd", "Tuesday"},
        {"ddddd", "05/03/2024"}, {"dddddd", "Tuesday, 5 March 2024"},
        {"Dd", "55"}, // runs count only the same character
        {"m", "3"}, {"mm", "03"}, {"mmm", "Mar"}, {"mmmm", "March"}, {"MMMMM", "March"},
        {"y", "24"}, {"yy", "24"}, {"yyy", "2024"}, {"yyyy", "2024"},
        {"e", "2024"}, {"ee", "2024"}, {"g", "A.D."}, {"gg", "A.D."},
        {"h", "14"}, {"hh", "14"}, {"n", "7"}, {"nn", "07"}, {"s", "9"}, {"ss", "09"},
        {"z", "45"}, {"zzz", "045"},
        {"t", "14:07"}, {"tt", "14:07:09"},
        {"hh:mm", "14:07"},          // m after h is minutes
        {"h 'x' m", "14 x 7"},       // also across a literal
        {"hh mm mm", "14 07 03"},    // but only the first m
        {"mm/dd hh:nn", "03/05 14:07"},
        {"h:nn am/pm", "2:07 pm"}, {"h:nn AM/PM", "2:07 PM"}, {"h:nn Am/Pm", "2:07 Pm"},
        {"h a/p", "2 p"}, {"hh:nn ampm", "02:07 PM"},
        {"aaa aaaa", "Tue Tuesday"}, {"a", "a"},
        {"'Day' d \"of\" mmmm", "Day 5 of March"},
        {"\"h:mm\" h", "h:mm 14"},
        {"yyyy-mm-dd hh:nn:ss.zzz", "2024-03-05 14:07:09.045"},
        {"'unterminated", "unterminated"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.format), kSample, fs), QString::fromUtf8(c.out))
            << c.format;
}

// Hour 0 shows as 12 am and hour 12 as 12 pm, so only 13 to 23 lose twelve. In "hh h am/pm" the
// marker converts only the h nearest before it, which is why hh stays 15.
TEST(FormatDateTime, TwelveHourClockAroundMidnightAndNoon)
{
    const FormatSettings fs = dmy();
    const struct { int h; const char* out; } cases[] = {
        {0, "12:30 am"}, {11, "11:30 am"}, {12, "12:30 pm"}, {23, "11:30 pm"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTime(QStringLiteral("h:nn am/pm"), EncodeTime(c.h, 30, 0), fs),
                  QString::fromUtf8(c.out));
    // A marker after another hour specifier does not reach back.
    EXPECT_EQ(FormatDateTime(QStringLiteral("hh h am/pm"), EncodeTime(15, 0, 0), fs), QStringLiteral("15 3 pm"));
}

// In a format, '/' and ':' are placeholders for the settings' separators, so "yyyy/mm/dd hh:nn"
// becomes 2024-03-05 14.07. DateToStr uses shortDateFormat and TimeToStr uses longTimeFormat in
// the same way.
TEST(FormatDateTime, SeparatorsComeFromTheSettings)
{
    FormatSettings fs = dmy();
    fs.dateSeparator = u'-';
    fs.timeSeparator = u'.';
    EXPECT_EQ(FormatDateTime(QStringLiteral("yyyy/mm/dd hh:nn"), kSample, fs), QStringLiteral("2024-03-05 14.07"));
    EXPECT_EQ(DateToStr(kSample, fs), QStringLiteral("05-03-2024"));
    EXPECT_EQ(TimeToStr(kSample, fs), QStringLiteral("14.07.09"));
    // Quoted separators stay literal.
    EXPECT_EQ(FormatDateTime(QStringLiteral("dd'/'mm"), kSample, fs), QStringLiteral("05/03"));
}

// DateTimeToStr joins shortDateFormat and longTimeFormat with one space. The month-name lists
// count from zero, so index 2 is March.
TEST(FormatDateTime, NamedFormatsOfOtherLocales)
{
    FormatSettings us = FormatSettings::invariant();
    us.shortDateFormat = QStringLiteral("m/d/yyyy");
    us.longTimeFormat = QStringLiteral("h:nn:ss AMPM");
    EXPECT_EQ(DateTimeToStr(kSample, us), QStringLiteral("3/5/2024 2:07:09 PM"));

    FormatSettings de = FormatSettings::invariant();
    de.dateSeparator = u'.';
    de.shortDateFormat = QStringLiteral("dd/mm/yyyy");
    de.longTimeFormat = QStringLiteral("hh:nn:ss");
    de.longMonthNames[2] = QStringLiteral("März");
    EXPECT_EQ(DateTimeToStr(kSample, de), QStringLiteral("05.03.2024 14:07:09"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("d. mmmm yyyy"), kSample, de), QStringLiteral("5. März 2024"));
}

// Values count days from 30/12/1899, and the time part is left out when it is zero. For -1.25 the
// date is day -1, 29/12/1899, and the fraction's size, 0.25, is read as six hours after that
// midnight.
TEST(FormatDateTime, DateTimeToStrLeavesOutMidnight)
{
    const FormatSettings fs = dmy();
    EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 5), fs), QStringLiteral("05/03/2024"));
    EXPECT_EQ(DateTimeToStr(0, fs), QStringLiteral("30/12/1899"));
    EXPECT_EQ(DateTimeToStr(-1.25, fs), QStringLiteral("29/12/1899 06:00:00"));
    EXPECT_EQ(TimeToStr(0.5, fs), QStringLiteral("12:00:00"));
}

// shortDateFormat contains ddddd, which names shortDateFormat itself. The whole result is a single
// '|', with no bars piled up from the nested levels.
TEST(FormatDateTime, SelfReferringNamedFormatsStop)
{
    FormatSettings fs = dmy();
    fs.shortDateFormat = QStringLiteral("ddddd|");
    // The named formats nest only so deep, so a format naming itself ends.
    EXPECT_EQ(FormatDateTime(QStringLiteral("c"), EncodeDate(2024, 3, 5), fs), QStringLiteral("|"));
}

// For every locale the settings have 12 month names and 7 day names, and whatever DateTimeToStr
// and FloatToStr write is read back to the same value. After the loop, exact texts are pinned for
// German and US English. The system locale varies between machines, so for it only the month count
// is checked.
TEST(FormatSettings, LocalesGiveSettingsThatReadWhatTheyWrite)
{
    const double dt = EncodeDateTime(2024, 3, 5, 14, 7, 9);
    for (const char* name : {"en_US", "en_GB", "de_DE", "ru_RU", "fr_FR", "ja_JP", "ko_KR", "ar_EG", "C"}) {
        const FormatSettings fs = FormatSettings::fromLocale(QLocale(QString::fromLatin1(name)));
        EXPECT_EQ(fs.shortMonthNames.size(), 12) << name;
        EXPECT_EQ(fs.longDayNames.size(), 7) << name;
        EXPECT_DOUBLE_EQ(StrToDateTime(DateTimeToStr(dt, fs), fs), dt)
            << name << ": " << DateTimeToStr(dt, fs).toStdString();
        EXPECT_EQ(StrToFloat(FloatToStr(1234.5, fs), fs), 1234.5) << name;
    }
    const FormatSettings de = FormatSettings::fromLocale(QLocale(QStringLiteral("de_DE")));
    EXPECT_EQ(de.decimalSeparator, u',');
    EXPECT_EQ(de.dateSeparator, u'.');
    EXPECT_EQ(DateTimeToStr(dt, de), QStringLiteral("05.03.2024 14:07:09"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("dddd"), dt, de), QStringLiteral("Dienstag"));
    const FormatSettings us = FormatSettings::fromLocale(QLocale(QStringLiteral("en_US")));
    EXPECT_EQ(DateTimeToStr(dt, us), QStringLiteral("3/5/2024 2:07:09 PM"));
    EXPECT_EQ(FormatSettings::fromSystemLocale().longMonthNames.size(), 12);
}

// Our formats as the date-time edits take them, so a picker writes a date
// as the grids beside it do.
TEST(QtDateTimeFormat, TranslatesLettersSeparatorsAndLiterals)
{
    // The ours-to-Qt translation: month m and mm become M and MM; nn, and m after an h, become mm.
    // hh becomes HH unless an am/pm marker makes it h with AP. The settings' separators are
    // written as quoted literals, while other punctuation such as the '.' before zzz and existing
    // quoted text pass through unchanged.
    kestro::FormatSettings fs = kestro::FormatSettings::invariant();
    fs.dateSeparator = u'.';
    fs.timeSeparator = u':';
    struct Case { const char* ours; const char* qt; };
    const Case cases[] = {
        {"dd/mm/yyyy", "dd'.'MM'.'yyyy"},
        {"d/m/yy", "d'.'M'.'yy"},
        {"hh:nn:ss", "HH':'mm':'ss"},
        {"hh:mm", "HH':'mm"},
        {"h:mm am/pm", "h':'mm AP"},
        {"dddd, d mmmm yyyy", "dddd, d MMMM yyyy"},
        {"yyyy-mm-dd hh:nn:ss.zzz", "yyyy-MM-dd HH':'mm':'ss.zzz"},
        {"dd 'at' hh", "dd 'at' HH"},
        {"mmm", "MMM"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kestro::qtDateTimeFormat(QString::fromUtf8(c.ours), fs), QString::fromUtf8(c.qt)) << c.ours;
}
