/*
 * Builds a cross-tab grid from flat records in one pass. Each record's row keys and column keys
 * are threaded into two KeyTrees. Its values are added to an Accumulator for every pair of nodes
 * on the two paths, so group and total cells fill at the same time as leaf cells. Each tree is
 * then laid out into lines, which fixes the order of rows and columns. Header cells are emitted
 * where a group's first line falls, and each value or total cell reads the accumulator of its row
 * node and column node. crossFunctionOf is a separate lookup from a function's name.
 */
#include "platform/report/CrossTab_p.h"

#include "platform/report/Model.h"

#include <QHash>

#include <algorithm>
#include <limits>

namespace kestro::report {

CrossFunction crossFunctionOf(QString name)
{
    // Trimmed and lowercased first, so " CFMax " matches too; only one leading "cf" is dropped, so
    // "cfAvg" becomes "avg" and maps to Average.
    name = name.trimmed().toLower();
    if (name.startsWith(QLatin1String("cf"))) name.remove(0, 2);
    static const struct {
        const char* name;
        CrossFunction f;
    } names[] = {
        {"sum", CrossFunction::Sum},         {"count", CrossFunction::Count},   {"avg", CrossFunction::Average},
        {"average", CrossFunction::Average}, {"min", CrossFunction::Minimum},   {"minimum", CrossFunction::Minimum},
        {"max", CrossFunction::Maximum},     {"maximum", CrossFunction::Maximum},
    };
    for (const auto& n : names)
        if (name == QLatin1String(n.name)) return n.f;
    // An empty, misspelt or unknown name falls through every entry to here.
    return CrossFunction::Sum;
}

namespace {

// The values of one header: a tree of keys in the order they first occur,
// node 0 standing for all of them.
struct KeyTree {
    // Nodes refer to each other by index into `nodes`, so appending never invalidates a link.
    // childOf gives the lookup by key, while children keeps first-seen order for the layout. first
    // and last are set by layOut.
    struct Node {
        QString key;
        int depth = 0, parent = 0;
        QVector<int> children;
        QHash<QString, int> childOf;
        int first = 0, last = 0; // its lines, its total line included
    };
    // The root always exists at index 0 with depth 0 and an empty key, so every path starts there.
    QVector<Node> nodes{Node{}};

    // The nodes from the root down to the keys' own.
    QVector<int> path(const QStringList& keys)
    {
        QVector<int> out{0};
        for (const QString& k : keys) {
            const int at = out.last();
            // A key not yet seen under this node answers -1 and gets a new node at the end of the
            // vector.
            int child = nodes[at].childOf.value(k, -1);
            if (child < 0) {
                child = int(nodes.size());
                nodes[at].children << child;
                nodes[at].childOf.insert(k, child);
                Node node;
                node.key = k;
                node.depth = nodes[at].depth + 1;
                node.parent = at;
                // The parent's depth and links are read before the append, because appending can
                // move the vector's elements.
                nodes.append(std::move(node));
            }
            // The root is included, so every record reaches the grand total: keys {"A","x"} give
            // the path {0, A, A/x}.
            out << child;
        }
        return out;
    }

    struct Line {
        int node;
        bool total;
    };
    // Each group's lines, then its total line; the grand total last.
    QVector<Line> lines(int levels)
    {
        QVector<Line> out;
        layOut(0, levels, out);
        return out;
    }

private:
    // A node at depth `levels` is one plain line; any shallower node gives its children's lines
    // and then its own total line. With two levels, A over x and y and B over z, the lines are Ax,
    // Ay, A total, Bz, B total, grand total, with A.first 0 and A.last 2. With no levels the root
    // alone is one plain line.
    void layOut(int n, int levels, QVector<Line>& out)
    {
        nodes[n].first = int(out.size());
        if (nodes[n].depth == levels) {
            out.append({n, false});
        } else {
            for (int c : std::as_const(nodes[n].children)) layOut(c, levels, out);
            out.append({n, true});
        }
        nodes[n].last = int(out.size()) - 1;
    }
};

// records counts every add; present counts only the non-empty values, which alone feed sum, min
// and max.
struct Accumulator {
    int records = 0, present = 0;
    double sum = 0;
    double min = std::numeric_limits<double>::infinity(), max = -std::numeric_limits<double>::infinity();

    void add(const Variant& v, bool counting)
    {
        ++records;
        // In counting mode the value is ignored and only the record is counted.
        if (counting) return;
        if (v.isNullOrEmpty()) return;
        double d = 0;
        // A string value goes through parseNumber into d, which starts at 0.
        if (v.isString()) parseNumber(v.rawString(), d);
        else d = v.toDouble();
        ++present;
        sum += d;
        min = std::min(min, d);
        max = std::max(max, d);
    }

    // Invalid when the cell has nothing to show.
    Variant result(CrossFunction f, bool counting) const
    {
        // A cell that no record reached is invalid, so it prints as blank.
        if (records == 0) return {};
        switch (f) {
        case CrossFunction::Count: return Variant(counting ? records : present);
        // Sum gives 0 rather than blank when every value was empty, unlike Average, Minimum and
        // Maximum.
        case CrossFunction::Sum: return Variant(sum);
        case CrossFunction::Average: return present ? Variant(sum / present) : Variant();
        case CrossFunction::Minimum: return present ? Variant(min) : Variant();
        case CrossFunction::Maximum: return present ? Variant(max) : Variant();
        }
        return {};
    }
};

// Depth 0 is the root, so only the root's total line reads "Grand Total".
QString totalText(int depth) { return depth == 0 ? QStringLiteral("Grand Total") : QStringLiteral("Total"); }

} // namespace

CrossTable layCrossTab(int rowFields, int columnFields, const QStringList& cellFields,
                       const QVector<CrossFunction>& functions, const QVector<CrossRecord>& records,
                       const std::function<QString(const Variant&)>& format)
{
    // Without cell fields the one cell counts records.
    const bool counting = cellFields.isEmpty();
    const int values = counting ? 1 : int(cellFields.size());
    // When functions is shorter than cellFields, the extra fields sum.
    auto functionOf = [&](int f) { return counting ? CrossFunction::Count : functions.value(f, CrossFunction::Sum); };

    KeyTree rows, columns;
    QHash<quint64, QVector<Accumulator>> acc;
    for (const CrossRecord& rec : records) {
        const QVector<int> rowPath = rows.path(rec.rowKeys.mid(0, rowFields));
        const QVector<int> colPath = columns.path(rec.columnKeys.mid(0, columnFields));
        // Every pair of nodes on the two paths is updated: two row levels and one column level
        // touch 3 × 2 = 6 accumulators.
        for (int r : rowPath)
            for (int c : colPath) {
                // The key packs the row node into the high 32 bits and the column node into the
                // low 32, so row 3 and column 5 give 0x0000000300000005.
                QVector<Accumulator>& a = acc[quint64(r) << 32 | quint32(c)];
                // values is the same for every record, so only the first resize grows the vector.
                a.resize(values);
                for (int f = 0; f < values; ++f) a[f].add(counting ? Variant() : rec.values.value(f), counting);
            }
    }
    const QVector<KeyTree::Line> rowLines = rows.lines(rowFields), colLines = columns.lines(columnFields);

    CrossTable t;
    // The extra header row, holding the cell field names, is there only when there is more than
    // one value per column.
    const int headerRows = columnFields + (values > 1 ? 1 : 0);
    t.rows = headerRows + int(rowLines.size());
    t.columns = rowFields + int(colLines.size()) * values;
    auto add = [&t](int row, int column, int rowSpan, int columnSpan, CrossCell::Kind kind, const QString& text) {
        t.cells.append(CrossCell{row, column, rowSpan, columnSpan, kind, text});
    };
    // The corner spans every header row and every row-header column.
    add(0, 0, headerRows, rowFields, CrossCell::Corner, QString());

    // Column headers: a group over its columns and its total; a total
    // under its group's header down to the last header row.
    for (int j = 0; j < colLines.size(); ++j) {
        const KeyTree::Node& n = columns.nodes[colLines[j].node];
        const int x = rowFields + j * values;
        // A total header starts in the header row of its node's depth and reaches down to the last
        // column-field row. The grand total, at depth 0, spans all of those rows.
        if (colLines[j].total)
            add(n.depth, x, columnFields - n.depth, values, CrossCell::ColumnHeader, totalText(n.depth));
        // the groups starting at this column
        for (int a = colLines[j].node; a != 0 && columns.nodes[a].first == j && !colLines[j].total;
             a = columns.nodes[a].parent) {
            const KeyTree::Node& g = columns.nodes[a];
            add(g.depth - 1, x, 1, (g.last - g.first + 1) * values, CrossCell::ColumnHeader, g.key);
        }
        if (values > 1)
            for (int f = 0; f < values; ++f) add(columnFields, x + f, 1, 1, CrossCell::ColumnHeader, cellFields[f]);
    }

    for (int i = 0; i < rowLines.size(); ++i) {
        const int y = headerRows + i;
        const KeyTree::Node& n = rows.nodes[rowLines[i].node];
        // Row headers: the groups starting on this line.
        if (!rowLines[i].total) {
            // Row groups mirror the column groups: a group's header is emitted at its first line,
            // in column depth-1, and spans down through its total line.
            for (int a = rowLines[i].node; a != 0 && rows.nodes[a].first == i; a = rows.nodes[a].parent) {
                const KeyTree::Node& g = rows.nodes[a];
                add(y, g.depth - 1, g.last - g.first + 1, 1, CrossCell::RowHeader, g.key);
            }
        } else {
            // A total's label starts at its node's depth column and spans the remaining row-field
            // columns.
            add(y, n.depth, 1, rowFields - n.depth, CrossCell::RowHeader, totalText(n.depth));
        }
        for (int j = 0; j < colLines.size(); ++j) {
            // A row and column pair that no record touched has no entry and prints blank.
            const auto found = acc.constFind(quint64(rowLines[i].node) << 32 | quint32(colLines[j].node));
            // A cell is a total when either its row line or its column line is a total line.
            const bool total = rowLines[i].total || colLines[j].total;
            for (int f = 0; f < values; ++f) {
                const Variant v = found == acc.cend() ? Variant() : (*found)[f].result(functionOf(f), counting);
                add(y, rowFields + j * values + f, 1, 1, total ? CrossCell::Total : CrossCell::Value,
                    v.isNull() ? QString() : format(v));
            }
        }
    }
    // Cells were appended with the column headers first and then row by row. The sort puts them in
    // row-then-column order, and being stable it keeps cells of equal position in the order they
    // were added.
    std::stable_sort(t.cells.begin(), t.cells.end(),
                     [](const CrossCell& a, const CrossCell& b) { return a.row != b.row ? a.row < b.row : a.column < b.column; });
    return t;
}

} // namespace kestro::report
