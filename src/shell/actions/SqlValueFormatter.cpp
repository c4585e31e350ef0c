#include "shell/actions/SqlValueFormatter.h"

#include "controls/ControlEnums.h"
#include "controls/TdbEdit.h"
#include "database/Schema.h"
#include "database/SqlText.h"
#include "platform/core/DateTime.h"
#include "platform/core/Format.h"

#include <QObject>
#include <QVariant>

#include <cmath>

namespace kestro {

namespace {

QString cls(QObject* c) { return QString::fromLatin1(c->metaObject()->className()); }
QString str(QObject* c, const char* p) { return c->property(p).toString(); }
int num(QObject* c, const char* p) { return c->property(p).toInt(); }
double dbl(QObject* c, const char* p) { return c->property(p).toDouble(); }
bool flag(QObject* c, const char* p) { return c->property(p).toBool(); }

QString quoted(const QString& s) { return u'\'' + escape_special_characters(s) + u'\''; }

// The component of the control's form named `name`, or null.
QObject* sibling(QObject* c, const QString& name)
{
    if (name.isEmpty())
        return nullptr;
    QObject* form = c->parent();
    while (form && !form->inherits("TAForm"))
        form = form->parent();
    return form ? form->findChild<QObject*>(name) : nullptr;
}

double datePart(double dt) { return std::trunc(dt); }
double timeOfDay(double dt) { return std::fabs(dt - std::trunc(dt)); }

// A time picker takes its date from the calendar control it names.
void joinCalendarDate(QObject* picker)
{
    QObject* cal = sibling(picker, str(picker, "dbCalendarControl"));
    if (!cal)
        return;
    const char* dateProp = cls(cal) == u"TdbMonthCalendar" ? "Date" : cls(cal) == u"TdbDateTimePicker" ? "DateTime" : nullptr;
    if (!dateProp)
        return;
    picker->setProperty("DateTime", datePart(dbl(cal, dateProp)) + timeOfDay(dbl(picker, "DateTime")));
}

// The save statement's picker value after the field type has shaped it.
void normaliseForSave(QObject* picker)
{
    if (num(picker, "Kind") == ctl::dkTime)
        joinCalendarDate(picker);
    const QString type = GetTableFieldType(str(picker, "dbTable"), str(picker, "dbField"));
    double v = dbl(picker, "DateTime");
    if (type == u"DATE") {
        v = datePart(v);
        int y = 0, m = 0, d = 0;
        DecodeDate(v, y, m, d);
        const QString kind = str(picker, "dbKind");
        if (kind == u"dtkMonthYear")
            TryEncodeDate(y, m, 1, v);
        else if (kind == u"dtkYear")
            TryEncodeDate(y, 1, 1, v);
    } else if (type == u"TIME") {
        v = timeOfDay(v);
    }
    picker->setProperty("DateTime", v);
}

SqlValue saveValue(QObject* c)
{
    const QString k = cls(c);
    if (k == u"TdbEdit") {
        if (flag(c, "IsEmpty"))
            return {QStringLiteral("NULL")};
        const QString type = GetTableFieldType(str(c, "dbTable"), str(c, "dbField"));
        if (type == u"REAL" || type == u"CURRENCY")
            return {sqlNumber(dbl(c, "Value"))};
        if (type == u"INTEGER") {
            // Out of the column's range is refused, never wrapped.
            const std::optional<qint64> n = static_cast<TdbEdit*>(c)->integerValue();
            if (!n)
                return {std::nullopt, SqlValueError::NotANumber};
            return {QString::number(*n)};
        }
        return {quoted(str(c, "Text"))};
    }
    if (k == u"TdbEditCount") {
        // The counter goes in unquoted, so only a whole number may reach it.
        const QString t = str(c, "Text").trimmed();
        if (t.isEmpty())
            return {QStringLiteral("NULL")};
        std::int64_t n = 0;
        if (!TryStrToInt64(t, n))
            return {std::nullopt, SqlValueError::NotANumber};
        return {QString::number(n)};
    }
    if (k == u"TdbMemo") {
        const QString t = str(c, "Text");
        return {t.isEmpty() ? QStringLiteral("NULL") : quoted(t)};
    }
    if (k == u"TdbRichEdit")
        return {str(c, "sqlValue")};
    if (k == u"TdbCheckBox") {
        switch (num(c, "State")) {
        case ctl::cbChecked: return {QStringLiteral("1")};
        case ctl::cbUnchecked: return {QStringLiteral("0")};
        default: return {QStringLiteral("NULL")};
        }
    }
    if (k == u"TdbComboBox" || k == u"TdbStringGridEx" || k == u"TdbTreeView") {
        const int id = num(c, "dbItemID");
        return {id == -1 ? QStringLiteral("NULL") : QString::number(id)};
    }
    if (k == u"TdbDateTimePicker") {
        if (!flag(c, "Checked"))
            return {QStringLiteral("NULL")};
        normaliseForSave(c);
        return {str(c, "dbSQLDateTime")};
    }
    if (k == u"TdbMonthCalendar") {
        c->setProperty("Date", datePart(dbl(c, "Date")));
        return {str(c, "dbSQLDateTime")};
    }
    return {};
}

QString pickerPlaceholder(QObject* c, SqlValueMode mode)
{
    const bool set = mode == SqlValueMode::Report ? flag(c, "Checked")
                                                  : flag(c, "Checked") || !flag(c, "ShowCheckbox");
    if (!set)
        return QStringLiteral("NULL");
    switch (num(c, "Kind")) {
    case ctl::dkDate: return str(c, "sqlDate");
    case ctl::dkDateTime: return str(c, "dbSQLDateTime");
    default:
        if (!str(c, "dbCalendarControl").isEmpty() && sibling(c, str(c, "dbCalendarControl"))) {
            c->setProperty("DateTime", timeOfDay(dbl(c, "DateTime")));
            joinCalendarDate(c);
            return str(c, "sqlDateTime");
        }
        return str(c, "sqlTime");
    }
}

SqlValue placeholderValue(QObject* c, SqlValueMode mode)
{
    const QString k = cls(c);
    if (k == u"TdbEdit") {
        QString t = str(c, "Text");
        if (!t.isEmpty()) {
            const QString type = GetTableFieldType(str(c, "dbTable"), str(c, "dbField"));
            if (mode == SqlValueMode::SqlAction) {
                if (type == u"REAL" || type == u"CURRENCY")
                    t = sqlNumber(dbl(c, "Value"));
                else if (type == u"INTEGER")
                    t = QString::number(static_cast<TdbEdit*>(c)->integerValue().value_or(0));
            } else if (type == u"REAL" || type == u"CURRENCY") {
                // Read strictly: a text that is no number must not reach
                // the statement as it was typed.
                QString n = t.trimmed();
                n.replace(u',', u'.');
                bool ok = false;
                const double v = n.toDouble(&ok);
                t = ok && std::isfinite(v) ? sqlNumber(v) : QStringLiteral("0");
            }
        }
        return {escape_special_characters(t)};
    }
    if (k == u"TdbMemo" || k == u"TdbEditCount")
        return {escape_special_characters(str(c, "Text"))};
    if (k == u"TdbComboBox" || k == u"TdbStringGridEx" || (k == u"TdbTreeView" && mode == SqlValueMode::Report))
        return {QString::number(num(c, "dbItemID"))};
    if (k == u"TdbCheckBox") {
        switch (num(c, "State")) {
        case ctl::cbChecked: return {QStringLiteral("1")};
        case ctl::cbUnchecked: return {QStringLiteral("0")};
        default: return {QStringLiteral("NULL")};
        }
    }
    if (k == u"TdbDateTimePicker")
        return {pickerPlaceholder(c, mode)};
    if (k == u"TdbMonthCalendar")
        return {str(c, "dbSQLDateTime")};
    return {};
}

} // namespace

QString sqlNumber(double v)
{
    FormatSettings fs = FormatSettings::global();
    fs.decimalSeparator = u'.';
    fs.thousandSeparator = QChar();
    return FloatToStr(v, fs);
}

SqlValue sqlValueOf(QObject* control, SqlValueMode mode)
{
    if (!control)
        return {};
    return mode == SqlValueMode::Save ? saveValue(control) : placeholderValue(control, mode);
}

QString substitutePlaceholders(const QString& sql, const QList<QObject*>& controls, SqlValueMode mode, int id)
{
    static const QString dollarId = QStringLiteral("$id");
    QString out;
    out.reserve(sql.size());
    int i = 0;
    while (i < sql.size()) {
        if (id != -1 && sql.mid(i, 3).compare(dollarId, Qt::CaseInsensitive) == 0) {
            out += QString::number(id);
            i += 3;
            continue;
        }
        if (sql[i] == u'{') {
            const int close = sql.indexOf(u'}', i + 1);
            if (close > i) {
                const QString name = sql.mid(i + 1, close - i - 1);
                std::optional<QString> value;
                for (QObject* c : controls) {
                    if (c->objectName().compare(name, Qt::CaseInsensitive) != 0)
                        continue;
                    value = sqlValueOf(c, mode).text;
                    if (value)
                        break;
                }
                if (value) {
                    out += *value;
                    i = close + 1;
                    continue;
                }
            }
        }
        out += sql[i];
        ++i;
    }
    return out;
}

} // namespace kestro
