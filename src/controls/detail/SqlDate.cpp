#include "controls/detail/SqlDate.h"

#include <QRegularExpression>

namespace kestro::detail {

QString sqlDateTimeText(const QDateTime& dt)
{
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.'000'"));
}

QString sqlDateText(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00.000");
}

QString sqlTimeText(const QTime& t)
{
    return QStringLiteral("1899-12-30 ") + t.toString(QStringLiteral("HH:mm:ss.'000'"));
}

QDateTime parseSqlDateTime(const QString& text)
{
    static const QRegularExpression re(QStringLiteral(
        R"re(^\s*(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T](\d{1,2})[:.](\d{1,2})(?:[:.](\d{1,2})(?:[.,](\d{1,3})\d*)?)?)?\s*$)re"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return {};
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid())
        return {};
    QTime t(0, 0);
    if (!m.captured(4).isEmpty()) {
        QString ms = m.captured(7);
        while (!ms.isEmpty() && ms.size() < 3)
            ms += u'0';
        t = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms.toInt());
        if (!t.isValid())
            return {};
    }
    return QDateTime(d, t);
}

} // namespace kestro::detail
