#pragma once
// The script library: the functions, constants and classes every project
// script expects, registered on an engine (usually the global unit) before
// the host's own registration. Other layers add modules of their own (forms
// and controls, graphics, data sets, reports, charts); they register after
// the standard ones, in the order they were added.

#include <QString>
#include <functional>

namespace kestro::pascal {

class Engine;

using LibraryModule = std::function<void(Engine&)>;

// Adds a module, or replaces the module of the same name.
void addLibraryModule(const QString& name, LibraryModule module);
// Registers the standard library and then every added module.
void installLibrary(Engine& engine);
// Only the standard modules (strings, dates, math, variants, classes,
// files, dialogs, constants).
void installStandardModules(Engine& engine);
// Only the global functions of text, numbers, dates and variants.
void installStandardFunctions(Engine& engine);

} // namespace kestro::pascal
