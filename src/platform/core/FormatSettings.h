#pragma once
// The settings every number and date conversion reads: separators, date and
// time formats, month and day names. One process-wide instance (global());
// number edits may change its decimal separator for the whole process.

#include <QChar>
#include <QString>
#include <QStringList>

class QLocale;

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
    // Two-digit years read by StrToDate land within this many years before
    // the current year and the years after it.
    int twoDigitYearCenturyWindow = 50;
    // Written by the "g" specifier; the Gregorian calendar has one era.
    QString eraName = QStringLiteral("A.D.");

    // The process-wide settings every conversion uses by default.
    static FormatSettings& global();
    // Settings of the system locale (what the runtime starts with); the
    // invariant settings when the system has no locale ("C").
    static FormatSettings fromSystemLocale();
    static FormatSettings fromLocale(const QLocale& locale);
    // Settings with "." and "/" and English names: for tests and SQL-safe text.
    static FormatSettings invariant();
};

} // namespace kestro
