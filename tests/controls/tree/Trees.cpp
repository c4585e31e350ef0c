/*
 * Builds the test tree over the nodes table and turns a tree's grid rows into "depth text"
 * strings, so that tests can compare placement as plain lists.
 */
#include "Trees.h"

#include "controls/tree/TdbTreeView.h"

TdbTreeView* nodesTree(QWidget* parent, const char* name)
{
    auto* t = new TdbTreeView(parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setdbForeignKey(QStringLiteral("nodes.id"));
    t->setdbFieldParentID(QStringLiteral("parent_id"));
    t->setdbListFields(QStringLiteral("nodes.name,kinds.title"));
    t->setdbCustomOrderBy(QStringLiteral("nodes.id"));
    return t;
}

QStringList treeRows(const TdbTreeView* tree)
{
    QStringList out;
    const auto* m = tree->grid();
    for (int r = 0; r < m->RowCount(); ++r)
        out << QStringLiteral("%1 %2").arg(m->rowLevel(r)).arg(m->cellText(0, r));
    return out;
}
