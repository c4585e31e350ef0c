#pragma once
// What reports get from the runtime: the global functions offered to report
// scripts (in the order and categories the report designer lists them),
// calls from report scripts to those functions, and the project script's
// "frxReportBeforePrint" procedure for every object a report prints.

#include <QString>
#include <vector>

namespace kestro::report {
class TfrxReport;
}

namespace kestro {

struct ReportFunctionEntry {
    const char* name;
    const char* category;
};

// The report's function list, in the designer's order.
const std::vector<ReportFunctionEntry>& reportFunctionList();

// Registers the list on the report and points its events at the project
// script.
void RegisterReportFunctions(report::TfrxReport& report);

// Fills the shell's hook with the above for the main window's report.
void installReportFunctions();

} // namespace kestro
