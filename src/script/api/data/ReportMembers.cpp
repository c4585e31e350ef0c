/*
 * Registers the script members of the report component, its data sets, its data set list and the
 * picture export filter. Each wrapper resolves the call's object or handle to the expected Qt type
 * and forwards the script's arguments. Data sets made by scripts are put in the handle table, and
 * the script receives their handle. Registering the data set members also sets TfrxDBDataset's
 * static dataSetFeeder to feedRows. That function copies a script data set's columns and every
 * fetched row into a report data set.
 */
#include "script/api/data/ReportMembers.h"

#include "platform/pascal/stdlib/LibraryUtil.h"
#include "platform/report/Export.h"
#include "platform/report/Report.h"
#include "platform/report/ScriptModule.h"
#include "script/api/Members.h"
#include "script/api/data/DataSetMembers.h"
#include "shell/ReportComponents.h"

namespace kestro::api {

namespace {

// Modal, in the folders the main window's designer settings name.
void designReport(ApiCall& c)
{
    // A call on any other object type does nothing.
    auto* report = qobject_cast<report::TfrxReport*>(c.object);
    if (!report)
        return;
    // With no designer, both folders are passed as empty strings.
    report::TfrxDesigner* d = frxDesigner();
    report->DesignReport(d ? d->OpenDir : QString(), d ? d->SaveDir : QString());
}

// Resolves a handle to a live object of type T. A stale handle or another type goes to
// pascal::lib::fail, with the table's lookup message naming `cls`.
template <class T>
T* objectOf(Handle h, const char* cls)
{
    if (auto* o = qobject_cast<T*>(HandleTable::instance().object(h))) return o;
    pascal::lib::fail(QStringLiteral("Exception"), HandleTable::instance().lookupError(h, QLatin1String(cls)));
}

// The rows of a script's data set, read to the end, as the report's rows.
void feedRows(report::TfrxDBDataset& target, qint64 handle)
{
    // A zero handle clears the report data set to no columns and no rows.
    if (!handle) {
        target.setRows({}, {});
        return;
    }
    ScriptDataSet* ds = dataSetOf(Handle(handle));
    QStringList columns;
    const int width = ds->columnCount();
    for (int i = 0; i < width; ++i) columns << ds->columnName(i);
    QVector<VariantArray> rows;
    // fetchAll reads the script data set to its end and gives the row count. The cells are then
    // copied row by row; for example, 3 columns and 2 rows give 2 arrays of 3 values each.
    const int count = ds->fetchAll();
    rows.reserve(count);
    for (int r = 0; r < count; ++r) {
        VariantArray row;
        row.reserve(width);
        for (int i = 0; i < width; ++i) row.append(ds->cell(r, i));
        rows.append(std::move(row));
    }
    target.setRows(columns, rows);
}

void create(ApiCall& c)
{
    // The new data set is parented to the owner's object and registered in the handle table. The
    // script gets the new handle.
    QObject* owner = HandleTable::instance().object(c.arg(0).toHandle());
    c.result = Variant::object(HandleTable::instance().add(new report::TfrxDBDataset(owner)));
}
void release(ApiCall& c) { delete objectOf<report::TfrxDBDataset>(c.instance, "TfrxDBDataset"); }

// The list object only leads to its report; Add and Clear act on the report itself.
report::TfrxReport* listReport(const ApiCall& c) { return objectOf<report::TfrxReportDataSets>(c.instance, "TfrxReportDataSets")->report(); }
void add(ApiCall& c) { listReport(c)->addDataSet(objectOf<report::TfrxDBDataset>(c.arg(0).toHandle(), "TfrxDataSet")); }
void clear(ApiCall& c) { listReport(c)->clearDataSets(); }

// The cast accepts any custom export filter, but error messages name it TfrxJPEGExport.
report::TfrxCustomExportFilter* filter(const ApiCall& c) { return objectOf<report::TfrxCustomExportFilter>(c.instance, "TfrxJPEGExport"); }
void separateFiles(ApiCall& c) { c.result = Variant(filter(c)->SeparateFiles); }
void setSeparateFiles(ApiCall& c) { filter(c)->SeparateFiles = c.arg(0).toBool(); }
void resolution(ApiCall& c) { c.result = Variant(filter(c)->Resolution); }
void setResolution(ApiCall& c) { filter(c)->Resolution = c.arg(0).toInt(); }

} // namespace

void reportMembers(Members& c) { c.method("procedure DesignReport", designReport); }

void reportDataSetMembers(Members& c)
{
    // Set here, so it is in place once the data set members are registered.
    report::TfrxDBDataset::dataSetFeeder = feedRows;
    c.constructor("constructor Create(AOwner: TComponent)", create);
    c.method("procedure Destroy", release);
    c.method("procedure Free", release);
}

void reportDataSetsMembers(Members& c)
{
    c.method("procedure Add(ds: TfrxDataSet)", add);
    c.method("procedure Clear", clear);
}

void jpegExportMembers(Members& c)
{
    c.property("SeparateFiles", "boolean", separateFiles, setSeparateFiles);
    c.property("Resolution", "Integer", resolution, setResolution);
}

} // namespace kestro::api
