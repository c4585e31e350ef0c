// The report buttons: the query (written by the runtime or the button's own
// with placeholders), the report file with its variables, and the output
// the button asks for.
#include "shell/actions/ActionSteps.h"
#include "shell/actions/ActionSupport.h"
#include "shell/actions/Actions.h"
#include "shell/actions/ReportQueryBuilder.h"
#include "shell/actions/SqlValueFormatter.h"

#include "controls/grid/SearchControls.h"
#include "controls/TAForm.h"
#include "controls/TdbButton.h"
#include "controls/grid/TdbStringGridEx.h"
#include "database/Globals.h"
#include "database/Lang.h"
#include "database/Settings.h"
#include "database/SqlExec.h"
#include "platform/desktop/Desktop.h"
#include "platform/ui/Ui.h"
#include "platform/report/Export.h"
#include "platform/report/Report.h"
#include "shell/ReportComponents.h"

#include <QFileInfo>
#include <QPointer>
#include <QTemporaryFile>

#include <stdexcept>

namespace kestro {

using namespace actions;
using report::TfrxCustomExportFilter;
using report::TfrxReport;

namespace {

// Used in the missing-file message so that the path starts on a line of its own.
const QString CR = QStringLiteral("\r");

// Links a report output kind to the name of its export filter component and to the file extension
// it writes.
struct Output {
    ctl::TReportOpenIn kind;
    const char* filter;
    const char* ext;
};

// Documents written to the private temp folder and opened at once.
const Output documentOutputs[] = {
    {ctl::rpoExcel, "frxXLSExport1", ".xlsx"}, {ctl::rpoWord, "frxRTFExport1", ".rtf"},
    {ctl::rpoPDF, "frxPDFExport1", ".pdf"},    {ctl::rpoHTML, "frxHTMLExport1", ".html"},
    {ctl::rpoODT, "frxODTExport1", ".odt"},    {ctl::rpoODS, "frxODSExport1", ".ods"},
};

// The engine's failures leave the click for the global handler, as any
// error does; a report cancelled in its own dialog just ends.
[[noreturn]] void engineFailed(const QString& what) { throw std::runtime_error(what.toStdString()); }

// True when the engine built the pages. A failure that has error text throws. A failure without
// error text (the user cancelled) returns false, and the caller then skips the output.
bool prepare(TfrxReport* report)
{
    if (report->PrepareReport())
        return true;
    if (!report->errorText().isEmpty())
        engineFailed(report->errorText());
    return false;
}

// An empty printer name is passed as "Default". A failed print with no error text ends quietly, as
// a cancelled dialog does.
void print(TfrxReport* report, bool showDialog, const QString& printer, int copies)
{
    if (!report->Print(printer.isEmpty() ? QStringLiteral("Default") : printer, copies, showDialog) &&
        !report->errorText().isEmpty())
        engineFailed(report->errorText());
}

// Reads the report model's "PrintOptions.<name>" attribute, or def when the attribute is absent.
QString printOption(TfrxReport* r, const char* name, const QString& def)
{
    return r->model().attr(QStringLiteral("PrintOptions.") + QLatin1String(name), def);
}

// A file in the private temp folder: the button's name with the output's
// extension, or a new unique name.
QString exportFileName(const QString& resultFile, const QString& ext)
{
    // For example, resultFile "orders" with ext ".pdf" gives the temp path for "orders.pdf". An
    // existing file of that name is reused.
    if (!resultFile.isEmpty())
        return Desktop::tempFilePath(resultFile + ext);
    const QString folder = Desktop::tempFolder();
    // An empty name is returned here and turned into an error by exportTo, because these exports
    // run without a dialog.
    if (folder.isEmpty())
        return {};
    QTemporaryFile f(folder + QStringLiteral("/tmpXXXXXX") + ext);
    // Opening creates the uniquely named file. Turning off auto-removal keeps it on disk after f
    // is destroyed, so the export can write into it.
    f.setAutoRemove(false);
    return f.open() ? f.fileName() : QString();
}

void exportTo(TfrxReport* report, TfrxCustomExportFilter* filter, const QString& fileName, bool showDialog)
{
    // The checks run in this order: a missing filter throws, then a missing file name throws, but
    // only when no dialog will ask for one.
    if (!filter)
        engineFailed(QStringLiteral("This report output is not available"));
    if (!showDialog && fileName.isEmpty())
        engineFailed(QStringLiteral("No private temporary folder for the report file"));
    // With a dialog, the user picks the file, so the filter's FileName is left as it is.
    if (!showDialog)
        filter->FileName = fileName;
    filter->ShowDialog = showDialog;
    if (!report->Export(filter) && !report->errorText().isEmpty())
        engineFailed(report->errorText());
}

// Closes the report's rows however the action ends.
struct CloseDataSet {
    // Runs on every return path and also on a thrown engine error. It closes the dataset only when
    // report rows are currently open.
    ~CloseDataSet()
    {
        if (auto* ds = frxDBDataset(); ds && currentReportRows())
            ds->Close();
    }
};

QString reportPath(const QString& file)
{
    // A value containing any slash is taken as a path and gets forward slashes. A bare name such
    // as "orders" is looked up in the settings folder's "Report/" subfolder.
    QString path = file;
    if (path.contains(u'\\') || path.contains(u'/'))
        return path.replace(u'\\', u'/');
    return ProgramSettingsDir() + QStringLiteral("Report/") + path;
}

// Saves the form's record before the report runs so the report sees stored data. The main form is
// never saved. Only the first save button found is used, and for a NoSQL report it must work on
// the same general table, compared case-insensitively. A form with no matching save button passes.
bool saveFirst(TdbButton* b, TAForm* form, bool noSql)
{
    if (isMainForm(form))
        return true;
    for (QObject* c : componentsOf(form)) {
        auto* save = qobject_cast<TdbButton*>(c);
        if (!save || save->dbActionType() != ctl::adbSaveRecord)
            continue;
        if (noSql && save->dbGeneralTable().compare(b->dbGeneralTable(), Qt::CaseInsensitive) != 0)
            continue;
        QPointer<TdbButton> report = b;
        // Keeps the form open and keeps its record id, so the saved id can be read back after the
        // click.
        save->setdbDoCloseForm(false);
        save->setdbDontResetID(true);
        ClickButton(save);
        // The click can run scripts that delete either button. The QPointer copies detect this,
        // and the report then stops.
        if (!report || !save)
            return false;
        // The report button takes the saved record's id, and the form is refilled from that
        // record.
        b->setdbGeneralTableId(save->dbGeneralTableId());
        FillForm2(save->dbGeneralTableId(), form, save->dbGeneralTable());
        return true;
    }
    return true;
}

bool resultControl(TdbButton* b, TAForm* form)
{
    // Without a result control, the button keeps its own id. An empty grid gets an Info box; a
    // control that is not a grid, or a grid with no chosen row, gets an Error box. Otherwise the
    // chosen row's id becomes the button's record id.
    if (b->dbResultControl().isEmpty())
        return true;
    QObject* c = componentNamed(form, b->dbResultControl());
    auto* grid = qobject_cast<TdbStringGridEx*>(c);
    if (grid && grid->grid()->RowCount() == 0) {
        Ui::message(Lang.Info, Lang.Please_select_record_in_grid, MsgIcon::Information, MsgOk, form);
        return false;
    }
    if (!grid || grid->dbItemID() == -1) {
        Ui::message(Lang.Error, Lang.Please_select_record_in_grid, MsgIcon::Information, MsgOk, form);
        return false;
    }
    b->setdbGeneralTableId(grid->dbItemID());
    return true;
}

// False when the statement cannot be had (the user was told).
bool statement(TdbButton* b, TAForm* form, QString& sql, QList<ReportVariable>& variables)
{
    // A NoSQL report builds its query from the form's search controls. The builder's changes are
    // written back to the controls, and the finished statement is stored on the button.
    if (b->dbActionType() == ctl::adbReportNoSQL) {
        auto find = [form](const QString& name) { return componentNamed(form, name); };
        ReportQuerySettings s;
        s.dbListFields = b->dbListFields();
        s.dbGeneralTable = b->dbGeneralTable();
        s.dbParentTable = b->dbParentTable();
        s.dbGeneralTableId = b->dbGeneralTableId();
        s.dbFilter = b->dbFilter();
        s.dbCustomOrderBy = b->dbCustomOrderBy();
        s.dbSortField = b->dbSortField();
        s.dbSortAsc = b->dbSortAsc();
        s.dialect = &currentDialect(); // it runs through OpenReportQuery
        const ReportQuery q = BuildReportQuery(s, readSearchControls(b->dbListControls(), find));
        applySearchChanges(q.changes, find, form);
        sql = q.sql;
        variables = q.variables;
        b->setdbGetSqlStatement(sql);
        return true;
    }
    // The button's SQL gets control values in place of its placeholders. An empty result from a
    // non-empty template means a value was refused as not a number, and the message names that
    // value.
    QString refused;
    sql = substitutePlaceholders(b->dbSQL(), componentsOf(form), SqlValueMode::Report, b->dbGeneralTableId(),
                                 &refused);
    if (!sql.isEmpty() || b->dbSQL().isEmpty())
        return true;
    Ui::message(Lang.Error, u'"' + refused + QStringLiteral("\" ") + Lang.Not_a_number, MsgIcon::Information, MsgOk,
                form);
    return false;
}

// The variables a report starts from are those before it; the file's own
// are dropped.
void loadKeepingVariables(TfrxReport* report, const std::function<void()>& load)
{
    // Reads every current variable with its value, runs the load, wipes the variables (including
    // any the file brought), then puts the saved ones back.
    QList<std::pair<QString, QString>> saved;
    for (const QString& name : report->variableNames())
        saved.append({name, report->variable(name)});
    load();
    report->clearVariables();
    for (const auto& [name, value] : saved)
        report->setVariable(name, value);
}

void setControlVariables(TfrxReport* report, const QList<ReportVariable>& variables)
{
    // An empty " Components" variable is set first, then one variable per search control. Each
    // value becomes a quoted string with doubled apostrophes, so O'Neil becomes 'O''Neil'.
    report->setVariable(QStringLiteral(" Components"), QString());
    for (const ReportVariable& v : variables) {
        QString text = v.text;
        report->setVariable(v.name, u'\'' + text.replace(u'\'', QStringLiteral("''")) + u'\'');
    }
}

void output(TfrxReport* report, TdbButton* b, const QString& printer, int copies)
{
    // Normal print shows the dialog for NoSQL reports always, and otherwise unless the file's
    // ShowDialog option is "False". Quick print prefers the printer and copies captured before
    // loading, falling back to the file's options.
    const bool noSql = b->dbActionType() == ctl::adbReportNoSQL;
    const ctl::TReportOpenIn kind = b->dbReportOpenIn();
    switch (kind) {
    case ctl::rpoPreview:
        if (!report->ShowReport() && !report->errorText().isEmpty())
            engineFailed(report->errorText());
        return;
    case ctl::rpoPrint:
        if (prepare(report))
            print(report, noSql || printOption(report, "ShowDialog", QStringLiteral("True")) != u"False",
                  printOption(report, "Printer", {}), printOption(report, "Copies", QStringLiteral("1")).toInt());
        return;
    case ctl::rpoPrintQuick:
        if (prepare(report))
            print(report, false, printer.isEmpty() ? printOption(report, "Printer", {}) : printer,
                  copies > 0 ? copies : printOption(report, "Copies", QStringLiteral("1")).toInt());
        return;
    case ctl::rpoJPEG:
        // JPEG and TIFF always export through the filter's dialog, which asks for the file.
        if (prepare(report))
            exportTo(report, exportFilter(QStringLiteral("frxJPEGExport1")), {}, true);
        return;
    case ctl::rpoTIFF:
        if (prepare(report))
            exportTo(report, exportFilter(QStringLiteral("frxTIFFExport1")), {}, true);
        return;
    case ctl::rpoDesigner: {
        auto* d = frxDesigner();
        report->DesignReport(d ? d->OpenDir : QString(), d ? d->SaveDir : QString());
        return;
    }
    default:
        break;
    }
    // The remaining kinds are looked up in documentOutputs and exported silently to a temp file. A
    // kind that is in neither the switch nor the table produces nothing.
    for (const Output& o : documentOutputs) {
        if (o.kind != kind)
            continue;
        if (prepare(report))
            exportTo(report, exportFilter(QLatin1String(o.filter)),
                     exportFileName(b->dbReportResultFile(), QLatin1String(o.ext)), false);
        return;
    }
}

bool reportAction(TdbButton* button, TAForm* form)
{
    // Runs in this order: capture print options, save the form, check the result grid, build the
    // statement, open the query, load the report, then output. The return value is false only when
    // a step stops it before the report is shown.
    TfrxReport* report = frxReport();
    report::TfrxDBDataset* ds = frxDBDataset();
    if (!report || !ds)
        return false;
    QPointer<TdbButton> b = button;
    const bool noSql = b->dbActionType() == ctl::adbReportNoSQL;

    // A script may have chosen the printer and copies; loading the file resets them.
    QString printer = printOption(report, "Printer", {});
    if (printer == u"Default")
        printer.clear();
    int copies = printOption(report, "Copies", QStringLiteral("1")).toInt();
    if (copies == 1)
        copies = 0;

    // Checked again after saving, because the save click may have destroyed the button.
    if (!saveFirst(b, form, noSql) || !b)
        return false;
    if (!noSql && !resultControl(b, form))
        return false;
    QString sql;
    QList<ReportVariable> variables;
    if (!statement(b, form, sql, variables))
        return false;
    // Both query holders are reset before a new query is opened. An empty statement leaves the
    // dataset as it was.
    if (!sql.isEmpty()) {
        ds->Close();
        ReportQueryMySQL.reset();
        ReportDataSetSQLite.reset();
        if (!OpenReportQuery(sql, form, b))
            return false;
        ds->setResultSet(currentReportRows());
        ds->setUserName(QStringLiteral("Report"));
    }
    if (!b)
        return false;

    // Declared only after the query is opened, so every later exit closes its rows.
    CloseDataSet closing;
    // With no report file, a blank report bound to the dataset opens in the designer, whose
    // folders point at the settings "Report" folder.
    if (b->dbReportFile().isEmpty()) {
        if (auto* d = frxDesigner())
            d->OpenDir = d->SaveDir = ProgramSettingsDir() + QStringLiteral("Report");
        loadKeepingVariables(report, [&] {
            report->Clear();
            report->addDataSet(ds);
        });
        if (noSql)
            setControlVariables(report, variables);
        auto* d = frxDesigner();
        report->DesignReport(d ? d->OpenDir : QString(), d ? d->SaveDir : QString());
        return true;
    }
    const QString path = reportPath(b->dbReportFile());
    // A missing or failed file is reported to the user and counts as handled, so the function
    // still returns true.
    if (!QFileInfo(path).isFile()) {
        Ui::message(Lang.Error, Lang.Report_file_not_found + u':' + CR + path, MsgIcon::Information, MsgOk, form);
        return true;
    }
    bool loaded = false;
    loadKeepingVariables(report, [&] {
        report->addDataSet(ds);
        loaded = report->LoadFromFile(path);
    });
    if (!loaded) {
        Ui::message(Lang.Error, report->errorText(), MsgIcon::Information, MsgOk, form);
        return true;
    }
    if (noSql)
        setControlVariables(report, variables);
    output(report, b, printer, copies);
    return true;
}

} // namespace

// Hooks reportAction into the action system. It is called from installActions.
void installReportAction() { setReportAction(reportAction); }

} // namespace kestro
