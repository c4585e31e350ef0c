/*
 * Runs the modal report designer: named actions in a menu and toolbar, a property panel, page tabs
 * over a stack holding a canvas and a script editor, and a data tree. The widgets live in a Body
 * that buildBody makes; the destructor clears it and parks it in keptBody() for the next window,
 * and connectBody wires each window's own slots to it. Every edit is aboutToChange(), which
 * records a saved snapshot in history_, then the model change, then changed(), which rebuilds the
 * canvas and inspector. Undo and redo reload a snapshot through restore(). syncScript writes the
 * script tab's text back to the report before anything reads, saves or runs it.
 */
#include "platform/report_designer/ReportDesigner.h"

#include "platform/ui/Ui.h"
#include "platform/report/Report.h"
#include "platform/report_designer/DataTree.h"
#include "platform/report_designer/DesignCanvas.h"
#include "platform/report_designer/MemoEditor.h"
#include "platform/report_designer/PropertyPanel.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextBlock>
#include <QToolBar>
#include <QVBoxLayout>

namespace kestro::report::design {

namespace {

const QString kCaption = QStringLiteral("Report designer");
const QString kFilter = QStringLiteral("Report (*.fr3);;All files (*)");

// A built-in palette entry, whose letter is drawn as its icon.
struct PaletteKind {
    const char* className;
    const char* caption;
    const char* letter;
};

// The kinds the engine draws itself; registered classes follow.
const PaletteKind kBuiltIn[] = {
    {"TfrxMemoView", "Text", "A"},        {"TfrxSysMemoView", "System text", "S"},
    {"TfrxPictureView", "Picture", "P"},  {"TfrxLineView", "Line", "/"},
    {"TfrxShapeView", "Shape", "O"},      {"TfrxCheckBoxView", "Check box", "x"},
    {"TfrxBarCodeView", "Barcode", "|"},
};

// Drawn once for the process: every designer window shows the same palette.
// Kept to the end, never destroyed after the application that drew them.
QIcon letterIcon(const QString& letter)
{
    static auto& drawn = *new QHash<QString, QIcon>;
    // Icons are looked up by letter; the first request for a letter draws it.
    if (const auto it = drawn.constFind(letter); it != drawn.constEnd()) return *it;
    // The icon is a 16 by 16 transparent pixmap with a dark blue outline and the letter centred in
    // bold, 11 pixels high.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::darkBlue);
    p.drawRect(0, 0, 15, 15);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, letter);
    p.end();
    // insert returns an iterator to the stored icon, and that icon is what is returned.
    return drawn.insert(letter, QIcon(pm)).value();
}

QAction* added(QWidget* menu, QAction* a)
{
    menu->addAction(a);
    return a;
}

// CR LF becomes LF for the script editor. syncScript compares against this form and turns LF back
// into CR LF when it writes.
QString scriptForEditor(QString s) { return s.replace(QLatin1String("\r\n"), QLatin1String("\n")); }

} // namespace

void designReport(TfrxReport& report, const DesignerOptions& options)
{
    // exec runs the window modally. The window is destroyed on return, and its destructor may park
    // the widgets.
    DesignerWindow w(report, options, options.owner);
    w.exec();
}

// ---------------------------------------------------------------- widgets

// Building the widgets is most of what opening the designer costs, so the
// last closed window's are kept, cleared, for the next window. One set is
// kept; windows open at the same time build their own.
struct DesignerWindow::Body {
    QWidget* root = nullptr;
    DesignCanvas* canvas = nullptr;
    PropertyPanel* inspector = nullptr;
    DataTree* tree = nullptr;
    QPlainTextEdit* script = nullptr;
    QTabBar* tabs = nullptr;
    QStackedWidget* stack = nullptr;
    QLabel* status = nullptr;
    QSplitter* split = nullptr;
    // Keyed by object name. The names' prefixes ("band", "insert") tell connectBody what each
    // action does.
    QHash<QString, QAction*> actions;
    // Compared with paletteClasses() when a window opens; a kept body whose list differs is thrown
    // away and rebuilt.
    QStringList palette;   // the registered classes the palette shows
    QObject* app = nullptr; // the application they were made under
};

namespace {

// Never destroyed: kept widgets outlive nothing but the application, which
// does not delete windows either.
DesignerWindow::Body*& keptBody()
{
    static DesignerWindow::Body* kept = nullptr;
    return kept;
}

QStringList paletteClasses()
{
    QStringList out;
    // Each class becomes name/description/image cache key, so a changed description or a new image
    // makes the list differ.
    for (const ObjectClass& c : objectClasses())
        out << c.className + u'/' + c.description + u'/' + QString::number(c.paletteImage.cacheKey());
    return out;
}

// Starting widths for the inspector, the centre and the tree, in splitter order.
void setSplitSizes(QSplitter* split) { split->setSizes({280, 700, 220}); }

// Each tab added lays out all tabs again, and each window gets a new bar
// showing mostly the same page names: a name is measured once for the
// process, per font and style.
class PageTabBar : public QTabBar {
protected:
    QSize tabSizeHint(int index) const override
    {
        QHash<QString, QSize>& sizes = measured();
        // The look prefix is built lazily from the font key and the style's address. It is cleared
        // again by a font or style change.
        if (look_.isEmpty()) look_ = font().key() + u'\n' + QString::number(quintptr(style())) + u'\n';
        const QString key = look_ + tabText(index);
        if (const auto it = sizes.constFind(key); it != sizes.constEnd()) return *it;
        // The first measurement of a text in a given look is stored and reused by every bar.
        return sizes.insert(key, QTabBar::tabSizeHint(index)).value();
    }
    void changeEvent(QEvent* e) override
    {
        // A font or style change clears the whole shared table, not only this bar's entries.
        if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) {
            look_.clear();
            measured().clear();
        }
        QTabBar::changeEvent(e);
    }

private:
    mutable QString look_; // the font and style the sizes are measured in
    // Kept to the end, never destroyed after the application.
    static QHash<QString, QSize>& measured()
    {
        static auto& sizes = *new QHash<QString, QSize>;
        return sizes;
    }
};

QTabBar* pageTabBar()
{
    auto* tabs = new PageTabBar;
    // Not expanding keeps each tab at its hinted width instead of stretching tabs to fill the bar.
    tabs->setExpanding(false);
    return tabs;
}

} // namespace

DesignerWindow::DesignerWindow(TfrxReport& report, const DesignerOptions& options, QWidget* parent)
    : QDialog(parent), report_(report), options_(options)
{
    setObjectName(QStringLiteral("frxDesignerForm"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1200, 800);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    Body*& kept = keptBody();
    // A kept body from another application instance, or one whose palette classes changed, is
    // dropped. Its widgets are deleted only when they were made under the current application.
    if (kept && (kept->app != QCoreApplication::instance() || kept->palette != paletteClasses())) {
        if (kept->app == QCoreApplication::instance()) delete kept->root;
        delete kept;
        kept = nullptr;
    }
    // Taking the kept body empties the slot, so a second window opened at the same time builds its
    // own.
    body_.reset(kept ? std::exchange(kept, nullptr) : buildBody().release());
    canvas_ = body_->canvas;
    inspector_ = body_->inspector;
    tree_ = body_->tree;
    script_ = body_->script;
    tabs_ = body_->tabs;
    stack_ = body_->stack;
    status_ = body_->status;
    actions_ = body_->actions;
    // The splitter sizes are reset for every window, kept widgets included.
    setSplitSizes(body_->split);
    layout->addWidget(body_->root);
    // This must follow the field copies above, because connectBody uses canvas_, inspector_, tabs_
    // and actions_.
    connectBody();

    // When saving is forbidden, both save actions are disabled and the hint is shown as their
    // tooltip and in the status line.
    if (!options_.saveAllowed) {
        const QString hint = options_.saveDeniedHint.isEmpty() ? QStringLiteral("Saving report files is not allowed.")
                                                               : options_.saveDeniedHint;
        for (const char* name : {"fileSave", "fileSaveAs"}) {
            action(QLatin1String(name))->setEnabled(false);
            action(QLatin1String(name))->setToolTip(hint);
        }
        status_->setText(hint);
    }
    tree_->setReport(&report_);
    // Shows the first tab. With no pages this is the Code tab.
    showPages(0);
    updateTitle();
}

DesignerWindow::~DesignerWindow()
{
    Body*& kept = keptBody();
    // Nothing is parked when a body is already kept, while the application closes or is gone, or
    // off the application's thread.
    if (kept || QCoreApplication::closingDown() || !QCoreApplication::instance()
        || thread() != QCoreApplication::instance()->thread())
        return;
    // nothing of this window may reach the kept widgets or be reached from them
    for (QObject* from : {static_cast<QObject*>(canvas_), static_cast<QObject*>(inspector_), static_cast<QObject*>(tabs_)})
        disconnect(from, nullptr, this, nullptr);
    // Only connections to this window are removed. Connections from actions to the old canvas go
    // with that canvas when it is deleted below.
    for (QAction* a : std::as_const(actions_)) disconnect(a, nullptr, this, nullptr);
    // A canvas and a tab bar are cheap to make, and new ones have no page,
    // scroll or mouse state left; taking tabs away one by one is not cheap.
    auto* canvas = new DesignCanvas;
    // The new canvas goes in front of the old one and is made current before the old one is
    // deleted.
    stack_->insertWidget(0, canvas);
    stack_->setCurrentWidget(canvas);
    auto* tabs = pageTabBar();
    // The new tab bar is inserted at the top of the centre layout, above the stack, before the old
    // bar is deleted.
    static_cast<QBoxLayout*>(tabs_->parentWidget()->layout())->insertWidget(0, tabs);
    inspector_->setNode(nullptr);
    inspector_->setDataSetNames({});
    tree_->setReport(nullptr);
    script_->clear();
    status_->clear();
    // Actions return to their built state: enabled, palette entries unchecked, save tooltips empty
    // and snapping on.
    for (QAction* a : std::as_const(actions_)) {
        a->setEnabled(true);
        if (a->objectName().startsWith(QLatin1String("insert"))) a->setChecked(false);
    }
    for (const char* name : {"fileSave", "fileSaveAs"}) action(QLatin1String(name))->setToolTip({});
    action(QStringLiteral("snapToGrid"))->setChecked(true);
    delete std::exchange(body_->canvas, canvas);
    delete std::exchange(body_->tabs, tabs);
    // Detached from the dialog, so deleting the window does not delete the parked widgets.
    body_->root->setParent(nullptr);
    kept = body_.release();
}

QAction* DesignerWindow::makeAction(Body& b, const QString& name, const QString& text, const QKeySequence& key)
{
    // Actions are parented to root, so they stay with a kept body.
    auto* a = new QAction(text, b.root);
    a->setObjectName(name);
    if (!key.isEmpty()) a->setShortcut(key);
    b.actions.insert(name, a);
    return a;
}

// Returns null for a name that was never made.
QAction* DesignerWindow::action(const QString& name) const { return actions_.value(name); }

std::unique_ptr<DesignerWindow::Body> DesignerWindow::buildBody()
{
    auto made = std::make_unique<Body>();
    Body& b = *made;
    // The application and palette list are recorded for the check made when the next window takes
    // the kept body.
    b.app = QCoreApplication::instance();
    b.palette = paletteClasses();
    b.root = new QWidget;
    b.canvas = new DesignCanvas;
    b.inspector = new PropertyPanel;
    b.tree = new DataTree;
    b.script = new QPlainTextEdit;
    b.tabs = pageTabBar();
    b.stack = new QStackedWidget;
    b.status = new QLabel;
    auto* layout = new QVBoxLayout(b.root);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QMenuBar(b.root);
    layout->setMenuBar(bar);
    buildMenus(b, bar);

    b.script->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    b.script->setLineWrapMode(QPlainTextEdit::NoWrap);
    b.stack->addWidget(b.canvas);
    // The canvas and the script editor share the stack; showPage switches between them by widget.
    b.stack->addWidget(b.script);
    auto* centre = new QWidget;
    auto* cl = new QVBoxLayout(centre);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(0);
    cl->addWidget(b.tabs);
    cl->addWidget(b.stack);
    b.split = new QSplitter;
    b.split->addWidget(b.inspector);
    b.split->addWidget(centre);
    b.split->addWidget(b.tree);
    // Only the centre column takes extra width when the window grows.
    b.split->setStretchFactor(1, 1);
    layout->addWidget(b.split, 1);
    b.status->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(b.status);
    return made;
}

void DesignerWindow::buildMenus(Body& b, QMenuBar* bar)
{
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    added(file, makeAction(b, QStringLiteral("fileNew"), QStringLiteral("&New"), QKeySequence::New));
    added(file, makeAction(b, QStringLiteral("fileOpen"), QStringLiteral("&Open..."), QKeySequence::Open));
    added(file, makeAction(b, QStringLiteral("fileSave"), QStringLiteral("&Save"), QKeySequence::Save));
    added(file, makeAction(b, QStringLiteral("fileSaveAs"), QStringLiteral("Save &as..."), QKeySequence::SaveAs));
    file->addSeparator();
    added(file, makeAction(b, QStringLiteral("filePreview"), QStringLiteral("Pre&view"), QKeySequence(Qt::CTRL | Qt::Key_P)));
    file->addSeparator();
    added(file, makeAction(b, QStringLiteral("fileClose"), QStringLiteral("&Close")));

    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    added(edit, makeAction(b, QStringLiteral("editUndo"), QStringLiteral("&Undo"), QKeySequence::Undo));
    added(edit, makeAction(b, QStringLiteral("editRedo"), QStringLiteral("&Redo"), QKeySequence(Qt::CTRL | Qt::Key_Y)));
    edit->addSeparator();
    added(edit, makeAction(b, QStringLiteral("editCopy"), QStringLiteral("&Copy"), QKeySequence::Copy));
    added(edit, makeAction(b, QStringLiteral("editPaste"), QStringLiteral("&Paste"), QKeySequence::Paste));
    // "Del" appears only in the menu text; the key has no shortcut here.
    added(edit, makeAction(b, QStringLiteral("editDelete"), QStringLiteral("&Delete\tDel")));
    added(edit, makeAction(b, QStringLiteral("editText"), QStringLiteral("Edit &text...")));
    // Shortcuts fire only while focus is inside a widget that carries the actions.
    for (QAction* a : edit->actions()) a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The keys act where the editing happens, on the page and in the
    // inspector; a text being typed (the script, a value) keeps its own.
    b.stack->addActions(edit->actions());
    b.inspector->addActions(edit->actions());

    QMenu* report = bar->addMenu(QStringLiteral("&Report"));
    added(report, makeAction(b, QStringLiteral("pageAdd"), QStringLiteral("Add &page")));
    added(report, makeAction(b, QStringLiteral("pageDelete"), QStringLiteral("&Delete page")));
    report->addSeparator();
    added(report, makeAction(b, QStringLiteral("scriptCheck"), QStringLiteral("&Check script"), QKeySequence(Qt::CTRL | Qt::Key_F9)));
    QAction* snap = makeAction(b, QStringLiteral("snapToGrid"), QStringLiteral("&Snap to grid"));
    snap->setCheckable(true);
    snap->setChecked(true);
    report->addAction(snap);

    QMenu* bands = bar->addMenu(QStringLiteral("&Band"));
    for (const BandKind& k : bandKinds())
        added(bands, makeAction(b, QStringLiteral("band") + QLatin1String(k.className), QLatin1String(k.caption)));

    auto* tools = new QToolBar(b.root);
    tools->setIconSize(QSize(16, 16));
    // The toolbar is the first widget in root's layout, below the menu bar and above the splitter
    // that buildBody adds next.
    static_cast<QVBoxLayout*>(b.root->layout())->addWidget(tools);
    for (const char* name : {"fileNew", "fileOpen", "fileSave", "filePreview", "editUndo", "editRedo"})
        tools->addAction(b.actions.value(QLatin1String(name)));
    tools->addSeparator();
    auto* group = new QActionGroup(b.root);
    // At most one palette entry is checked at a time, and the checked one can be unchecked, which
    // leaves none.
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    const auto paletteEntry = [&](const QString& cls, const QString& caption, const QIcon& icon) {
        // Named "insert" plus the class name; connectBody takes the class back with mid(6).
        QAction* a = makeAction(b, QStringLiteral("insert") + cls, caption);
        a->setIcon(icon);
        a->setCheckable(true);
        a->setToolTip(caption);
        group->addAction(a);
        tools->addAction(a);
    };
    for (const PaletteKind& k : kBuiltIn)
        paletteEntry(QLatin1String(k.className), QLatin1String(k.caption), letterIcon(QLatin1String(k.letter)));
    for (const ObjectClass& c : objectClasses())
        paletteEntry(c.className, c.description.isEmpty() ? c.className : c.description,
                     c.paletteImage.isNull() ? letterIcon(QStringLiteral("?")) : QIcon(QPixmap::fromImage(c.paletteImage)));
}

// What the widgets do for this window; the kept widgets are connected again
// by the next one.
void DesignerWindow::connectBody()
{
    connect(canvas_, &DesignCanvas::aboutToChange, this, &DesignerWindow::aboutToChange);
    connect(canvas_, &DesignCanvas::changed, this, &DesignerWindow::changed);
    connect(canvas_, &DesignCanvas::selectionChanged, this, &DesignerWindow::selectionChanged);
    connect(canvas_, &DesignCanvas::editText, this, &DesignerWindow::editMemoText);
    // Placing an object unchecks every palette entry, so the next click selects instead of
    // inserting.
    connect(canvas_, &DesignCanvas::placed, this, [this] {
        for (QAction* a : std::as_const(actions_))
            if (a->objectName().startsWith(QLatin1String("insert"))) a->setChecked(false);
    });
    connect(inspector_, &PropertyPanel::aboutToChange, this, &DesignerWindow::aboutToChange);
    connect(inspector_, &PropertyPanel::written, this, [this](const QString& name) {
        // Property writes on a page node are passed to applyPaper with the written name.
        if (Node* n = inspector_->node(); n && isPage(*n)) applyPaper(*n, name);
    });
    // The inspector's rows are made again after the edit that changed them has ended.
    connect(inspector_, &PropertyPanel::changed, this, &DesignerWindow::changed, Qt::QueuedConnection);
    connect(tabs_, &QTabBar::currentChanged, this, &DesignerWindow::showPage);
    // Del is the canvas's own key: here it would also take it from the inspector.
    connect(action(QStringLiteral("editDelete")), &QAction::triggered, canvas_, &DesignCanvas::deleteSelection);
    connect(action(QStringLiteral("snapToGrid")), &QAction::toggled, canvas_, &DesignCanvas::setSnapToGrid);

    const auto on = [this](const char* name, auto slot) { connect(action(QLatin1String(name)), &QAction::triggered, this, slot); };
    on("fileNew", [this] { newReport(); });
    on("fileOpen", [this] { openReport(); });
    on("fileSave", [this] { save(); });
    on("fileSaveAs", [this] { saveAs(); });
    on("filePreview", [this] { preview(); });
    on("fileClose", [this] { close(); });
    on("editUndo", [this] { undo(); });
    on("editRedo", [this] { redo(); });
    on("editCopy", [this] { copy(); });
    on("editPaste", [this] { paste(); });
    on("editText", [this] {
        // Editing text needs exactly one selected object.
        if (canvas_->selection().size() == 1) editMemoText(canvas_->selection().first());
    });
    on("pageAdd", [this] { addPage(); });
    on("pageDelete", [this] { deletePage(); });
    on("scriptCheck", [this] { checkScript(); });
    for (QAction* a : std::as_const(actions_)) {
        const QString name = a->objectName();
        if (name.startsWith(QLatin1String("band"))) {
            const QString cls = name.mid(4);
            connect(a, &QAction::triggered, this, [this, cls] { addBand(cls); });
        } else if (name.startsWith(QLatin1String("insert"))) {
            const QString cls = name.mid(6);
            connect(a, &QAction::toggled, this, [this, cls](bool on) {
                // Unchecking an entry clears the insert class only if that entry still owns it, so
                // it does not undo a class another entry just set.
                if (on) canvas_->setInsertClass(cls);
                else if (canvas_->insertClass() == cls) canvas_->setInsertClass({});
            });
        }
    }
}

// ---------------------------------------------------------------- pages

QVector<Node*> DesignerWindow::pages() const
{
    QVector<Node*> out;
    // Report pages and dialog pages in model order. A tab's index is its index in this list.
    for (auto& c : report_.model().children)
        if (isPage(*c) || c->className == u"TfrxDialogPage") out.append(c.get());
    return out;
}

void DesignerWindow::showPages(int current)
{
    // Signals are blocked so rebuilding the tabs does not call showPage once for every added tab.
    QSignalBlocker block(tabs_);
    while (tabs_->count()) tabs_->removeTab(0);
    for (Node* p : pages()) tabs_->addTab(p->name().isEmpty() ? p->className : p->name());
    // The Code tab is always last; showPage treats any tab past the page list as the script.
    tabs_->addTab(QStringLiteral("Code"));
    // under the main window's forms the layout otherwise gives the bar no height
    tabs_->setMinimumHeight(tabs_->sizeHint().height());
    // The index is clamped to the tabs: for example, 5 with three tabs becomes 2, the Code tab.
    current = std::clamp(current, 0, tabs_->count() - 1);
    tabs_->setCurrentIndex(current);
    block.unblock();
    // Called directly because currentChanged was blocked while the tabs were rebuilt.
    showPage(current);
}

void DesignerWindow::showPage(int tab)
{
    const QVector<Node*> list = pages();
    if (tab >= list.size()) {
        // The script is reloaded from the report, and scriptShown_ records what was shown so
        // syncScript can tell an edit.
        script_->setPlainText(scriptForEditor(report_.ScriptText()));
        scriptShown_ = script_->toPlainText();
        stack_->setCurrentWidget(script_);
        canvas_->setPage(nullptr);
        // On the Code tab the inspector shows the report's root node.
        inspector_->setNode(&report_.model());
        updateActions();
        return;
    }
    // Leaving the Code tab writes any script edit back first.
    syncScript();
    stack_->setCurrentWidget(canvas_);
    // the canvas tells of its new, empty selection: the inspector follows from there
    canvas_->setPage(list[tab], !isPage(*list[tab]));
}

void DesignerWindow::addPage()
{
    aboutToChange();
    Node* made = design::addPage(report_.model());
    changed();
    // The new page's tab is found by its position in pages().
    showPages(int(pages().indexOf(made)));
}

void DesignerWindow::deletePage()
{
    Node* page = canvas_->page();
    int reportPages = 0;
    // Only report pages are counted; dialog pages can always be deleted.
    for (Node* p : pages()) reportPages += isPage(*p);
    if (!page) return;
    if (isPage(*page) && reportPages < 2) {
        Ui::message(kCaption, QStringLiteral("A report needs at least one page."), MsgIcon::Information, MsgOk, this);
        return;
    }
    const int at = tabs_->currentIndex();
    aboutToChange();
    auto& kids = report_.model().children;
    // The erased node is destroyed together with its unique_ptr.
    kids.erase(std::remove_if(kids.begin(), kids.end(), [page](auto& c) { return c.get() == page; }), kids.end());
    canvas_->setPage(nullptr);
    changed();
    // Shows the tab before the deleted one; deleting tab 0 shows the new tab 0.
    showPages(std::max(0, at - 1));
}

void DesignerWindow::addBand(const QString& className)
{
    Node* page = canvas_->page();
    if (!page || !isPage(*page)) {
        Ui::message(kCaption, QStringLiteral("Choose a report page first."), MsgIcon::Information, MsgOk, this);
        return;
    }
    aboutToChange();
    Node* band = design::addBand(*page, className);
    changed();
    // The new band is selected, so the inspector shows it.
    canvas_->setSelection({band});
}

// ---------------------------------------------------------------- changes

void DesignerWindow::aboutToChange() { history_.record(saveReport(report_.model())); }

void DesignerWindow::changed()
{
    // The canvas is rebuilt only when it is showing. selectionChanged then refreshes the inspector
    // and the action states.
    modified_ = true;
    if (stack_->currentWidget() == canvas_) canvas_->rebuild();
    selectionChanged();
    updateTitle();
}

void DesignerWindow::restore(const QByteArray& state)
{
    // An empty state means there was nothing to undo or redo.
    if (state.isEmpty()) return;
    QStringList names;
    // The selection is kept by name, because reloading replaces every node.
    for (Node* n : canvas_->selection()) names << n->name();
    const int tab = tabs_->currentIndex();
    // The canvas and inspector let go of the old nodes before LoadFromText replaces them.
    canvas_->setPage(nullptr);
    inspector_->setNode(nullptr);
    report_.LoadFromText(state, QStringLiteral("undo"));
    modified_ = true;
    showPages(tab);
    QList<Node*> again;
    for (const QString& n : names)
        if (Node* found = report_.model().find(n)) again.append(found);
    // The selection is restored only when a page is shown, not on the Code tab.
    if (canvas_->page()) canvas_->setSelection(again);
    updateTitle();
}

void DesignerWindow::undo()
{
    // A pending script edit is recorded before undo takes the current state.
    syncScript();
    restore(history_.undo(saveReport(report_.model())));
}

void DesignerWindow::redo() { restore(history_.redo(saveReport(report_.model()))); }

void DesignerWindow::syncScript()
{
    const QString shown = script_->toPlainText();
    // Returns when nothing changed: another tab is showing with the script untouched, or the text
    // matches what was shown or the report's own script.
    if (stack_->currentWidget() != script_ && shown == scriptShown_) return;
    if (shown == scriptShown_ || shown == scriptForEditor(report_.ScriptText())) return;
    QString text = shown;
    // Lines go back to CR LF, as report files keep them.
    text.replace(u'\n', QLatin1String("\r\n"));
    aboutToChange();
    report_.setScriptText(text);
    // The written text becomes the new baseline for later comparisons.
    scriptShown_ = shown;
    modified_ = true;
    updateTitle();
}

void DesignerWindow::selectionChanged()
{
    const QList<Node*>& sel = canvas_->selection();
    QStringList names;
    // The data set names are refreshed on every selection change.
    for (TfrxDBDataset* ds : report_.dataSets()) names << ds->UserName();
    inspector_->setDataSetNames(names);
    if (stack_->currentWidget() == script_) inspector_->setNode(&report_.model());
    else inspector_->setNode(sel.size() == 1 ? sel.first() : sel.isEmpty() ? canvas_->page() : nullptr);
    updateActions();
}

void DesignerWindow::updateActions()
{
    const bool any = !canvas_->selection().isEmpty();
    action(QStringLiteral("editUndo"))->setEnabled(history_.canUndo());
    action(QStringLiteral("editRedo"))->setEnabled(history_.canRedo());
    action(QStringLiteral("editCopy"))->setEnabled(any);
    action(QStringLiteral("editDelete"))->setEnabled(any);
    action(QStringLiteral("editPaste"))->setEnabled(!clipboard_.isEmpty());
}

void DesignerWindow::updateTitle()
{
    const QString file = report_.FileName().isEmpty() ? QStringLiteral("(new report)") : report_.FileName();
    // For example: "Report designer - sales.fr3 *" while there are unsaved changes.
    setWindowTitle(QStringLiteral("%1 - %2%3").arg(kCaption, file, modified_ ? QStringLiteral(" *") : QString()));
}

// ---------------------------------------------------------------- editing

void DesignerWindow::copy()
{
    TfrxReport holder; // a report of only the copied objects
    // The holder is emptied first, so only the copied objects are saved.
    holder.model().children.clear();
    for (Node* n : canvas_->selection()) {
        // Bands are never copied; only the objects placed on them are.
        if (isBand(*n)) continue;
        Node* root = &holder.model();
        auto copy = cloneNode(*n, *root);
        // The copy is given the original's Name.
        copy->set(QStringLiteral("Name"), n->name());
        copy->parent = root;
        root->children.push_back(std::move(copy));
    }
    // Copying only bands leaves the clipboard empty, which disables Paste.
    clipboard_ = holder.model().children.empty() ? QByteArray() : saveReport(holder.model());
    updateActions();
}

void DesignerWindow::paste()
{
    Node* page = canvas_->page();
    if (clipboard_.isEmpty() || !page || !isPage(*page)) return;
    Node* band = nullptr;
    if (!canvas_->selection().isEmpty()) {
        Node* s = canvas_->selection().first();
        // The target band is the selected band, or the parent of the first selected object.
        band = isBand(*s) ? s : s->parent;
    }
    // Otherwise the page's first band is used, and with no band nothing is pasted.
    if (!band || !isBand(*band))
        for (auto& c : page->children)
            if (isBand(*c)) {
                band = c.get();
                break;
            }
    if (!band) return;
    LoadResult copied = loadReportText(clipboard_, QStringLiteral("clipboard"));
    // A clipboard that does not load leaves the report untouched, with no undo step recorded.
    if (!copied.root) return;
    aboutToChange();
    QList<Node*> made;
    for (auto& c : copied.root->children) {
        auto fresh = cloneNode(*c, report_.model());
        fresh->parent = band;
        // Each pasted object is moved two grid steps right and down from where it was copied.
        setRect(*fresh, rectOf(*fresh).translated(2 * DesignCanvas::kGrid, 2 * DesignCanvas::kGrid));
        made.append(fresh.get());
        band->children.push_back(std::move(fresh));
    }
    changed();
    canvas_->setSelection(made);
}

void DesignerWindow::editMemoText(Node* memo)
{
    if (!memo) return;
    // Uses Memo.Text only when the node has that attribute and no Text; otherwise Text.
    const QString key = !memo->has(QStringLiteral("Text")) && memo->has(QStringLiteral("Memo.Text")) ? QStringLiteral("Memo.Text")
                                                                                                    : QStringLiteral("Text");
    MemoEditor editor(report_, memo->attr(key), this);
    // A cancelled dialog or unchanged text records no undo step.
    if (editor.exec() != QDialog::Accepted || editor.text() == memo->attr(key)) return;
    aboutToChange();
    memo->set(key, editor.text());
    changed();
}

// ---------------------------------------------------------------- file

bool DesignerWindow::askToSave()
{
    syncScript();
    // When saving is not allowed, the changes are dropped without asking.
    if (!modified_ || !options_.saveAllowed) return true;
    switch (Ui::message(kCaption, QStringLiteral("Save changes to the report?"), MsgIcon::Question,
                        MsgYes | MsgNo | MsgCancel, this, MsgYes)) {
    // Yes gives the result of save(), so a cancelled file dialog or a failed write also cancels.
    case MsgYes: return save();
    case MsgNo: return true;
    // Cancel, or closing the message box, stops the action that asked.
    default: return false;
    }
}

void DesignerWindow::newReport()
{
    if (!askToSave()) return;
    // the variables belong to the session that opened the designer
    std::unique_ptr<Node> variables;
    // The Variables node is taken out before the new report is made and put back first among the
    // root's children afterwards.
    auto& kids = report_.model().children;
    for (auto it = kids.begin(); it != kids.end(); ++it)
        if ((*it)->className == u"Variables") {
            variables = std::move(*it);
            kids.erase(it);
            break;
        }
    design::newReport(report_);
    if (variables) {
        variables->parent = &report_.model();
        report_.model().children.insert(report_.model().children.begin(), std::move(variables));
    }
    // The undo history belongs to the old report and is cleared.
    history_.clear();
    modified_ = false;
    tree_->refresh();
    showPages(0);
    updateTitle();
}

bool DesignerWindow::openReport(const QString& given)
{
    if (!askToSave()) return false;
    QString path = given;
    if (path.isEmpty()) path = Ui::openFileName(QStringLiteral("Open report"), options_.openDir, kFilter, this);
    if (path.isEmpty()) return false;
    // The canvas and inspector let go of the old nodes before loading replaces them.
    canvas_->setPage(nullptr);
    inspector_->setNode(nullptr);
    if (!report_.LoadFromFile(path)) {
        Ui::message(QStringLiteral("Error"), report_.errorText(), MsgIcon::Error, MsgOk, this);
        // After a failed load, the tabs are rebuilt from whatever the report holds now.
        showPages(0);
        return false;
    }
    history_.clear();
    modified_ = false;
    tree_->refresh();
    showPages(0);
    updateTitle();
    return true;
}

bool DesignerWindow::writeTo(const QString& path)
{
    syncScript();
    QString why;
    if (!report_.SaveToFile(path, &why)) {
        Ui::message(QStringLiteral("Error"),
                    QStringLiteral("The report could not be saved to %1: %2\nThe file there is unchanged.").arg(path, why),
                    MsgIcon::Error, MsgOk, this);
        return false;
    }
    // The file name and the modified flag change only after the write succeeds.
    report_.setFileName(path);
    modified_ = false;
    updateTitle();
    return true;
}

bool DesignerWindow::save()
{
    if (!options_.saveAllowed) return false;
    // A report with no file name goes through Save as.
    if (report_.FileName().isEmpty()) return saveAs();
    return writeTo(report_.FileName());
}

bool DesignerWindow::saveAs(const QString& given)
{
    if (!options_.saveAllowed) return false;
    QString path = given;
    if (path.isEmpty()) {
        // The dialog starts in saveDir when one is set, else in the current file's folder, else in
        // the default folder.
        const QString dir = !options_.saveDir.isEmpty() ? options_.saveDir
                          : report_.FileName().isEmpty() ? QString() : QFileInfo(report_.FileName()).absolutePath();
        path = Ui::saveFileName(QStringLiteral("Save report as"), dir, kFilter, this);
    }
    if (path.isEmpty()) return false;
    // A path with no suffix gets ".fr3": "sales" becomes "sales.fr3", while "sales.txt" stays as
    // it is.
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".fr3");
    return writeTo(path);
}

void DesignerWindow::preview()
{
    syncScript();
    // An error is shown only when ShowReport fails and leaves an error text.
    if (!report_.ShowReport() && !report_.errorText().isEmpty())
        Ui::message(QStringLiteral("Error"), report_.errorText(), MsgIcon::Error, MsgOk, this);
}

bool DesignerWindow::checkScript()
{
    syncScript();
    QString position, message;
    if (report_.CheckScript(position, message)) {
        status_->setText(QStringLiteral("The script compiles without errors."));
        return true;
    }
    // Selecting the Code tab runs showPage through currentChanged, which loads the synced script
    // into the editor.
    tabs_->setCurrentIndex(tabs_->count() - 1);
    // The position is "line:column", both counted from 1. For example, "3:5" puts the cursor in
    // block 2, four characters in, limited to that block's length.
    const QStringList lc = position.split(u':');
    if (lc.size() == 2) {
        const QTextBlock block = script_->document()->findBlockByNumber(std::max(0, lc[0].toInt() - 1));
        QTextCursor c(block);
        c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, std::clamp(lc[1].toInt() - 1, 0, block.length() - 1));
        script_->setTextCursor(c);
    }
    const QString text = QStringLiteral("Script error at %1: %2").arg(position, message);
    status_->setText(text);
    Ui::message(QStringLiteral("Error"), text, MsgIcon::Error, MsgOk, this);
    return false;
}

void DesignerWindow::closeEvent(QCloseEvent* e)
{
    // Closing is refused when the user cancels the save question or the save fails.
    if (askToSave()) e->accept();
    else e->ignore();
}

void DesignerWindow::reject()
{
    // Closing by Escape comes here and asks the same question.
    if (askToSave()) QDialog::reject();
}

} // namespace kestro::report::design
