/*
 * Creates the report, data set, designer and export filter components as named direct children of
 * the main window, and finds them again by those names through the shell's main window.
 */
#include "shell/ReportComponents.h"

#include "database/Settings.h"
#include "database/ShellServices.h"
#include "platform/report/Export.h"
#include "platform/report/Report.h"

#include <QWidget>

namespace kestro {

namespace {

template <class T>
T* component(const QString& name)
{
    QWidget* main = shellServices().mainWindow();
    // Null when there is no main window yet, or no direct child of that name and type.
    return main ? main->findChild<T*>(name, Qt::FindDirectChildrenOnly) : nullptr;
}

template <class T>
T* make(QWidget* owner, const char* name)
{
    auto* c = new T(owner);
    c->setObjectName(QLatin1String(name));
    return c;
}

} // namespace

void createReportComponents(QWidget* mainWindow)
{
    using namespace report;
    // The report component shows that an earlier call already ran, so the set is created only
    // once.
    if (mainWindow->findChild<TfrxReport*>(QStringLiteral("frxReport"), Qt::FindDirectChildrenOnly))
        return;
    make<TfrxReport>(mainWindow, "frxReport");
    // Its user name differs from its object name "frxDBDataset".
    make<TfrxDBDataset>(mainWindow, "frxDBDataset")->setUserName(QStringLiteral("frxDBDataset1"));
    make<TfrxDesigner>(mainWindow, "frxDesigner");
    // Documents open after writing; pictures are only written.
    for (TfrxCustomExportFilter* f : std::initializer_list<TfrxCustomExportFilter*>{
             make<TfrxPDFExport>(mainWindow, "frxPDFExport1"), make<TfrxHTMLExport>(mainWindow, "frxHTMLExport1"),
             make<TfrxRTFExport>(mainWindow, "frxRTFExport1"), make<TfrxODTExport>(mainWindow, "frxODTExport1"),
             make<TfrxODSExport>(mainWindow, "frxODSExport1")})
        f->OpenAfterExport = true;
    // The spreadsheet filter has its own open flag; the JPEG and TIFF filters keep their defaults.
    make<TfrxXLSExport>(mainWindow, "frxXLSExport1")->OpenExcelAfterExport = true;
    make<TfrxJPEGExport>(mainWindow, "frxJPEGExport1");
    make<TfrxTIFFExport>(mainWindow, "frxTIFFExport1");
}

void applyReportSettings()
{
    report::TfrxReport::setPrintLimit({ReadLimit(Limit::ReportObjects), LimitPlace(Limit::ReportObjects)});
}

report::TfrxReport* frxReport() { return component<report::TfrxReport>(QStringLiteral("frxReport")); }
report::TfrxDBDataset* frxDBDataset() { return component<report::TfrxDBDataset>(QStringLiteral("frxDBDataset")); }
report::TfrxDesigner* frxDesigner() { return component<report::TfrxDesigner>(QStringLiteral("frxDesigner")); }
report::TfrxCustomExportFilter* exportFilter(const QString& name)
{
    // Matches a filter of any type by its object name, e.g. "frxPDFExport1"; null for an unknown
    // name.
    return component<report::TfrxCustomExportFilter>(name);
}

} // namespace kestro
