/*
 * Turns tree settings into a SELECT for the tree's table, then nests the fetched rows.
 * BuildTreeStatement finds the table through TreeTableName and selects id, parent id and the list
 * columns. NestTreeRecords takes the rows in result order and gives each one a display row and its
 * parent's row. It works on dense indices and a priority queue, so the outcome matches placing
 * rows in repeated in-order passes without rescanning.
 */
#include "controls/TreeBuild.h"

#include "controls/GridSearch.h"

#include <QHash>
#include <algorithm>
#include <functional>
#include <queue>

namespace kestro {

QString TreeTableName(const QString& dbForeignKey)
{
    const QString& fk = dbForeignKey;
    const int dot = int(fk.indexOf(u'.'));
    if (dot < 0)
        return fk;
    if (fk.endsWith(QLatin1String(".id"), Qt::CaseInsensitive))
        return fk.left(fk.size() - 3);
    QString t = fk.mid(dot + 1).mid(3);
    // Up to two trailing digits are removed: "client.id_city2" gives "city2", then "city".
    for (int i = 0; i < 2 && !t.isEmpty() && t.back().isDigit(); ++i)
        t.chop(1);
    return t;
}

TreeStatement BuildTreeStatement(const TreeSettings& s)
{
    TreeStatement out;
    // Without a key or list fields the statement stays empty.
    if (s.dbForeignKey.isEmpty() || s.dbListFields.isEmpty())
        return out;
    const QString q = s.isMySQL ? QStringLiteral("`") : QStringLiteral("\"");
    // Quote characters inside a name are doubled, so a"b becomes "a""b".
    auto quote = [&](QString n) { return q + n.replace(q, q + q) + q; };
    const QString T = TreeTableName(s.dbForeignKey);
    out.table = T;
    out.items = SplitListItems(s.dbListFields);
    const QString select = SearchSelectList(out.items, s.isMySQL, out.types);
    const SearchJoins joins = BuildSearchJoins(T, s.dbListFields, s.isMySQL);
    // With parent field parent_id on table city, this starts SELECT DISTINCT
    // "city".id,"city"."parent_id", followed by the list columns.
    QString sql = QStringLiteral("SELECT DISTINCT ") + quote(T) + QStringLiteral(".id,") + quote(T) + u'.' +
                  quote(s.dbFieldParentID) + u',' + select;
    if (!joins.columns.isEmpty())
        sql += u',' + joins.columns.join(u',');
    sql += QStringLiteral(" FROM ") + quote(T) + joins.text;
    // The filter and the order are inserted as written.
    if (!s.dbFilter.isEmpty())
        sql += QStringLiteral(" WHERE (") + s.dbFilter + u')';
    if (!s.dbCustomOrderBy.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + s.dbCustomOrderBy;
    // A limit of 0 means no limit.
    if (s.dbLimit != 0)
        sql += QStringLiteral(" LIMIT ") + QString::number(s.dbLimit);
    out.sql = sql;
    return out;
}

QVector<TreePlacement> NestTreeRecords(const QVector<TreeRecord>& records, bool emptyRow)
{
    const int n = int(records.size());
    // Ids and parent ids as dense numbers, so that everything below is
    // array access.
    QHash<qint64, int> dense;
    dense.reserve(n + 1);
    auto denseOf = [&dense](qint64 id) {
        auto it = dense.find(id);
        if (it == dense.end())
            it = dense.insert(id, int(dense.size()));
        return *it;
    };
    // The empty row takes -1 as its id, so records whose parent is -1 hang under it.
    const int emptyId = emptyRow ? denseOf(-1) : -1;
    QVector<int> idOf(n), parentOf(n);
    for (int i = 0; i < n; ++i) {
        idOf[i] = denseOf(records[i].id);
        // A null parent makes a root.
        parentOf[i] = records[i].parentNull ? -1 : denseOf(records[i].parent);
    }
    const int ids = int(dense.size());
    // Records by parent, in result order: a head per parent and a next
    // link per record.
    QVector<int> head(ids, -1), next(n, -1);
    // Walking backwards makes each list run in result order.
    for (int i = n - 1; i >= 0; --i)
        if (parentOf[i] >= 0) {
            next[i] = head[parentOf[i]];
            head[parentOf[i]] = i;
        }

    struct Node {
        int record, parent;
        int firstChild = -1, lastChild = -1, nextSibling = -1, prevSibling = -1;
    };
    QVector<Node> nodes;
    nodes.reserve(n + 1);
    int firstRoot = -1, lastRoot = -1;
    auto link = [&](int node, int parent) {
        int& first = parent < 0 ? firstRoot : nodes[parent].firstChild;
        int& last = parent < 0 ? lastRoot : nodes[parent].lastChild;
        if (last < 0) {
            first = node;
        } else {
            nodes[last].nextSibling = node;
            nodes[node].prevSibling = last;
        }
        last = node;
    };
    // Holds the placed node for each dense id, -1 until placed.
    QVector<int> nodeOf(ids, -1);

    // A record becomes placeable at (pass, position); the queue hands them
    // out in the order the passes would meet them.
    using Key = quint64;
    std::priority_queue<Key, std::vector<Key>, std::greater<Key>> queue;
    // The pass sits in the high 32 bits and the position in the low 32, so the smallest key is the
    // earliest pass, then the earliest position.
    auto push = [&](quint64 pass, int pos) { queue.push((pass << 32) | quint32(pos)); };
    // The children of a record placed at (pass, pos): those after it in the
    // result are met in the same pass, those before it in the next one.
    auto release = [&](int id, quint64 pass, int pos) {
        for (int r = head[id]; r >= 0; r = next[r])
            if (nodeOf[idOf[r]] < 0)
                push(std::max<quint64>(2, r > pos ? pass : pass + 1), r);
    };
    if (emptyRow) {
        nodes.append({-1, -1});
        link(0, -1);
        nodeOf[emptyId] = 0;
        release(emptyId, 1, -1);
    }
    for (int i = 0; i < n; ++i)
        if (parentOf[i] < 0)
            push(1, i);
    while (!queue.empty()) {
        const Key k = queue.top();
        queue.pop();
        const quint64 pass = k >> 32;
        const int i = int(quint32(k));
        // A later record with an id already placed is skipped, so the first one wins.
        if (nodeOf[idOf[i]] >= 0)
            continue;
        // Past pass 1, the parent was placed before the child was pushed.
        const int parent = pass == 1 ? -1 : nodeOf[parentOf[i]];
        const int node = int(nodes.size());
        nodes.append({i, parent});
        link(node, parent);
        nodeOf[idOf[i]] = node;
        release(idOf[i], pass, i);
    }

    // Display order: each row, then its children's subtrees.
    QVector<TreePlacement> out;
    out.reserve(nodes.size());
    QVector<int> rowOfNode(nodes.size(), -1);
    QVector<int> stack;
    // Preorder from each root, so a parent's row is known before its children look it up; the
    // empty row's record is -1.
    for (int r = firstRoot; r >= 0; r = nodes[r].nextSibling) {
        stack.append(r);
        while (!stack.isEmpty()) {
            const int node = stack.takeLast();
            rowOfNode[node] = int(out.size());
            out.append({nodes[node].record, nodes[node].parent < 0 ? -1 : rowOfNode[nodes[node].parent]});
            // Children pushed last-first so the first is taken next.
            for (int c = nodes[node].lastChild; c >= 0; c = nodes[c].prevSibling)
                stack.append(c);
        }
    }
    return out;
}

} // namespace kestro
