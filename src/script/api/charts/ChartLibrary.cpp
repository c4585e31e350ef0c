// The library module of the chart classes: the classes the registration
// extends (the chart, its series and their kinds, value lists, axes,
// pointers, pens), the parent names it uses that nothing else defines, the
// axis enumerations, and the constructors of what scripts create.

#include "platform/handles/HandleTable.h"
#include "platform/pascal/Engine.h"
#include "platform/pascal/stdlib/Library.h"
#include "platform/pascal/stdlib/LibraryUtil.h"
#include "script/api/charts/ChartMembers.h"
#include "script/api/charts/ChartObjects.h"
#include "script/api/charts/TChart.h"

namespace kestro::api {

namespace {

// A parent comes before its children. The classes the registration adds
// itself (TGanttSeries, TChartAxes, TTeeFont, ...) are not here: a known
// name would make its add, members included, do nothing.
const char* const kClasses[][2] = {
    {"TCustomPanelNoCaption", "TCustomControl"},
    {"TChart", "TCustomTeePanel"},
    {"TChartPen", "TPen"},
    {"TDottedGrayPen", "TChartPen"},
    {"TChartValueList", "TPersistent"},
    {"TChartAxis", "TPersistent"},
    {"TChartAxisTitle", "TPersistent"},
    {"TChartElement", "TPersistent"},
    {"TChartTitle", "TChartElement"},
    {"TChartLegend", "TChartElement"},
    {"TSeriesPointer", "TPersistent"},
    {"TSeriesMarks", "TChartElement"},
    {"TCustomSeriesList", "TList"},
    {"TChartSeries", "TComponent"},
    {"TCustomSeries", "TChartSeries"},
    {"TLineSeries", "TCustomSeries"},
    {"TFastLineSeries", "TCustomSeries"},
    {"TAreaSeries", "TCustomSeries"},
    {"TBarSeries", "TCustomSeries"},
    {"THorizBarSeries", "TCustomSeries"},
    {"TPointSeries", "TCustomSeries"},
    {"TPieSeries", "TChartSeries"},
};

const char* const kCreatable[] = {"TLineSeries", "TFastLineSeries", "TAreaSeries", "TBarSeries",
                                  "THorizBarSeries", "TPointSeries", "TPieSeries"};

Variant createSeries(const QString& kind, const VariantArray& a)
{
    QObject* owner = HandleTable::instance().object(pascal::lib::arg(a, 0).toHandle());
    return Variant::object(HandleTable::instance().add(newSeries(kind, owner)));
}

void registerCharts(pascal::Engine& e)
{
    for (const auto& [name, parent] : kClasses) pascal::lib::addClass(e, QString::fromLatin1(name), QString::fromLatin1(parent));
    e.addEnum(QStringLiteral("TVertAxis"), QStringLiteral("aLeftAxis, aRightAxis, aBothVertAxis, aCustomVertAxis"));
    e.addEnum(QStringLiteral("THorizAxis"), QStringLiteral("aTopAxis, aBottomAxis, aBothHorizAxis, aCustomHorizAxis"));
    const QString create = QStringLiteral("constructor Create(AOwner: TComponent)");
    if (auto c = e.findClass(QStringLiteral("TChart")))
        c->addConstructor(create, [](std::uint32_t, VariantArray& a) {
            return Variant::object(HandleTable::instance().add(new TChart(HandleTable::instance().object(pascal::lib::arg(a, 0).toHandle()))));
        });
    for (const char* kind : kCreatable)
        if (auto c = e.findClass(QString::fromLatin1(kind)))
            c->addConstructor(create, [k = QString::fromLatin1(kind)](std::uint32_t, VariantArray& a) { return createSeries(k, a); });
    // Only kinds known to the library by their parent's name reach this one:
    // TGanttSeries.Create.
    if (auto c = e.findClass(QStringLiteral("TCustomSeries")))
        c->addConstructor(create, [](std::uint32_t, VariantArray& a) { return createSeries(QStringLiteral("TGanttSeries"), a); });
}

} // namespace

void installChartModule()
{
    static const bool once = [] {
        pascal::addLibraryModule(QStringLiteral("charts"), registerCharts);
        return true;
    }();
    Q_UNUSED(once);
}

} // namespace kestro::api
