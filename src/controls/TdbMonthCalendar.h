/*
 * Declares the calendar control and its script properties. The SQL, string and day-count
 * properties are three views of one selected date plus the NULL flag. Several display properties
 * are only fields kept here, while WeekNumbers and BorderWidth change the widget directly.
 */
#pragma once
// Month calendar bound to a date field. It keeps a NULL state: a NULL or
// unreadable stored value is not turned into a date when the record is
// saved again.

#include "controls/ControlProperties.h"
#include "controls/DbControl.h"

#include <QCalendarWidget>

class TdbMonthCalendar : public QCalendarWidget, public kestro::DbControl {
    Q_OBJECT
    KESTRO_CONTROL_PROPERTIES
    KESTRO_TAB_PROPERTIES
    KESTRO_ROLE_STD
    KESTRO_DBON(Click) KESTRO_DBON(DoubleClick) KESTRO_DBON(Enter) KESTRO_DBON(Exit)
    KESTRO_DBON(KeyDown) KESTRO_DBON(KeyPress) KESTRO_DBON(KeyUp) KESTRO_DBON(MouseEnter)
    KESTRO_DBON(MouseLeave) KESTRO_DBON(GetMonthBoldInfo)
    Q_PROPERTY(QString dbSQLDateTime READ dbSQLDateTime WRITE setdbSQLDateTime)
    Q_PROPERTY(QString dbStringDateTime READ dbStringDateTime WRITE setdbSQLDateTime)
    Q_PROPERTY(QString sqlValue READ dbSQLDateTime)
    Q_PROPERTY(double Date READ Date WRITE setDateValue)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE setAutoSize)
    Q_PROPERTY(int BorderWidth READ BorderWidth WRITE setBorderWidth)
    Q_PROPERTY(int MaxSelectRange READ MaxSelectRange WRITE setMaxSelectRange)
    Q_PROPERTY(bool MultiSelect READ MultiSelect WRITE setMultiSelect)
    Q_PROPERTY(bool ShowToday READ ShowToday WRITE setShowToday)
    Q_PROPERTY(bool ShowTodayCircle READ ShowTodayCircle WRITE setShowTodayCircle)
    Q_PROPERTY(bool WeekNumbers READ WeekNumbers WRITE setWeekNumbers)
    KESTRO_DB_TABLE
    KESTRO_DB_FIELD
    KESTRO_STORED(QString, dbFilter, {})
    KESTRO_STORED(QString, dbIncremSearch, {})

public:
    explicit TdbMonthCalendar(QWidget* parent = nullptr);

    // The record the control shows (see DbControl).
    void clearRecord() override;
    kestro::SqlValue sqlValueFor(kestro::SqlValueMode mode) override;
    // The day count wrapped as a Variant, not the SQL text.
    kestro::Variant recordValue() const override;
    QString saveColumn(const kestro::RecordSave& save) const override;
    QStringList loadFields() const override;
    void loadColumn(const kestro::RecordRow& row, int i) override;
    QString markerField(const QString& mapTable, bool fieldList) const override;
    void showMarkerValue(const kestro::Variant& value) override;
    kestro::Variant markerValue() override;

    // Returns the quoted date, or the bare word NULL.
    QString dbSQLDateTime() const;
    // Returns the same date text unquoted, or empty text in the NULL state.
    QString dbStringDateTime() const;
    // Also serves as the writer of dbStringDateTime, so both properties accept the same text.
    void setdbSQLDateTime(const QString& text);
    // NULL state: set by an empty or unreadable value, left by a picked or written date.
    bool isNull() const { return null_; }
    // Only the flag changes; the selected date stays as it was.
    void setNull() { null_ = true; }

    // The selected date as whole days since 1899-12-30.
    double Date() const;
    // Drops any fraction and leaves the NULL state.
    void setDateValue(double days);
    bool AutoSize() const { return autoSize_; }
    void setAutoSize(bool v) { autoSize_ = v; }
    int BorderWidth() const { return borderWidth_; }
    // The width is applied as equal contents margins on all four sides.
    void setBorderWidth(int v) { borderWidth_ = v; setContentsMargins(v, v, v, v); }
    int MaxSelectRange() const { return maxSelectRange_; }
    void setMaxSelectRange(int v) { maxSelectRange_ = v; }
    bool MultiSelect() const { return multiSelect_; }
    void setMultiSelect(bool v) { multiSelect_ = v; }
    bool ShowToday() const { return showToday_; }
    void setShowToday(bool v) { showToday_ = v; }
    bool ShowTodayCircle() const { return showTodayCircle_; }
    void setShowTodayCircle(bool v) { showTodayCircle_ = v; }
    // Reads the widget's header format, so no separate field is kept for this property.
    bool WeekNumbers() const { return verticalHeaderFormat() == ISOWeekNumbers; }
    void setWeekNumbers(bool v) { setVerticalHeaderFormat(v ? ISOWeekNumbers : NoVerticalHeader); }

    // Sets the date as a person picking it would (leaves the NULL state).
    void pickDate(const QDate& d);

private:
    // Page-change handler that applies the script's bold-day mask to the shown month.
    void askBoldDays(int year, int month);

    // null_ starts false, so a new calendar reports its selected date rather than NULL.
    bool null_ = false, autoSize_ = false, multiSelect_ = false, showToday_ = true, showTodayCircle_ = true;
    int borderWidth_ = 0, maxSelectRange_ = 31;
};
