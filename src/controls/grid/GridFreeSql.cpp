// The grid's free SQL mode: the statement of dbSQL shown as it comes, its
// columns typed from the result.

#include "controls/grid/TdbStringGridEx.h"

#include "platform/graphics/HeldPicture.h"
#include "platform/sql/ResultSet.h"

#include <QHeaderView>

using kestro::grid::ColumnKind;
using kestro::grid::GridColumn;
using kestro::grid::GridModel;

namespace {

// Finds the table name after " from " in a free statement: the builder's folding
// of white space, kept so names come out as the builder's projects expect.
QString tableOfStatement(const QString& sql)
{
    // Line breaks and tabs are folded and runs of spaces shrunk, so a single " from " is found:
    // "select * from   orders where x" becomes "select * from orders where x" and the name read is
    // "orders".
    QString t = sql;
    t.replace(u'\r', u' ');
    t.remove(u'\n');
    t.remove(u'\t');
    t.replace(QLatin1String("    "), QLatin1String(" "));
    t.replace(QLatin1String("   "), QLatin1String(" "));
    t.replace(QLatin1String("  "), QLatin1String(" "));
    const int p = t.toLower().indexOf(QLatin1String(" from "));
    if (p < 0)
        return {};
    // The added space gives a name at the very end of the statement a space that ends it.
    t += u' ';
    const int end = t.indexOf(u' ', p + 6);
    QString name = t.mid(p + 6, end - (p + 6));
    name.remove(u' ');
    return name;
}

} // namespace

QString TdbStringGridEx::dbSQLExecute(int idNewRecord)
{
    GridModel* m = gridModel();
    // Only a grid without a general table takes one from its statement.
    if (dbGeneralTable().isEmpty())
        setdbGeneralTable(tableOfStatement(dbSQL()));
    // Place, column widths and the user's sort are read before dbClear wipes the columns and rows.
    const QVector<int> widths = rememberPlace(idNewRecord);
    const auto [keptSort, keptAsc] = keptUserSort();
    dbClear();
    const QString sql = dbSQL();
    kestro::sql::ResultSet rs;
    // When the query fails the grid stays cleared and the statement is still returned.
    if (!runQuery(sql, rs, true))
        return sql;

    QStringList captions;
    // dbListFieldsNames gives captions by position, comma separated; columns beyond its count keep
    // an empty caption.
    if (!dbListFieldsNames().isEmpty())
        captions = dbListFieldsNames().split(u',');
    else
        for (int i = 0; i < rs.columnCount(); ++i)
            captions << rs.columnName(i);
    // The row id comes from a column named id; without one, or when its value is null or empty,
    // the row gets id -1.
    const int idColumn = rs.columnIndex(u"id");
    for (int i = 0; i < rs.columnCount(); ++i) {
        const QString name = rs.columnName(i);
        const QString type = rs.declaredType(i).toUpper();
        GridColumn col;
        auto isMarker = [&](const char* word) {
            const QString w = QString::fromLatin1(word);
            return name.startsWith(w) || name.startsWith(u'"' + w + u'"');
        };
        // A $autoinc or $checkbox name prefix, bare or in double quotes, wins over the declared
        // type; a type such as INTEGER matches none of the number words and keeps the default
        // kind.
        if (isMarker("$autoinc"))
            col.kind = ColumnKind::Increment;
        else if (isMarker("$checkbox"))
            col.kind = ColumnKind::CheckBox;
        else if (type.contains(QLatin1String("REAL")) || type.contains(QLatin1String("FLOAT")) ||
                 type.contains(QLatin1String("DOUBLE")) || type.contains(QLatin1String("BIGINT")) ||
                 type.contains(QLatin1String("DECIMAL")) || type.contains(QLatin1String("NUMERIC"))) {
            col.kind = ColumnKind::Number;
            col.sortKind = kestro::grid::SortKind::Numeric;
            col.footerAlignment = Qt::AlignRight;
        } else if (type.contains(QLatin1String("BLOB")))
            col.kind = ColumnKind::Graphic;
        if (BiDiMode() == ctl::bdRightToLeft)
            col.alignment = Qt::AlignRight;
        if (i < captions.size()) {
            QString c = captions[i];
            // A literal backslash-r-backslash-n in a caption becomes a line break.
            col.caption = c.replace(QLatin1String("\\r\\n"), QLatin1String("\n"));
        }
        m->addColumn(col);
    }
    setdbIfUsed(true);
    if (rs.onRow()) {
        m->beginFill();
        do {
            const kestro::Variant idv = idColumn >= 0 ? rs.value(idColumn) : kestro::Variant();
            const int r = m->appendRow(idv.isNullOrEmpty() ? -1 : int(idv.toInt64()));
            for (int i = 0; i < rs.columnCount(); ++i) {
                const kestro::Variant v = rs.value(i);
                // Null or empty values leave the cell empty, whatever the column kind.
                if (v.isNullOrEmpty())
                    continue;
                switch (m->column(i).kind) {
                case ColumnKind::Graphic: {
                    if (v.type() != kestro::Variant::Type::Bytes)
                        break;
                    QImage img;
                    const int f = kestro::DetectFileFormat(v.toBytes());
                    // The bytes become a picture only when the detected format is one of the
                    // listed values and Qt can load them; otherwise the cell stays empty.
                    if ((f == 0 || f == 6 || f == 7 || f == 8 || f == 10) && img.loadFromData(v.toBytes()) &&
                        !img.isNull())
                        m->setCell(i, r, img);
                    break;
                }
                case ColumnKind::Number:
                    // A non-numeric value in a number column is kept as text rather than dropped.
                    if (v.isNumeric())
                        m->setCell(i, r, v.toDouble());
                    else if (!v.toString().isEmpty())
                        m->setCell(i, r, v.toString());
                    break;
                case ColumnKind::CheckBox:
                    m->setCell(i, r, v.toInt64() != 0);
                    break;
                default:
                    if (!v.toString().isEmpty())
                        m->setCell(i, r, v.toString());
                }
            }
        } while (rs.next());
        m->endFill();
    }
    // Columns captioned with delete_col are removed only after the fill, back to front so the
    // indices still to visit do not shift.
    for (int c = m->ColumnCount() - 1; c >= 0; --c)
        if (m->column(c).caption.contains(QLatin1String("delete_col")))
            m->removeColumn(c);
    setFooters(dbListFooters().isEmpty() ? QStringList() : dbListFooters().split(u','));
    // Remembered widths are applied by position; with none remembered the columns are fitted
    // instead.
    for (int c = 0; c < m->ColumnCount() && c < widths.size(); ++c)
        header()->resizeSection(c, widths[c]);
    if (widths.isEmpty())
        bestFitColumns(15);
    // The earlier sort is reapplied only when its column still exists.
    if (keptSort >= 0 && keptSort < m->ColumnCount())
        sortColumn(keptSort, keptAsc);
    restorePlace(idNewRecord);
    rs = kestro::sql::ResultSet();
    fire(QStringLiteral("OnDataChange"));
    return sql;
}
