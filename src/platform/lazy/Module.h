#pragma once
// Parts of the program that pull in a large library (the web view, media,
// serial ports) are modules: shared objects libkestro_<name>.so opened the
// first time a user needs them, so that start-up never loads them. A module
// exports extern "C" factories that hand back objects of an interface of ours.

#include <QString>

namespace kestro {

// The address of `symbol` in module `name`, or nullptr with *error saying why
// (module not found, symbol missing). The module stays loaded. Looked up in
// $KESTRO_MODULE_DIR, the program's folder, its "modules" and "../lib/kestro"
// folders, then the build's module folder.
void* moduleSymbol(const char* name, const char* symbol, QString* error = nullptr);

template<class F>
F* moduleFunction(const char* name, const char* symbol, QString* error = nullptr)
{
    return reinterpret_cast<F*>(moduleSymbol(name, symbol, error));
}

} // namespace kestro
