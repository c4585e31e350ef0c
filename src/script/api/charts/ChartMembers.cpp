// The chart classes' script members, each with the code that serves it.

#include "script/api/charts/ChartMembers.h"

#include "platform/chart/ChartOutput.h"
#include "platform/handles/HandleTable.h"
#include "platform/pascal/Engine.h"
#include "script/api/Members.h"
#include "script/api/charts/TChart.h"
#include "script/api/files/ScriptPath.h"

namespace kestro::api {

namespace {

using namespace chart;

// Marked noreturn so that callers can use the value they checked straight after the check.
[[noreturn]] void fail(const QString& message) { throw pascal::ScriptError(QStringLiteral("Exception"), message); }
// The chart output functions answer an empty string for success and error text otherwise; only
// non-empty text becomes a script error.
void raise(const QString& error)
{
    if (!error.isEmpty()) fail(error);
}

// A null object becomes the nil handle 0 instead of being added to the table.
Variant handleOf(QObject* o) { return Variant::object(o ? HandleTable::instance().add(o) : 0); }

// On a null or wrong-class object, the error text comes from the table for the call's instance
// handle. The class name is given without its namespace: "kestro::TChart" becomes "TChart" through
// section(':', -1).
template <class T> T* self(ApiCall& c)
{
    auto* o = qobject_cast<T*>(c.object);
    if (!o) fail(HandleTable::instance().lookupError(c.instance, QString::fromLatin1(T::staticMetaObject.className()).section(u':', -1)));
    return o;
}

// Checks argument i the same way as self, but the class name for the error text is given by the
// caller.
template <class T> T* argObject(ApiCall& c, int i, const char* cls)
{
    auto* o = qobject_cast<T*>(HandleTable::instance().object(c.arg(i).toHandle()));
    if (!o) fail(HandleTable::instance().lookupError(c.arg(i).toHandle(), QString::fromLatin1(cls)));
    return o;
}

QString filePath(const Variant& v)
{
    // An empty optional means the script's string cannot be mapped to a local file, and the error
    // quotes that string unchanged.
    const std::optional<QString> path = localPath(v.toString());
    if (!path) fail(QStringLiteral("Cannot write \"%1\"").arg(v.toString()));
    return *path;
}

// ------------------------------------------------------------------ TChart

void addSeries(ApiCall& c)
{
    // Since C++17 the object expression is evaluated before the argument list, so a bad series
    // argument is reported before a bad chart. The result is the script's own argument value, not
    // a new handle.
    argObject<TChartSeries>(c, 0, "TChartSeries")->setParentChart(self<TChart>(c));
    c.result = c.arg(0);
}
void saveBitmap(ApiCall& c)
{
    TChart* chart = self<TChart>(c);
    // Every output renders the model at the widget's current size, so a chart that was never laid
    // out is drawn at whatever size it has.
    raise(chart::saveBitmap(chart->model(), chart->size(), filePath(c.arg(0))));
}
void saveMetafile(ApiCall& c)
{
    TChart* chart = self<TChart>(c);
    // SaveToMetaFile and SaveToMetaFileEnh both write SVG.
    raise(saveSvg(chart->model(), chart->size(), filePath(c.arg(0))));
}
void copyBitmap(ApiCall& c)
{
    TChart* chart = self<TChart>(c);
    // false selects a bitmap and true a metafile; CopyToClipboardMetafile's Enhanced argument is
    // never read.
    raise(copyToClipboard(chart->model(), chart->size(), false));
}
void copyMetafile(ApiCall& c)
{
    TChart* chart = self<TChart>(c);
    raise(copyToClipboard(chart->model(), chart->size(), true));
}
void print(ApiCall& c)
{
    TChart* chart = self<TChart>(c);
    raise(printChart(chart->model(), chart->size(), chart->model().title));
}

// Takes the owner widget's window first, then the fallback's window, and null when there is
// neither.
QWidget* windowOf(QObject* owner, QWidget* fallback)
{
    if (auto* w = qobject_cast<QWidget*>(owner)) return w->window();
    return fallback ? fallback->window() : nullptr;
}

void preview(ApiCall& c)
{
    TChart* chart = self<TChart>(c);
    // Unlike the other outputs, Preview gets no error text to raise.
    previewChart(chart->model(), chart->size(), windowOf(chart->owner(), chart->parentWidget()));
}
void seriesCount(ApiCall& c) { c.result = Variant(self<TChart>(c)->model().seriesCount()); }
// The index must lie in 0..SeriesCount-1: with two series, Series[2] fails with "List index out of
// bounds (2)". A model series with no script object gives nil.
void series(ApiCall& c)
{
    TChart* chart = self<TChart>(c);
    const int i = c.arg(0).toInt();
    if (i < 0 || i >= chart->model().seriesCount()) fail(QStringLiteral("List index out of bounds (%1)").arg(i));
    c.result = handleOf(TChartSeries::faceOf(chart->model().series(i)));
}
void axes(ApiCall& c) { c.result = handleOf(self<TChart>(c)->Axes()); }

// ------------------------------------------------------------ TChartSeries

void addXY(ApiCall& c)
{
    // AddXY passes the X value, Y value, label and color to the model and answers the index the
    // model returns.
    c.result = Variant(self<TChartSeries>(c)->model().addXY(c.arg(0).toDouble(), c.arg(1).toDouble(), c.arg(2).toString(), c.arg(3).toInt()));
}
void addNull(ApiCall& c) { c.result = Variant(self<TChartSeries>(c)->model().addNull(c.arg(0).toDouble())); }
void addNullXY(ApiCall& c)
{
    c.result = Variant(self<TChartSeries>(c)->model().addNullXY(c.arg(0).toDouble(), c.arg(1).toDouble(), c.arg(2).toString()));
}
void addX(ApiCall& c) { c.result = Variant(self<TChartSeries>(c)->model().addX(c.arg(0).toDouble(), c.arg(1).toString(), c.arg(2).toInt())); }
void addY(ApiCall& c) { c.result = Variant(self<TChartSeries>(c)->model().addY(c.arg(0).toDouble(), c.arg(1).toString(), c.arg(2).toInt())); }
void seriesTitle(ApiCall& c) { c.result = Variant(self<TChartSeries>(c)->title()); }
void setSeriesTitle(ApiCall& c) { self<TChartSeries>(c)->setTitle(c.arg(0).toString()); }
void xValues(ApiCall& c) { c.result = handleOf(self<TChartSeries>(c)->XValues()); }
// The argument must be a TChartValueList, or a script error is raised; it is passed to the series
// by reference.
void setXValues(ApiCall& c) { self<TChartSeries>(c)->setXValues(*argObject<TChartValueList>(c, 0, "TChartValueList")); }
void yValues(ApiCall& c) { c.result = handleOf(self<TChartSeries>(c)->YValues()); }
void setYValues(ApiCall& c) { self<TChartSeries>(c)->setYValues(*argObject<TChartValueList>(c, 0, "TChartValueList")); }
void vertAxis(ApiCall& c) { c.result = Variant(self<TChartSeries>(c)->vertAxis()); }
// VertAxis and HorizAxis travel as the ordinal of their enumeration value.
void setVertAxis(ApiCall& c) { self<TChartSeries>(c)->setVertAxis(c.arg(0).toInt()); }
void horizAxis(ApiCall& c) { c.result = Variant(self<TChartSeries>(c)->horizAxis()); }
void setHorizAxis(ApiCall& c) { self<TChartSeries>(c)->setHorizAxis(c.arg(0).toInt()); }

void addGantt(ApiCall& c)
{
    c.result = Variant(self<TChartSeries>(c)->model().addGantt(c.arg(0).toDouble(), c.arg(1).toDouble(), c.arg(2).toDouble(), c.arg(3).toString()));
}

// The owner may be nil; the new series' handle is the result.
void createSeries(ApiCall& c, const char* kind)
{
    QObject* owner = HandleTable::instance().object(c.arg(0).toHandle());
    c.result = handleOf(newSeries(QString::fromLatin1(kind), owner));
}
void freeSeries(ApiCall& c)
{
    // self raises a script error on a non-series object, so only a real series is deleted;
    // c.object is then cleared.
    delete self<TChartSeries>(c);
    c.object = nullptr;
}

// -------------------------------------------------------------- the rest

void valueListDateTime(ApiCall& c) { c.result = Variant(self<TChartValueList>(c)->DateTime()); }
void setValueListDateTime(ApiCall& c) { self<TChartValueList>(c)->setDateTime(c.arg(0).toBool()); }
void valueListCount(ApiCall& c) { c.result = Variant(self<TChartValueList>(c)->Count()); }

void adjustMaxMin(ApiCall& c) { self<TChartAxis>(c)->AdjustMaxMin(); }
void isDateTime(ApiCall& c) { c.result = Variant(self<TChartAxis>(c)->IsDateTime()); }
void axisTicks(ApiCall& c) { c.result = handleOf(self<TChartAxis>(c)->Ticks()); }
// The pen's settings are copied into the existing Ticks pen rather than replacing it, so a handle
// already held for Ticks still reaches the same object; Frame at 684 works the same way.
void setAxisTicks(ApiCall& c) { self<TChartAxis>(c)->Ticks()->assign(*argObject<TChartPen>(c, 0, "TChartPen")); }

// One instance per axis place serves each of the Bottom, Left, Top and Right members below.
template <AxisPlace P> void axesAxis(ApiCall& c) { c.result = handleOf(self<TChartAxes>(c)->axis(P)); }

void clearSeriesList(ApiCall& c) { self<TChartSeriesList>(c)->Clear(); }

void pointerSize(ApiCall& c) { c.result = Variant(self<TSeriesPointer>(c)->Size()); }
void setPointerSize(ApiCall& c) { self<TSeriesPointer>(c)->setSize(c.arg(0).toInt()); }
void pointerColor(ApiCall& c) { c.result = Variant(self<TSeriesPointer>(c)->Color()); }
void setPointerColor(ApiCall& c) { self<TSeriesPointer>(c)->setColor(c.arg(0).toInt()); }
void pointerFrame(ApiCall& c) { c.result = handleOf(self<TSeriesPointer>(c)->Frame()); }
void setPointerFrame(ApiCall& c) { self<TSeriesPointer>(c)->Frame()->assign(*argObject<TChartPen>(c, 0, "TChartPen")); }

void penColor(ApiCall& c) { c.result = Variant(self<TChartPen>(c)->Color()); }
void setPenColor(ApiCall& c) { self<TChartPen>(c)->setColor(c.arg(0).toInt()); }

} // namespace

void chartValueListMembers(Members& c)
{
    c.property("DateTime", "boolean", valueListDateTime, setValueListDateTime);
    c.readOnly("Count", "Integer", valueListCount);
}

void chartAxisMembers(Members& c)
{
    c.method("procedure AdjustMaxMin", adjustMaxMin);
    c.readOnly("IsDateTime", "boolean", isDateTime);
    c.property("Ticks", "TTicks", axisTicks, setAxisTicks);
}

void chartAxesMembers(Members& c)
{
    // Each axis is read fresh from the TChartAxes object on every access.
    c.readOnly("Bottom", "TChartAxis", axesAxis<BottomAxis>);
    c.readOnly("Left", "TChartAxis", axesAxis<LeftAxis>);
    c.readOnly("Top", "TChartAxis", axesAxis<TopAxis>);
    c.readOnly("Right", "TChartAxis", axesAxis<RightAxis>);
}

void chartSeriesListMembers(Members& c) { c.method("procedure Clear", clearSeriesList); }

void chartSeriesMembers(Members& c)
{
    c.method("function AddXY(const AXValue: Double; const AYValue: Double; const ALabel: string=''; const AColor: TColor=536870912): Integer", addXY);
    c.method("function AddNull(const Value: Double): Integer", addNull);
    c.method("function AddNullXY(const X: Double; const Y: Double; const ALabel: string=''): Integer", addNullXY);
    c.method("function AddX(const AXValue: Double; const ALabel: string=''; const AColor: TColor=536870912): Integer", addX);
    c.method("function AddY(const AYValue: Double; const ALabel: string=''; const AColor: TColor=536870912): Integer", addY);
    c.property("Title", "string", seriesTitle, setSeriesTitle);
    c.property("XValues", "TChartValueList", xValues, setXValues);
    c.property("YValues", "TChartValueList", yValues, setYValues);
    c.property("VertAxis", "TVertAxis", vertAxis, setVertAxis);
    c.property("HorizAxis", "THorizAxis", horizAxis, setHorizAxis);
}

void chartMembers(Members& c)
{
    c.method("function AddSeries(const ASeries: TChartSeries): TChartSeries", addSeries);
    c.method("procedure SaveToBitmapFile(const FileName: string)", saveBitmap);
    c.method("procedure SaveToMetaFile(const FileName: string)", saveMetafile);
    c.method("procedure SaveToMetaFileEnh(const FileName: string)", saveMetafile);
    c.method("procedure CopyToClipboardBitmap", copyBitmap);
    c.method("procedure CopyToClipboardMetafile(Enhanced: Boolean)", copyMetafile);
    c.method("procedure Print", print);
    c.method("procedure Preview", preview);
    c.method("function SeriesCount: Integer", seriesCount);
    // writing a series changes nothing
    c.indexProperty("Series", "Integer", "TChartSeries", series, [](ApiCall&) {});
    c.readOnly("Axes", "TChartAxes", axes);
}

void seriesPointerMembers(Members& c)
{
    c.property("Size", "integer", pointerSize, setPointerSize);
    c.property("Color", "TColor", pointerColor, setPointerColor);
    c.property("Frame", "TChartPen", pointerFrame, setPointerFrame);
}

void chartPenMembers(Members& c) { c.property("Color", "TColor", penColor, setPenColor); }

void ganttSeriesMembers(Members& c)
{
    c.method("function AddGantt(const AStart: Double; const AEnd: Double; const AY: Double; const AXLabel: string=''): Integer", addGantt);
}

// Any class name other than the four it compares gets a TArrowSeries constructor, and every class
// that uses this table gets the same Free.
void creatableSeriesMembers(Members& c)
{
    const char* kind = c.className();
    // the class name picks the kind; the five share this table
    if (qstrcmp(kind, "THorizLineSeries") == 0) c.constructor("constructor Create(AOwner:TComponent)", [](ApiCall& a) { createSeries(a, "THorizLineSeries"); });
    else if (qstrcmp(kind, "THorizAreaSeries") == 0) c.constructor("constructor Create(AOwner:TComponent)", [](ApiCall& a) { createSeries(a, "THorizAreaSeries"); });
    else if (qstrcmp(kind, "TChartShape") == 0) c.constructor("constructor Create(AOwner:TComponent)", [](ApiCall& a) { createSeries(a, "TChartShape"); });
    else if (qstrcmp(kind, "TBubbleSeries") == 0) c.constructor("constructor Create(AOwner:TComponent)", [](ApiCall& a) { createSeries(a, "TBubbleSeries"); });
    else c.constructor("constructor Create(AOwner:TComponent)", [](ApiCall& a) { createSeries(a, "TArrowSeries"); });
    c.method("procedure Free", freeSeries);
}

// args[1] must be a TChart; otherwise the table's error names TCustomTeePanel. The object in
// args[0] chooses the window, falling back to the chart's parent widget, and the answer is an
// empty Variant.
Variant chartPreview(VariantArray& args)
{
    auto* panel = HandleTable::instance().object(args.value(1).toHandle());
    auto* chart = qobject_cast<TChart*>(panel);
    if (!chart) fail(HandleTable::instance().lookupError(args.value(1).toHandle(), QStringLiteral("TCustomTeePanel")));
    previewChart(chart->model(), chart->size(), windowOf(HandleTable::instance().object(args.value(0).toHandle()), chart->parentWidget()));
    return Variant();
}

} // namespace kestro::api
