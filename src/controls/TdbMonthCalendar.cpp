/*
 * Binds a QCalendarWidget to a date field. Dates are kept as a day count from dayZero, together
 * with a separate NULL flag. Clicks and keyboard picks clear the flag, while setdbSQLDateTime sets
 * it for unreadable text; the SQL and string getters return NULL or empty text while the flag is
 * set. Each change of the shown month asks the script, through OnGetMonthBoldInfo, which days to
 * bold.
 */
#include "controls/TdbMonthCalendar.h"

#include "controls/detail/SqlDate.h"
#include "database/SqlText.h"
#include "platform/core/DateTime.h"

#include <QTableView>
#include <QTextCharFormat>

#include <cmath>

namespace {
// Day 0 of the Date value, so day 1 is 1899-12-31.
const QDate dayZero(1899, 12, 30);
}

TdbMonthCalendar::TdbMonthCalendar(QWidget* parent) : QCalendarWidget(parent), DbControl(this, true)
{
    // Allows dates as early as year 100 to be shown and picked.
    setMinimumDate(QDate(100, 1, 1));
    setVerticalHeaderFormat(NoVerticalHeader);
    connect(this, &QCalendarWidget::clicked, this, [this] {
        null_ = false;
        fire(QStringLiteral("OnClick"));
    });
    connect(this, &QCalendarWidget::activated, this, [this] { fire(QStringLiteral("OnDblClick")); });
    connect(this, &QCalendarWidget::selectionChanged, this, [this] {
        // selectionChanged also fires for setSelectedDate calls. Only a change made while the
        // calendar or its focused inner widget has focus counts as a pick.
        if (hasFocus() || (focusWidget() && focusWidget()->hasFocus()))
            null_ = false; // picked with the keyboard
    });
    // Qt passes the new year and month, which match askBoldDays' parameters.
    connect(this, &QCalendarWidget::currentPageChanged, this, &TdbMonthCalendar::askBoldDays);
    // Keys and focus arrive at the day table inside.
    if (auto* days = findChild<QTableView*>())
        translator()->watch(days);
}

QString TdbMonthCalendar::dbSQLDateTime() const
{
    // In the NULL state the result is the bare word NULL; otherwise it is the date text in single
    // quotes.
    if (null_)
        return QStringLiteral("NULL");
    return u'\'' + kestro::detail::sqlDateText(selectedDate()) + u'\'';
}

QString TdbMonthCalendar::dbStringDateTime() const
{
    return null_ ? QString() : kestro::detail::sqlDateText(selectedDate());
}

void TdbMonthCalendar::setdbSQLDateTime(const QString& text)
{
    // A failed parse moves the selection to dayZero and sets the flag.
    const QDateTime dt = kestro::detail::parseSqlDateTime(text);
    if (dt.isValid()) {
        setSelectedDate(dt.date());
        null_ = false;
    } else {
        setSelectedDate(dayZero);
        null_ = true;
    }
}

void TdbMonthCalendar::pickDate(const QDate& d)
{
    setSelectedDate(d);
    null_ = false;
}

double TdbMonthCalendar::Date() const
{
    // Example: 1900-01-01 is 2 days after 1899-12-30, so Date is 2.0. Dates before dayZero give
    // negative values.
    return double(dayZero.daysTo(selectedDate()));
}

void TdbMonthCalendar::setDateValue(double days)
{
    // The cast drops any fraction toward zero, so 2.75 selects 1900-01-01; pickDate also clears
    // the NULL state.
    pickDate(dayZero.addDays(qint64(days)));
}

// The script may mark days of the shown month bold: bit d-1 of the answer
// stands for day d.
void TdbMonthCalendar::askBoldDays(int year, int month)
{
    // In order: month, year, and a slot for the bit mask the script fills in.
    kestro::VariantArray args{month, year, 0};
    // When fire returns false, the day formats are left as they were.
    if (!fire(QStringLiteral("OnGetMonthBoldInfo"), args))
        return;
    // A month has at most 31 days, so 32 bits are enough. Example: 5 sets bits 0 and 2, which
    // bolds days 1 and 3.
    const quint32 bits = quint32(args.value(2).toInt64());
    const QDate first(year, month, 1);
    for (int d = 1; d <= first.daysInMonth(); ++d) {
        QTextCharFormat f = dateTextFormat(QDate(year, month, d));
        // Every day of the month is written, so days the mask no longer marks go back to normal
        // weight.
        f.setFontWeight(bits & (1u << (d - 1)) ? QFont::Bold : QFont::Normal);
        setDateTextFormat(QDate(year, month, d), f);
    }
}

// --- the record ------------------------------------------------------------

void TdbMonthCalendar::clearRecord() { setDateValue(kestro::QDateTimeToDateTime(QDateTime::currentDateTime())); }

QString TdbMonthCalendar::saveColumn(const kestro::RecordSave&) const
{
    return isBound(*this) ? kestro::QuoteIdentifier(dbField()) : QString();
}

// A save keeps the day only.
kestro::SqlValue TdbMonthCalendar::sqlValueFor(kestro::SqlValueMode mode)
{
    if (mode == kestro::SqlValueMode::Save)
        setDateValue(std::trunc(Date()));
    return {dbSQLDateTime()};
}

// Always the day count, even in the NULL state.
kestro::Variant TdbMonthCalendar::recordValue() const { return kestro::Variant(Date()); }

QStringList TdbMonthCalendar::loadFields() const { return {dbField()}; }

void TdbMonthCalendar::loadColumn(const kestro::RecordRow& row, int i)
{
    // Columns for other fields are ignored.
    if (!row.matches(dbTable(), dbField(), i))
        return;
    const kestro::Variant v = row.value(i);
    // A numeric day count goes through setDateValue; anything else is parsed as text, which may
    // set the NULL state.
    if (kestro::RecordRow::isDayCount(v))
        setDateValue(v.toDouble());
    else
        setdbSQLDateTime(v.toString());
}

// --- the marker form --------------------------------------------------------

QString TdbMonthCalendar::markerField(const QString& mapTable, bool fieldList) const
{
    return kestro::boundMarkerField(*this, mapTable, fieldList);
}

void TdbMonthCalendar::showMarkerValue(const kestro::Variant& value)
{
    // A null or empty value keeps the shown date.
    if (!value.isNullOrEmpty())
        setdbSQLDateTime(value.toString());
}

kestro::Variant TdbMonthCalendar::markerValue()
{
    setDateValue(std::trunc(Date()));
    return kestro::Variant(dbStringDateTime());
}
