#include "platform/sql/SqlText.h"

#include <QDate>
#include <cmath>

namespace kestro::sql::detail {

QString dateTimeText(double days)
{
    // The integer part counts days (also before 1899-12-30); the fraction is
    // the time of day whatever the sign, as the runtime's dates define it.
    double whole = std::trunc(days);
    auto ms = std::llround(std::fabs(days - whole) * 86400000.0);
    if (ms >= 86400000) {
        ms -= 86400000;
        whole += days < 0 ? -1 : 1;
    }
    const QDate d = QDate(1899, 12, 30).addDays(static_cast<qint64>(whole));
    return QString::asprintf("%04d-%02d-%02d %02lld:%02lld:%02lld.%03lld", d.year(), d.month(), d.day(),
                             ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
}

QByteArray currencyText(std::int64_t scaled)
{
    const bool negative = scaled < 0;
    // Unsigned so the smallest int64 still negates.
    const std::uint64_t mag = negative ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
    QByteArray out = negative ? "-" : "";
    out += QByteArray::number(static_cast<qulonglong>(mag / 10000));
    out += '.';
    out += QByteArray::number(static_cast<qulonglong>(mag % 10000)).rightJustified(4, '0');
    return out;
}

} // namespace kestro::sql::detail
