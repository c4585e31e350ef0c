// The script API of forms, the generic control classes, Screen,
// Application and menus: their members with the code that serves them.

#include "controls/Events.h"
#include "controls/FormComponents.h"
#include "controls/TAForm.h"
#include "database/Globals.h"
#include "database/ShellServices.h"
#include "platform/desktop/Desktop.h"
#include "platform/pascal/binding/Binding.h"
#include "script/api/FormMembers.h"
#include "script/api/Members.h"
#include "script/api/Screen.h"
#include "script/api/ScriptObjects.h"
#include "script/api/system/WindowMessages.h"
#include "shell/FormBase.h"
#include "shell/User.h"

#include <QAction>
#include <QFileInfo>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QUrl>
#include <QWidget>

namespace kestro::api {

namespace {

Variant objectResult(QObject* o)
{
    if (!o) return Variant(0);
    return Variant(int(HandleTable::instance().add(o)));
}

QWidget* widget(ApiCall& c) { return qobject_cast<QWidget*>(c.object); }

bool isComponent(const QObject* o);

// The nearest ancestor (or itself) that is a control of the project: a
// control may sit inside a widget's inner parts (a page, a frame).
QWidget* nearestControl(QWidget* w)
{
    while (w && !w->isWindow() && !isComponent(w)) w = w->parentWidget();
    return w;
}

// A component of the project: named, and of a class scripts know (the
// widgets' own inner parts are neither).
bool isComponent(const QObject* o)
{
    return !o->objectName().isEmpty() && o->metaObject()->className()[0] == 'T';
}

// A project form owns its data controls; any other form the components it
// holds. Both own, besides, what scripts made with them as owner.
QList<QObject*> ownedComponents(QObject* o)
{
    if (auto* form = qobject_cast<TAForm*>(o)) return OwnedComponents(form);
    QList<QObject*> out;
    for (QObject* ch : o->findChildren<QObject*>())
        if (isComponent(ch) && !componentOwner(ch)) out << ch;
    return out + ScriptOwnedComponents(o);
}

QList<QWidget*> childControls(QWidget* w)
{
    QList<QWidget*> out;
    for (QWidget* ch : w->findChildren<QWidget*>())
        if (!ch->isWindow() && isComponent(ch) && ch->parentWidget() && nearestControl(ch->parentWidget()) == w) out << ch;
    return out;
}

int indexArg(const ApiCall& c) { return c.params.isEmpty() ? -1 : c.params[0].toInt(); }

template <class T> Variant at(const QList<T*>& list, int i) { return objectResult(i >= 0 && i < list.size() ? list[i] : nullptr); }

QScreen* primaryScreen() { return QGuiApplication::primaryScreen(); }

// Cursor values of the scripts: crDefault 0, crArrow -2, crHourGlass -11, ...
Qt::CursorShape cursorShape(int v)
{
    switch (v) {
    case -2: return Qt::ArrowCursor;
    case -3: return Qt::CrossCursor;
    case -4: return Qt::IBeamCursor;
    case -11: return Qt::WaitCursor;
    case -21: return Qt::PointingHandCursor;
    case -19: return Qt::BusyCursor;
    default: return Qt::ArrowCursor;
    }
}
int screenCursor = 0;


// ---------------------------------------------------------------- menus

QAction* action(ApiCall& c) { return qobject_cast<QAction*>(c.object); }

void menuClick(ApiCall& c) { if (QAction* a = action(c)) a->trigger(); }

void menuFind(ApiCall& c)
{
    QAction* a = action(c);
    if (!a || !a->menu()) return;
    const QString caption = c.arg(0).toString();
    QAction* found = nullptr;
    for (QAction* sub : a->menu()->actions())
        if (sub->text() == caption) { found = sub; break; }
    c.result = objectResult(found);
}

void menuHasParent(ApiCall& c) { if (QAction* a = action(c)) c.result = Variant(a->parent() != nullptr); }
void menuIsLine(ApiCall& c) { if (QAction* a = action(c)) c.result = Variant(a->isSeparator()); }

// A separator before the item (`after`: after it); the index it takes.
void insertLine(ApiCall& c, bool after)
{
    QAction* a = action(c);
    if (!a) return;
    QMenu* menu = a->menu();
    auto* item = qobject_cast<QAction*>(HandleTable::instance().object(c.arg(0).toHandle()));
    const int at = menu && item ? int(menu->actions().indexOf(item)) : -1;
    if (at < 0) throw pascal::ScriptError(QStringLiteral("EMenuError"), QStringLiteral("Sub-menu is not in menu"));
    const int index = after ? at + 1 : at;
    const QList<QAction*> items = menu->actions();
    if (index < items.size()) menu->insertSeparator(items[index]);
    else menu->addSeparator();
    c.result = Variant(index);
}
void insertLineBefore(ApiCall& c) { insertLine(c, false); }
void insertLineAfter(ApiCall& c) { insertLine(c, true); }

void closeMenu(ApiCall&)
{
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
}

// ---------------------------------------------------------------- controls

void bringToFront(ApiCall& c) { if (QWidget* w = widget(c)) w->raise(); }
void sendToBack(ApiCall& c) { if (QWidget* w = widget(c)) w->lower(); }

void clientToParent(ApiCall& c)
{
    QWidget* w = widget(c);
    if (!w || c.params.size() < 4) return;
    // a form's client point lies below its menu bar
    QWidget* area = clientAreaOf(w);
    const QPoint p = w->mapToParent(area->mapTo(w, QPoint(c.params[0].toInt(), c.params[1].toInt())));
    c.params[2] = Variant(p.x());
    c.params[3] = Variant(p.y());
}

void visible(ApiCall& c) { if (QWidget* w = widget(c)) c.result = Variant(w->isVisible() || !w->isHidden()); }
void setVisible(ApiCall& c) { if (QWidget* w = widget(c)) w->setVisible(c.params[0].toBool()); }

// The windowed controls below w in tab order (the focus chain the loader
// set up), then the one after or before `current` that can take the focus,
// round the end; null when none does.
QWidget* findNextControl(QWidget* w, QWidget* current, bool forward, bool checkTabStop, bool checkParent)
{
    QList<QWidget*> list;
    for (QWidget* x = w->nextInFocusChain(); x && x != w; x = x->nextInFocusChain())
        if (w->isAncestorOf(x) && !x->isWindow() && isComponent(x) && x->metaObject()->indexOfProperty("TabStop") >= 0)
            list << x;
    if (list.isEmpty()) return nullptr;
    const int n = int(list.size());
    int start = int(list.indexOf(current));
    if (start < 0) start = forward ? n - 1 : 0;
    int i = start;
    do {
        i = forward ? (i + 1) % n : (i + n - 1) % n;
        QWidget* x = list[i];
        if (x->isVisible() && x->isEnabled() && (!checkTabStop || (x->focusPolicy() & Qt::TabFocus))
            && (!checkParent || nearestControl(x->parentWidget()) == w))
            return x;
    } while (i != start);
    return nullptr;
}

void nextControl(ApiCall& c)
{
    QWidget* w = widget(c);
    if (!w) return;
    auto* current = qobject_cast<QWidget*>(HandleTable::instance().object(c.arg(0).toHandle()));
    c.result = objectResult(findNextControl(w, current, c.arg(1).toBool(), c.arg(2).toBool(), c.arg(3).toBool()));
}

void scaleBy(ApiCall& c)
{
    QWidget* w = widget(c);
    if (!w || c.params.size() < 2 || c.params[1].toInt() == 0) return;
    const int m = c.params[0].toInt(), d = c.params[1].toInt();
    w->resize(w->width() * m / d, w->height() * m / d);
    for (QWidget* ch : childControls(w)) ch->setGeometry(ch->x() * m / d, ch->y() * m / d, ch->width() * m / d, ch->height() * m / d);
}

// An index outside the controls stops the script, as the control list does.
void controlAt(ApiCall& c)
{
    QWidget* w = widget(c);
    if (!w) return;
    const QList<QWidget*> controls = childControls(w);
    const int i = indexArg(c);
    if (i < 0 || i >= controls.size()) listIndexError(i);
    c.result = objectResult(controls[i]);
}
void controlCount(ApiCall& c) { if (QWidget* w = widget(c)) c.result = Variant(int(childControls(w).size())); }
void formHandle(ApiCall& c) { if (QWidget* w = widget(c)) c.result = Variant(std::int64_t(windowHandle(w))); }

// ---------------------------------------------------------------- forms

void formSetFocus(ApiCall& c)
{
    if (QWidget* w = widget(c)) {
        w->activateWindow();
        w->setFocus();
    }
}
void formCanFocus(ApiCall& c) { if (QWidget* w = widget(c)) c.result = Variant(w->isEnabled() && w->isVisible()); }
void formFocused(ApiCall& c) { if (QWidget* w = widget(c)) c.result = Variant(w->isActiveWindow()); }

void formFindComponent(ApiCall& c)
{
    QWidget* w = widget(c);
    if (!w) return;
    const QString n = c.arg(0).toString();
    QObject* found = nullptr;
    for (QObject* o : ownedComponents(w))
        if (o->objectName() == n) { found = o; break; }
    c.result = objectResult(found);
}

void componentAt(ApiCall& c) { if (QWidget* w = widget(c)) c.result = at(ownedComponents(w), indexArg(c)); }
void componentCount(ApiCall& c) { if (QWidget* w = widget(c)) c.result = Variant(int(ownedComponents(w).size())); }

void setFocusNextControl(ApiCall& c) { if (QWidget* w = widget(c)) SetFocusNextControl(w); }

void showRecord(ApiCall& c)
{
    if (QWidget* w = widget(c)) eventSink()->showRecord(w, c.arg(0).toString(), c.arg(1).toInt(), nullptr);
}

void newRecord(ApiCall& c)
{
    if (QWidget* w = widget(c)) c.result = Variant(NewRecordOnForm(w, c.arg(0).toString(), c.params.size() > 1 ? c.params[1].toInt() : -1));
}

// The members every form answers, project form or not, served in the
// place of `cls`'s code.
void commonFormServes(Members& c)
{
    c.serves(Access::Call, "BringToFront", bringToFront);
    c.serves(Access::Call, "SendToBack", sendToBack);
    c.serves(Access::Call, "CanFocus", formCanFocus);
    c.serves(Access::Call, "Focused", formFocused);
    c.serves(Access::Call, "FindComponent", formFindComponent);
    c.serves(Access::Call, "Components.GET", componentAt);
    c.serves(Access::Call, "Controls.GET", controlAt);
}

// ---------------------------------------------------------------- Screen

QRect screenGeometry()
{
    QScreen* sc = primaryScreen();
    return sc ? sc->geometry() : QRect();
}
QRect workArea()
{
    QScreen* sc = primaryScreen();
    return sc ? sc->availableGeometry() : QRect();
}

void cursor(ApiCall& c) { c.result = Variant(screenCursor); }
void setCursor(ApiCall& c)
{
    screenCursor = c.params[0].toInt();
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    if (screenCursor != 0) QApplication::setOverrideCursor(QCursor(cursorShape(screenCursor)));
}
void screenWidth(ApiCall& c) { c.result = Variant(screenGeometry().width()); }
void screenHeight(ApiCall& c) { c.result = Variant(screenGeometry().height()); }
void workAreaLeft(ApiCall& c) { c.result = Variant(workArea().left()); }
void workAreaTop(ApiCall& c) { c.result = Variant(workArea().top()); }
void workAreaWidth(ApiCall& c) { c.result = Variant(workArea().width()); }
void workAreaHeight(ApiCall& c) { c.result = Variant(workArea().height()); }
void activeForm(ApiCall& c) { c.result = objectResult(QApplication::activeWindow()); }
void formCount(ApiCall& c) { c.result = Variant(int(screenForms().size())); }
void pixelsPerInch(ApiCall& c)
{
    QScreen* sc = primaryScreen();
    c.result = Variant(sc ? int(sc->logicalDotsPerInch()) : 96);
}
void formAt(ApiCall& c) { c.result = at(screenForms(), indexArg(c)); }

// ---------------------------------------------------------------- Application

HelpOpener& helpOpener()
{
    static HelpOpener opener;
    return opener;
}

// The help file opened with the desktop's default program; the program
// is the desktop's choice, the file name is only a URL, never a command.
bool openHelp()
{
    const QString file = applicationObject()->HelpFile;
    if (file.isEmpty() || !QFileInfo::exists(file)) return false;
    const QUrl url = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
    return helpOpener() ? helpOpener()(url) : Desktop::openUrl(url);
}

void helpOpened(ApiCall& c) { c.result = Variant(openHelp()); }
// no window of ours shows the help: a non-zero result says it opened
void helpShown(ApiCall& c) { c.result = Variant(std::int64_t(openHelp() ? 1 : 0)); }
void settingsFile(ApiCall& c) { c.result = Variant(SettingsDir + QStringLiteral("settings.ini")); }
void hintHidePause(ApiCall& c) { c.result = Variant(applicationObject()->HintHidePause); }
void setHintHidePause(ApiCall& c) { applicationObject()->HintHidePause = c.params[0].toInt(); }
void hintPause(ApiCall& c) { c.result = Variant(applicationObject()->HintPause); }
void setHintPause(ApiCall& c) { applicationObject()->HintPause = c.params[0].toInt(); }
void helpFile(ApiCall& c) { c.result = Variant(applicationObject()->HelpFile); }
void setHelpFile(ApiCall& c) { applicationObject()->HelpFile = c.params[0].toString(); }
void user(ApiCall& c) { c.result = objectResult(&TUser::current()); }

} // namespace

int NewRecordOnForm(QWidget* form, const QString& ParentTable, int ParentTableID)
{
    shellServices().NewRecordPrepare(form, ParentTable, ParentTableID);
    form->setProperty("Hint", QString());
    form->setProperty("dbAction", QStringLiteral("NewRecord"));
    form->setProperty("dbIdAfterNewRecord", -1);
    // a form already on screen is only prepared
    if (form->isVisible()) return 0;
    QPointer<QWidget> alive(form);
    showModal(form);
    return alive ? alive->property("dbIdAfterNewRecord").toInt() : -1;
}

void setHelpOpenerForTests(HelpOpener opener) { helpOpener() = std::move(opener); }

// ---------------------------------------------------------------- members

void screenMembers(Members& c)
{
    c.property("Cursor", "Integer", cursor, setCursor);
    c.readOnly("Width", "Integer", screenWidth);
    c.readOnly("Height", "Integer", screenHeight);
    c.readOnly("WorkAreaLeft", "Integer", workAreaLeft);
    c.readOnly("WorkAreaTop", "Integer", workAreaTop);
    c.readOnly("WorkAreaWidth", "Integer", workAreaWidth);
    c.readOnly("WorkAreaHeight", "Integer", workAreaHeight);
    c.readOnly("ActiveForm", "TForm", activeForm);
    c.readOnly("FormCount", "Integer", formCount);
    c.readOnly("PixelsPerInch", "Integer", pixelsPerInch);
    c.indexProperty("Forms", "Integer", "TForm", formAt);
}

void formMembers(Members& c)
{
    // the focus and order members are registered twice; the second changes nothing
    for (int twice = 0; twice < 2; ++twice) {
        c.method("procedure SetFocus", formSetFocus);
        c.method("procedure BringToFront");
        c.method("procedure SendToBack");
        c.method("function CanFocus: boolean");
        c.method("function Focused: boolean");
    }
    c.method("function FindComponent(const AName: string): TComponent");
    c.readOnly("ComponentCount", "Integer", componentCount);
    c.readOnly("Handle", "Integer", formHandle);
    c.property("Scaled", "Boolean");
    c.indexProperty("Controls", "Integer", "TControl");
    c.indexProperty("Components", "Integer", "TComponent");
    c.method("procedure SetFocusNextControl");
    c.method("function NewRecord(ParentTable: string = ''; ParentTableID: integer = -1): integer");
    c.method("procedure ShowRecord(TableName: string; id: integer)");
    c.property("OnWheel", "Integer");
    c.event("OnMouseWheel", "TfsMouseWheelEvent");
    commonFormServes(c);
}

void aformMembers(Members& c)
{
    c.method("procedure SetFocus", formSetFocus);
    commonFormServes(c);
    // registered on every form, served on the project's forms only
    c.serves(Access::Call, "SetFocusNextControl", setFocusNextControl);
    c.serves(Access::Call, "ShowRecord", showRecord);
    c.serves(Access::Call, "NewRecord", newRecord);
}

void mainFormMembers(Members& c) { c.method("procedure SetFocusNextControl"); }

void winControlMembers(Members& c)
{
    c.method("function FindNextControl(CurControl: TWinControl; GoForward, CheckTabStop, CheckParent: Boolean): TWinControl", nextControl);
    c.method("procedure ScaleBy(M, D: Integer)", scaleBy);
    c.property("ControlCount", "Integer", controlCount);
    c.indexProperty("Controls", "Integer", "TControl");
    c.readOnly("Handle", "Integer", formHandle);
    // after the forms, which answer it themselves
    c.serves(Access::Call, "Controls.GET", controlAt, 2);
}

void controlMembers(Members& c)
{
    c.property("Visible", "Boolean", visible, setVisible);
    c.property("Tag", "Integer");
    c.property("Anchors", "TAnchors");
    c.method("procedure BringToFront", bringToFront);
    c.method("procedure SendToBack", sendToBack);
    c.method("procedure ClientToParent(const X, Y: integer; var outX: integer; var outY: integer)", clientToParent);
}

void controlScrollBarMembers(Members& c)
{
    c.readOnly("ScrollPos", "Integer");
    c.method("function IsScrollBarVisible: Boolean");
}

void applicationMembers(Members& c)
{
    c.method("function HelpContext(Context: Integer): Boolean", helpOpened);
    c.method("function HelpKeyword(const Keyword: string): Boolean", helpOpened);
    c.method("function HelpContents: integer", helpShown);
    c.method("function HelpSearch: integer", helpShown);
    c.method("function HelpIndex(const Keyword: string): integer", helpShown);
    c.method("function SettingsFile: string", settingsFile);
    c.property("HintHidePause", "Integer", hintHidePause, setHintHidePause);
    c.property("HintPause", "Integer", hintPause, setHintPause);
    c.property("HelpFile", "string", helpFile, setHelpFile);
    c.readOnly("User", "TUser", user);
}

void nextGridEvents(Members& c)
{
    // the grid's events with their adapters; its methods and properties come
    // before them with the grid's own script API
    const char* const events[][2] = {
        {"OnCellClick", "TfsCellClickEvent"}, {"OnChange", "TfsCellClickEvent"},
        {"OnCellDoubleClick", "TfsCellClickEvent"}, {"OnLoadProgress", "TfsCellClickEvent"},
        {"OnRowMove", "TfsRowMoveEvent"}, {"OnAfterRowMove", "TfsAfterRowMoveEvent"},
        {"OnExpand", "TfsExpandEvent"}, {"OnAfterEdit", "TfsAfterEditEvent"},
        {"OnApplyEditText", "TfsApplyEditTextEvent"}, {"OnBeforeEdit", "TfsBeforeEditEvent"},
        {"OnEditAccept", "TfsEditAcceptEvent"}, {"OnInputAccept", "TfsInputAcceptEvent"},
        {"OnInputSelectCell", "TfsInputSelectCellEvent"}, {"OnAfterSort", "TfsInputSelectCellEvent"},
        {"OnColumnResize", "TfsInputSelectCellEvent"}, {"OnFooterClick", "TfsInputSelectCellEvent"},
        {"OnHeaderClick", "TfsInputSelectCellEvent"}, {"OnHeaderDoubleClick", "TfsInputSelectCellEvent"},
        {"OnSortColumn", "TfsSortColumnEvent"}, {"OnClick", "TfsNotifyEvent"},
        {"OnDoubleClick", "TfsNotifyEvent"}, {"OnEnter", "TfsNotifyEvent"}, {"OnExit", "TfsNotifyEvent"},
        {"OnResize", "TfsNotifyEvent"}, {"OnKeyDown", "TfsKeyEvent"}, {"OnKeyPress", "TfsKeyPressEvent"},
        {"OnMouseDown", "TfsMouseEvent"}, {"OnMouseUp", "TfsMouseEvent"}, {"OnMouseMove", "TfsMouseMoveEvent"},
    };
    for (const auto& e : events) c.event(e[0], e[1]);
}

void treeViewMembers(Members& c) { c.event("OnExpanding", "TfsTreeViewExpandingEvent"); }

void popupMenuMembers(Members& c) { c.method("procedure CloseMenu", closeMenu); }

void menuItemMembers(Members& c)
{
    c.method("procedure Click", menuClick);
    c.method("function Find(ACaption: string): TMenuItem", menuFind);
    c.method("function IsLine: Boolean", menuIsLine);
    c.method("function HasParent: Boolean", menuHasParent);
    c.method("function InsertNewLineBefore(AItem: TMenuItem): Integer", insertLineBefore);
    c.method("function InsertNewLineAfter(AItem: TMenuItem): Integer", insertLineAfter);
}

} // namespace kestro::api
