#pragma once
// The two export operations behind the export dialog and the script
// functions ExportToCSV and ExportAllToCSV, without widgets: the caller
// hands in the progress and the overwrite question. Each file is written
// beside its place and put there only when it is whole, so a failed export
// leaves an earlier file as it was.

#include "platform/csv/CsvWriter.h"

#include <QString>
#include <functional>

class QObject;

namespace kestro::sql {
class ResultSet;
}

namespace kestro {

struct CsvExportFormat {
    QChar separator = u',';
    bool enclosing = true;
    TCsvEndOfLine endOfLine = ceCrLf;
    bool firstRowFieldsName = true;
};

// Shows a progress text; `last` marks the final text of a file.
using CsvExportProgress = std::function<void(const QString& text, bool last)>;
// Asked before an existing file is replaced; false keeps it.
using CsvOverwriteQuestion = std::function<bool(const QString& path)>;

// The query's rows into FileName; the number of records written, 0 when the
// query failed (OpenSql has shown why). `form` owns the error box. A file
// that cannot be written raises ECsvError.
int ExportQueryToCsv(const QString& FileName, const QString& SQL, const CsvExportFormat& format,
                     const CsvExportProgress& progress, QObject* form);

// Every table the user may export into Path + table + ".csv"; false when a
// table's query failed (the other tables are still written).
bool ExportTablesToCsv(const QString& Path, bool OverwriteIfExists, const CsvExportFormat& format,
                       const CsvExportProgress& progress, const CsvOverwriteQuestion& ask, QObject* form);

// The statement of the dialog's export: the chosen fields of one table in
// their order, a calculated field as its expression under its own name (as
// the grid reads it), then " WHERE " and the condition as typed.
QString CsvExportStatement(const QString& table, const QStringList& fields, const QString& where);

// The text a field of the current row is written as.
QString CsvExportText(const sql::ResultSet& rows, int column);

} // namespace kestro
