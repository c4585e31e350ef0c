#pragma once
// The script API's registration: enumerations, sets, constants, objects,
// the class entries with their parent names and members, and the event
// adapters. Kept as tables so the order and the values live in one place.

#include <QString>
#include <vector>

namespace kestro::pascal {
class Binding;
}
namespace kestro::api {
class Members;
}

namespace kestro {

struct ItemList {
    const char* type;
    const char* items;   // comma-separated, in order
    bool isSet;
};
struct ConstantDef {
    const char* name;
    int value;
};
// A class of the registration. parent: the parent name given when it is
// added; nullptr for "no parent". extended: found in the library instead of
// added; an extended class the library does not know is added empty with
// `placeholderParent`.
struct ClassDef {
    const char* name;
    const char* parent;
    bool extended;
    const char* placeholderParent;
    void (*members)(api::Members&);   // each member with the code that serves it
};

const std::vector<ItemList>& scriptItemLists();          // the 9 sets, then the 46 enumerations
const std::vector<ConstantDef>& registryConstants();     // the 10 registered with the registry class
const std::vector<ConstantDef>& globalConstants();       // the other 146 registrations
const std::vector<ClassDef>& scriptClasses();            // in registration order, duplicates included

// Registers the whole API on the host's binding (project engine).
void registerScriptApi(pascal::Binding& b);
// Adds the library module of the forms and controls classes the API
// extends (TControl, TForm, TApplication, menus, ...). Idempotent.
void installScriptLibrary();
// Registers the runtime's event adapters with the binding. Idempotent.
void registerScriptAdapters();

} // namespace kestro
