#pragma once
// The report classes the project's scripts know (TfrxReport with its option
// objects, and the parent names the host's own report classes hang from).

namespace kestro::pascal { class Engine; }

namespace kestro::report {

// Adds the module to the script library; call before the host registers.
void addReportLibraryModule();
// What the module registers, for an engine of one's own.
void registerReportClasses(pascal::Engine& e);

} // namespace kestro::report
