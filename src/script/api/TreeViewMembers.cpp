/*
 * Binds a Qt tree widget and its items to scripts as TTreeView, TTreeNodes and TTreeNode. The view
 * and its TTreeNodes object are QObjects found through the handle table. Each TreeNodeItem is
 * instead a plain pointer registered under TTreeNode: it gets a handle on first use and releases
 * it when deleted. Most members are bound straight onto the engine's classes, while a few node
 * members go through the member routes in namespace api. Expanding a node, by script or by the
 * user, first asks the view's OnExpanding handler, and opening_ keeps the itemExpanded slot from
 * asking a second time.
 */
#include "script/api/TreeViewMembers.h"

#include "platform/pascal/Engine.h"
#include "platform/pascal/binding/Binding.h"
#include "script/Adapters.h"
#include "script/api/Members.h"
#include "script/InScript.h"
#include "controls/FormComponents.h"
#include "controls/TAForm.h"

#include <QPointer>
#include <QTreeWidgetItemIterator>

namespace kestro {

namespace {

const QString kNodeClass = QStringLiteral("TTreeNode");

[[noreturn]] void fail(const QString& cls, const QString& msg) { throw pascal::ScriptError(cls, msg); }

// Runs a member so that an error of a script event it raises (OnExpanding)
// comes back to the calling script.
template <class F>
Variant guarded(F&& call)
{
    // Without a project binding the call runs unguarded, and any error it throws propagates
    // unchanged.
    InScript running;
    if (pascal::Binding* binding = projectBinding()) return binding->guarded(std::forward<F>(call));
    return call();
}

// A missing argument or handle 0 counts as nil and gives null. Any other handle that is not a tree
// node stops the script with the table's lookup message.
TreeNodeItem* nodeArg(const VariantArray& a, int i)
{
    const Handle h = i < a.size() ? a[i].toHandle() : 0;
    if (!h) return nullptr;
    TreeNodeItem* n = treeNode(h);
    if (!n) fail(QStringLiteral("Exception"), HandleTable::instance().lookupError(h, kNodeClass));
    return n;
}

// Unlike nodeArg, the instance itself must be a node: a null lookup fails instead of giving nil.
TreeNodeItem* self(std::uint32_t h)
{
    TreeNodeItem* n = treeNode(h);
    if (!n) fail(QStringLiteral("Exception"), HandleTable::instance().lookupError(h, kNodeClass));
    return n;
}

template <class T>
T* objectOf(std::uint32_t h, const char* cls)
{
    auto* o = qobject_cast<T*>(HandleTable::instance().object(h));
    if (!o) fail(QStringLiteral("Exception"), HandleTable::instance().lookupError(h, QString::fromLatin1(cls)));
    return o;
}

// A node outside any tree, or in a tree that is no TTreeView, stops the script.
TTreeView* treeOf(QTreeWidgetItem* n)
{
    auto* t = qobject_cast<TTreeView*>(n->treeWidget());
    if (!t) fail(QStringLiteral("Exception"), QStringLiteral("The node belongs to no tree"));
    return t;
}

[[noreturn]] void outOfBounds(std::int64_t i) { fail(QStringLiteral("EListError"), QStringLiteral("List index out of bounds (%1)").arg(i)); }

// The siblings a node lives among: its parent's children or the top level.
QTreeWidgetItem* sibling(QTreeWidgetItem* n, int offset)
{
    // Takes the node's index among its siblings and adds offset. Below 0 gives null, and past the
    // end Qt's child and topLevelItem also give null, so the first and last siblings answer nil.
    // Example: the third of four children with offset 1 gives index 3, the fourth child.
    QTreeWidgetItem* p = n->parent();
    QTreeWidget* t = n->treeWidget();
    const int i = (p ? p->indexOfChild(n) : t->indexOfTopLevelItem(n)) + offset;
    if (i < 0) return nullptr;
    return p ? p->child(i) : t->topLevelItem(i);
}

QList<QTreeWidgetItem*> allNodes(QTreeWidget* t)
{
    QList<QTreeWidgetItem*> out;
    // Visits every node depth first, parent before children, whether collapsed or not;
    // TTreeNodes.Count and Item use this flat order. Example: roots A (with children A1 and A2)
    // and B give A, A1, A2, B, so Item[3] is B.
    for (QTreeWidgetItemIterator it(t); *it; ++it) out << *it;
    return out;
}

void insertNode(TTreeView* tree, QTreeWidgetItem* parent, TreeNodeItem* node)
{
    if (parent) parent->addChild(node);
    else tree->addTopLevelItem(node);
}

// A node given to a tree's Items must belong to that tree.
void checkSameTree(TTreeView* tree, QTreeWidgetItem* node)
{
    // nil passes this check; the callers handle it.
    if (node && node->treeWidget() != tree) fail(QStringLiteral("Exception"), QStringLiteral("The node belongs to another tree"));
}

void registerTreeViewClass(pascal::Engine& e)
{
    auto view = e.findClass(QStringLiteral("TTreeView"));
    if (!view) return;
    view->addConstructor(QStringLiteral("constructor Create(AOwner: TComponent)"), [](std::uint32_t, VariantArray& a) {
        // no parent until the script sets one
        auto* tree = new TTreeView;
        setComponentOwner(tree, HandleTable::instance().object(a.value(0).toHandle()));
        return Variant::object(HandleTable::instance().add(tree));
    });
    view->addProperty(
        QStringLiteral("Parent"), QStringLiteral("TWinControl"),
        [](std::uint32_t h) {
            QWidget* p = parentForScripts(objectOf<TTreeView>(h, "TTreeView"));
            return Variant::object(p ? HandleTable::instance().add(p) : 0);
        },
        [](std::uint32_t h, const Variant& v) {
            TTreeView* tree = objectOf<TTreeView>(h, "TTreeView");
            QWidget* p = nullptr;
            if (v.toHandle()) p = objectOf<QWidget>(v.toHandle(), "TWinControl");
            // The position is saved before setParent and restored after it. The view is shown
            // again because Qt hides a widget whose parent changes. A nil parent leaves it a
            // hidden top-level widget.
            const QPoint at = tree->pos();
            tree->setParent(p ? clientAreaOf(p) : nullptr);
            tree->move(at);
            if (p) tree->show();
        });
    view->addProperty(QStringLiteral("Items"), QStringLiteral("TTreeNodes"), [](std::uint32_t h) {
        return Variant::object(HandleTable::instance().add(objectOf<TTreeView>(h, "TTreeView")->items()));
    });
    view->addProperty(
        QStringLiteral("Selected"), kNodeClass,
        [](std::uint32_t h) {
            // Selected answers the first selected item, or nil when nothing is selected.
            const QList<QTreeWidgetItem*> selected = objectOf<TTreeView>(h, "TTreeView")->selectedItems();
            return nodeResult(selected.isEmpty() ? nullptr : selected.first());
        },
        [](std::uint32_t h, const Variant& v) {
            // nil clears the selection. A node of another tree stops the script before anything
            // changes.
            TTreeView* tree = objectOf<TTreeView>(h, "TTreeView");
            VariantArray a{v};
            TreeNodeItem* n = nodeArg(a, 0);
            checkSameTree(tree, n);
            if (n) tree->setCurrentItem(n);
            else tree->clearSelection();
        });
}

void registerTreeNodesClass(pascal::Engine& e)
{
    auto nodes = e.findClass(QStringLiteral("TTreeNodes"));
    if (!nodes) return;
    // Every TTreeNodes member works on the view its object belongs to.
    auto treeOfItems = [](std::uint32_t h) { return objectOf<TTreeNodes>(h, "TTreeNodes")->tree(); };
    nodes->addMethod(QStringLiteral("function Add(Sibling: TTreeNode; const S: string): TTreeNode"),
                     [treeOfItems](std::uint32_t h, VariantArray& a) {
                         TTreeView* tree = treeOfItems(h);
                         QTreeWidgetItem* s = nodeArg(a, 0);
                         checkSameTree(tree, s);
                         // The new node goes last under the sibling's parent, or last at the top
                         // level when Sibling is nil or is itself a top-level node.
                         auto* n = new TreeNodeItem(a.value(1).toString());
                         insertNode(tree, s ? s->parent() : nullptr, n);
                         return nodeResult(n);
                     });
    nodes->addMethod(QStringLiteral("function AddChild(Parent: TTreeNode; const S: string): TTreeNode"),
                     [treeOfItems](std::uint32_t h, VariantArray& a) {
                         TTreeView* tree = treeOfItems(h);
                         QTreeWidgetItem* p = nodeArg(a, 0);
                         checkSameTree(tree, p);
                         // A nil Parent adds the node at the top level.
                         auto* n = new TreeNodeItem(a.value(1).toString());
                         insertNode(tree, p, n);
                         return nodeResult(n);
                     });
    nodes->addMethod(QStringLiteral("procedure Delete(Node: TTreeNode)"), [treeOfItems](std::uint32_t h, VariantArray& a) {
        TTreeView* tree = treeOfItems(h);
        QTreeWidgetItem* n = nodeArg(a, 0);
        checkSameTree(tree, n);
        // Deleting the item removes it from its tree, and its destructor and its children's
        // release their handles. Deleting nil does nothing.
        delete n;
        return Variant();
    });
    nodes->addMethod(QStringLiteral("procedure Clear"), [treeOfItems](std::uint32_t h, VariantArray&) {
        // QTreeWidget::clear deletes every item, so each node's handle is released.
        treeOfItems(h)->clear();
        return Variant();
    });
    nodes->addMethod(QStringLiteral("function GetFirstNode: TTreeNode"), [treeOfItems](std::uint32_t h, VariantArray&) {
        // An empty tree answers nil, since topLevelItem(0) is null.
        return nodeResult(treeOfItems(h)->topLevelItem(0));
    });
    nodes->addProperty(QStringLiteral("Count"), QStringLiteral("Integer"),
                       [treeOfItems](std::uint32_t h) { return Variant(int(allNodes(treeOfItems(h)).size())); });
    nodes->addDefaultProperty(QStringLiteral("Item"), QStringLiteral("Integer"), kNodeClass,
                              [treeOfItems](std::uint32_t h, VariantArray& a, bool write) {
                                  // Item is read-only, so a write stops the script. A read indexes
                                  // the flat order of allNodes, which is rebuilt on every access.
                                  if (write) fail(QStringLiteral("Exception"), QStringLiteral("Property 'Item' is read-only"));
                                  const QList<QTreeWidgetItem*> all = allNodes(treeOfItems(h));
                                  const std::int64_t i = a.value(0).toInt64();
                                  if (i < 0 || i >= all.size()) outOfBounds(i);
                                  return nodeResult(all[qsizetype(i)]);
                              });
}

void registerTreeNodeClass(pascal::Engine& e)
{
    auto node = e.findClass(kNodeClass);
    if (!node) return;
    // The view has a single column, so Text is column 0.
    node->addProperty(
        QStringLiteral("Text"), QStringLiteral("string"), [](std::uint32_t h) { return Variant(self(h)->text(0)); },
        [](std::uint32_t h, const Variant& v) { self(h)->setText(0, v.toString()); });
    node->addProperty(QStringLiteral("Count"), QStringLiteral("Integer"), [](std::uint32_t h) { return Variant(self(h)->childCount()); });
    // Unlike TTreeNodes.Item, this indexes only the node's direct children.
    node->addIndexProperty(QStringLiteral("Item"), QStringLiteral("Integer"), kNodeClass,
                           [](std::uint32_t h, VariantArray& a, bool write) {
                               if (write) fail(QStringLiteral("Exception"), QStringLiteral("Property 'Item' is read-only"));
                               TreeNodeItem* n = self(h);
                               const std::int64_t i = a.value(0).toInt64();
                               if (i < 0 || i >= n->childCount()) outOfBounds(i);
                               return nodeResult(n->child(int(i)));
                           });
    node->addProperty(QStringLiteral("Parent"), kNodeClass, [](std::uint32_t h) { return nodeResult(self(h)->parent()); });
    node->addProperty(QStringLiteral("Level"), QStringLiteral("Integer"), [](std::uint32_t h) {
        int level = 0;
        // Root nodes are level 0, and each parent above adds one.
        for (QTreeWidgetItem* p = self(h)->parent(); p; p = p->parent()) ++level;
        return Variant(level);
    });
    node->addProperty(QStringLiteral("Index"), QStringLiteral("Integer"), [](std::uint32_t h) {
        TreeNodeItem* n = self(h);
        return Variant(n->parent() ? n->parent()->indexOfChild(n) : n->treeWidget()->indexOfTopLevelItem(n));
    });
    // True also shows the expand button on a node whose children a script adds in OnExpanding
    node->addProperty(
        QStringLiteral("HasChildren"), QStringLiteral("Boolean"),
        [](std::uint32_t h) {
            TreeNodeItem* n = self(h);
            return Variant(n->childCount() > 0 || n->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator);
        },
        [](std::uint32_t h, const Variant& v) {
            // False goes back to showing the button only when there are children, so a node that
            // has children still reads True.
            self(h)->setChildIndicatorPolicy(v.toBool() ? QTreeWidgetItem::ShowIndicator
                                                        : QTreeWidgetItem::DontShowIndicatorWhenChildless);
        });
    node->addProperty(
        QStringLiteral("Expanded"), QStringLiteral("Boolean"), [](std::uint32_t h) { return Variant(self(h)->isExpanded()); },
        [](std::uint32_t h, const Variant& v) {
            // Expanding asks OnExpanding, and guarded returns any error of that handler to the
            // script that set Expanded. Collapsing fires no event.
            guarded([&] {
                TreeNodeItem* n = self(h);
                if (v.toBool()) treeOf(n)->expandNode(n, false);
                else treeOf(n)->collapseNode(n, false);
                return Variant();
            });
        });
    node->addMethod(QStringLiteral("procedure Collapse(Recurse: Boolean)"), [](std::uint32_t h, VariantArray& a) {
        TreeNodeItem* n = self(h);
        // With Recurse, every descendant is closed too, with no handler asked.
        treeOf(n)->collapseNode(n, a.value(0).toBool());
        return Variant();
    });
    node->addMethod(QStringLiteral("procedure Delete"), [](std::uint32_t h, VariantArray&) {
        delete self(h);
        return Variant();
    });
    node->addMethod(QStringLiteral("function getNextSibling: TTreeNode"),
                    [](std::uint32_t h, VariantArray&) { return nodeResult(sibling(self(h), 1)); });
    node->addMethod(QStringLiteral("function getPrevSibling: TTreeNode"),
                    [](std::uint32_t h, VariantArray&) { return nodeResult(sibling(self(h), -1)); });
}

} // namespace

TreeNodeItem::~TreeNodeItem()
{
    // the children, deleted by the base class after this, take back their own
    if (handle_) HandleTable::instance().release(handle_);
}

// Handles are made lazily, so nodes a script never reaches take no table entry.
Handle TreeNodeItem::handle()
{
    // a table cleared since keeps no handle of ours: the node takes a new one
    if (!handle_ || treeNode(handle_) != this) handle_ = HandleTable::instance().add(static_cast<void*>(this), kNodeClass);
    return handle_;
}

TreeNodeItem* treeNode(Handle h)
{
    return static_cast<TreeNodeItem*>(HandleTable::instance().pointer(h, kNodeClass));
}

Variant nodeResult(QTreeWidgetItem* node)
{
    // Items of any type other than TreeNodeItem answer nil, so a plain QTreeWidgetItem never gets
    // a handle.
    auto* n = node && node->type() == TreeNodeItem::Type ? static_cast<TreeNodeItem*>(node) : nullptr;
    return Variant::object(n ? n->handle() : 0);
}

// One column and no header, since a node's Text is column 0.
TTreeView::TTreeView(QWidget* parent) : QTreeWidget(parent), items_(new TTreeNodes(this))
{
    setHeaderHidden(true);
    setColumnCount(1);
    // Every expansion, including ones made through setExpanded, reaches expanded(); opening_ tells
    // it which ones were already allowed.
    connect(this, &QTreeWidget::itemExpanded, this, &TTreeView::expanded);
}

bool TTreeView::allowExpansion(QTreeWidgetItem* node)
{
    // The second argument is the handler's allow flag, starting True. The value is read back from
    // args after the handler runs.
    VariantArray args{nodeResult(node), Variant(true)};
    // a frame of its own, so that an error of the handler comes back here
    // and the node stays closed
    guarded([&] { return Variant(fireScriptEvent(this, QStringLiteral("OnExpanding"), args)); });
    return args.value(1).toBool();
}

void TTreeView::expandNode(QTreeWidgetItem* node, bool recurse)
{
    // The handle is taken before the handler runs, so afterwards the node can be looked up again
    // to see whether it still exists.
    const Handle h = static_cast<TreeNodeItem*>(node)->handle();
    const QPointer<TTreeView> self(this);
    // A node with no children and no forced button has nothing to open, so no handler is asked.
    const bool opens = node->childCount() > 0 || node->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator;
    if (opens && !node->isExpanded()) {
        const bool allowed = allowExpansion(node);
        // the handler may have deleted the node or the tree
        if (!self || !treeNode(h)) return;
        if (allowed) {
            // opening_ keeps the expanded() slot, which setExpanded triggers, from asking the
            // handler a second time.
            opening_ = true;
            node->setExpanded(true);
            opening_ = false;
        }
    }
    if (!recurse) return;
    // Children are collected as handles after the handler ran, so nodes it added are included.
    // Each is looked up again before use, because an earlier child's handler may delete or move
    // it.
    QList<Handle> children;
    for (int i = 0; i < node->childCount(); ++i) children << static_cast<TreeNodeItem*>(node->child(i))->handle();
    for (Handle c : children) {
        if (!self) return;
        if (TreeNodeItem* child = treeNode(c); child && child->treeWidget() == this) expandNode(child, true);
    }
}

void TTreeView::collapseNode(QTreeWidgetItem* node, bool recurse)
{
    // Collapsing asks no handler.
    node->setExpanded(false);
    if (recurse)
        for (int i = 0; i < node->childCount(); ++i) collapseNode(node->child(i), true);
}

void TTreeView::expanded(QTreeWidgetItem* node)
{
    // opened by a click or a key: asked now, and closed again when refused
    if (opening_) return;
    const Handle h = static_cast<TreeNodeItem*>(node)->handle();
    const QPointer<TTreeView> self(this);
    // An error in the handler counts as a refusal: allowed stays false and the node is closed
    // again.
    bool allowed = false;
    try {
        allowed = allowExpansion(node);
    } catch (const pascal::ScriptError& e) {
        // no script waits for this answer: the error goes to the error handler
        if (pascal::Binding* binding = projectBinding()) binding->reportError(e);
    }
    // The tree itself may be gone after the handler ran; in that case nothing is touched.
    if (allowed || !self) return;
    if (TreeNodeItem* n = treeNode(h); n && n->treeWidget() == this) {
        opening_ = true;
        n->setExpanded(false);
        opening_ = false;
    }
}

// Binds the three classes; each step skips a class the engine does not know.
void registerTreeView(pascal::Engine& e)
{
    registerTreeViewClass(e);
    registerTreeNodesClass(e);
    registerTreeNodeClass(e);
}

namespace api {

namespace {
// Used by the route members, with the same failure as self.
TreeNodeItem* callNode(ApiCall& c)
{
    TreeNodeItem* n = treeNode(c.instance);
    if (!n) fail(QStringLiteral("Exception"), HandleTable::instance().lookupError(c.instance, kNodeClass));
    return n;
}

// With Recurse, each descendant is opened too, and OnExpanding is asked for each node as in
// expandNode.
void expand(ApiCall& c)
{
    TreeNodeItem* n = callNode(c);
    treeOf(n)->expandNode(n, c.arg(0).toBool());
}

// takeChildren detaches the children before qDeleteAll deletes them, and each destructor releases
// its node's handle.
void deleteChildren(ApiCall& c) { qDeleteAll(callNode(c)->takeChildren()); }

void firstChild(ApiCall& c)
{
    TreeNodeItem* n = callNode(c);
    c.result = nodeResult(n->childCount() ? n->child(0) : nullptr);
}

void selected(ApiCall& c) { c.result = Variant(callNode(c)->isSelected()); }

void setSelected(ApiCall& c)
{
    TreeNodeItem* n = callNode(c);
    // True makes the node the tree's current item; False only deselects this node.
    if (c.arg(0).toBool()) n->treeWidget()->setCurrentItem(n);
    else n->setSelected(false);
}
} // namespace

// These members are registered through Members, so each runs through its route for the node's
// class rather than being bound directly.
void treeNodeMembers(Members& c)
{
    c.method("procedure Expand(Recurse: Boolean)", expand);
    c.method("procedure DeleteChildren", deleteChildren);
    c.method("function getFirstChild: TTreeNode", firstChild);
    c.property("Selected", "Boolean", selected, setSelected);
}

} // namespace api

} // namespace kestro
