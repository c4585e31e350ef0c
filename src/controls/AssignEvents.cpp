/*
 * Parses the per-class event rows into wiring lists, handler tables and dbOn procedure names, and
 * hands a control's table to its event source. parse splits a row into event/handler pairs and
 * procedure property names. classWiring parses a class's row at most once and keeps the result for
 * the life of the process, looked up first by meta-object and then by class name. AssignEvents
 * picks the source (the inner editor for TdbRichEdit, the control part for data controls,
 * otherwise eventSource) and calls wireEvents with the cached table. wireForm does the same for
 * forms, with one table for the main window and one for the other forms.
 */
#include "controls/AssignEvents.h"

#include "controls/DbControl.h"
#include "controls/Events.h"
#include "controls/TAForm.h"

#include <QHash>
#include <QObject>

#include <unordered_map>

namespace kestro {

namespace {

// One row per class, the one list of its events: in wiring order, "Event=Handler"
// names a handler, a bare event goes to OnDefault + its name without "On";
// "+Event" is a procedure the control's own code calls, not wired. The
// loader reads the procedure names of a row and the relays find theirs here.
struct Row {
    // Matched exactly and case-sensitively against the class name of a meta-object or the name a
    // caller passes in.
    const char* className;
    const char* events;
};

// Grid and tree rows share most entries; the tree adds OnExpand and has none of the edit and
// row-move events.
const char* const gridEvents =
    "OnAfterSort=OnGridAfterSort OnCellClick=OnGridCellClick OnCellDblClick=OnGridCellDoubleClick "
    "OnClick=OnStringGridOnClick OnColumnResize=OnGridColumnResize OnDblClick OnEnter OnExit "
    "OnFooterClick=OnGridFooterClick OnHeaderClick=OnGridHeaderClick "
    "OnHeaderDblClick=OnGridHeaderDoubleClick OnKeyDown OnKeyPress OnKeyUp "
    "OnLoadProgress=OnGridLoadProgress OnMouseDown OnMouseEnter OnMouseLeave OnMouseMove OnMouseUp "
    "OnResize OnSortColumn=OnGridSortColumn OnApplyEditText=OnGridApplyEditText "
    "OnAfterEdit=OnGridAfterEdit OnBeforeEdit=OnGridBeforeEdit OnEditAccept=OnGridEditAccept "
    "OnInputAccept=OnGridInputAccept OnInputSelectCell=OnGridInputSelectCell "
    "OnAfterRowMove=OnGridAfterRowMove OnRowMove=OnGridRowMove OnDataChange=OnGridChange +OnDropFiles";

const char* const treeEvents =
    "OnAfterSort=OnGridAfterSort OnCellClick=OnGridCellClick OnCellDblClick=OnGridCellDoubleClick "
    "OnClick=OnStringGridOnClick OnColumnResize=OnGridColumnResize OnDblClick OnEnter OnExit "
    "OnExpand=OnTreeExpand OnFooterClick=OnGridFooterClick OnHeaderClick=OnGridHeaderClick "
    "OnHeaderDblClick=OnGridHeaderDoubleClick OnKeyDown OnKeyPress OnKeyUp "
    "OnLoadProgress=OnGridLoadProgress OnMouseDown OnMouseEnter OnMouseLeave OnMouseMove OnMouseUp "
    "OnResize OnSortColumn=OnGridSortColumn OnDataChange=OnGridChange +OnDropFiles";

// Shared by TdbEditCount and TdbMemo. Every entry is bare, so each goes to a default handler, e.g.
// OnChange goes to OnDefaultChange.
const char* const editLike =
    "OnChange OnClick OnDblClick OnEnter OnExit OnKeyDown OnKeyPress OnKeyUp OnMouseDown OnMouseEnter "
    "OnMouseLeave OnMouseMove OnMouseUp +OnDropFiles";

const char* const pictureLike = "OnClick OnDblClick OnMouseDown OnMouseEnter OnMouseLeave OnMouseMove OnMouseUp";

// A class that is not listed here gets an empty wiring, and AssignEvents then returns false for
// it. The order of this table is also the order wiredClasses returns.
const Row rows[] = {
    {"TdbButton", "OnClick=OnButtonClick +OnAfterClick OnEnter OnExit OnKeyDown OnKeyPress OnKeyUp OnMouseDown "
                  "OnMouseEnter OnMouseLeave OnMouseMove OnMouseUp +OnDropFiles"},
    {"TdbEdit", "OnChange=OnEditChange OnClick OnDblClick=OnEditDblClick OnEnter OnExit OnKeyDown OnKeyPress "
                "OnKeyUp OnMouseDown OnMouseEnter OnMouseLeave OnMouseMove OnMouseUp +OnDropFiles"},
    {"TdbEditCount", editLike},
    {"TdbMemo", editLike},
    {"TdbCheckBox", "OnClick=OnCheckBoxClick OnEnter OnExit OnKeyDown OnKeyPress OnKeyUp OnMouseDown "
                    "OnMouseEnter OnMouseLeave OnMouseMove OnMouseUp"},
    {"TdbDateTimePicker", "OnChange=OnDateTimePickerChange OnClick OnCloseUp=OnDateTimePickerCloseUp OnDropDown "
                          "OnEnter OnExit OnKeyDown OnKeyPress OnKeyUp OnMouseEnter OnMouseLeave"},
    {"TdbMonthCalendar", "OnClick=OnMonthCalendarOnClick OnDblClick OnEnter OnExit OnKeyDown OnKeyPress OnKeyUp "
                         "OnMouseEnter OnMouseLeave OnGetMonthBoldInfo=OnCalendarGetMonthBoldInfo"},
    {"TdbComboBox", "OnChange=OnComboChange OnClick OnCloseUp OnDblClick OnDropDown OnEnter OnExit OnKeyDown "
                    "OnKeyPress OnKeyUp OnMouseEnter OnMouseLeave +OnDropFiles"},
    {"TdbStringGridEx", gridEvents},
    {"TdbTreeView", treeEvents},
    {"TdbLabel", pictureLike},
    {"TdbRichEdit", "OnChange OnClick OnDblClick OnEnter OnExit OnKeyDown OnKeyPress OnKeyUp OnMouseMove OnResize"},
    {"TdbPanel", "OnClick OnDblClick OnEnter OnExit OnMouseDown OnMouseEnter OnMouseLeave OnMouseMove OnMouseUp "
                 "OnResize +OnDropFiles"},
    {"TdbGroupBox", "OnClick OnDblClick OnEnter OnExit OnMouseDown OnMouseEnter OnMouseLeave OnMouseMove OnMouseUp "
                    "+OnDropFiles"},
    {"TdbPageControl", "OnChange OnChanging OnEnter OnExit OnMouseDown OnMouseEnter OnMouseLeave OnMouseMove "
                       "OnMouseUp OnResize +OnDropFiles"},
    {"TdbTabSheet", "OnEnter OnExit OnMouseDown OnMouseEnter OnMouseLeave OnMouseMove OnMouseUp OnResize "
                    "+OnDropFiles"},
    {"TdbImage", pictureLike},
    {"TdbImageDataBase", pictureLike},
    {"TdbFileToDatabase", "OnChange OnClick OnDblClick OnEnter OnExit OnKeyDown OnKeyPress OnKeyUp "
                          "OnLeftButtonClick OnMouseDown OnMouseEnter OnMouseLeave OnMouseMove OnMouseUp "
                          "OnRightButtonClick +OnDropFiles"},
    {"TdbMap", "OnMapClick OnMapDblClick OnMapMouseEnter OnMapMouseExit OnMapMouseMove OnMapMove OnMapMoveEnd "
               "OnMapMoveStart OnMapTypeChange OnMapZoomChange OnMarkerClick OnMarkerDblClick OnMarkerDrag "
               "OnMarkerDragEnd OnMarkerDragStart OnMarkerInfoWindowCloseClick OnMarkerMouseDown "
               "OnMarkerMouseEnter OnMarkerMouseExit OnMarkerMouseUp +OnMarkerZoomIn +OnMarkerZoomOut OnStreetViewChange OnStreetViewMove "
               "OnWebGMapsError OnPolylineClick OnPolylineDblClick OnPolylineMouseDown OnPolylineMouseEnter "
               "OnPolylineMouseExit OnPolylineMouseUp OnPolylineChanged OnPolygonClick OnPolygonDblClick "
               "OnPolygonMouseDown OnPolygonMouseEnter OnPolygonMouseExit OnPolygonMouseUp OnPolygonChanged "
               "+OnAfterAddMarker +OnBeforeDeleteMarker"},
};

// The form row; formWiring drops its OnClose for the main window.
const char* const formEvents = "OnClick OnClose OnDblClick OnKeyDown OnKeyPress OnKeyUp OnMouseDown OnMouseEnter "
                               "OnMouseLeave OnMouseMove OnMouseUp OnResize OnShow +OnDropFiles";

struct Parsed {
    QVector<WiredEvent> events;
    QList<QByteArray> procedures; // the dbOn properties of the row, wired or not
};

// Worked through: "OnDblClick=OnEditDblClick" gives event OnDblClick, handler OnEditDblClick and
// procedure dbOnDoubleClick. "OnEnter" gives handler OnDefaultEnter and procedure dbOnEnter.
// "+OnDropFiles" adds only the procedure dbOnDropFiles. Procedures keep row order, and an event
// listed twice is appended twice.
Parsed parse(const char* text)
{
    Parsed out;
    for (const QString& item : QString::fromLatin1(text).split(u' ', Qt::SkipEmptyParts)) {
        if (item.startsWith(u'+')) {
            out.procedures.append(procedureProperty(item.mid(1)).toLatin1());
            continue;
        }
        const int eq = item.indexOf(u'=');
        const QString event = eq < 0 ? item : item.left(eq);
        // mid(2) drops the leading "On" of the event name, so a bare entry must start with those
        // two letters.
        const QString handler = eq < 0 ? QStringLiteral("OnDefault") + event.mid(2) : item.mid(eq + 1);
        out.events.append({event, handler});
        out.procedures.append(procedureProperty(event).toLatin1());
    }
    return out;
}

// Parsed on the first call only; C++ initialises the function-local static once.
const Parsed& formRow()
{
    static const Parsed form = parse(formEvents);
    return form;
}

// Events are kept in first-seen order with no repeats, while a repeated event ends up with the
// handler of its last entry.
EventTable eventTable(const QVector<WiredEvent>& events)
{
    EventTable t;
    for (const WiredEvent& e : events) {
        if (!t.handlers.contains(e.event))
            t.events.append(e.event);
        t.handlers.insert(e.event, e.handler);
    }
    return t;
}

} // namespace

namespace {

struct ClassWiring {
    QVector<WiredEvent> events;
    QList<QByteArray> procedures;
    EventTable table; // shared by the controls
};

// Parsed once per class: every control of a form file is wired.
// Node-based, so that a reference stays valid while other classes join.
const ClassWiring& classWiring(const QString& className)
{
    // An unknown class is cached too, with an empty wiring, so it is not searched for again.
    static std::unordered_map<QString, ClassWiring> parsed;
    auto known = parsed.find(className);
    if (known == parsed.end()) {
        ClassWiring w;
        for (const Row& r : rows)
            if (className == QLatin1String(r.className)) {
                Parsed p = parse(r.events);
                w.events = std::move(p.events);
                w.procedures = std::move(p.procedures);
                break;
            }
        w.table = eventTable(w.events);
        known = parsed.emplace(className, std::move(w)).first;
    }
    return known->second;
}

// The same by the class's meta-object, without spelling its name out for
// each of the thousands of controls of a form file.
const ClassWiring& classWiring(const QMetaObject* mo)
{
    // byMeta[mo] inserts a null entry on first sight, which is filled at once. The stored pointer
    // stays valid because it points into the node-based map.
    static QHash<const QMetaObject*, const ClassWiring*> byMeta;
    const ClassWiring*& w = byMeta[mo];
    if (!w)
        w = &classWiring(QString::fromLatin1(mo->className()));
    return *w;
}

} // namespace

// Returns a copy of the cached list.
QVector<WiredEvent> wiringOf(const QString& className)
{
    return classWiring(className).events;
}

QList<QByteArray> procedureProperties(const QString& className)
{
    return classWiring(className).procedures;
}

QList<QByteArray> formProcedureProperties()
{
    return formRow().procedures;
}

QStringList wiredClasses()
{
    QStringList out;
    for (const Row& r : rows)
        out << QString::fromLatin1(r.className);
    return out;
}

QByteArray handlerProcedure(const QString& handler)
{
    // Built on first call from every row plus the form row. A handler named in several rows, e.g.
    // OnGridAfterSort in both the grid and tree rows, keeps the last insert; here both give
    // dbOnAfterSort. Default handlers map too (OnDefaultClick to dbOnClick). "+" entries name no
    // handler, so they never appear.
    static const QHash<QString, QByteArray> byHandler = [] {
        QHash<QString, QByteArray> t;
        const auto add = [&t](const QVector<WiredEvent>& events) {
            for (const WiredEvent& e : events)
                t.insert(e.handler, procedureProperty(e.event).toLatin1());
        };
        for (const Row& r : rows)
            add(parse(r.events).events);
        add(formRow().events);
        return t;
    }();
    return byHandler.value(handler);
}

QVector<WiredEvent> formWiring(bool mainWindow)
{
    QVector<WiredEvent> events = formRow().events;
    // The main window's wiring carries no OnClose entry.
    if (mainWindow)
        events.removeIf([](const WiredEvent& w) { return w.event == QLatin1String("OnClose"); });
    return events;
}

// Returns false for a null component, a class with no wiring, or a control for which no event
// source is found.
bool AssignEvents(QObject* component, EventSink* sink)
{
    if (!component)
        return false;
    const QMetaObject* mo = component->metaObject();
    const ClassWiring& wiring = classWiring(mo);
    if (wiring.events.isEmpty())
        return false;
    if (!sink)
        sink = eventSink();
    EventSource* source = nullptr;
    if (qstrcmp(mo->className(), "TdbRichEdit") == 0) {
        // The rich-text editor's events come from the editor inside it.
        const QObject* inner = component->findChild<QObject*>(QStringLiteral("RichViewEdit"), Qt::FindDirectChildrenOnly);
        // Falls back to the component itself when it has no direct child named RichViewEdit.
        source = eventSource(const_cast<QObject*>(inner ? inner : component));
    } else if (DbControl* control = dbControl(component)) {
        // every control is its own part: found without a cast across the class tree
        source = control;
    } else {
        source = eventSource(component);
    }
    if (!source)
        return false;
    source->wireEvents(wiring.table, sink);
    return true;
}

void wireForm(TAForm* form, bool mainWindow, EventSink* sink)
{
    // made once: a project's forms are all wired at start-up
    static const EventTable forMain = eventTable(formWiring(true)), forForms = eventTable(formWiring(false));
    // Both tables are built on the first call and reused for every later form; a null sink means
    // the process-wide eventSink().
    form->wireEvents(mainWindow ? forMain : forForms, sink ? sink : eventSink());
}

QString procedureProperty(const QString& event)
{
    // Only these four events have dbOn names that differ from the rule; every other event is "db"
    // plus its name, e.g. OnClick gives dbOnClick.
    static const QHash<QString, QString> spelled{
        {QStringLiteral("OnDblClick"), QStringLiteral("dbOnDoubleClick")},
        {QStringLiteral("OnCellDblClick"), QStringLiteral("dbOnCellDoubleClick")},
        {QStringLiteral("OnHeaderDblClick"), QStringLiteral("dbOnHeaderDoubleClick")},
        {QStringLiteral("OnDataChange"), QStringLiteral("dbOnChange")}};
    return spelled.value(event, QStringLiteral("db") + event);
}

} // namespace kestro
