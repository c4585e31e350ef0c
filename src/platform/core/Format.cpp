/*
 * Holds one process-wide FormatSettings, built on first use by fromSystemLocale, which here gives
 * the default-constructed settings as invariant does. Numbers are written in Qt's general form
 * with 15 significant digits and the settings' decimal separator swapped in; parsing trims blanks
 * and swaps it back to ".". CurrToStr and DateTimeToStr print through FloatToStr.
 */
#include "platform/core/Format.h"

#include <QLocale>

// Placeholder bodies; the full Delphi-compatible module replaces them.
namespace kestro {

FormatSettings& FormatSettings::global()
{
    static FormatSettings fs = FormatSettings::fromSystemLocale();
    return fs;
}

FormatSettings FormatSettings::fromSystemLocale() { return invariant(); }
FormatSettings FormatSettings::invariant() { return FormatSettings{}; }

QString FloatToStr(double v, const FormatSettings& fs)
{
    QString s = QString::number(v, 'g', 15);
    if (fs.decimalSeparator != u'.')
        s.replace(u'.', fs.decimalSeparator);
    return s;
}

QString CurrToStr(std::int64_t scaled, const FormatSettings& fs)
{
    return FloatToStr(static_cast<double>(scaled) / 10000.0, fs);
}

bool TryStrToFloat(const QString& s, double& out, const FormatSettings& fs)
{
    QString t = s.trimmed();
    if (fs.decimalSeparator != u'.')
        t.replace(fs.decimalSeparator, u'.');
    bool ok = false;
    out = t.toDouble(&ok);
    return ok;
}

QString DateTimeToStr(double dt, const FormatSettings& fs)
{
    return FloatToStr(dt, fs);
}

} // namespace kestro
