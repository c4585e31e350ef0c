#pragma once
// Writers of the document and spreadsheet outputs; false with `error` set.

#include <QString>

namespace kestro::report {

class TfrxReport;

bool writeRtfDocument(const TfrxReport& report, const QString& file, QString& error);
bool writeOdtDocument(const TfrxReport& report, const QString& file, QString& error);
bool writeOdsDocument(const TfrxReport& report, const QString& file, QString& error);
bool writeXlsxDocument(const TfrxReport& report, const QString& file, QString& error);

} // namespace kestro::report
