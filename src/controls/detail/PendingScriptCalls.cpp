/*
 * Keeps one installed script-call function in a function-local static and forwards each call to
 * it.
 */
#include "controls/detail/PendingScriptCalls.h"

namespace kestro::controls {

namespace {
ScriptCall& current()
{
    static ScriptCall call;
    return call;
}
}

void setScriptCall(ScriptCall call) { current() = std::move(call); }

void callScript(const QString& procedure, QObject* sender, VariantArray& args)
{
    // While no function is installed the call returns without touching `args`.
    if (current())
        current()(procedure, sender, args);
}

} // namespace kestro::controls
