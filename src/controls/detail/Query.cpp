/*
 * Runs a query on a ReadyConnection over the current connection and copies the whole result into
 * column names and rows of Variants.
 */
#include "controls/detail/Query.h"

#include "database/Globals.h"
#include "database/SqlExec.h"
#include "platform/sql/Connection.h"

namespace kestro::detail {

int Rows::columnIndex(const QString& name) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

sql::ResultSet openQuery(const QString& sql)
{
    return ReadyConnection(currentConnection()).query(sql);
}

Rows runQuery(const QString& sql)
{
    sql::ResultSet rs = openQuery(sql);
    Rows out;
    for (int i = 0; i < rs.columnCount(); ++i)
        out.columns << rs.columnName(i);
    while (rs.next()) {
        VariantArray row;
        // Each row gets exactly one cell per column, in column order.
        row.reserve(out.columns.size());
        // SQL nulls become Variant::null() rather than whatever value() returns for them.
        for (int i = 0; i < out.columns.size(); ++i)
            row << (rs.isNull(i) ? Variant::null() : rs.value(i));
        out.rows << row;
    }
    return out;
}

} // namespace kestro::detail
