// The relays from control and form events to the script procedures named
// in the controls' dbOn properties, and the built-in work that follows.
#include "shell/actions/ActionSupport.h"
#include "shell/actions/Actions.h"

#include "controls/AssignEvents.h"
#include "controls/DropFiles.h"
#include "controls/TAForm.h"
#include "controls/TdbButton.h"
#include "controls/TdbComboBox.h"
#include "controls/TdbDateTimePicker.h"
#include "controls/TdbEdit.h"
#include "controls/map/TdbMap.h"
#include "controls/TdbRichEdit.h"
#include "controls/grid/TdbStringGridEx.h"
#include "platform/desktop/Desktop.h"
#include "shell/FormBase.h"
#include "shell/ShellGlobals.h"

#include <QAction>
#include <QKeySequence>
#include <QHash>
#include <QPointer>
#include <QUrl>

#include <functional>

namespace kestro {

using namespace actions;

namespace {

// How the event's own arguments become the procedure's arguments.
enum class Args {
    None,       // just the sender
    Key,        // [Key, shift set] -> Key, Shift, Alt, Ctrl
    KeyPress,   // [character] -> Key as a one-character text
    MouseButton,// [button, shift set, X, Y] -> Left, Right, Middle, Shift, Alt, Ctrl, X, Y
    MouseMove,  // [shift set, X, Y] -> Shift, Alt, Ctrl, X, Y
    Action,     // the form's dbAction
    Same,       // the event's arguments as they come
    SameButton, // the event's arguments, the last one (a button) as Left, Right, Middle
};

using FollowUp = std::function<void(QObject* sender, VariantArray& args, bool called)>;

// One handler's rules: how the procedure's arguments are built, which element of the script's
// result is copied back, and the work run before and after the procedure.
struct Relay {
    Args args;
    int readBack = -1;    // element copied back into the event (-1: none)
    // When set, the value is copied back only if the script changed it, so an untouched key is not
    // rewritten.
    bool onlyWhenChanged = false;
    // Runs before the procedure, with called always false.
    FollowUp before;
    // Runs after the procedure whether or not one was named, with called telling which; it is
    // skipped once the sender has been deleted.
    FollowUp after;
    // The dbOn property holding the procedure's name; by default the one the
    // wiring table gives the handler.
    const char* property = nullptr;
};

// Clicks the button named in the control's dbIncremSearch, but only a search or SQL button, so the
// result refreshes as the user types or picks.
void clickSearchButton(QObject* control)
{
    const QString name = str(control, "dbIncremSearch");
    if (name.isEmpty())
        return;
    auto* b = qobject_cast<TdbButton*>(componentNamed(formOf(control), name));
    if (b && (b->dbActionType() == ctl::adbSearch || b->dbActionType() == ctl::adbSQL))
        ClickButton(b);
}

TdbStringGridEx* gridOrTree(QObject* o) { return qobject_cast<TdbStringGridEx*>(o); }

// Before the key-press procedure, a numbers-only edit turns any character outside control codes 1
// to 31, comma, minus, period and the digits into QChar(0); e.g. "a" (97) is replaced while "5"
// (53) passes.
void numbersOnly(QObject* sender, VariantArray& args, bool)
{
    auto* e = qobject_cast<TdbEdit*>(sender);
    if (!e || !e->NumbersOnly() || args.isEmpty())
        return;
    const QString s = args[0].toString();
    const ushort code = s.isEmpty() ? 0 : s[0].unicode();
    const bool pass = (code >= 1 && code <= 31) || (code >= 44 && code <= 46) || (code >= 48 && code <= 57);
    if (!pass)
        args[0] = Variant(QString(QChar(0)));
}

// Before the show procedure: focus, the main window's auto-running grids once the database is
// ready, and file dropping for the form and for controls that have a drop procedure.
void prepareShownForm(QObject* sender, VariantArray&, bool)
{
    auto* form = qobject_cast<TAForm*>(sender);
    if (!form)
        return;
    // The first control in tab order that can take the focus gets it, at
    // every showing: a reopened form never keeps it on the button last used.
    FocusFirstControl(form);
    if (isMainForm(form) && DatabaseReady)
        for (QObject* c : componentsOf(form))
            if (TdbStringGridEx* grid = searchGrid(c); grid && grid->dbAutoExecute())
                grid->dbExecute(-1);
    if (!form->dbOnDropFiles().isEmpty())
        acceptDroppedFiles(form, true);
    for (QObject* c : componentsOf(form))
        if (DbControl* dc = dbControl(c); dc && dc->acceptsDroppedFiles() && !dc->dbOnDropFiles().isEmpty())
            acceptDroppedFiles(dc->widget(), true);
}

// An edit's cursor, font colour and font style as the procedure found them.
struct Look {
    int cursor = 0;
    int color = 0;
    int style = 0;
    bool operator==(const Look&) const = default;
};

Look lookOf(TdbEdit* e) { return {e->Cursor(), e->FontColor(), int(e->FontStyle())}; }

// Looks noted before each edit-change procedure, keyed by the edit and taken out again after it.
QHash<QObject*, Look>& notedLooks()
{
    static QHash<QObject*, Look> looks;
    return looks;
}

void noteLook(QObject* sender, VariantArray&, bool)
{
    if (auto* e = qobject_cast<TdbEdit*>(sender))
        notedLooks().insert(sender, lookOf(e));
}

// After the change procedure, each part of the look the procedure altered becomes the edit's
// default, e.g. a font colour moved from 0 to 255 sets the default colour to 255 while the cursor
// and style defaults stay; then it clears modified, shows http and https text as a link and runs
// the incremental search.
void editLook(QObject* sender, VariantArray&, bool)
{
    auto* e = qobject_cast<TdbEdit*>(sender);
    if (!e)
        return;
    // What the procedure changed becomes the edit's default look.
    const Look before = notedLooks().contains(e) ? notedLooks().take(e) : lookOf(e);
    const Look now = lookOf(e);
    if (now.cursor != before.cursor)
        e->setdbDefaultCursor(now.cursor);
    if (now.color != before.color)
        e->setdbDefaultFontColor(now.color);
    if (now.style != before.style)
        e->setdbDefaultFontStyle(ctl::TFontStyles(now.style));
    e->setModified(false);
    const QString t = e->text();
    e->showAsLink(t.startsWith(QStringLiteral("http://")) || t.startsWith(QStringLiteral("https://")));
    clickSearchButton(e);
}

// The rich edit's editing shortcuts act only while its editor has the focus.
void richEditShortcuts(QObject* sender, bool on)
{
    // Only the rich edit's inner editor with a parent frame; the actions are looked up by name
    // among the frame's children, and a missing one is skipped.
    if (!qobject_cast<TdbRichInnerEdit*>(sender) || !sender->parent())
        return;
    static const struct { const char* action; const char* keys; } shortcuts[] = {
        {"rvActionFontBold1", "Ctrl+B"}, {"rvActionFontItalic1", "Ctrl+I"}, {"rvActionFontUnderline1", "Ctrl+U"},
        {"rvActionNew1", "Ctrl+N"}, {"rvActionFind1", "Ctrl+F"}, {"rvActionReplace1", "Ctrl+H"},
        {"rvActionCut1", "Ctrl+X"}, {"rvActionCopy1", "Ctrl+C"}, {"rvActionPaste1", "Ctrl+V"},
        {"rvActionSelectAll1", "Ctrl+A"}, {"rvActionUndo1", "Ctrl+Z"}, {"rvActionRedo1", "Ctrl+Y"},
    };
    // Entering assigns each key sequence and leaving sets an empty one.
    for (const auto& s : shortcuts)
        if (auto* a = sender->parent()->findChild<QAction*>(QLatin1String(s.action)))
            a->setShortcut(on ? QKeySequence(QLatin1String(s.keys)) : QKeySequence());
}

// The control's own work after the procedure, where its class has it (a
// database picture's preview and tool bar, the file control's buttons).
FollowUp ownWork(const char* method)
{
    // The method runs only when the sender's meta-object lists it without parameters, so one relay
    // serves every control class and does nothing on the others.
    return [method](QObject* s, VariantArray&, bool) {
        const QByteArray signature = QByteArray(method) + "()";
        if (s->metaObject()->indexOfMethod(signature.constData()) >= 0)
            QMetaObject::invokeMethod(s, method);
    };
}

void openLink(QObject* sender, VariantArray&, bool)
{
    const QString t = str(sender, "Text");
    // Only web links open; anything else typed into an edit stays text.
    if (t.startsWith(QStringLiteral("http://")) || t.startsWith(QStringLiteral("https://")))
        Desktop::openUrl(QUrl(t));
}

// Built once on first use: each handler's argument shape, read-back element and follow-up work;
// handlers not listed pass their arguments as they come.
const QHash<QString, Relay>& relays()
{
    static const QHash<QString, Relay> table = [] {
        const auto search = [](QObject* s, VariantArray&, bool) { clickSearchButton(s); };
        QHash<QString, Relay> t;
        t["OnDefaultEnter"] = {Args::None, -1, false,
                               [](QObject* s, VariantArray&, bool) { richEditShortcuts(s, true); }};
        t["OnDefaultExit"] = {Args::None, -1, false,
                              [](QObject* s, VariantArray&, bool) { richEditShortcuts(s, false); }};
        // Key down: the procedure gets the key with its modifiers, a changed key comes back into
        // the event, then a grid handles it and may change it again.
        t["OnDefaultKeyDown"] = {Args::Key, 1, true, {}, [](QObject* s, VariantArray& a, bool) {
            TdbStringGridEx* list = gridOrTree(s);
            if (!list)
                return;
            int key = a[0].toInt();
            list->StringGridKeyDown(s, key, a.value(1).toInt());
            a[0] = Variant(key);
        }};
        // Key press: the numbers-only filter runs before the procedure and the grid's own key
        // press after it, each able to replace the character.
        t["OnDefaultKeyPress"] = {Args::KeyPress, 1, true, numbersOnly, [](QObject* s, VariantArray& a, bool) {
            TdbStringGridEx* list = gridOrTree(s);
            if (!list)
                return;
            const QString k = a[0].toString();
            QChar c = k.isEmpty() ? QChar(0) : k[0];
            list->StringGridKeyPress(s, c);
            a[0] = Variant(QString(c));
        }};
        // After key up, key codes 38 and 40 on a grid run the incremental search button.
        t["OnDefaultKeyUp"] = {Args::Key, 1, true, {}, [](QObject* s, VariantArray& a, bool) {
            const int key = a[0].toInt();
            if (gridOrTree(s) && (key == 38 || key == 40))
                clickSearchButton(s);
        }};
        // The grid gets the event's own button, shift set and coordinates, not the flags built for
        // the script.
        t["OnDefaultMouseDown"] = {Args::MouseButton, -1, false, {}, [](QObject* s, VariantArray& a, bool) {
            if (TdbStringGridEx* list = gridOrTree(s))
                list->StringGridMouseDown(s, a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt());
        }};
        t["OnDefaultMouseUp"] = {Args::MouseButton};
        t["OnDefaultMouseMove"] = {Args::MouseMove};
        // Mouse enter, leave and click run the control's own image handlers, when its class has
        // them, after any procedure.
        t["OnDefaultMouseEnter"] = {Args::None, -1, false, {}, ownWork("OnMouseImageEnter")};
        t["OnDefaultMouseLeave"] = {Args::None, -1, false, {}, ownWork("OnMouseImageLeave")};
        t["OnDefaultChange"] = {Args::None};
        t["OnDefaultClick"] = {Args::None, -1, false, {}, ownWork("OnImageClick")};
        t["OnDefaultDblClick"] = {Args::None};
        t["OnDefaultResize"] = {Args::None};
        // The show procedure receives the form's dbAction ("ShowForm", "NewRecord" and so on)
        // after prepareShownForm ran.
        t["OnDefaultShow"] = {Args::Action, -1, false, prepareShownForm};
        // A close that ran a procedure clears dbAction, so the next opening has to set it again.
        t["OnDefaultClose"] = {Args::Action, -1, false, {}, [](QObject* s, VariantArray&, bool called) {
            if (called)
                s->setProperty("dbAction", QString());
        }};
        // Closing the list of a searchable or multi-select combo box runs the incremental search.
        t["OnDefaultCloseUp"] = {Args::None, -1, false, {}, [](QObject* s, VariantArray&, bool) {
            if (auto* c = qobject_cast<TdbComboBox*>(s); c && (c->Searchable() || c->property("MultiSelect").toBool()))
                clickSearchButton(c);
        }};
        t["OnDefaultDropDown"] = {Args::None};
        t["OnDefaultLeftButtonClick"] = {Args::None, -1, false, {}, ownWork("LeftButtonClick")};
        t["OnDefaultRightButtonClick"] = {Args::None, -1, false, {}, ownWork("RightButtonClick")};
        // Read-back indexes count the sender's handle as element 0: with Same, script element n
        // returns to event element n-1, e.g. readBack 3 copies into event element 2.
        t["OnDefaultChanging"] = {Args::Same, 1};
        t["OnCalendarGetMonthBoldInfo"] = {Args::Same, 3};
        t["OnGridAfterSort"] = {Args::Same};
        t["OnGridCellClick"] = {Args::Same};
        // A double click hands the grid the event's first two arguments after the procedure.
        t["OnGridCellDoubleClick"] = {Args::Same, -1, false, {}, [](QObject* s, VariantArray& a, bool) {
            if (TdbStringGridEx* list = gridOrTree(s))
                list->StringGridDblClick(s, a.value(0).toInt(), a.value(1).toInt());
        }};
        t["OnGridColumnResize"] = {Args::Same};
        t["OnGridFooterClick"] = {Args::Same};
        t["OnGridHeaderClick"] = {Args::Same};
        t["OnGridHeaderDoubleClick"] = {Args::Same};
        t["OnGridLoadProgress"] = {Args::Same};
        t["OnGridApplyEditText"] = {Args::Same, 3};
        t["OnGridAfterEdit"] = {Args::Same};
        t["OnGridBeforeEdit"] = {Args::Same, 3};
        // The procedure may refuse the edit through element 4 (event element 3); only when it
        // still accepts does the grid's own check run, which may refuse it in turn.
        t["OnGridEditAccept"] = {Args::Same, 4, false, {}, [](QObject* s, VariantArray& a, bool) {
            TdbStringGridEx* list = gridOrTree(s);
            if (!list || !a.value(3).toBool())
                return;
            bool accept = true;
            list->NextGridEditAccept(s, a[0].toInt(), a[1].toInt(), a[2].toString(), accept);
            a[3] = Variant(accept);
        }};
        // Same pattern for input: event element 0 is the accept flag, and the grid checks only
        // what the procedure left accepted.
        t["OnGridInputAccept"] = {Args::Same, 1, false, {}, [](QObject* s, VariantArray& a, bool) {
            TdbStringGridEx* list = gridOrTree(s);
            if (!list || !a.value(0).toBool())
                return;
            bool accept = true;
            list->NextGridInputAccept(s, accept);
            a[0] = Variant(accept);
        }};
        t["OnGridInputSelectCell"] = {Args::Same};
        t["OnGridAfterRowMove"] = {Args::Same};
        t["OnGridRowMove"] = {Args::Same, 3};
        t["OnGridSortColumn"] = {Args::Same};
        t["OnTreeExpand"] = {Args::Same};
        t["OnGridChange"] = {Args::None};
        t["OnStringGridOnClick"] = {Args::None, -1, false, {}, search};
        // The look is noted before the change procedure and compared with the edit's look after
        // it.
        t["OnEditChange"] = {Args::None, -1, false, noteLook, editLook};
        t["OnEditDblClick"] = {Args::None, -1, false, {}, openLink};
        t["OnCheckBoxClick"] = {Args::None, -1, false, {}, search};
        // While the picker's drop-down is open a change does not search; its close-up runs the
        // search instead.
        t["OnDateTimePickerChange"] = {Args::None, -1, false, {}, [](QObject* s, VariantArray&, bool) {
            auto* p = qobject_cast<TdbDateTimePicker*>(s);
            if (p && !p->droppedDown())
                clickSearchButton(p);
        }};
        t["OnDateTimePickerCloseUp"] = {Args::None, -1, false, {}, search};
        t["OnMonthCalendarOnClick"] = {Args::None, -1, false, {}, search};
        // The procedure's name is read from dbOnAfterAddMarker rather than from the wiring table's
        // property, and no work follows it.
        t["DoOnMapAfterAddMarker"] = {Args::Same, -1, false, {}, {}, "dbOnAfterAddMarker"};
        // the map's own handling follows its procedure (arguments as the map raised them)
        const auto onMap = [](void (*work)(TdbMap*, const VariantArray&)) -> FollowUp {
            return [work](QObject* s, VariantArray& a, bool) {
                if (auto* map = qobject_cast<TdbMap*>(s)) work(map, a);
            };
        };
        // SameButton: the map's last argument, a mouse button, reaches the script as three flags,
        // while the map's own handler gets the raw arguments.
        t["OnDefaultMapClick"] = {Args::SameButton, -1, false, {}, onMap([](TdbMap* m, const VariantArray& a) {
            m->OnGoogleMapClick(a.value(0).toDouble(), a.value(1).toDouble(), a.value(2).toInt(), a.value(3).toInt(),
                                a.value(4).toInt());
        })};
        t["OnDefaultMarkerClick"] = {Args::SameButton, -1, false, {}, onMap([](TdbMap* m, const VariantArray& a) {
            m->OnGoogleMarkerClick(a.value(0).toString(), a.value(1).toInt(), a.value(2).toDouble(),
                                   a.value(3).toDouble(), a.value(4).toInt());
        })};
        t["OnDefaultMarkerDblClick"] = {Args::Same, -1, false, {}, onMap([](TdbMap* m, const VariantArray& a) {
            m->OnGoogleMarkerDblClick(a.value(0).toString(), a.value(1).toInt(), a.value(2).toDouble(),
                                      a.value(3).toDouble());
        })};
        t["OnDefaultMarkerDragEnd"] = {Args::Same, -1, false, {}, onMap([](TdbMap* m, const VariantArray& a) {
            m->OnGoogleMarkerDragEnd(a.value(0).toString(), a.value(1).toInt(), a.value(2).toDouble(),
                                     a.value(3).toDouble());
        })};
        t["OnDefaultPolylineClick"] = {Args::SameButton};
        t["OnDefaultPolygonClick"] = {Args::SameButton};
        return t;
    }();
    return table;
}

// Appends the shift, alt and ctrl bits of a modifier set as three booleans.
void addShift(VariantArray& out, int shift)
{
    out << Variant(bool(shift & ctl::ssShift)) << Variant(bool(shift & ctl::ssAlt)) << Variant(bool(shift & ctl::ssCtrl));
}

// Builds the procedure's arguments: the sender's script handle first, then the event's arguments
// in the relay's shape; Action reads dbAction from the named object, which is the frame for a rich
// edit's inner editor.
VariantArray scriptArgs(QObject* sender, QObject* named, Args kind, const VariantArray& a)
{
    VariantArray out{scriptObject(sender)};
    switch (kind) {
    case Args::None: break;
    case Args::Key:
        // The key is cut to 16 bits, e.g. -1 becomes 65535.
        out << Variant(int(quint16(a.value(0).toInt())));
        addShift(out, a.value(1).toInt());
        break;
    case Args::KeyPress: out << Variant(a.value(0).toString().left(1)); break;
    case Args::MouseButton: {
        const int b = a.value(0).toInt();
        out << Variant(b == ctl::mbLeft) << Variant(b == ctl::mbRight) << Variant(b == ctl::mbMiddle);
        addShift(out, a.value(1).toInt());
        out << a.value(2) << a.value(3);
        break;
    }
    case Args::MouseMove:
        addShift(out, a.value(0).toInt());
        out << a.value(1) << a.value(2);
        break;
    case Args::Action: out << Variant(str(named, "dbAction")); break;
    case Args::Same:
        for (const Variant& v : a)
            out << v;
        break;
    case Args::SameButton: {
        // All but the last argument as they come, then the button as three flags, e.g. [lat, lng,
        // mbRight] gives handle, lat, lng, false, true, false; an empty event gives three false
        // flags.
        for (int i = 0; i + 1 < a.size(); ++i)
            out << a[i];
        const int b = a.isEmpty() ? -1 : a.last().toInt();
        out << Variant(b == ctl::mbLeft) << Variant(b == ctl::mbRight) << Variant(b == ctl::mbMiddle);
        break;
    }
    }
    return out;
}

// Copies the value the script left in element `index` back into the event.
void readBack(const Relay& r, VariantArray& event, const VariantArray& sent, const VariantArray& got)
{
    // Nothing is copied without a read-back element or when the script returned fewer elements.
    if (r.readBack < 0 || r.readBack >= got.size())
        return;
    // Only Same keeps positions, shifted by the sender's handle; every other shape has its one
    // returned value in event element 0.
    const int target = r.args == Args::Same ? r.readBack - 1 : 0;
    if (target < 0 || target >= event.size())
        return;
    // With onlyWhenChanged an unchanged value leaves the event as it is.
    if (r.onlyWhenChanged && got[r.readBack] == sent[r.readBack])
        return;
    if (r.args == Args::KeyPress) {
        const QString s = got[r.readBack].toString();
        // A key press keeps one character and an emptied one becomes QChar(0); a key is cut to 16
        // bits again.
        event[target] = Variant(s.isEmpty() ? QString(QChar(0)) : s.left(1));
    } else if (r.args == Args::Key) {
        event[target] = Variant(int(quint16(got[r.readBack].toInt())));
    } else {
        event[target] = got[r.readBack];
    }
}

} // namespace

// Relays one event: the relay's property names the procedure, the before step runs, the procedure
// gets the built arguments and its result flows back, then the after step follows if the sender
// still exists.
void HandleEvent(const char* Handler, QObject* Sender, VariantArray& Args)
{
    if (!Sender)
        return;
    const QString handler = QString::fromLatin1(Handler);
    // Combo changes bypass the relay table; OnComboChange handles their procedure and dependents
    // itself.
    if (handler == u"OnComboChange") {
        OnComboChange(Sender);
        return;
    }
    // A handler without a relay of its own passes the event's arguments.
    static const Relay passOn{Args::Same};
    const auto it = relays().constFind(handler);
    // The property comes from the relay when it names one, else from the wiring table; with none
    // the event is dropped before any work runs.
    const QByteArray property = it != relays().constEnd() && it->property ? QByteArray(it->property)
                                                                         : handlerProcedure(handler);
    if (property.isEmpty())
        return;
    const Relay& r = it != relays().constEnd() ? *it : passOn;
    // The procedure may delete the sender; the after step is skipped then.
    QPointer<QObject> sender = Sender;
    // The rich edit's inner editor raises its events; its frame names them.
    QObject* named = qobject_cast<TdbRichInnerEdit*>(Sender) && Sender->parent() ? Sender->parent() : Sender;
    // The before step runs even when no procedure name is set.
    if (r.before)
        r.before(Sender, Args, false);
    const QString name = named->property(property.constData()).toString();
    bool called = false;
    if (!name.isEmpty()) {
        const VariantArray sent = scriptArgs(Sender, named, r.args, Args);
        VariantArray got = sent;
        // Var parameters are copied back only for relays that have a read-back element.
        callScript(name, got, r.readBack >= 0);
        called = true;
        readBack(r, Args, sent, got);
    }
    if (sender && r.after)
        r.after(sender, Args, called);
}

} // namespace kestro
