#include "writetext.h"
#include "vm.h"

#include <cmath>

namespace kestro::pascal {

namespace {

bool isFloat(Tag t) { return t == Tag::Float || t == Tag::Curr || t == Tag::Date; }

// The decimal digits of |v| to 15 significant places and the exponent of
// the first one: the precision a Double holds, so 1.005 is 1.005.
void digitsOf(double v, QString& digits, int& exponent)
{
    const QString e = QString::number(std::fabs(v), 'e', 14);   // d.dddddddddddddde+XX
    const qsizetype at = e.indexOf(u'e');
    digits = e.left(at).remove(u'.');
    exponent = e.mid(at + 1).toInt();
}

// Adds one to a string of decimal digits.
QString increment(QString n)
{
    qsizetype i = n.size() - 1;
    for (; i >= 0 && n[i] == u'9'; --i) n[i] = u'0';
    if (i >= 0) n[i] = QChar(n[i].unicode() + 1);
    else n.prepend(u'1');
    return n;
}

// The first `keep` digits, rounded half away from zero on the next one.
QString rounded(const QString& digits, qsizetype keep)
{
    if (keep < 0) return QStringLiteral("0");
    QString r = keep ? digits.left(keep) : QStringLiteral("0");
    return keep < digits.size() && digits[keep] >= u'5' ? increment(r) : r;
}

QString nonFinite(double v) { return std::isnan(v) ? QStringLiteral("Nan") : v > 0 ? QStringLiteral("+Inf") : QStringLiteral("-Inf"); }

QString fixed(double v, int decimals)
{
    if (!std::isfinite(v)) return nonFinite(v);
    QString digits;
    int exponent = 0;
    digitsOf(v, digits, exponent);
    // the digits of |v| * 10^decimals as a whole number
    const qsizetype shift = qsizetype(exponent) - (digits.size() - 1) + decimals;
    QString whole = shift >= 0 ? digits + QString(shift, u'0') : rounded(digits, digits.size() + shift);
    if (whole.size() <= decimals) whole.prepend(QString(decimals + 1 - whole.size(), u'0'));
    QString out = whole.left(whole.size() - decimals);
    while (out.size() > 1 && out[0] == u'0') out.remove(0, 1);
    if (decimals > 0) out += u'.' + whole.right(decimals);
    if (std::signbit(v)) out.prepend(u'-');
    return out;
}

// " d.dddE+ddd" with as many decimals as the width leaves, 1 to 16.
QString scientific(double v, int width)
{
    if (!std::isfinite(v)) return nonFinite(v);
    const int decimals = std::clamp(width - 8, 1, 16);
    QString digits;
    int exponent = 0;
    digitsOf(v, digits, exponent);
    const qsizetype keep = decimals + 1;
    if (keep < digits.size()) {
        digits = rounded(digits, keep);
        if (digits.size() > keep) { digits.chop(1); ++exponent; }   // 9.99 became 10.0
    } else {
        digits += QString(keep - digits.size(), u'0');
    }
    QString out = (std::signbit(v) ? QStringLiteral("-") : QStringLiteral(" ")) + digits[0] + u'.' + digits.mid(1);
    out += (exponent < 0 ? QStringLiteral("E-") : QStringLiteral("E+")) + QStringLiteral("%1").arg(std::abs(exponent), 3, 10, QChar(u'0'));
    return out;
}

} // namespace

QString writeText(const Value& v, WriteAs as, int width, int decimals)
{
    QString s;
    if (isFloat(v.t) && decimals != kNoWidth && decimals >= 0) s = fixed(v.d, decimals);
    else if (isFloat(v.t) && width != kNoWidth) s = scientific(v.d, width);
    else if (as == WriteAs::Boolean) s = v.i ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    else if (as == WriteAs::Char && v.t == Tag::Int) s = QString(QChar(char16_t(v.i)));
    else s = valueToString(v);
    if (width != kNoWidth && width > s.size()) s.prepend(QString(width - s.size(), u' '));
    return s;
}

} // namespace kestro::pascal
