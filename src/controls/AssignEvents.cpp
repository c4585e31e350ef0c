#include "controls/AssignEvents.h"

#include "controls/Events.h"
#include "controls/TAForm.h"

#include <QHash>
#include <QObject>

namespace kestro {

namespace {

// One row per class: events in wiring order; "Event=Handler" names a
// handler, a bare event goes to OnDefault + its name without "On".
struct Row {
    const char* className;
    const char* events;
};

const char* const gridEvents =
    "OnAfterSort=OnGridAfterSort OnCellClick=OnGridCellClick OnCellDblClick=OnGridCellDoubleClick "
    "OnClick=OnStringGridOnClick OnColumnResize=OnGridColumnResize OnDblClick OnEnter OnExit "
    "OnFooterClick=OnGridFooterClick OnHeaderClick=OnGridHeaderClick "
    "OnHeaderDblClick=OnGridHeaderDoubleClick OnKeyDown OnKeyPress OnKeyUp "
    "OnLoadProgress=OnGridLoadProgress OnMouseDown OnMouseEnter OnMouseLeave OnMouseMove OnMouseUp "
    "OnResize OnSortColumn=OnGridSortColumn OnApplyEditText=OnGridApplyEditText "
    "OnAfterEdit=OnGridAfterEdit OnBeforeEdit=OnGridBeforeEdit OnEditAccept=OnGridEditAccept "
    "OnInputAccept=OnGridInputAccept OnInputSelectCell=OnGridInputSelectCell "
    "OnAfterRowMove=OnGridAfterRowMove OnRowMove=OnGridRowMove OnDataChange=OnGridChange";

const char* const treeEvents =
    "OnAfterSort=OnGridAfterSort OnCellClick=OnGridCellClick OnCellDblClick=OnGridCellDoubleClick "
    "OnClick=OnStringGridOnClick OnColumnResize=OnGridColumnResize OnDblClick OnEnter OnExit "
    "OnExpand=OnTreeExpand OnFooterClick=OnGridFooterClick OnHeaderClick=OnGridHeaderClick "
    "OnHeaderDblClick=OnGridHeaderDoubleClick OnKeyDown OnKeyPress OnKeyUp "
    "OnLoadProgress=OnGridLoadProgress OnMouseDown OnMouseEnter OnMouseLeave OnMouseMove OnMouseUp "
    "OnResize OnSortColumn=OnGridSortColumn OnDataChange=OnGridChange";

const char* const editLike =
    "OnChange OnClick OnDblClick OnEnter OnExit OnKeyDown OnKeyPress OnKeyUp OnMouseDown OnMouseEnter "
    "OnMouseLeave OnMouseMove OnMouseUp";

const char* const pictureLike = "OnClick OnDblClick OnMouseDown OnMouseEnter OnMouseLeave OnMouseMove OnMouseUp";

const Row rows[] = {
    {"TdbButton", "OnClick=OnButtonClick OnEnter OnExit OnKeyDown OnKeyPress OnKeyUp OnMouseDown OnMouseEnter "
                  "OnMouseLeave OnMouseMove OnMouseUp"},
    {"TdbEdit", "OnChange=OnEditChange OnClick OnDblClick=OnEditDblClick OnEnter OnExit OnKeyDown OnKeyPress "
                "OnKeyUp OnMouseDown OnMouseEnter OnMouseLeave OnMouseMove OnMouseUp"},
    {"TdbEditCount", editLike},
    {"TdbMemo", editLike},
    {"TdbCheckBox", "OnClick=OnCheckBoxClick OnEnter OnExit OnKeyDown OnKeyPress OnKeyUp OnMouseDown "
                    "OnMouseEnter OnMouseLeave OnMouseMove OnMouseUp"},
    {"TdbDateTimePicker", "OnChange=OnDateTimePickerChange OnClick OnCloseUp=OnDateTimePickerCloseUp OnDropDown "
                          "OnEnter OnExit OnKeyDown OnKeyPress OnKeyUp OnMouseEnter OnMouseLeave"},
    {"TdbMonthCalendar", "OnClick=OnMonthCalendarOnClick OnDblClick OnEnter OnExit OnKeyDown OnKeyPress OnKeyUp "
                         "OnMouseEnter OnMouseLeave OnGetMonthBoldInfo=OnCalendarGetMonthBoldInfo"},
    {"TdbComboBox", "OnChange=OnComboChange OnClick OnCloseUp OnDblClick OnDropDown OnEnter OnExit OnKeyDown "
                    "OnKeyPress OnKeyUp OnMouseEnter OnMouseLeave"},
    {"TdbStringGridEx", gridEvents},
    {"TdbTreeView", treeEvents},
    {"TdbLabel", pictureLike},
    {"TdbRichEdit", "OnChange OnClick OnDblClick OnEnter OnExit OnKeyDown OnKeyPress OnKeyUp OnMouseMove OnResize"},
    {"TdbPanel", "OnClick OnDblClick OnEnter OnExit OnMouseDown OnMouseEnter OnMouseLeave OnMouseMove OnMouseUp "
                 "OnResize"},
    {"TdbGroupBox", "OnClick OnDblClick OnEnter OnExit OnMouseDown OnMouseEnter OnMouseLeave OnMouseMove OnMouseUp"},
    {"TdbPageControl", "OnChange OnChanging OnEnter OnExit OnMouseDown OnMouseEnter OnMouseLeave OnMouseMove "
                       "OnMouseUp OnResize"},
    {"TdbTabSheet", "OnEnter OnExit OnMouseDown OnMouseEnter OnMouseLeave OnMouseMove OnMouseUp OnResize"},
    {"TdbImage", pictureLike},
    {"TdbImageDataBase", pictureLike},
    {"TdbFileToDatabase", "OnChange OnClick OnDblClick OnEnter OnExit OnKeyDown OnKeyPress OnKeyUp "
                          "OnLeftButtonClick OnMouseDown OnMouseEnter OnMouseLeave OnMouseMove OnMouseUp "
                          "OnRightButtonClick"},
    {"TdbMap", "OnMapClick OnMapDblClick OnMapMouseEnter OnMapMouseExit OnMapMouseMove OnMapMove OnMapMoveEnd "
               "OnMapMoveStart OnMapTypeChange OnMapZoomChange OnMarkerClick OnMarkerDblClick OnMarkerDrag "
               "OnMarkerDragEnd OnMarkerDragStart OnMarkerInfoWindowCloseClick OnMarkerMouseDown "
               "OnMarkerMouseEnter OnMarkerMouseExit OnMarkerMouseUp OnStreetViewChange OnStreetViewMove "
               "OnWebGMapsError OnPolylineClick OnPolylineDblClick OnPolylineMouseDown OnPolylineMouseEnter "
               "OnPolylineMouseExit OnPolylineMouseUp OnPolylineChanged OnPolygonClick OnPolygonDblClick "
               "OnPolygonMouseDown OnPolygonMouseEnter OnPolygonMouseExit OnPolygonMouseUp OnPolygonChanged"},
};

const char* const formEvents = "OnClick OnClose OnDblClick OnKeyDown OnKeyPress OnKeyUp OnMouseDown OnMouseEnter "
                               "OnMouseLeave OnMouseMove OnMouseUp OnResize OnShow";

QVector<WiredEvent> parse(const char* text)
{
    QVector<WiredEvent> out;
    for (const QString& item : QString::fromLatin1(text).split(u' ', Qt::SkipEmptyParts)) {
        const int eq = item.indexOf(u'=');
        const QString event = eq < 0 ? item : item.left(eq);
        const QString handler = eq < 0 ? QStringLiteral("OnDefault") + event.mid(2) : item.mid(eq + 1);
        out.append({event, handler});
    }
    return out;
}

void wire(EventSource* source, const QVector<WiredEvent>& events, EventSink* sink)
{
    for (const WiredEvent& w : events)
        source->wireEvent(w.event, w.handler, sink);
}

} // namespace

namespace {

struct ClassWiring {
    QVector<WiredEvent> events;
    QHash<QString, QString> table; // event -> handler, shared by the controls
};

// Parsed once per class: every control of a form file is wired.
ClassWiring classWiring(const QString& className)
{
    static QHash<QString, ClassWiring> parsed;
    auto known = parsed.find(className);
    if (known == parsed.end()) {
        ClassWiring w;
        for (const Row& r : rows)
            if (className == QLatin1String(r.className)) {
                w.events = parse(r.events);
                break;
            }
        for (const WiredEvent& e : w.events)
            w.table.insert(e.event, e.handler);
        known = parsed.insert(className, w);
    }
    return *known;
}

} // namespace

QVector<WiredEvent> wiringOf(const QString& className)
{
    return classWiring(className).events;
}

QVector<WiredEvent> formWiring(bool mainWindow)
{
    QVector<WiredEvent> events = parse(formEvents);
    if (mainWindow)
        events.removeIf([](const WiredEvent& w) { return w.event == QLatin1String("OnClose"); });
    return events;
}

bool AssignEvents(QObject* component, EventSink* sink)
{
    if (!component)
        return false;
    const ClassWiring wiring = classWiring(QString::fromLatin1(component->metaObject()->className()));
    if (wiring.events.isEmpty())
        return false;
    if (!sink)
        sink = eventSink();
    // The rich-text editor's events come from the editor inside it.
    EventSource* source = eventSource(component);
    if (const QObject* inner = component->findChild<QObject*>(QStringLiteral("RichViewEdit"), Qt::FindDirectChildrenOnly);
        inner && QLatin1String(component->metaObject()->className()) == QLatin1String("TdbRichEdit"))
        source = eventSource(const_cast<QObject*>(inner));
    if (!source)
        return false;
    source->wireEvents(wiring.table, sink);
    return true;
}

void wireForm(TAForm* form, bool mainWindow, EventSink* sink)
{
    wire(form, formWiring(mainWindow), sink ? sink : eventSink());
}

QString procedureProperty(const QString& event)
{
    static const QHash<QString, QString> spelled{
        {QStringLiteral("OnDblClick"), QStringLiteral("dbOnDoubleClick")},
        {QStringLiteral("OnCellDblClick"), QStringLiteral("dbOnCellDoubleClick")},
        {QStringLiteral("OnHeaderDblClick"), QStringLiteral("dbOnHeaderDoubleClick")}};
    return spelled.value(event, QStringLiteral("db") + event);
}

} // namespace kestro
