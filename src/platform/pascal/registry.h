#pragma once
// What the host registered on an engine: functions, constants, types,
// classes with their members, objects. Lookups walk the engine, then its parent.

#include "Engine.h"
#include "program.h"

#include <QHash>
#include <QMap>

namespace kestro::pascal {

// Registrations are numbered in the order they are made, across engines. A
// signature read after others were made reads as it would have when it was
// registered: it sees only what was registered before it.
std::uint64_t nextRegistrationOrder();
constexpr std::uint64_t kLatestRegistration = UINT64_MAX;

struct NativeFunction {
    QString name;
    std::vector<ParamInfo> params;
    bool isFunc = false;
    TypeP result;
    NativeFn fn;
    bool answerAsGiven = false; // the host's answer is not converted to `result`
    std::uint64_t order = 0;
};

// Functions registered as one table: a row's signature is read, and its code
// made, when a script first names the function, so a large library costs
// nothing until it is used.
struct FunctionTable {
    std::uint64_t order = 0;
    std::size_t count = 0;
    std::function<const char*(std::size_t)> signature;   // UTF-8; null: the row is left out
    std::function<NativeFn(std::size_t)> function;
};

struct MemberInfo {
    enum K : std::uint8_t { Method, Constructor, Property, IndexProperty, Event } k = Method;
    QString name;
    std::vector<ParamInfo> params;
    TypeP type;
    bool isDefault = false;
    bool answerAsGiven = false; // a method's answer is not converted to `type`
    bool answerKept = false;    // a property's object answer never changes for an instance
    MethodFn call;
    GetterFn get;
    SetterFn set;
    IndexFn index;
    QString adapter;
    QString unread;            // the signature of a method or constructor, until first asked for
    bool unreadable = false;   // that signature could not be read: the member is left out
    std::uint64_t order = 0;
};

struct ClassInfo {
    Engine::Impl* owner = nullptr;
    QString name;                     // its parent is in ClassRegistry
    std::uint64_t order = 0;
    mutable std::vector<MemberInfo> members;   // read when first asked for (member())
    QHash<QString, int> byName;       // lower-case name -> first member of that name
    int defaultProperty = -1;
    // The member at `index` (of byName or defaultProperty), its signature
    // read if it was not yet; a member whose signature cannot be read is
    // left out, as if never registered. Null: none.
    const MemberInfo* member(int index) const;
};

struct ObjectInfo {
    QString name, className;
    std::uint32_t handle = 0;
    QHash<QString, Component> components; // lower-case name
};

struct ConstEntry { TypeP type; Value value; std::uint64_t order = 0; };

// Maps keep their entries in place, so linked code may point at them;
// constants and types are copied where they are used.
struct Registry {
    Engine::Impl* owner = nullptr;
    mutable QMap<QString, NativeFunction> functions;   // the ones read; keys in lower case
    std::vector<FunctionTable> tables;
    QHash<QString, ConstEntry> consts;
    QHash<QString, TypeP> types;
    QHash<QString, std::uint64_t> typeOrder;
    QMap<QString, ClassInfo> classes;
    QMap<QString, ObjectInfo> objects;
    QHash<std::uint32_t, QString> objectByHandle;
    QHash<std::uint32_t, QString> componentClass;   // owned components of objects

    // Installations not made yet (Engine::installLater); ready() makes them,
    // in order, before anything reads or adds to the registry.
    mutable std::vector<std::function<void(Engine&)>> pending;
    void ready() const
    {
        if (!pending.empty()) makePending();
    }

    // The function of a lower-case name, read from its table when first
    // named; null: none.
    const NativeFunction* function(const QString& lowerName) const;
    // Reads every registration not read yet (before what they would read changes).
    void readAll();
    void clear();

private:
    void makePending() const;
    struct Row { std::uint32_t table; std::uint32_t row; };
    mutable QHash<QString, Row> unread_;    // each name's newest table row not read yet
    mutable std::size_t indexed_ = 0;       // tables whose rows are in unread_
    void index() const;
    const NativeFunction* readRow(const QString& lowerName, Row at, QMap<QString, NativeFunction>::iterator known) const;
};

// The registries a lookup walks, the engine's own first: walking them makes
// the installations still pending on any of them first.
class RegistryChain {
public:
    RegistryChain() = default;
    explicit RegistryChain(std::vector<const Registry*> regs) : regs_(std::move(regs)) {}
    std::vector<const Registry*>::const_iterator begin() const
    {
        for (const Registry* r : regs_) r->ready();
        return regs_.begin();
    }
    std::vector<const Registry*>::const_iterator end() const { return regs_.end(); }
private:
    std::vector<const Registry*> regs_;
};

// A name's key: in lower case, quickly for the ASCII names nearly all are
// (Qt's own lower case reads the Unicode tables for every letter).
QString lowerName(const QString& name);


// Changes whenever a registration may change what a member name resolves
// to (a class, member or object added, an engine cleared or given another
// parent): what a VM resolved stays good while it is the same.
std::uint64_t registrationGeneration();
void registrationsChanged();
// Changes whenever what a type name resolves to may change (a type or class
// added, an engine cleared or given another parent).
std::uint64_t typeGeneration();
void typesChanged();

// Resolves a type name as a signature or declaration writes it; registered
// classes are object types, unknown names read as Variant when lenient.
TypeP builtinType(const QString& lowerName);

// Parses "function Name(a: Integer; var b: string = 'x'): Boolean" leniently.
bool parseSignature(const QString& text, const std::function<bool(const QString&, Value&)>& resolveConst,
                    const std::function<TypeP(const QString&)>& resolveType,
                    QString& name, std::vector<ParamInfo>& params, bool& isFunc, TypeP& result);

Value toValue(const Variant& v, const TypeP& type);
Variant toVariant(const Value& v, const TypeP& type);

} // namespace kestro::pascal
