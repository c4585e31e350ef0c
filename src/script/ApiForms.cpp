// The script API of forms, the generic control classes, Screen,
// Application and menus: their registered members and their branches in
// the dispatchers.

#include "controls/TAForm.h"
#include "database/Globals.h"
#include "database/ShellServices.h"
#include "platform/pascal/binding/Binding.h"
#include "script/Dispatch.h"
#include "script/Registration.h"
#include "script/Screen.h"
#include "script/ScriptObjects.h"
#include "script/TScript.h"
#include "shell/FormBase.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QTabWidget>
#include <QWidget>

namespace kestro {

namespace api {

namespace {
QString s(const char* t) { return QString::fromLatin1(t); }

// Scripts see objects as integer handles: a null object gives 0, and any other object is added to
// the handle table and its handle is returned.
Variant objectResult(QObject* o)
{
    if (!o) return Variant(0);
    return Variant(int(HandleTable::instance().add(o)));
}

// Null when the call's object is not a widget; the handlers below test for that before using it.
QWidget* widget(ApiCall& c) { return qobject_cast<QWidget*>(c.object); }

// Declared ahead because nearestControl, defined first, calls it.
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
    // o must not be null. An object with no name, or whose Qt class name does not start with 'T',
    // is not counted.
    return !o->objectName().isEmpty() && o->metaObject()->className()[0] == 'T';
}

QList<QObject*> ownedComponents(QObject* o)
{
    // Project forms list their components through OwnedComponents. Any other object falls back to
    // every descendant, at any depth, that passes isComponent.
    if (auto* form = qobject_cast<TAForm*>(o)) return OwnedComponents(form);
    QList<QObject*> out;
    for (QObject* ch : o->findChildren<QObject*>())
        if (isComponent(ch)) out << ch;
    return out;
}

QList<QWidget*> childControls(QWidget* w)
{
    QList<QWidget*> out;
    // Keeps the controls whose nearest control above is w itself. A button on a page inside w's
    // page control counts for w, but a button inside a panel of w counts for the panel. Windows
    // among the descendants are left out.
    for (QWidget* ch : w->findChildren<QWidget*>())
        if (!ch->isWindow() && isComponent(ch) && ch->parentWidget() && nearestControl(ch->parentWidget()) == w) out << ch;
    return out;
}

// -1 when no index was passed, which at() then turns into a null result.
int indexArg(const ApiCall& c) { return c.params.isEmpty() ? -1 : c.params[0].toInt(); }

// An index out of range gives handle 0 rather than an error.
template <class T> Variant at(const QList<T*>& list, int i) { return objectResult(i >= 0 && i < list.size() ? list[i] : nullptr); }

QScreen* primaryScreen() { return QGuiApplication::primaryScreen(); }

// Cursor values of the scripts: crDefault 0, crArrow -2, crHourGlass -11, ...
Qt::CursorShape cursorShape(int v)
{
    // Values not listed, crDefault 0 among them, map to the arrow cursor.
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
// The last Cursor value a script set. Screen.Cursor returns it unchanged, even a value such as -5
// that cursorShape maps to the plain arrow.
int screenCursor = 0;
} // namespace

// ---------------------------------------------------------------- registration

void screenMembers(pascal::BoundClass& c)
{
    // Only Cursor is registered without the false flag, and screenSet answers only Cursor.
    c.addProperty(s("Cursor"), s("Integer"));
    for (const char* n : {"Width", "Height", "WorkAreaLeft", "WorkAreaTop", "WorkAreaWidth", "WorkAreaHeight"})
        c.addProperty(s(n), s("Integer"), false);
    c.addProperty(s("ActiveForm"), s("TForm"), false);
    c.addProperty(s("FormCount"), s("Integer"), false);
    c.addProperty(s("PixelsPerInch"), s("Integer"), false);
    // Reads of Forms arrive as the method "FORMS.GET" with the index as first parameter, answered
    // by screenCall.
    c.addIndexProperty(s("Forms"), s("Integer"), s("TForm"));
}

void formMembers(pascal::BoundClass& c)
{
    // the focus and order members are registered twice; the second changes nothing
    for (int twice = 0; twice < 2; ++twice) {
        c.addMethod(s("procedure SetFocus"));
        c.addMethod(s("procedure BringToFront"));
        c.addMethod(s("procedure SendToBack"));
        c.addMethod(s("function CanFocus: boolean"));
        c.addMethod(s("function Focused: boolean"));
    }
    // commonFormCall answers this with the first owned component whose object name matches
    // exactly.
    c.addMethod(s("function FindComponent(const AName: string): TComponent"));
    c.addProperty(s("ComponentCount"), s("Integer"), false);
    c.addProperty(s("Handle"), s("Integer"), false);
    c.addProperty(s("Scaled"), s("Boolean"));
    c.addIndexProperty(s("Controls"), s("Integer"), s("TControl"));
    c.addIndexProperty(s("Components"), s("Integer"), s("TComponent"));
    c.addMethod(s("procedure SetFocusNextControl"));
    // The -1 default matches what aformCall uses when the second parameter is missing.
    c.addMethod(s("function NewRecord(ParentTable: string = ''; ParentTableID: integer = -1): integer"));
    c.addMethod(s("procedure ShowRecord(TableName: string; id: integer)"));
    c.addProperty(s("OnWheel"), s("Integer"));
    // Its adapter passes a shift state, three integers and a Boolean that is read back.
    c.addEvent(s("OnMouseWheel"), s("TfsMouseWheelEvent"));
}

void aformMembers(pascal::BoundClass& c) { c.addMethod(s("procedure SetFocus")); }
void mainFormMembers(pascal::BoundClass& c) { c.addMethod(s("procedure SetFocusNextControl")); }

void winControlMembers(pascal::BoundClass& c)
{
    c.addMethod(s("function FindNextControl(CurControl: TWinControl; GoForward, CheckTabStop, CheckParent: Boolean): TWinControl"));
    c.addMethod(s("procedure ScaleBy(M, D: Integer)"));
    c.addProperty(s("ControlCount"), s("Integer"));
    c.addIndexProperty(s("Controls"), s("Integer"), s("TControl"));
    c.addProperty(s("Handle"), s("Integer"), false);
}

void controlMembers(pascal::BoundClass& c)
{
    c.addProperty(s("Visible"), s("Boolean"));
    c.addProperty(s("Tag"), s("Integer"));
    c.addProperty(s("Anchors"), s("TAnchors"));
    c.addMethod(s("procedure BringToFront"));
    c.addMethod(s("procedure SendToBack"));
    // controlCall writes the mapped point into the third and fourth parameters, the var ones.
    c.addMethod(s("procedure ClientToParent(const X, Y: integer; var outX: integer; var outY: integer)"));
}

void controlScrollBarMembers(pascal::BoundClass& c)
{
    c.addProperty(s("ScrollPos"), s("Integer"), false);
    c.addMethod(s("function IsScrollBarVisible: Boolean"));
}

// Answered by tabSheetGet as a position among visible tabs only.
void tabSheetMembers(pascal::BoundClass& c) { c.addProperty(s("TabIndex"), s("integer"), false); }

void applicationMembers(pascal::BoundClass& c)
{
    c.addMethod(s("function HelpContext(Context: Integer): Boolean"));
    c.addMethod(s("function HelpKeyword(const Keyword: string): Boolean"));
    c.addMethod(s("function HelpContents: integer"));
    c.addMethod(s("function HelpSearch: integer"));
    c.addMethod(s("function HelpIndex(const Keyword: string): integer"));
    c.addMethod(s("function SettingsFile: string"));
    c.addProperty(s("HintHidePause"), s("Integer"));
    c.addProperty(s("HintPause"), s("Integer"));
    c.addProperty(s("HelpFile"), s("string"));
    c.addProperty(s("User"), s("TUser"), false);
}

void nextGridEvents(pascal::BoundClass& c)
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
    // Several events share one adapter. For example, OnChange and OnLoadProgress take the same two
    // integers as OnCellClick.
    for (const auto& e : events) c.addEvent(s(e[0]), s(e[1]));
}

// Its adapter passes the node as an object and a Boolean that is read back.
void treeViewMembers(pascal::BoundClass& c) { c.addEvent(s("OnExpanding"), s("TfsTreeViewExpandingEvent")); }

void popupMenuMembers(pascal::BoundClass& c) { c.addMethod(s("procedure CloseMenu")); }

void menuItemMembers(pascal::BoundClass& c)
{
    c.addMethod(s("procedure Click"));
    c.addMethod(s("function Find(ACaption: string): TMenuItem"));
    c.addMethod(s("function IsLine: Boolean"));
    c.addMethod(s("function HasParent: Boolean"));
    c.addMethod(s("function InsertNewLineBefore(AItem: TMenuItem): Integer"));
    c.addMethod(s("function InsertNewLineAfter(AItem: TMenuItem): Integer"));
}

// ---------------------------------------------------------------- CallMethod

void menuItemCall(ApiCall& c)
{
    // Menu items are QActions here; for any other object the result stays at its initial 0.
    auto* a = qobject_cast<QAction*>(c.object);
    if (!a) return;
    if (c.is("CLICK")) a->trigger();
    // Only the direct entries of the item's own submenu are searched, by exact text, first match
    // first. No submenu or no match gives 0.
    if (c.is("FIND") && a->menu()) {
        const QString caption = c.params.value(0).toString();
        QAction* found = nullptr;
        for (QAction* sub : a->menu()->actions())
            if (sub->text() == caption) { found = sub; break; }
        c.result = objectResult(found);
    }
    // True for any QObject parent, not only a parent menu item.
    if (c.is("HASPARENT")) c.result = Variant(a->parent() != nullptr);
    if (c.is("ISLINE")) c.result = Variant(a->isSeparator());
    // The item to place the line against must be in this item's submenu, and the returned index is
    // where the separator went. With entries A, B, C and item B at 1, Before inserts ahead of B
    // and returns 1. After inserts ahead of C and returns 2. After on C appends and returns 3.
    if (c.is("INSERTNEWLINEBEFORE") || c.is("INSERTNEWLINEAFTER")) {
        QMenu* menu = a->menu();
        auto* item = qobject_cast<QAction*>(HandleTable::instance().object(c.params.value(0).toHandle()));
        const int at = menu && item ? int(menu->actions().indexOf(item)) : -1;
        // A missing submenu or an item not in it raises the script error EMenuError instead of
        // returning.
        if (at < 0) throw pascal::ScriptError(QStringLiteral("EMenuError"), QStringLiteral("Sub-menu is not in menu"));
        const int index = c.is("INSERTNEWLINEBEFORE") ? at : at + 1;
        const QList<QAction*> items = menu->actions();
        // insertSeparator needs the action now at that index, so an index past the last entry
        // appends instead.
        if (index < items.size()) menu->insertSeparator(items[index]);
        else menu->addSeparator();
        c.result = Variant(index);
    }
}

void popupMenuCall(ApiCall& c)
{
    // Closes whichever popup is open in the application, whatever menu the script called it on;
    // with none open it does nothing.
    if (c.is("CLOSEMENU"))
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
}

void controlCall(ApiCall& c)
{
    QWidget* w = widget(c);
    if (!w) return;
    // raise and lower reorder the widget among its siblings only.
    if (c.is("BRINGTOFRONT")) w->raise();
    if (c.is("SENDTOBACK")) w->lower();
    // All four parameters are needed, otherwise outX and outY are left as they were. mapToParent
    // adds the control's position, so a control at (10, 20) maps (5, 5) to (15, 25).
    if (c.is("CLIENTTOPARENT") && c.params.size() >= 4) {
        const QPoint p = w->mapToParent(QPoint(c.params[0].toInt(), c.params[1].toInt()));
        c.params[2] = Variant(p.x());
        c.params[3] = Variant(p.y());
    }
}

namespace {
// The windowed controls below w in tab order (the focus chain the loader
// set up), then the one after or before `current` that can take the focus,
// round the end; null when none does.
QWidget* findNextControl(QWidget* w, QWidget* current, bool forward, bool checkTabStop, bool checkParent)
{
    // Walks the focus chain once round from w, stopping back at w or at null. It keeps named
    // project controls below w whose class has a TabStop property.
    QList<QWidget*> list;
    for (QWidget* x = w->nextInFocusChain(); x && x != w; x = x->nextInFocusChain())
        if (w->isAncestorOf(x) && !x->isWindow() && isComponent(x) && x->metaObject()->indexOfProperty("TabStop") >= 0)
            list << x;
    if (list.isEmpty()) return nullptr;
    const int n = int(list.size());
    int start = int(list.indexOf(current));
    // An unknown current starts one step before the first entry when going forward, or after the
    // last when going back. So the first step lands on an end: with n = 3, forward starts at 2 and
    // tries 0 first, and backward starts at 0 and tries 2 first.
    if (start < 0) start = forward ? n - 1 : 0;
    int i = start;
    do {
        i = forward ? (i + 1) % n : (i + n - 1) % n;
        QWidget* x = list[i];
        // CheckTabStop requires Qt::TabFocus in the focus policy. CheckParent requires w to be the
        // nearest control above x, which excludes controls nested in an inner control.
        if (x->isVisible() && x->isEnabled() && (!checkTabStop || (x->focusPolicy() & Qt::TabFocus))
            && (!checkParent || nearestControl(x->parentWidget()) == w))
            return x;
    } while (i != start);
    return nullptr;
}
} // namespace

void winControlCall(ApiCall& c)
{
    QWidget* w = widget(c);
    if (!w) return;
    if (c.is("FINDNEXTCONTROL")) {
        // current is null when the first parameter's handle is not a widget, and the search then
        // starts at an end of the list.
        auto* current = qobject_cast<QWidget*>(HandleTable::instance().object(c.params.value(0).toHandle()));
        c.result = objectResult(findNextControl(w, current, c.params.value(1).toBool(), c.params.value(2).toBool(),
                                                c.params.value(3).toBool()));
    }
    // A zero divisor is refused. Integer division truncates each value, so M = 3, D = 2 turns a
    // width of 101 into 151.
    if (c.is("SCALEBY") && c.params.size() >= 2 && c.params[1].toInt() != 0) {
        const int m = c.params[0].toInt(), d = c.params[1].toInt();
        w->resize(w->width() * m / d, w->height() * m / d);
        // Only the controls childControls returns are moved and sized; controls nested deeper keep
        // their geometry.
        for (QWidget* ch : childControls(w)) ch->setGeometry(ch->x() * m / d, ch->y() * m / d, ch->width() * m / d, ch->height() * m / d);
    }
}

void winControlCall2(ApiCall& c)
{
    QWidget* w = widget(c);
    // Reads of Controls arrive as "CONTROLS.GET" with the index as first parameter.
    if (w && c.is("CONTROLS.GET")) c.result = at(childControls(w), indexArg(c));
}

void controlScrollBarCall(ApiCall& c) { Q_UNUSED(c); }

namespace {
// Members every form answers, project form or not.
void commonFormCall(ApiCall& c, QWidget* w)
{
    if (c.is("BRINGTOFRONT")) w->raise();
    if (c.is("SENDTOBACK")) w->lower();
    // True when the form is enabled and visible; focus policy is not consulted.
    if (c.is("CANFOCUS")) c.result = Variant(w->isEnabled() && w->isVisible());
    // True when the form is the active window, not when one of its controls holds focus.
    if (c.is("FOCUSED")) c.result = Variant(w->isActiveWindow());
    if (c.is("FINDCOMPONENT")) {
        const QString n = c.params.value(0).toString();
        QObject* found = nullptr;
        for (QObject* o : ownedComponents(w))
            if (o->objectName() == n) { found = o; break; }
        c.result = objectResult(found);
    }
    // Index reads arrive as "COMPONENTS.GET"; the list is rebuilt on every read.
    if (c.is("COMPONENTS.GET")) c.result = at(ownedComponents(w), indexArg(c));
    if (c.is("CONTROLS.GET")) c.result = at(childControls(w), indexArg(c));
}
} // namespace

void aformCall(ApiCall& c)
{
    QWidget* w = widget(c);
    if (!w) return;
    if (c.is("SETFOCUS")) { w->activateWindow(); w->setFocus(); }
    commonFormCall(c, w);
    if (c.is("SETFOCUSNEXTCONTROL")) SetFocusNextControl(w);
    if (c.is("SHOWRECORD")) shellServices().ShowRecord(w, c.params.value(0).toString(), c.params.value(1).toInt(), nullptr);
    if (c.is("NEWRECORD")) {
        // A missing ParentTableID becomes -1, as in the registered default.
        shellServices().NewRecordPrepare(w, c.params.value(0).toString(), c.params.size() > 1 ? c.params[1].toInt() : -1);
        // These properties are set after NewRecordPrepare. dbIdAfterNewRecord starts at -1 and is
        // read back only when the form was shown modally below.
        w->setProperty("Hint", QString());
        w->setProperty("dbAction", QStringLiteral("NewRecord"));
        w->setProperty("dbIdAfterNewRecord", -1);
        // A form already on screen answers 0 at once. A hidden one is shown modally and the call
        // waits, then returns the id the form left in dbIdAfterNewRecord.
        if (w->isVisible()) {
            c.result = Variant(0);
        } else {
            // The QPointer becomes null if the form is deleted during the modal run, and the
            // result is then -1 instead of a read from a freed widget.
            QPointer<QWidget> form(w);
            showModal(w);
            c.result = Variant(form ? form->property("dbIdAfterNewRecord").toInt() : -1);
        }
    }
}

void formCall(ApiCall& c)
{
    QWidget* w = widget(c);
    if (!w) return;
    if (c.is("SETFOCUS")) { w->activateWindow(); w->setFocus(); }
    commonFormCall(c, w);
}

void screenCall(ApiCall& c)
{
    if (c.is("FORMS.GET")) c.result = at(screenForms(), indexArg(c));
}

void applicationCall(ApiCall& c)
{
    // SettingsDir is joined straight to the file name, so it has to end with a separator.
    if (c.is("SETTINGSFILE")) c.result = Variant(SettingsDir + QStringLiteral("settings.ini"));
}

// ---------------------------------------------------------------- GetProp

void tabSheetGet(ApiCall& c)
{
    if (!c.is("TABINDEX")) return;
    QWidget* w = widget(c);
    int index = 0;
    // the index among the visible tabs of its page control
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(p)) {
            int visible = 0;
            for (int i = 0; i < tabs->count(); ++i) {
                if (tabs->widget(i) == w) { index = visible; break; }
                if (tabs->isTabVisible(i)) ++visible;
            }
            break;
        }
    }
    c.result = Variant(index);
}

void applicationGet(ApiCall& c)
{
    TApplication* a = applicationObject();
    if (c.is("HINTHIDEPAUSE")) c.result = Variant(a->HintHidePause);
    if (c.is("HINTPAUSE")) c.result = Variant(a->HintPause);
    if (c.is("HELPFILE")) c.result = Variant(a->HelpFile);
}

void screenGet(ApiCall& c)
{
    // With no primary screen the rectangles are empty and read 0, and PixelsPerInch falls back to
    // 96.
    QScreen* sc = primaryScreen();
    const QRect geo = sc ? sc->geometry() : QRect();
    const QRect work = sc ? sc->availableGeometry() : QRect();
    // Answers the value last stored by screenSet, not the cursor actually on screen.
    if (c.is("CURSOR")) c.result = Variant(screenCursor);
    if (c.is("WIDTH")) c.result = Variant(geo.width());
    if (c.is("HEIGHT")) c.result = Variant(geo.height());
    if (c.is("WORKAREALEFT")) c.result = Variant(work.left());
    if (c.is("WORKAREATOP")) c.result = Variant(work.top());
    if (c.is("WORKAREAWIDTH")) c.result = Variant(work.width());
    if (c.is("WORKAREAHEIGHT")) c.result = Variant(work.height());
    // Any active top-level window is returned, whether or not it is a project form.
    if (c.is("ACTIVEFORM")) c.result = objectResult(QApplication::activeWindow());
    if (c.is("FORMCOUNT")) c.result = Variant(int(screenForms().size()));
    if (c.is("PIXELSPERINCH")) c.result = Variant(sc ? int(sc->logicalDotsPerInch()) : 96);
}

void formGet(ApiCall& c)
{
    QWidget* w = widget(c);
    if (!w) return;
    if (c.is("COMPONENTCOUNT")) c.result = Variant(int(ownedComponents(w).size()));
    // winId makes the widget native if it was not already. The id is cut to its low 32 bits and
    // widened as unsigned, so Handle never reads negative.
    if (c.is("HANDLE")) c.result = Variant(std::int64_t(std::uint32_t(w->winId())));
}

void winControlGet(ApiCall& c)
{
    QWidget* w = widget(c);
    if (!w) return;
    if (c.is("CONTROLCOUNT")) c.result = Variant(int(childControls(w).size()));
    if (c.is("HANDLE")) c.result = Variant(std::int64_t(std::uint32_t(w->winId())));
}

void controlGet(ApiCall& c)
{
    QWidget* w = widget(c);
    if (!w) return;
    // Also true for a control that was not hidden itself while its window is not on screen.
    if (c.is("VISIBLE")) c.result = Variant(w->isVisible() || !w->isHidden());
}

void controlScrollBarGet(ApiCall& c) { Q_UNUSED(c); }

// ---------------------------------------------------------------- SetProp

void applicationSet(ApiCall& c)
{
    TApplication* a = applicationObject();
    // SetProp always passes the value as the one parameter, so params[0] exists here.
    const Variant& v = c.params[0];
    if (c.is("HINTHIDEPAUSE")) a->HintHidePause = v.toInt();
    if (c.is("HINTPAUSE")) a->HintPause = v.toInt();
    if (c.is("HELPFILE")) a->HelpFile = v.toString();
}

void screenSet(ApiCall& c)
{
    if (!c.is("CURSOR")) return;
    // The value is stored first, so Screen.Cursor reads it back even when cursorShape maps it to
    // the arrow.
    screenCursor = c.params[0].toInt();
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    // 0 keeps the normal cursors. Any other value pushes one override; -11, for example, pushes
    // the wait cursor.
    if (screenCursor != 0) QApplication::setOverrideCursor(QCursor(cursorShape(screenCursor)));
}

void controlSet(ApiCall& c)
{
    QWidget* w = widget(c);
    // Visible sets only the widget's own visibility; a child shown on a hidden form stays off
    // screen.
    if (w && c.is("VISIBLE")) w->setVisible(c.params[0].toBool());
}

} // namespace api

} // namespace kestro
