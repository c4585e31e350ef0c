#pragma once
// Date-time values of the controls as SQL text: 'yyyy-mm-dd hh:nn:ss.000'
// with ":" always (SQL text never follows the user's separators), read back
// with ":" or "." between the time parts.

#include <QDateTime>
#include <QString>

namespace kestro::detail {

QString sqlDateTimeText(const QDateTime& dt);
QString sqlDateText(const QDate& d);           // time 00:00:00.000
QString sqlTimeText(const QTime& t);           // on day zero 1899-12-30
// Parses "yyyy-mm-dd" optionally followed by a blank and a time of day;
// an invalid QDateTime when the text is not such a value.
QDateTime parseSqlDateTime(const QString& text);

} // namespace kestro::detail
