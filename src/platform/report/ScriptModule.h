#pragma once
// The report classes the project's scripts know (TfrxReport with its option
// objects, and the parent names the host's own report classes hang from).

#include <QObject>

namespace kestro::pascal { class Engine; }

namespace kestro::report {

class TfrxReport;

// A report's data set list as scripts hold it (the report's DataSets).
class TfrxReportDataSets : public QObject {
    Q_OBJECT
public:
    explicit TfrxReportDataSets(TfrxReport* report);
    TfrxReport* report() const;
};

// Adds the module to the script library; call before the host registers.
void addReportLibraryModule();
// What the module registers, for an engine of one's own.
void registerReportClasses(pascal::Engine& e);

} // namespace kestro::report
