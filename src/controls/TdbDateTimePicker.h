/*
 * A QDateTimeEdit bound to one table field that reads and writes its value as SQL text or as a day
 * count whose fraction is the time of day. Loading a row ticks the picker, sets the value and
 * passes it on to the calendar control named by dbCalendarControl. Saving and marker values first
 * reshape the value to the field's type. A time picker takes its date from that calendar control.
 * The drop-down calendar's window is watched for OnDropDown and OnCloseUp, and any change the user
 * makes ticks an unticked box.
 */
#pragma once
// Date, time or date-time field with a check box whose unchecked state
// means NULL.

#include "controls/ControlProperties.h"
#include "controls/DbControl.h"

#include <QDateTimeEdit>

class QCheckBox;

class TdbDateTimePicker : public QDateTimeEdit, public kestro::DbControl {
    Q_OBJECT
    KESTRO_CONTROL_PROPERTIES
    KESTRO_FONT_PROPERTIES
    KESTRO_TAB_PROPERTIES
    KESTRO_BEVEL_PROPERTIES
    KESTRO_ROLE_STD
    KESTRO_DBON(Change) KESTRO_DBON(Click) KESTRO_DBON(CloseUp) KESTRO_DBON(DropDown)
    KESTRO_DBON(Enter) KESTRO_DBON(Exit) KESTRO_DBON(KeyDown) KESTRO_DBON(KeyPress)
    KESTRO_DBON(KeyUp) KESTRO_DBON(MouseEnter) KESTRO_DBON(MouseLeave)
    Q_PROPERTY(QString dbSQLDateTime READ dbSQLDateTime WRITE setdbSQLDateTime)
    Q_PROPERTY(QString dbStringDateTime READ dbStringDateTime WRITE setdbSQLDateTime)
    Q_PROPERTY(QString sqlDateTime READ dbGetDateTime)
    Q_PROPERTY(QString sqlDate READ dbGetDate)
    Q_PROPERTY(QString sqlTime READ dbGetTime)
    Q_PROPERTY(double DateTime READ DateTime WRITE setDateTimeValue)
    Q_PROPERTY(bool Checked READ Checked WRITE setChecked)
    Q_PROPERTY(bool ShowCheckbox READ ShowCheckbox WRITE setShowCheckbox)
    Q_PROPERTY(ctl::TDateTimeKind Kind READ Kind WRITE setKind)
    Q_PROPERTY(ctl::TDTDateMode DateMode READ DateMode WRITE setDateMode)
    Q_PROPERTY(ctl::TDTDateFormat DateFormat READ DateFormat WRITE setDateFormat)
    Q_PROPERTY(QString Format READ Format WRITE setFormat)
    Q_PROPERTY(ctl::TDTCalAlignment CalAlignment READ CalAlignment WRITE setCalAlignment)
    KESTRO_DB_TABLE
    KESTRO_DB_FIELD
    KESTRO_STORED(QString, dbCalendarControl, {})
    KESTRO_STORED(QString, dbFilter, {})
    KESTRO_STORED(bool, dbDefaultChecked, false)
    KESTRO_STORED(QString, dbIncremSearch, {})
    KESTRO_STORED(QString, dbKind, {})

public:
    explicit TdbDateTimePicker(QWidget* parent = nullptr);

    // The record the control shows (see DbControl).
    void prepareNewRecord(const kestro::NewRecord&) override;
    void clearRecord() override;
    kestro::RequiredValue requiredValue() const override;
    kestro::SqlValue sqlValueFor(kestro::SqlValueMode mode) override;
    kestro::Variant recordValue() const override;
    QString saveColumn(const kestro::RecordSave& save) const override;
    QStringList loadFields() const override;
    void loadColumn(const kestro::RecordRow& row, int i) override;
    QString markerField(const QString& mapTable, bool fieldList) const override;
    void showMarkerValue(const kestro::Variant& value) override;
    kestro::Variant markerValue() override;

    QString dbSQLDateTime() const;
    QString dbStringDateTime() const;
    // Text that parses sets the value and ticks the picker; text that does not only unticks it and
    // keeps the old value.
    void setdbSQLDateTime(const QString& text);
    // These three give NULL when the box is shown and unticked; dbSQLDateTime quotes the value
    // whatever the tick.
    QString dbGetDateTime() const;
    QString dbGetDate() const;
    QString dbGetTime() const;

    // With dbKind dtkMonthYear the value becomes the first day of the current month at midnight.
    Q_INVOKABLE void Now();

    double DateTime() const;
    void setDateTimeValue(double days);
    bool Checked() const { return checked_; }
    // The text is greyed only while the box is shown, and only once the picker is polished.
    void setChecked(bool v);
    bool ShowCheckbox() const { return showCheckbox_; }
    void setShowCheckbox(bool v);
    ctl::TDateTimeKind Kind() const { return kind_; }
    void setKind(ctl::TDateTimeKind v);
    ctl::TDTDateMode DateMode() const { return dateMode_; }
    void setDateMode(ctl::TDTDateMode v);
    ctl::TDTDateFormat DateFormat() const { return dateFormat_; }
    void setDateFormat(ctl::TDTDateFormat v) { dateFormat_ = v; applyFormat(); }
    QString Format() const { return format_; }
    void setFormat(const QString& v) { format_ = v; applyFormat(); }
    ctl::TDTCalAlignment CalAlignment() const { return calAlignment_; }
    void setCalAlignment(ctl::TDTCalAlignment v) { calAlignment_ = v; }

    // True while the drop-down calendar is open.
    bool droppedDown() const { return droppedDown_; }

private:
    // Keeps its own time of day and takes the calendar's date: a calendar value of 45000.7 and an
    // own value of 0.25 give 45000.25. It does nothing unless the named control is a month
    // calendar or a picker.
    void joinCalendarDate();
    // This also changes the shown value: a Date field drops the time (dtkMonthYear moves to day 1,
    // dtkYear to 1 January), and a Time field keeps only the fraction.
    void normaliseForSave();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    // The calendar is made only when it first drops down: building one per
    // picker up front makes loading a form of many pickers slow.
    void watchCalendar();
    // Cleared by setDateMode so that the new popup's window gets watched.
    QWidget* watchedCalendar_ = nullptr;
    QString quoted(const QString& value) const;
    void applyFormat();
    void placeCheckBox();
    // Ticks the picker and fires OnChange only when the box is shown and unticked.
    void tickOnUserChange();
    void showGreyed();
    bool onDropDownArrow(const QPoint& pos) const;
    void selectPartAtCaret();

    QCheckBox* checkBox_;
    // An unticked picker saves NULL even with its box hidden, while in the modes other than Save
    // and Report it gives NULL only when the box is shown.
    bool checked_ = true, showCheckbox_ = false, droppedDown_ = false;
    bool greyed_ = false; // the text shown in the disabled colour
    ctl::TDateTimeKind kind_ = ctl::dkDate;
    ctl::TDTDateMode dateMode_ = ctl::dmComboBox;
    ctl::TDTDateFormat dateFormat_ = ctl::dfShort;
    ctl::TDTCalAlignment calAlignment_ = ctl::dtaLeft;
    QString format_;
};
