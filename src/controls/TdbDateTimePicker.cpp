#include "controls/TdbDateTimePicker.h"

#include "controls/detail/SqlDate.h"
#include "platform/core/DateTime.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QEvent>
#include <QLineEdit>

TdbDateTimePicker::TdbDateTimePicker(QWidget* parent)
    : QDateTimeEdit(QDateTime::currentDateTime(), parent), DbControl(this), checkBox_(new QCheckBox(this))
{
    setMinimumDateTime(QDateTime(QDate(100, 1, 1), QTime(0, 0)));
    setCalendarPopup(true);
    checkBox_->setVisible(false);
    checkBox_->setChecked(true);
    checkBox_->setFocusPolicy(Qt::NoFocus);
    connect(checkBox_, &QCheckBox::toggled, this, [this](bool on) {
        checked_ = on;
        fire(QStringLiteral("OnChange"));
    });
    connect(this, &QDateTimeEdit::dateTimeChanged, this, [this] { fire(QStringLiteral("OnChange")); });
    translator()->watch(lineEdit()); // clicks on the text arrive there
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

void TdbDateTimePicker::setChecked(bool v)
{
    checked_ = v;
    const QSignalBlocker block(checkBox_);
    checkBox_->setChecked(v);
    lineEdit()->setEnabled(v || !showCheckbox_);
}

void TdbDateTimePicker::setShowCheckbox(bool v)
{
    showCheckbox_ = v;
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
    }
}

void TdbDateTimePicker::mousePressEvent(QMouseEvent* e)
{
    watchCalendar();
    QDateTimeEdit::mousePressEvent(e);
}

void TdbDateTimePicker::keyPressEvent(QKeyEvent* e)
{
    watchCalendar();
    QDateTimeEdit::keyPressEvent(e);
}

void TdbDateTimePicker::applyFormat()
{
    QString f;
    switch (kind_) {
    case ctl::dkTime: f = QStringLiteral("HH:mm:ss"); break;
    case ctl::dkDateTime: f = QStringLiteral("dd.MM.yyyy HH:mm:ss"); break;
    default: f = dateFormat_ == ctl::dfLong ? QStringLiteral("dddd, d MMMM yyyy") : QStringLiteral("dd.MM.yyyy"); break;
    }
    if (!format_.isEmpty() && kind_ != ctl::dkDateTime) {
        // Project formats spell minutes "nn" and months "mm".
        QString g = format_;
        g.replace(QLatin1String("mm"), QLatin1String("MM")).replace(QLatin1String("nn"), QLatin1String("mm"))
            .replace(QLatin1String("hh"), QLatin1String("HH"));
        f = g;
    }
    // Setting a format rebuilds the sections and the text even when unchanged.
    if (f != displayFormat())
        setDisplayFormat(f);
}

void TdbDateTimePicker::placeCheckBox()
{
    const int size = checkBox_->sizeHint().width();
    checkBox_->setGeometry(3, (height() - checkBox_->sizeHint().height()) / 2, size, checkBox_->sizeHint().height());
    lineEdit()->setTextMargins(showCheckbox_ ? size + 2 : 0, 0, 0, 0);
}

void TdbDateTimePicker::resizeEvent(QResizeEvent* e)
{
    QDateTimeEdit::resizeEvent(e);
    placeCheckBox();
}

bool TdbDateTimePicker::eventFilter(QObject* watched, QEvent* event)
{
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
