#pragma once
// What the host registered on an engine: functions, constants, types,
// classes with their members, objects. Lookups walk the engine, then its parent.

#include "Engine.h"
#include "program.h"

#include <QHash>
#include <QMap>

namespace kestro::pascal {

struct NativeFunction {
    QString name;
    std::vector<ParamInfo> params;
    bool isFunc = false;
    TypeP result;
    NativeFn fn;
    bool answerAsGiven = false; // the host's answer is not converted to `result`
};

struct MemberInfo {
    enum K : std::uint8_t { Method, Constructor, Property, IndexProperty, Event } k = Method;
    QString name;
    std::vector<ParamInfo> params;
    TypeP type;
    bool isDefault = false;
    bool answerAsGiven = false; // a method's answer is not converted to `type`
    MethodFn call;
    GetterFn get;
    SetterFn set;
    IndexFn index;
    QString adapter;
};

struct ClassInfo {
    Engine::Impl* owner = nullptr;
    QString name;                     // its parent is in ClassRegistry
    std::vector<MemberInfo> members;
    QHash<QString, int> byName;       // lower-case name -> first member of that name
    int defaultProperty = -1;
};

struct ObjectInfo {
    QString name, className;
    std::uint32_t handle = 0;
    QHash<QString, Component> components; // lower-case name
};

struct ConstEntry { TypeP type; Value value; };

// Maps keep their entries in place, so linked code may point at them.
struct Registry {
    QMap<QString, NativeFunction> functions;   // keys in lower case
    QMap<QString, ConstEntry> consts;
    QMap<QString, TypeP> types;
    QMap<QString, ClassInfo> classes;
    QMap<QString, ObjectInfo> objects;
    QHash<std::uint32_t, QString> objectByHandle;
    QHash<std::uint32_t, QString> componentClass;   // owned components of objects
    void clear() { *this = Registry(); }
};

// Changes whenever a registration may change what a member name resolves
// to (a class, member or object added, an engine cleared or given another
// parent): what a VM resolved stays good while it is the same.
std::uint64_t registrationGeneration();
void registrationsChanged();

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
