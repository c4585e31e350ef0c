/*
 * Converts Qt dates and times to SQL text through the project's DateTime type, and parses such
 * text back with one regular expression. The parser then lets QDate and QTime reject out-of-range
 * parts.
 */
#include "controls/detail/SqlDate.h"

#include "database/SqlText.h"
#include "platform/core/DateTime.h"

#include <QRegularExpression>

namespace kestro::detail {

QString sqlDateTimeText(const QDateTime& dt)
{
    return SQLDateTimeText(QDateTimeToDateTime(dt));
}

QString sqlDateText(const QDate& d)
{
    return SQLDateTimeText(QDateTimeToDateTime(QDateTime(d, QTime(0, 0))));
}

QString sqlTimeText(const QTime& t)
{
    return SQLDateTimeText(QDateTimeToDateTime(QDateTime(QDate(1899, 12, 30), t)));
}

QDateTime parseSqlDateTime(const QString& text)
{
    // Groups: year, month and day, then optionally hour and minute, optional seconds, and an
    // optional fraction whose first three digits are kept and the rest dropped; a "T" may stand
    // for the blank.
    static const QRegularExpression re(QStringLiteral(
        R"re(^\s*(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T](\d{1,2})[:.](\d{1,2})(?:[:.](\d{1,2})(?:[.,](\d{1,3})\d*)?)?)?\s*$)re"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return {};
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid())
        return {};
    QTime t(0, 0);
    // Without a time part the value is midnight; with hour and minute only, the empty seconds
    // capture reads as 0.
    if (!m.captured(4).isEmpty()) {
        QString ms = m.captured(7);
        // The fraction is padded on the right to milliseconds: ".5" gives 500, ".05" gives 50.
        while (!ms.isEmpty() && ms.size() < 3)
            ms += u'0';
        t = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms.toInt());
        // Out-of-range parts such as hour 25 give an invalid result instead of a clamped one.
        if (!t.isValid())
            return {};
    }
    return QDateTime(d, t);
}

} // namespace kestro::detail
