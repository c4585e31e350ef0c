// Date picker and month calendar: stored texts in both directions, the SQL
// literals, Now, and the calendar's NULL state.

#include "Printers.h"

#include "controls/TdbDateTimePicker.h"
#include "controls/TdbMonthCalendar.h"
#include "database/Globals.h"
#include "platform/core/FormatSettings.h"

#include <gtest/gtest.h>

namespace {
const QDateTime sample(QDate(2021, 4, 19), QTime(14, 5, 9));
}

TEST(TdbDateTimePicker, ParsesStoredTexts)
{
    struct Case { const char* text; bool checked; QDateTime value; };
    const Case cases[] = {
        {"2021-04-19 14:05:09.000", true, sample},
        {"2021-04-19", true, QDateTime(QDate(2021, 4, 19), QTime(0, 0))},
        {"2021-04-19 14.05.09", true, sample}, // written elsewhere with "." in the time
        {"2021-04-19 14:05", true, QDateTime(QDate(2021, 4, 19), QTime(14, 5))},
        {"", false, QDateTime(QDate(2000, 1, 2), QTime(3, 4))},
        {"NULL", false, QDateTime(QDate(2000, 1, 2), QTime(3, 4))},
        {"19.04.2021", false, QDateTime(QDate(2000, 1, 2), QTime(3, 4))},
        {"2021-02-30", false, QDateTime(QDate(2000, 1, 2), QTime(3, 4))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TdbDateTimePicker p;
        p.setShowCheckbox(true);
        p.setDateTime(QDateTime(QDate(2000, 1, 2), QTime(3, 4)));
        p.setChecked(true);
        p.setProperty("dbSQLDateTime", QString::fromLatin1(c.text));
        EXPECT_EQ(p.Checked(), c.checked);
        EXPECT_EQ(p.dateTime(), c.value);
    }
}

TEST(TdbDateTimePicker, SqlLiteralsUseSingleQuotesAndColonsOnBothDatabases)
{
    kestro::FormatSettings saved = kestro::FormatSettings::global();
    kestro::FormatSettings::global().timeSeparator = u'.'; // a user locale with "." between the time parts
    for (bool mysql : {false, true}) {
        SCOPED_TRACE(mysql ? "MySQL" : "SQLite");
        kestro::IsMySQL = mysql;
        TdbDateTimePicker p;
        p.setShowCheckbox(true);
        p.setdbSQLDateTime(QStringLiteral("2021-04-19 14:05:09"));
        EXPECT_EQ(p.dbGetDateTime(), QStringLiteral("'2021-04-19 14:05:09.000'"));
        EXPECT_EQ(p.dbGetDate(), QStringLiteral("'2021-04-19 00:00:00.000'"));
        EXPECT_EQ(p.dbGetTime(), QStringLiteral("'1899-12-30 14:05:09.000'"));
        EXPECT_EQ(p.dbSQLDateTime(), QStringLiteral("'2021-04-19 14:05:09.000'"));
        EXPECT_EQ(p.dbStringDateTime(), QStringLiteral("2021-04-19 14:05:09.000"));
        p.setChecked(false);
        EXPECT_EQ(p.property("sqlDateTime").toString(), QStringLiteral("NULL"));
        EXPECT_EQ(p.property("sqlDate").toString(), QStringLiteral("NULL"));
        EXPECT_EQ(p.property("sqlTime").toString(), QStringLiteral("NULL"));
        EXPECT_EQ(p.dbSQLDateTime(), QStringLiteral("'2021-04-19 14:05:09.000'"));
        p.setShowCheckbox(false); // without a visible check box the value counts
        EXPECT_EQ(p.dbGetDateTime(), QStringLiteral("'2021-04-19 14:05:09.000'"));
    }
    kestro::IsMySQL = false;
    kestro::FormatSettings::global() = saved;
}

TEST(TdbDateTimePicker, NowByKind)
{
    TdbDateTimePicker p;
    p.setdbKind(QStringLiteral("dtkMonthYear"));
    p.Now();
    const QDate today = QDate::currentDate();
    EXPECT_EQ(p.dateTime(), QDateTime(QDate(today.year(), today.month(), 1), QTime(0, 0)));
    p.setdbKind(QStringLiteral("dtkYear"));
    p.Now();
    EXPECT_LE(qAbs(p.dateTime().secsTo(QDateTime::currentDateTime())), 5);
}

TEST(TdbDateTimePicker, DateTimeAsDaysSinceDayZero)
{
    TdbDateTimePicker p;
    p.setDateTimeValue(44305.5); // 2021-04-19 12:00
    EXPECT_EQ(p.dateTime(), QDateTime(QDate(2021, 4, 19), QTime(12, 0)));
    EXPECT_DOUBLE_EQ(p.DateTime(), 44305.5);
}

TEST(TdbMonthCalendar, StoredDateAndLiterals)
{
    TdbMonthCalendar c;
    c.setdbSQLDateTime(QStringLiteral("2021-04-19 14:05:09.000"));
    EXPECT_EQ(c.selectedDate(), QDate(2021, 4, 19));
    EXPECT_EQ(c.dbSQLDateTime(), QStringLiteral("'2021-04-19 00:00:00.000'"));
    EXPECT_EQ(c.property("sqlValue").toString(), QStringLiteral("'2021-04-19 00:00:00.000'"));
    EXPECT_EQ(c.dbStringDateTime(), QStringLiteral("2021-04-19 00:00:00.000"));
}

// A NULL date stays NULL when the record is saved again instead of becoming
// 30 December 1899.
TEST(TdbMonthCalendar, NullStateUntilADateIsPickedOrWritten)
{
    for (const char* text : {"", "NULL", "not a date"}) {
        SCOPED_TRACE(text);
        TdbMonthCalendar c;
        c.setdbSQLDateTime(QString::fromLatin1(text));
        EXPECT_TRUE(c.isNull());
        EXPECT_EQ(c.selectedDate(), QDate(1899, 12, 30));
        EXPECT_EQ(c.dbSQLDateTime(), QStringLiteral("NULL"));
        EXPECT_EQ(c.property("sqlValue").toString(), QStringLiteral("NULL"));
        EXPECT_EQ(c.dbStringDateTime(), QString());
        c.setdbSQLDateTime(QStringLiteral("2020-01-02"));
        EXPECT_FALSE(c.isNull());
        c.setNull();
        emit c.clicked(QDate(2022, 3, 4)); // a person picks a day
        EXPECT_FALSE(c.isNull());
        c.setNull();
        c.pickDate(QDate(2022, 3, 5));
        EXPECT_EQ(c.dbSQLDateTime(), QStringLiteral("'2022-03-05 00:00:00.000'"));
    }
}
