#pragma once
// The import behind the import dialog, without widgets: each line of a
// loaded CSV file becomes one INSERT into the chosen table, with the values
// bound. The caller shows progress and the log through the hooks.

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
};

struct CsvImportHooks {
    // Once before the first line: the position of the last line.
    std::function<void(int maximum)> start;
    // Before line k (0-based) is read.
    std::function<void(int k)> position;
    // After line k: "k + 1 of n"; the application may process its events.
    std::function<void(const QString& text)> progress;
    // A log line; `show` asks for the log to be shown.
    std::function<void(const QString& line, bool show)> log;
    // Asked before each line; true stops the import.
    std::function<bool()> cancelled;
    // After the last line, also after a stop or an exception.
    std::function<void()> finished;
};

// The number of records inserted, or -1 when nothing is configured (no
// table, a table the user may not import into, no column assigned).
int ImportCsv(const TCsv& csv, const CsvImportSettings& settings, const CsvImportHooks& hooks);

// One field converted for its column's type (INTEGER, REAL, ..., as the
// schema names it): the value bound into the INSERT and its SQL literal (for
// the log and the SQL error hook), or refused.
struct CsvImportValue {
    bool refused = false;
    Variant bound;
    QString literal;
};
CsvImportValue ConvertCsvField(const QString& type, const QString& text, bool dateRegional, bool timeRegional);

// The log line of a refused value; line and column count from 1.
QString CsvRefusedValueText(int line, int column, const QString& text, const QString& type);

} // namespace kestro
