#include "controls/detail/Numbers.h"

#include "platform/core/Format.h"

namespace kestro::detail {

QString formatFixed(double v, int decimals, bool grouping)
{
    const FormatSettings& fs = FormatSettings::global();
    const QString digits = QString::number(qAbs(v), 'f', qBound(0, decimals, 18));
    QString whole = digits.section(u'.', 0, 0);
    const QString frac = digits.section(u'.', 1);
    if (grouping)
        for (int i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, fs.thousandSeparator);
    QString n = whole;
    if (!frac.isEmpty())
        n += fs.decimalSeparator + frac;
    const bool zero = QString(digits).remove(u'0').remove(u'.').isEmpty();
    return (v < 0 && !zero) ? u'-' + n : n;
}

QString formatWithPattern(double v, const QString& pattern)
{
    if (pattern.isEmpty())
        return FloatToStr(v);
    const int point = pattern.indexOf(u'.');
    const int decimals = point < 0 ? 0 : int(pattern.size()) - point - 1;
    return formatFixed(v, decimals, pattern.contains(u','));
}

QString quoteIdentifier(const QString& name, const QString& quote)
{
    QString n = name;
    if (!quote.isEmpty())
        n.replace(quote, quote + quote);
    return quote + n + quote;
}

} // namespace kestro::detail
