/*
 * Keeps the list of extra library modules and installs them on an engine after the standard ones.
 * addLibraryModule stores modules in a function-local static list in the order first added;
 * installLibrary runs the standard modules, then each stored module in that order. A module added
 * again under an existing name keeps its position but gets the new body.
 */
#include "Library.h"
#include "LibraryUtil.h"

#include <QList>
#include <QPair>

namespace kestro::pascal {

namespace {
QList<QPair<QString, LibraryModule>>& modules()
{
    static QList<QPair<QString, LibraryModule>> list;
    return list;
}
} // namespace

void addLibraryModule(const QString& name, LibraryModule module)
{
    for (auto& m : modules()) {
        // Replacing in place keeps the module's original place in the install order.
        if (m.first == name) { m.second = std::move(module); return; }
    }
    modules().append({name, std::move(module)});
}

void installStandardModules(Engine& e)
{
    // constants first: signatures registered later use them as defaults
    lib::registerConstants(e);
    lib::registerStrings(e);
    lib::registerDatesAndMath(e);
    lib::registerVariants(e);
    lib::registerClasses(e);
    lib::registerStringLists(e);
    lib::registerStreams(e);
    lib::registerIniFiles(e);
    lib::registerDialogs(e);
}

void installStandardFunctions(Engine& e)
{
    lib::registerStrings(e);
    lib::registerDatesAndMath(e);
    lib::registerVariants(e);
}

void installLibrary(Engine& e)
{
    installStandardModules(e);
    for (const auto& m : modules()) m.second(e);
}

namespace lib {
std::unique_ptr<ClassEntry> addClass(Engine& e, const QString& name, const QString& parent)
{
    auto c = e.addClass(name, parent);
    // When the engine's addClass gives no entry, the entry already found under that name is
    // answered instead.
    return c ? std::move(c) : e.findClass(name);
}
} // namespace lib

} // namespace kestro::pascal
