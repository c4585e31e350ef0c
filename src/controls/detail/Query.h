#pragma once
// A control's own query on the project's connection (currentConnection), read
// completely. Failures raise sql::Error; the control reports them itself.

#include "platform/core/Variant.h"
#include "platform/sql/ResultSet.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace kestro::detail {

struct Rows {
    QStringList columns;
    QVector<VariantArray> rows;
    int columnIndex(const QString& name) const; // letters in any case; -1 when missing
};

Rows runQuery(const QString& sql);
// The same query's result, read row by row by the caller.
sql::ResultSet openQuery(const QString& sql);

} // namespace kestro::detail
