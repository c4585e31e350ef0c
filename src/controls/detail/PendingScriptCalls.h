#pragma once
// PENDING: the script-call interface of the core layer (ScriptCalls and the
// handle table for object arguments) has not reached this branch yet. Until
// it does, the shell (or a test) installs here how a control calls a
// project-script procedure with itself as first argument. Without one,
// calls do nothing.

#include "platform/core/Variant.h"

#include <QString>
#include <functional>

class QObject;

namespace kestro::controls {

using ScriptCall = std::function<void(const QString& procedure, QObject* sender, VariantArray& args)>;
void setScriptCall(ScriptCall call);
// Calls `procedure` with the sender followed by `args`; var arguments come back in `args`.
void callScript(const QString& procedure, QObject* sender, VariantArray& args);

} // namespace kestro::controls
