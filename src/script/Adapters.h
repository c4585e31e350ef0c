#pragma once
// The runtime's event adapters: how the arguments of a component's event
// become the values a script procedure receives, and which come back.

#include "platform/core/Variant.h"

#include <QString>
#include <vector>

class QObject;

namespace kestro {

struct AdapterDef {
    const char* adapter;
    const char* events;   // the registered events it serves
    const char* args;     // after Sender: i integer, b Boolean, t text, v any value,
                          // o object, s shift state, c cardinal, f flag; '!' marks read-back
};

const std::vector<AdapterDef>& scriptAdapters();

// Registered names whose component event has another name, by class.
struct EventAlias {
    const char* cls;
    const char* componentEvent;
    const char* registered;
};
const std::vector<EventAlias>& eventAliases();

// Hands a component's event to the script procedure the project script
// attached to it, through the event's adapter; false when none is attached.
bool fireScriptEvent(QObject* sender, const QString& componentEvent, VariantArray& args);

} // namespace kestro
