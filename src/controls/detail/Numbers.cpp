/*
 * Builds a format pattern from a decimal count and a grouping switch, or passes a schema pattern
 * through, and leaves the formatting itself to FormatFloat.
 */
#include "controls/detail/Numbers.h"

#include "platform/core/Format.h"

namespace kestro::detail {

QString formatFixed(double v, int decimals, bool grouping)
{
    QString pattern = grouping ? QStringLiteral("#,##0") : QStringLiteral("0");
    // Decimals are clamped to 0..18; for example 2 with grouping gives "#,##0.00", and 0 without
    // it gives "0".
    decimals = qBound(0, decimals, 18);
    if (decimals > 0)
        pattern += u'.' + QString(decimals, u'0');
    return FormatFloat(pattern, v);
}

QString formatWithPattern(double v, const QString& pattern)
{
    return pattern.isEmpty() ? FloatToStr(v) : FormatFloat(pattern, v);
}

} // namespace kestro::detail
