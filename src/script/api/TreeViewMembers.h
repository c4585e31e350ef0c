#pragma once
// The tree view a script builds itself: TTreeView.Create(Owner), Parent :=
// a form or panel, nodes added through Items and walked through the nodes'
// own members. OnExpanding is asked before any node opens, by a click, a
// key or a script, and may refuse.
//
// Nodes are not QObjects: each hands out one handle-table handle and takes
// it back when it is deleted (with its parent, by Clear, or with the tree),
// so a script that kept a deleted node gets an error instead of a stranger.

#include "controls/ControlProperties.h"
#include "platform/handles/HandleTable.h"
#include "platform/core/Variant.h"

#include <QTreeWidget>

namespace kestro {

namespace pascal {
class Engine;
}

class TTreeNodes;

class TreeNodeItem : public QTreeWidgetItem {
public:
    static constexpr int Type = QTreeWidgetItem::UserType + 1;
    explicit TreeNodeItem(const QString& text) : QTreeWidgetItem(QStringList{text}, Type) {}
    ~TreeNodeItem() override;
    TreeNodeItem(const TreeNodeItem&) = delete;
    TreeNodeItem& operator=(const TreeNodeItem&) = delete;
    Handle handle();

private:
    Handle handle_ = 0;
};

class TTreeView : public QTreeWidget {
    Q_OBJECT
    KESTRO_WIDGET_GEOMETRY

public:
    explicit TTreeView(QWidget* parent = nullptr);

    TTreeNodes* items() const { return items_; }
    // Opens the node when OnExpanding allows it, then, with recurse, each
    // of its descendants the same way. A node without children and without
    // HasChildren has nothing to open.
    void expandNode(QTreeWidgetItem* node, bool recurse);
    void collapseNode(QTreeWidgetItem* node, bool recurse);

private:
    // The handler's answer; an error it raises is a refusal, thrown on.
    bool allowExpansion(QTreeWidgetItem* node);
    void expanded(QTreeWidgetItem* node);

    TTreeNodes* items_;
    bool opening_ = false;   // an expansion OnExpanding has already allowed
};

// The tree's Items: adds nodes and reaches every node in display order.
class TTreeNodes : public QObject {
    Q_OBJECT
public:
    explicit TTreeNodes(TTreeView* tree) : QObject(tree) {}
    TTreeView* tree() const { return static_cast<TTreeView*>(parent()); }
};

// The node a handle stands for, or null (nil, deleted, forged, another class).
TreeNodeItem* treeNode(Handle h);
// The node's handle as a script value; nil for none.
Variant nodeResult(QTreeWidgetItem* node);

// Registers the members of TTreeView, TTreeNodes and TTreeNode that scripts
// use to build and walk a tree (the forms library module calls it).
void registerTreeView(pascal::Engine& e);

namespace api {
// The node members the dispatchers serve: Expand, DeleteChildren,
// getFirstChild, Selected.
class Members;
void treeNodeMembers(Members& c);
} // namespace api

} // namespace kestro
