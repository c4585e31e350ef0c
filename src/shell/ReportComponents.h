#pragma once
// The main window's report components, named children of the window so that
// scripts reach them as its members: the report, its data set, the designer
// settings and one export filter per output kind.

#include <QString>

class QWidget;

namespace kestro::report {
class TfrxReport;
class TfrxDBDataset;
class TfrxDesigner;
class TfrxCustomExportFilter;
} // namespace kestro::report

namespace kestro {

// Creates them on the main window, once.
void createReportComponents(QWidget* mainWindow);
// Takes what one prepare may print from the settings now in use.
void applyReportSettings();

// The main window's components (null before it made them).
report::TfrxReport* frxReport();
report::TfrxDBDataset* frxDBDataset();
report::TfrxDesigner* frxDesigner();
// By component name ("frxPDFExport1").
report::TfrxCustomExportFilter* exportFilter(const QString& name);

} // namespace kestro
