#include "controls/TdbDateTimePicker.h"

#include "controls/TdbMonthCalendar.h"
#include "controls/detail/SqlDate.h"
#include "database/Schema.h"
#include "database/SqlText.h"
#include "platform/core/DateTime.h"
#include "platform/core/QtDateTimeFormat.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QEvent>
#include <QHash>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QWheelEvent>

#include <cmath>

// Made from a date, the base starts with the locale's date format, which
// has fewer parts to lay out than its date-and-time format; the date format
// applied below drops the time of day either way.
TdbDateTimePicker::TdbDateTimePicker(QWidget* parent)
    : QDateTimeEdit(QDate::currentDate(), parent), DbControl(this), checkBox_(new QCheckBox(this))
{
    setMinimumDateTime(QDateTime(QDate(100, 1, 1), QTime(0, 0)));
    setCalendarPopup(true);
    checkBox_->setVisible(false);
    checkBox_->setChecked(true);
    checkBox_->setFocusPolicy(Qt::NoFocus);
    connect(checkBox_, &QCheckBox::toggled, this, [this](bool on) {
        setChecked(on);
        fire(QStringLiteral("OnChange"));
    });
    connect(this, &QDateTimeEdit::dateTimeChanged, this, [this] { fire(QStringLiteral("OnChange")); });
    translator()->watch(lineEdit()); // clicks on the text arrive there
    lineEdit()->installEventFilter(this);
    applyFormat();
}

// Literals of the SQL text go between single quotes on both databases.
QString TdbDateTimePicker::quoted(const QString& value) const
{
    if (showCheckbox_ && !checked_)
        return QStringLiteral("NULL");
    return u'\'' + value + u'\'';
}

QString TdbDateTimePicker::dbSQLDateTime() const
{
    return u'\'' + kestro::detail::sqlDateTimeText(dateTime()) + u'\'';
}

QString TdbDateTimePicker::dbStringDateTime() const
{
    return kestro::detail::sqlDateTimeText(dateTime());
}

void TdbDateTimePicker::setdbSQLDateTime(const QString& text)
{
    const QDateTime dt = kestro::detail::parseSqlDateTime(text);
    if (dt.isValid()) {
        setDateTime(dt);
        setChecked(true);
    } else {
        setChecked(false);
    }
}

QString TdbDateTimePicker::dbGetDateTime() const { return quoted(kestro::detail::sqlDateTimeText(dateTime())); }
QString TdbDateTimePicker::dbGetDate() const { return quoted(kestro::detail::sqlDateText(date())); }
QString TdbDateTimePicker::dbGetTime() const { return quoted(kestro::detail::sqlTimeText(time())); }

void TdbDateTimePicker::Now()
{
    if (dbKind() == QLatin1String("dtkMonthYear")) {
        const QDate today = QDate::currentDate();
        setDateTime(QDateTime(QDate(today.year(), today.month(), 1), QTime(0, 0)));
    } else {
        setDateTime(QDateTime::currentDateTime());
    }
}

double TdbDateTimePicker::DateTime() const
{
    return kestro::QDateTimeToDateTime(dateTime());
}

void TdbDateTimePicker::setDateTimeValue(double days)
{
    setDateTime(kestro::DateTimeToQDateTime(days));
}

// An unticked date stays editable: it is only shown greyed, and the
// first change the user makes ticks it.
void TdbDateTimePicker::setChecked(bool v)
{
    checked_ = v;
    if (checkBox_->isChecked() != v) {
        const QSignalBlocker block(checkBox_);
        checkBox_->setChecked(v);
    }
    const bool greyed = !v && showCheckbox_;
    // The loader ticks every picker: a text already in its own colours is
    // left alone, as setting a palette walks the line edit's parts.
    if (greyed == greyed_)
        return;
    greyed_ = greyed;
    showGreyed();
}

// Only the text role is the line edit's own, so the rest follows the picker.
// Pickers greyed in the same colour share one palette: forms unticking many
// dates at load build it once. A picker not yet polished (its form never
// shown) is greyed when it is: most forms loaded are never opened.
void TdbDateTimePicker::showGreyed()
{
    if (!testAttribute(Qt::WA_WState_Polished))
        return;
    if (!greyed_) {
        lineEdit()->setPalette(QPalette());
        return;
    }
    static QHash<QRgb, QPalette> shared;
    const QColor grey = palette().color(QPalette::Disabled, QPalette::Text);
    auto it = shared.constFind(grey.rgba());
    if (it == shared.cend()) {
        QPalette p;
        p.setColor(QPalette::Text, grey);
        it = shared.insert(grey.rgba(), p);
    }
    lineEdit()->setPalette(*it);
}

// A new style or palette brings its own disabled colour.
void TdbDateTimePicker::changeEvent(QEvent* e)
{
    QDateTimeEdit::changeEvent(e);
    if (greyed_ && (e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange))
        showGreyed();
}

bool TdbDateTimePicker::event(QEvent* e)
{
    const bool done = QDateTimeEdit::event(e);
    if (e->type() == QEvent::Polish && greyed_)
        showGreyed();
    return done;
}

void TdbDateTimePicker::tickOnUserChange()
{
    if (showCheckbox_ && !checked_) {
        setChecked(true);
        fire(QStringLiteral("OnChange"));
    }
}

void TdbDateTimePicker::setShowCheckbox(bool v)
{
    showCheckbox_ = v;
    if (checkBox_->isHidden() == v)
        checkBox_->setVisible(v);
    placeCheckBox();
    setChecked(checked_);
}

void TdbDateTimePicker::setKind(ctl::TDateTimeKind v)
{
    kind_ = v;
    applyFormat();
}

void TdbDateTimePicker::setDateMode(ctl::TDTDateMode v)
{
    dateMode_ = v;
    setCalendarPopup(v == ctl::dmComboBox);
    if (watchedCalendar_) {
        watchedCalendar_ = nullptr;
        watchCalendar();
    }
}

void TdbDateTimePicker::watchCalendar()
{
    if (watchedCalendar_ || !calendarPopup())
        return;
    if (QCalendarWidget* calendar = calendarWidget()) {
        watchedCalendar_ = calendar->window();
        watchedCalendar_->installEventFilter(this);
        connect(calendar, &QCalendarWidget::clicked, this, &TdbDateTimePicker::tickOnUserChange);
        connect(calendar, &QCalendarWidget::activated, this, &TdbDateTimePicker::tickOnUserChange);
    }
}

void TdbDateTimePicker::mousePressEvent(QMouseEvent* e)
{
    watchCalendar();
    // With a drop-down calendar the base class reads a press beside the
    // arrow as a step down of the current part: only the arrow acts here.
    if (calendarPopup() && e->button() == Qt::LeftButton && !onDropDownArrow(e->position().toPoint())) {
        e->accept();
        lineEdit()->setFocus(Qt::MouseFocusReason);
        return;
    }
    QDateTimeEdit::mousePressEvent(e);
}

bool TdbDateTimePicker::onDropDownArrow(const QPoint& pos) const
{
    QStyleOptionComboBox opt;
    opt.initFrom(this);
    opt.editable = true;
    opt.frame = true;
    opt.subControls = QStyle::SC_All;
    return style()->hitTestComplexControl(QStyle::CC_ComboBox, &opt, pos, this) == QStyle::SC_ComboBoxArrow;
}

void TdbDateTimePicker::selectPartAtCaret()
{
    setSelectedSection(currentSection());
}

void TdbDateTimePicker::keyPressEvent(QKeyEvent* e)
{
    watchCalendar();
    const QDateTime before = dateTime();
    QDateTimeEdit::keyPressEvent(e);
    // Home and End leave the caret beside a part, where digits typed change
    // nothing: the part is selected, ready to be typed over, as a click does.
    if ((e->key() == Qt::Key_Home || e->key() == Qt::Key_End) && e->modifiers() == Qt::NoModifier)
        selectPartAtCaret();
    if (dateTime() != before || (!e->text().isEmpty() && e->text().at(0).isDigit()))
        tickOnUserChange();
}

void TdbDateTimePicker::wheelEvent(QWheelEvent* e)
{
    const QDateTime before = dateTime();
    QDateTimeEdit::wheelEvent(e);
    if (dateTime() != before)
        tickOnUserChange();
}

namespace {

// Pickers of one form mostly share a format: the last conversion is kept
// (it reads only the two separators of the settings).
QString qtFormatOf(const QString& format, const kestro::FormatSettings& fs)
{
    static QString lastFormat, lastQt;
    static QChar lastDateSeparator, lastTimeSeparator;
    if (format != lastFormat || fs.dateSeparator != lastDateSeparator || fs.timeSeparator != lastTimeSeparator
        || lastQt.isNull()) {
        lastQt = kestro::qtDateTimeFormat(format, fs);
        lastFormat = format;
        lastDateSeparator = fs.dateSeparator;
        lastTimeSeparator = fs.timeSeparator;
    }
    return lastQt;
}

} // namespace

void TdbDateTimePicker::applyFormat()
{
    // The user's short date, the one the grids show the same records in.
    const kestro::FormatSettings& fs = kestro::FormatSettings::global();
    QString f;
    switch (kind_) {
    case ctl::dkTime: f = fs.longTimeFormat; break;
    case ctl::dkDateTime: f = fs.shortDateFormat + u' ' + fs.longTimeFormat; break;
    default: f = dateFormat_ == ctl::dfLong ? fs.longDateFormat : fs.shortDateFormat; break;
    }
    if (!format_.isEmpty() && kind_ != ctl::dkDateTime)
        f = format_;
    const QString qt = qtFormatOf(f, fs);
    // Setting a format rebuilds the sections and the text even when unchanged.
    if (qt != displayFormat())
        setDisplayFormat(qt);
}

void TdbDateTimePicker::placeCheckBox()
{
    const QSize size = checkBox_->sizeHint();
    checkBox_->setGeometry(3, (height() - size.height()) / 2, size.width(), size.height());
    lineEdit()->setTextMargins(showCheckbox_ ? size.width() + 2 : 0, 0, 0, 0);
}

void TdbDateTimePicker::resizeEvent(QResizeEvent* e)
{
    QDateTimeEdit::resizeEvent(e);
    placeCheckBox();
}

bool TdbDateTimePicker::eventFilter(QObject* watched, QEvent* event)
{
    // A click in the text selects the part under it, ready to be typed over.
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && !lineEdit()->hasSelectedText()) {
        const bool handled = QDateTimeEdit::eventFilter(watched, event);
        selectPartAtCaret();
        return handled;
    }
    if (watchedCalendar_ && watched == watchedCalendar_) {
        if (event->type() == QEvent::Show) {
            droppedDown_ = true;
            fire(QStringLiteral("OnDropDown"));
        } else if (event->type() == QEvent::Hide) {
            droppedDown_ = false;
            fire(QStringLiteral("OnCloseUp"));
        }
    }
    return QDateTimeEdit::eventFilter(watched, event);
}

// --- the record ------------------------------------------------------------

namespace {

double datePart(double dt) { return std::trunc(dt); }
double timeOfDay(double dt) { return std::fabs(dt - std::trunc(dt)); }

} // namespace

// A time picker takes its date from the calendar control it names.
void TdbDateTimePicker::joinCalendarDate()
{
    QObject* cal = kestro::formSibling(this, dbCalendarControl());
    double date = 0;
    if (auto* month = qobject_cast<TdbMonthCalendar*>(cal))
        date = month->Date();
    else if (auto* picker = qobject_cast<TdbDateTimePicker*>(cal))
        date = picker->DateTime();
    else
        return;
    setDateTimeValue(datePart(date) + timeOfDay(DateTime()));
}

// The save statement's value after the field type has shaped it.
void TdbDateTimePicker::normaliseForSave()
{
    if (Kind() == ctl::dkTime)
        joinCalendarDate();
    const kestro::FieldType type = kestro::GetFieldType(dbTable(), dbField());
    double v = DateTime();
    if (type == kestro::FieldType::Date) {
        v = datePart(v);
        int y = 0, m = 0, d = 0;
        kestro::DecodeDate(v, y, m, d);
        if (dbKind() == u"dtkMonthYear")
            kestro::TryEncodeDate(y, m, 1, v);
        else if (dbKind() == u"dtkYear")
            kestro::TryEncodeDate(y, 1, 1, v);
    } else if (type == kestro::FieldType::Time) {
        v = timeOfDay(v);
    }
    setDateTimeValue(v);
}

void TdbDateTimePicker::prepareNewRecord(const kestro::NewRecord&)
{
    Now();
    setChecked(dbDefaultChecked());
}

void TdbDateTimePicker::clearRecord()
{
    setChecked(true);
    Now();
    setChecked(false);
}

kestro::RequiredValue TdbDateTimePicker::requiredValue() const
{
    return kestro::requiredOf(dbTable(), dbField(), !Checked());
}

QString TdbDateTimePicker::saveColumn(const kestro::RecordSave&) const
{
    return isBound(*this) ? kestro::QuoteIdentifier(dbField()) : QString();
}

kestro::SqlValue TdbDateTimePicker::sqlValueFor(kestro::SqlValueMode mode)
{
    if (mode == kestro::SqlValueMode::Save) {
        if (!Checked())
            return {QStringLiteral("NULL")};
        normaliseForSave();
        return {dbSQLDateTime()};
    }
    const bool set = mode == kestro::SqlValueMode::Report ? Checked() : Checked() || !ShowCheckbox();
    if (!set)
        return {QStringLiteral("NULL")};
    switch (Kind()) {
    case ctl::dkDate: return {dbGetDate()};
    case ctl::dkDateTime: return {dbSQLDateTime()};
    default:
        if (!dbCalendarControl().isEmpty() && kestro::formSibling(this, dbCalendarControl())) {
            setDateTimeValue(timeOfDay(DateTime()));
            joinCalendarDate();
            return {dbGetDateTime()};
        }
        return {dbGetTime()};
    }
}

kestro::Variant TdbDateTimePicker::recordValue() const
{
    return Checked() ? kestro::Variant(DateTime()) : kestro::Variant::null();
}

QStringList TdbDateTimePicker::loadFields() const { return {dbField()}; }

void TdbDateTimePicker::loadColumn(const kestro::RecordRow& row, int i)
{
    if (!row.matches(dbTable(), dbField(), i) || row.isNull(i))
        return;
    setChecked(true);
    const kestro::Variant v = row.value(i);
    if (kestro::RecordRow::isDayCount(v))
        setDateTimeValue(v.toDouble());
    else
        setdbSQLDateTime(v.toString());
    QObject* cal = kestro::formSibling(this, dbCalendarControl());
    if (auto* month = qobject_cast<TdbMonthCalendar*>(cal))
        month->setDateValue(DateTime());
    else if (auto* picker = qobject_cast<TdbDateTimePicker*>(cal))
        picker->setDateTimeValue(DateTime());
}

// --- the marker form --------------------------------------------------------

QString TdbDateTimePicker::markerField(const QString& mapTable, bool fieldList) const
{
    return kestro::boundMarkerField(*this, mapTable, fieldList);
}

void TdbDateTimePicker::showMarkerValue(const kestro::Variant& value)
{
    if (value.isNullOrEmpty()) {
        setChecked(false);
        return;
    }
    setdbSQLDateTime(value.toString());
    QObject* cal = kestro::formSibling(this, dbCalendarControl());
    if (auto* month = qobject_cast<TdbMonthCalendar*>(cal)) {
        month->setDateValue(DateTime());
    } else if (auto* picker = qobject_cast<TdbDateTimePicker*>(cal)) {
        picker->setDateTimeValue(DateTime());
        picker->setChecked(true);
    }
}

kestro::Variant TdbDateTimePicker::markerValue()
{
    if (!Checked())
        return kestro::Variant::null();
    // the value as a save would shape it
    normaliseForSave();
    return kestro::Variant(dbStringDateTime());
}
