/*
 * Column lookups and the error behind ResultSet::check(). Name and type getters return a shared
 * empty string for an out-of-range index rather than raising, unlike the value readers.
 */
#include "platform/sql/ResultSet.h"

namespace kestro::sql {

namespace {
// Static, so the returned reference outlives every call.
const QString& noName()
{
    static const QString empty;
    return empty;
}
} // namespace

const QString& ResultSet::columnName(int i) const
{
    return i >= 0 && i < columnCount() ? src_->names[i] : noName();
}

const QString& ResultSet::declaredType(int i) const
{
    return i >= 0 && i < columnCount() ? src_->declaredTypes[i] : noName();
}

int ResultSet::columnIndex(QStringView name) const
{
    for (int i = 0; i < columnCount(); ++i)
        if (QStringView(src_->names[i]).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

Variant ResultSet::value(QStringView name) const
{
    const int i = columnIndex(name);
    if (i < 0)
        throw Error(Error::LayerError, QStringLiteral("Field '%1' not found").arg(name));
    return value(i);
}

void ResultSet::badAccess(int i) const
{
    // A missing row is reported first, even when the index is also out of range.
    if (!onRow_)
        throw Error(Error::LayerError, QStringLiteral("No current row"));
    throw Error(Error::LayerError, QStringLiteral("Column index %1 out of range (%2 columns)").arg(i).arg(columnCount()));
}

} // namespace kestro::sql
