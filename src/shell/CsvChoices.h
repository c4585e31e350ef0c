#pragma once
// What the CSV export and import dialogs share: the separator and line-break
// choices, the RFC link, and which tables the current user may move through
// CSV files.

#include "platform/csv/Csv.h"

#include <QString>
#include <QStringList>

namespace kestro {

// The separator list's items: comma, semicolon, tab, then "Custom", which
// takes the typed character (an empty edit keeps ",").
QChar CsvSeparatorChoice(int index, const QString& custom);
// The line-break list's items: "CRLF", "CR", "LF".
TCsvEndOfLine CsvEndOfLineChoice(int index);

// The address both dialogs show under their link.
QString CsvRfcAddress();

// With roles on, only administrators see, export or import the users'
// tables (_user, _role).
bool CsvTableAllowed(const QString& table);
// The schema's tables less those the user may not reach, in schema order.
QStringList CsvTables();
// True when a user who may not reach the users' tables names one in text.
bool CsvTextNamesDeniedTable(const QString& text);

} // namespace kestro
