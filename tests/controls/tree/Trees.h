#pragma once
// The tree tests' shared pieces: a tree over their nodes table and its rows as shown.

#include <QStringList>

class QWidget;
class TdbTreeView;

// The nodes table as a tree by parent_id, showing name and kind, by id.
TdbTreeView* nodesTree(QWidget* parent, const char* name);

// Every row as "depth text", in display order.
QStringList treeRows(const TdbTreeView* tree);
