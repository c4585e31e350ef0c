#pragma once
// How the layers below the script host call a procedure of the project's
// script by name. The script host installs the implementation at start-up;
// until then (and in programs without scripts) calls do nothing and give Null.

#include "platform/core/Variant.h"

#include <QString>

namespace kestro {

class ScriptCalls {
public:
    virtual ~ScriptCalls() = default;
    // Calls `name` with `args`; the result of a function, Null for a procedure
    // or when there is no such routine.
    virtual Variant callFunction(const QString& name, const VariantArray& args) = 0;
    // The same, and writes the values of `var` parameters back into `args`.
    virtual Variant callFunction1(const QString& name, VariantArray& args) = 0;
    // False when the script surely has no routine `name`, so a caller can
    // skip what it would prepare for each call; true when it may have one.
    virtual bool hasFunction(const QString& name) const { return !name.isEmpty(); }
};

// The installed implementation; never null (a do-nothing one by default).
ScriptCalls* scriptCalls();
// Installs `calls`, or the do-nothing default for null. Not owned.
void setScriptCalls(ScriptCalls* calls);

} // namespace kestro
