#pragma once
// The import behind the import dialog, without widgets: each line of a
// loaded CSV file becomes one INSERT into the chosen table, with the values
// bound. The caller shows progress and the log through the hooks.
// Lines are committed in batches; a line the database refuses is logged and
// skipped while the other lines of its batch stay. A database that takes no
// more rows (a full disk, an I/O error, a lost connection) stops the import
// at the line that met it.

#include "platform/core/Variant.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace kestro {

class TCsv;

struct CsvImportSettings {
    QString table;
    // Per column of the file, the field it goes into; empty for a column
    // that is not imported. Columns beyond the list are not imported.
    QStringList columnFields;
    bool firstRowFieldsName = false;  // line 1 is not imported
    bool dateRegional = false;        // DATE and DATETIME in the user's format
    bool timeRegional = false;        // TIME in the user's format
    int linesPerCommit = 1000;        // lines written between two commits
};

// Counts are of data rows: a first line of column names is not one.
struct CsvImportHooks {
    // Once before the first row: how many rows there are.
    std::function<void(int rows)> start;
    // After each row: how many rows are done; the application may process
    // its events there.
    std::function<void(int done)> position;
    // A log line; `show` asks for the log to be shown.
    std::function<void(const QString& line, bool show)> log;
    // Asked before each line; true stops the import.
    std::function<bool()> cancelled;
    // After the last line, also after a stop or an exception.
    std::function<void()> finished;
};

// What went wrong on the way, for the summary.
struct CsvImportTally {
    int refusedValues = 0;  // values stored as NULL because they did not fit their type
    int failedLines = 0;    // lines whose INSERT failed
    int stoppedAtLine = 0;  // the file's line (from 1) the import stopped at; 0 when it did not stop
    QString stopReason;     // the database's message there
    int lostRecords = 0;    // rows inserted but not committed when it stopped
};

// The number of records stored, or -1 when nothing is configured (no
// table, a table the user may not import into, no column assigned).
// `tally`, when given, is filled also when a hook raises.
int ImportCsv(const TCsv& csv, const CsvImportSettings& settings, const CsvImportHooks& hooks,
              CsvImportTally* tally = nullptr);

// The summary's lines after "Records imported: n": the values refused and
// the lines failed, then why the import stopped, when it did.
QString CsvImportSummaryDetails(const CsvImportTally& tally);

// One field converted for its column's type (INTEGER, REAL, ..., as the
// schema names it): the value bound into the INSERT, or refused.
struct CsvImportValue {
    bool refused = false;
    Variant bound;
    // The literal of a number or NULL as the file wrote it; empty for a
    // number rewritten from "," (spelled out from `bound`); a text is quoted
    // from `bound`.
    QString numberText;
    // Its SQL literal, for the log and the SQL error hook; spelled out only
    // when asked, as a long import needs it for failed lines alone.
    QString literal() const;
};
CsvImportValue ConvertCsvField(const QString& type, const QString& text, bool dateRegional, bool timeRegional);

// The log line of a refused value; line and column count from 1.
QString CsvRefusedValueText(int line, int column, const QString& text, const QString& type);

} // namespace kestro
