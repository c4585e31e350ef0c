/*
 * Holds the process-wide ScriptCalls pointer. Until one is installed, scriptCalls() returns a
 * static object whose calls all give Null and which reports having no function.
 */
#include "platform/core/ScriptCalls.h"

namespace kestro {

namespace {

class NoScript final : public ScriptCalls {
public:
    Variant callFunction(const QString&, const VariantArray&) override { return Variant::null(); }
    Variant callFunction1(const QString&, VariantArray&) override { return Variant::null(); }
    bool hasFunction(const QString&) const override { return false; }
};

NoScript& noScript()
{
    static NoScript none;
    return none;
}

// Not owned; setting it to null brings back the do-nothing default.
ScriptCalls* installed = nullptr;

} // namespace

ScriptCalls* scriptCalls()
{
    return installed ? installed : &noScript();
}

void setScriptCalls(ScriptCalls* calls)
{
    installed = calls;
}

} // namespace kestro
