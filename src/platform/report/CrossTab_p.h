#pragma once
// The table a cross-tab prints: row and column headers nested by their
// fields, one value per cell field and column, a total after each group of
// every level but the last, and grand totals. Laid out in cells of one
// grid, without a page; the preparer places and draws them.

#include "platform/core/Variant.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace kestro::report {

enum class CrossFunction { Sum, Count, Average, Minimum, Maximum };

// A function by the name a cross-tab gives it ("Sum", "cfAvg", "minimum"
// ...); Sum for an empty or unknown name.
CrossFunction crossFunctionOf(QString name);

struct CrossRecord {
    QStringList rowKeys, columnKeys; // one per row and per column field
    VariantArray values;             // one per cell field
};

struct CrossCell {
    enum Kind { Corner, RowHeader, ColumnHeader, Value, Total };
    int row = 0, column = 0, rowSpan = 1, columnSpan = 1;
    Kind kind = Value;
    QString text;
};

struct CrossTable {
    int rows = 0, columns = 0;
    QVector<CrossCell> cells; // in reading order: by row, then column
};

// `functions` holds one function per cell field (missing ones sum); no cell
// field counts the records. `format` writes a value for its cell.
CrossTable layCrossTab(int rowFields, int columnFields, const QStringList& cellFields,
                       const QVector<CrossFunction>& functions, const QVector<CrossRecord>& records,
                       const std::function<QString(const Variant&)>& format);

} // namespace kestro::report
