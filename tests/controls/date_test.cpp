// Date picker and month calendar: stored texts in both directions, the SQL
// literals, Now, the calendar's NULL state, and the picker's check box
// under mouse and keys.

#include "Printers.h"

#include "controls/TdbDateTimePicker.h"
#include "controls/TdbMonthCalendar.h"
#include "database/Globals.h"
#include "platform/core/DateTime.h"
#include "platform/core/Format.h"
#include "platform/core/FormatSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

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

// What a script reads of a picker no one has shown yet: today, at midnight,
// in every kind the loader may give it afterwards.
TEST(TdbDateTimePicker, NewPickerHoldsTodayAtMidnight)
{
    const QDateTime midnight(QDate::currentDate(), QTime(0, 0));
    for (ctl::TDateTimeKind kind : {ctl::dkDate, ctl::dkDateTime, ctl::dkTime}) {
        TdbDateTimePicker p;
        p.setKind(kind);
        EXPECT_EQ(p.dateTime(), midnight) << int(kind);
        EXPECT_EQ(p.dbSQLDateTime(), u'\'' + midnight.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")) + u'\'')
            << int(kind);
        EXPECT_TRUE(p.Checked());
        // the parts the user gets to edit
        EXPECT_EQ(bool(p.displayedSections() & QDateTimeEdit::DateSections_Mask), kind != ctl::dkTime) << int(kind);
        EXPECT_EQ(bool(p.displayedSections() & QDateTimeEdit::TimeSections_Mask), kind != ctl::dkDate) << int(kind);
    }
}

// A format given after the picker was made still holds the keys to it: a
// letter is refused, digits set the part under the caret.
TEST(TdbDateTimePicker, KeysAfterTheKindChangedAreChecked)
{
    QWidget window;
    auto* picker = new TdbDateTimePicker(&window);
    picker->setGeometry(10, 10, 200, 24);
    picker->setFormat(QStringLiteral("dd.MM.yyyy"));
    picker->setKind(ctl::dkDateTime);
    picker->setKind(ctl::dkDate);
    picker->setDateTime(QDateTime(QDate(2024, 5, 13), QTime(0, 0)));
    window.show();
    QApplication::setActiveWindow(&window);
    QLineEdit* text = picker->findChild<QLineEdit*>();
    ASSERT_EQ(text->text(), "13.05.2024");

    text->setCursorPosition(4); // inside the month
    QTest::mouseClick(text, Qt::LeftButton, {}, text->inputMethodQuery(Qt::ImCursorRectangle).toRect().center());
    QTest::keyClicks(picker, "x");
    EXPECT_EQ(text->text(), "13.05.2024");
    EXPECT_EQ(picker->date(), QDate(2024, 5, 13));
    QTest::keyClicks(picker, "11");
    EXPECT_EQ(picker->date(), QDate(2024, 11, 13));
    EXPECT_EQ(text->text(), "13.11.2024");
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

// A new record's unticked date: shown greyed, the text still takes clicks
// and digits, and the first change or a tick makes it the value.
TEST(TdbDateTimePicker, UntickedDateIsGreyedUntilTheUserGivesIt)
{
    QWidget window;
    auto* picker = new TdbDateTimePicker(&window);
    picker->setGeometry(10, 10, 160, 24);
    picker->setShowCheckbox(true);
    picker->setDateTime(QDateTime(QDate(2024, 5, 13), QTime(9, 30)));
    picker->setChecked(false);
    window.show();
    QApplication::setActiveWindow(&window);
    QLineEdit* text = picker->findChild<QLineEdit*>();
    const QColor greyed = picker->palette().color(QPalette::Disabled, QPalette::Text);
    const QColor normal = picker->palette().color(QPalette::Active, QPalette::Text);
    EXPECT_EQ(text->palette().color(QPalette::Text), greyed);

    // Clicks in the text select the part under them and change nothing.
    for (int i = 0; i < 3; ++i) {
        text->setCursorPosition(4); // inside the month
        QTest::mouseClick(text, Qt::LeftButton, {}, text->inputMethodQuery(Qt::ImCursorRectangle).toRect().center());
        EXPECT_EQ(text->selectedText(), "05");
    }
    // A click beside the text, on the picker's own frame, is no step either.
    QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(picker->width() / 2, 1));
    EXPECT_EQ(picker->date(), QDate(2024, 5, 13));
    EXPECT_FALSE(picker->Checked());

    // Typing sets the selected part and ticks the box.
    text->setCursorPosition(4);
    QTest::mouseClick(text, Qt::LeftButton, {}, text->inputMethodQuery(Qt::ImCursorRectangle).toRect().center());
    QTest::keyClicks(picker, "11"); // keys reach the focused picker
    EXPECT_EQ(picker->date(), QDate(2024, 11, 13));
    EXPECT_TRUE(picker->Checked());
    EXPECT_EQ(text->palette().color(QPalette::Text), normal);
    EXPECT_EQ(picker->dbGetDate(), "'2024-11-13 00:00:00.000'");

    // Unticking greys it again; ticking the box by mouse brings it back.
    auto* box = picker->findChild<QCheckBox*>();
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_FALSE(picker->Checked());
    EXPECT_EQ(picker->dbGetDate(), "NULL");
    EXPECT_EQ(text->palette().color(QPalette::Text), greyed);
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(picker->Checked());
    EXPECT_EQ(text->palette().color(QPalette::Text), normal);
}

// Home or End, then digits: the first or last part takes them, ticked or
// not, and an unticked date is ticked.
TEST(TdbDateTimePicker, DigitsAfterHomeOrEndTypeOverThatPart)
{
    kestro::FormatSettings saved = kestro::FormatSettings::global();
    kestro::FormatSettings& fs = kestro::FormatSettings::global();
    fs.shortDateFormat = QStringLiteral("dd/mm/yyyy");
    fs.dateSeparator = u'.';
    const struct { bool ticked; Qt::Key key; const char* typed; QDate after; } cases[] = {
        {false, Qt::Key_Home, "15042023", QDate(2023, 4, 15)},
        {true, Qt::Key_Home, "09", QDate(2024, 5, 9)},
        {false, Qt::Key_End, "2031", QDate(2031, 5, 13)},
    };
    for (const auto& c : cases) {
        QWidget window;
        auto* picker = new TdbDateTimePicker(&window);
        picker->setGeometry(10, 10, 160, 24);
        picker->setShowCheckbox(true);
        picker->setdbSQLDateTime(QStringLiteral("2024-05-13"));
        picker->setChecked(c.ticked);
        window.show();
        QApplication::setActiveWindow(&window);
        picker->setFocus(Qt::TabFocusReason);
        QTest::keyClick(picker, c.key);
        QTest::keyClicks(picker, c.typed);
        EXPECT_EQ(picker->date(), c.after) << c.typed;
        EXPECT_TRUE(picker->Checked()) << c.typed;
    }
    kestro::FormatSettings::global() = saved;
}

// The check box may come and go while the date is unticked (a script, or
// the loader writing ShowCheckbox after Checked): the text is grey exactly
// while an unticked box shows, and a click on the box shows it in colour.
TEST(TdbDateTimePicker, GreyTextFollowsTheShownCheckBox)
{
    QWidget window;
    auto* picker = new TdbDateTimePicker(&window);
    picker->setGeometry(10, 10, 160, 24);
    window.show();
    QLineEdit* text = picker->findChild<QLineEdit*>();
    auto* box = picker->findChild<QCheckBox*>();
    const QColor greyed = picker->palette().color(QPalette::Disabled, QPalette::Text);
    const QColor normal = picker->palette().color(QPalette::Active, QPalette::Text);
    ASSERT_NE(greyed, normal);

    picker->setChecked(false); // no box yet: the date still counts
    EXPECT_EQ(text->palette().color(QPalette::Text), normal);
    picker->setShowCheckbox(true);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(text->palette().color(QPalette::Text), greyed);
    picker->setShowCheckbox(false);
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(text->palette().color(QPalette::Text), normal);
    picker->setShowCheckbox(true);
    EXPECT_EQ(text->palette().color(QPalette::Text), greyed);
    EXPECT_GT(text->textMargins().left(), 0); // the text starts after the box

    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(picker->Checked());
    EXPECT_EQ(text->palette().color(QPalette::Text), normal);
    picker->setShowCheckbox(false);
    EXPECT_EQ(text->textMargins().left(), 0);
}

// Greyed text takes the disabled colour of the picker's palette of the
// moment: a palette given later (or a new style) greys it in the new colour,
// and ticking brings back the picker's own text colour.
TEST(TdbDateTimePicker, GreyTextFollowsANewPalette)
{
    QWidget window;
    auto* picker = new TdbDateTimePicker(&window);
    auto* other = new TdbDateTimePicker(&window); // greyed in the same colour
    for (auto* p : {picker, other}) {
        p->setShowCheckbox(true);
        p->setChecked(false);
        p->setChecked(false); // twice: still greyed
    }
    auto* ticked = new TdbDateTimePicker(&window); // unticked and ticked before shown
    ticked->setShowCheckbox(true);
    ticked->setChecked(false);
    ticked->setChecked(true);
    window.show();
    EXPECT_EQ(ticked->findChild<QLineEdit*>()->palette().color(QPalette::Text),
              ticked->palette().color(QPalette::Active, QPalette::Text));
    QLineEdit* text = picker->findChild<QLineEdit*>();
    const QColor greyed = picker->palette().color(QPalette::Disabled, QPalette::Text);
    EXPECT_EQ(text->palette().color(QPalette::Text), greyed);

    QPalette red = picker->palette();
    red.setColor(QPalette::Disabled, QPalette::Text, Qt::red);
    red.setColor(QPalette::Active, QPalette::Text, Qt::blue);
    red.setColor(QPalette::Inactive, QPalette::Text, Qt::blue);
    picker->setPalette(red);
    EXPECT_EQ(text->palette().color(QPalette::Text), QColor(Qt::red));
    EXPECT_EQ(other->findChild<QLineEdit*>()->palette().color(QPalette::Text), greyed);
    picker->setChecked(true);
    EXPECT_EQ(text->palette().color(QPalette::Text), QColor(Qt::blue));
    picker->setChecked(false);
    EXPECT_EQ(text->palette().color(QPalette::Text), QColor(Qt::red));
    // Other roles still come from the picker.
    EXPECT_EQ(text->palette().color(QPalette::Base), red.color(QPalette::Base));
}

// The picker writes a date with the user's short date format, as the grids
// beside it do.
TEST(TdbDateTimePicker, ShowsTheUsersShortDate)
{
    kestro::FormatSettings saved = kestro::FormatSettings::global();
    kestro::FormatSettings& fs = kestro::FormatSettings::global();
    fs.shortDateFormat = QStringLiteral("dd/mm/yyyy");
    // The same format with another separator, one picker after the other.
    const struct { char16_t separator; const char* shown; } cases[] = {
        {u'-', "19-04-2021"}, {u'.', "19.04.2021"}, {u'-', "19-04-2021"}};
    for (const auto& c : cases) {
        fs.dateSeparator = c.separator;
        TdbDateTimePicker p;
        p.setdbSQLDateTime(QStringLiteral("2021-04-19"));
        p.show();
        QLineEdit* text = p.findChild<QLineEdit*>();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(), kestro::FormatDateTime(fs.shortDateFormat, kestro::QDateToDateTime(QDate(2021, 4, 19)), fs));
        EXPECT_EQ(text->text(), QString::fromLatin1(c.shown));
    }
    kestro::FormatSettings::global() = saved;
}
