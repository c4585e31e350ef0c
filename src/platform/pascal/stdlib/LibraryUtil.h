#pragma once
// Helpers the library's modules share: argument access, errors, objects
// behind handles.

#include "platform/handles/HandleTable.h"
#include "platform/pascal/Engine.h"

namespace kestro::pascal::lib {

using Fn = FunctionRow;

inline QString text(const VariantArray& a, int i) { return i < a.size() ? a[i].toString() : QString(); }
inline std::int64_t integer(const VariantArray& a, int i) { return i < a.size() ? a[i].toInt64() : 0; }
inline int int32(const VariantArray& a, int i) { return i < a.size() ? a[i].toInt() : 0; }
inline double real(const VariantArray& a, int i) { return i < a.size() ? a[i].toDouble() : 0; }
inline bool boolean(const VariantArray& a, int i) { return i < a.size() && a[i].toBool(); }
inline Variant arg(const VariantArray& a, int i) { return i < a.size() ? a[i] : Variant(); }

[[noreturn]] inline void fail(const QString& cls, const QString& msg) { throw ScriptError(cls, msg); }

// `fns` is a module's static table: each row is read when a script first names it.
inline void addFunctions(Engine& e, const std::vector<Fn>& fns) { e.addFunctions(fns); }

// The library object of class `cls` (or a descendant) behind a handle; a
// nil, freed, forged or wrong-class handle is a script error.
template <class T>
T* object(Handle h, const QString& cls)
{
    void* p = HandleTable::instance().pointer(h, cls);
    if (!p) fail(QStringLiteral("Exception"), HandleTable::instance().lookupError(h, cls));
    return static_cast<T*>(p);
}

// A class entry of the library; its class checks follow the parent name.
std::unique_ptr<ClassEntry> addClass(Engine& e, const QString& name, const QString& parent);

// Hands a new library object to the script.
template <class T>
Handle adopt(T* obj, const QString& cls)
{
    return HandleTable::instance().add(obj, cls, [](void* p) { delete static_cast<T*>(p); });
}

// Modules of the standard library.
void registerConstants(Engine& e);
void registerStrings(Engine& e);
void registerDatesAndMath(Engine& e);
void registerVariants(Engine& e);
void registerClasses(Engine& e);
void registerStringLists(Engine& e);
void registerStreams(Engine& e);
void registerIniFiles(Engine& e);
void registerDialogs(Engine& e);

} // namespace kestro::pascal::lib
