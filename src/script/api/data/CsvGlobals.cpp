/*
 * Turns the script arguments of the two CSV export globals into one CsvExportFormat. The export
 * then runs through the shell's export dialog when there is one, or else through the plain export
 * functions with empty extra arguments. A missing file name or SQL becomes an empty string, and
 * every later argument falls back to its default.
 */
#include "script/api/data/CsvGlobals.h"

#include "database/ShellServices.h"
#include "platform/pascal/Engine.h"
#include "shell/CsvExport.h"
#include "shell/ExportDialog.h"

namespace kestro::api {

namespace {

// The arguments after the first two, as both functions take them: show
// progress, column names first, separator, enclosing, line break. Missing
// trailing ones take the declared defaults.
struct ExportArgs {
    bool showProgress = false;
    CsvExportFormat format;
};

Variant argAt(const VariantArray& args, int i, Variant def)
{
    // A missing index returns def, so a call with only the first two arguments gets every default.
    return i < int(args.size()) ? args[i] : def;
}

// `first`: the index of ShowProgress.
ExportArgs readArgs(const VariantArray& args, int first)
{
    auto at = [&args](int i, Variant def) { return argAt(args, i, std::move(def)); };
    ExportArgs a;
    int i = first;
    a.showProgress = at(i++, Variant(false)).toBool();
    a.format.firstRowFieldsName = at(i++, Variant(true)).toBool();
    const QString separator = at(i++, Variant(QStringLiteral(","))).toString();
    // Nothing sensible can stand in for a separator the script left empty.
    if (separator.isEmpty())
        throw pascal::ScriptError(QStringLiteral("Exception"), QStringLiteral("The CSV separator is empty."));
    // Only the first character counts: a separator of ";;" is stored as ';'.
    a.format.separator = separator.at(0);
    a.format.enclosing = at(i++, Variant(true)).toBool();
    const int eol = at(i++, Variant(int(ceCrLf))).toInt();
    // Any value other than ceCr or ceLf becomes ceCrLf, so an unknown 7 is written as CrLf.
    a.format.endOfLine = eol == ceCr ? ceCr : eol == ceLf ? ceLf : ceCrLf;
    return a;
}

TfrmKestroExport* exportDialog()
{
    return qobject_cast<TfrmKestroExport*>(shellServices().fixedWindow(FixedWindow::frmKestroExport));
}

} // namespace

Variant exportToCsvGlobal(VariantArray& args)
{
    const QString fileName = args.size() > 0 ? args[0].toString() : QString();
    const QString sql = args.size() > 1 ? args[1].toString() : QString();
    // ShowProgress sits at index 2 for both globals, after FileName and SQL here, and after Path
    // and Overwrite below.
    const ExportArgs a = readArgs(args, 2);
    const CsvExportFormat& f = a.format;
    if (TfrmKestroExport* d = exportDialog())
        return Variant(d->ExportToCSV(fileName, sql, a.showProgress, f.firstRowFieldsName, f.separator, f.enclosing,
                                      f.endOfLine));
    // Without the dialog, showProgress is not passed on.
    return Variant(ExportQueryToCsv(fileName, sql, f, {}, nullptr));
}

Variant exportAllToCsvGlobal(VariantArray& args)
{
    const QString path = args.size() > 0 ? args[0].toString() : QString();
    const bool overwrite = argAt(args, 1, Variant(true)).toBool();
    const ExportArgs a = readArgs(args, 2);
    const CsvExportFormat& f = a.format;
    if (TfrmKestroExport* d = exportDialog())
        return Variant(d->ExportAllToCSV(path, overwrite, a.showProgress, f.firstRowFieldsName, f.separator,
                                         f.enclosing, f.endOfLine));
    return Variant(ExportTablesToCsv(path, overwrite, f, {}, {}, nullptr));
}

} // namespace kestro::api
