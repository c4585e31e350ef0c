#pragma once
// Delphi-compatible number and date formatting with one process-wide
// FormatSettings. SQL text never uses these settings: numbers there use ".",
// times ":".

#include <QChar>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace kestro {

struct FormatSettings {
    QChar decimalSeparator = u'.';
    QChar thousandSeparator = u',';
    QChar dateSeparator = u'/';
    QChar timeSeparator = u':';
    QString shortDateFormat = QStringLiteral("dd/mm/yyyy");
    QString longDateFormat = QStringLiteral("dddd, d mmmm yyyy");
    QString shortTimeFormat = QStringLiteral("hh:nn");
    QString longTimeFormat = QStringLiteral("hh:nn:ss");
    QString timeAMString = QStringLiteral("AM");
    QString timePMString = QStringLiteral("PM");
    QStringList shortMonthNames, longMonthNames; // 12 each
    QStringList shortDayNames, longDayNames;     // 7 each, Sunday first
    QString currencyString = QStringLiteral("$");
    int currencyFormat = 0;
    int negCurrFormat = 0;
    int currencyDecimals = 2;

    // The process-wide settings every conversion uses by default.
    static FormatSettings& global();
    // Settings of the system locale (what the runtime starts with).
    static FormatSettings fromSystemLocale();
    // Settings with "." and "/" and English names: for tests and SQL-safe text.
    static FormatSettings invariant();
};

QString FloatToStr(double v, const FormatSettings& fs = FormatSettings::global());
QString CurrToStr(std::int64_t scaled, const FormatSettings& fs = FormatSettings::global());
bool TryStrToFloat(const QString& s, double& out, const FormatSettings& fs = FormatSettings::global());
QString DateTimeToStr(double dt, const FormatSettings& fs = FormatSettings::global());

} // namespace kestro
