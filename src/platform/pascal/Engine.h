#pragma once
// The Pascal-syntax script engine: what the runtime calls.
//
// One Engine holds one program and its own registrations. An engine may take
// another engine as its parent (the global unit): the program then also sees
// the parent's registrations. Values cross this API as kestro::Variant.

#include "platform/core/Variant.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace kestro::pascal {

// A run-time error: "ClassName: message" at "line:column" of unit.
struct ScriptError : std::exception {
    QString className, message, position, unit;
    ScriptError(QString cls, QString msg, QString pos = {}, QString unitName = {})
        : className(std::move(cls)), message(std::move(msg)), position(std::move(pos)), unit(std::move(unitName)),
          utf8_((className + QStringLiteral(": ") + message).toUtf8()) {}
    const char* what() const noexcept override { return utf8_.constData(); }
private:
    QByteArray utf8_;
};

using NativeFn = std::function<Variant(VariantArray& args)>;
using MethodFn = std::function<Variant(std::uint32_t self, VariantArray& args)>;
using GetterFn = std::function<Variant(std::uint32_t self)>;
using SetterFn = std::function<void(std::uint32_t self, const Variant& value)>;
// Index properties: args hold the indices, and for a write the new value last.
using IndexFn = std::function<Variant(std::uint32_t self, VariantArray& args, bool write)>;

struct ClassInfo;

// The routine's name a signature declares ("function Name(...": the first
// word after the routine keyword); empty when it declares none.
QString routineName(QStringView signature);

// A row of a library's table of functions.
struct FunctionRow {
    const char* signature;   // UTF-8
    NativeFn fn;
};

// A registered class, to add members to. Lookup of a member is by name
// without regard to case: own members in registration order, then the
// parent's (as ClassRegistry records it for the process), and so on up.
// A method's or constructor's signature is read when a script first names
// it, as it would read now; one that cannot be read leaves the member out
// then (false here only when it names no routine).
class ClassEntry {
public:
    explicit ClassEntry(ClassInfo* info) : info_(info) {}
    bool addConstructor(const QString& signature, MethodFn fn);
    bool addMethod(const QString& signature, MethodFn fn);
    // The method's argument `index` reaches it as the script gave it, not
    // converted to its declared type (a member that tells values apart by kind).
    void passUnconverted(const QString& method, int index);
    // The method's answer reaches the script as the host gave it, whatever
    // result type its signature declares.
    void answerUnconverted(const QString& method);
    // The property answers the same object for an instance's whole life: a
    // place of the code that read it for an instance does not ask again.
    void keepAnswer(const QString& property);
    void addProperty(const QString& name, const QString& type, GetterFn get, SetterFn set = {});
    void addIndexProperty(const QString& name, const QString& indexTypes, const QString& type, IndexFn fn);
    void addDefaultProperty(const QString& name, const QString& indexTypes, const QString& type, IndexFn fn);
    void addEvent(const QString& name, const QString& adapter);
    QString name() const;
private:
    ClassInfo* info_;
};

// What the host answers about objects beyond the registrations: class of a
// handle, published properties (asked before the registered members, so a
// published property wins over a registered one of the same name), events.
// All optional.
class ObjectHooks {
public:
    virtual ~ObjectHooks() = default;
    virtual QString className(std::uint32_t handle) { Q_UNUSED(handle); return {}; }
    virtual bool getMember(std::uint32_t handle, const QString& name, Variant& out) { Q_UNUSED(handle); Q_UNUSED(name); Q_UNUSED(out); return false; }
    virtual bool setMember(std::uint32_t handle, const QString& name, const Variant& value) { Q_UNUSED(handle); Q_UNUSED(name); Q_UNUSED(value); return false; }
    // A script procedure (by name; empty for nil) assigned to a registered event.
    virtual void assignEvent(std::uint32_t handle, const QString& event, const QString& adapter, const QString& procedure)
    { Q_UNUSED(handle); Q_UNUSED(event); Q_UNUSED(adapter); Q_UNUSED(procedure); }
    // The procedure assigned to a registered event; empty for none.
    virtual QString assignedEvent(std::uint32_t handle, const QString& event) { Q_UNUSED(handle); Q_UNUSED(event); return {}; }
};

struct Component {
    QString name, className;
    std::uint32_t handle = 0;
};

// Bounds of every script run in the process.
struct ScriptLimits {
    // bytes the frames of the calls under way may hold in all (their
    // parameters and locals, with the texts and arrays these hold); a
    // recursion that holds more ends in EStackOverflow
    std::int64_t callMemory = std::int64_t(1) << 30;
};

// Stopping a script that runs too long without returning. Any thread may
// ask (request) that the scripts of the process pause: the script running
// on the hook's thread then runs the hook at its next backward jump or call,
// between two instructions. The hook answers an empty text to go on, or
// the reason to stop: the script then ends with an error of class
// "EScriptStopped" that no handler of the script catches, up to the
// outermost run. While the hook runs no script runs: a run asked for then
// (an event's procedure) returns at once without running anything.
class ScriptPause {
public:
    using Hook = std::function<QString()>;
    static void setHook(Hook hook);   // on the thread that runs the scripts; empty: none
    static void request();            // any thread
    // any thread: when the outermost run under way on the hook's thread
    // began (a steady clock's milliseconds), 0 when none is under way
    static std::int64_t runningSince();
    static bool paused();             // the hook runs on this thread
    static bool stopping();           // a stop is unwinding the run on this thread
    // From a registered function that waits outside the script (a network
    // transfer), on the hook's thread: when a pause was asked for, the hook
    // runs as at the script's next jump, and a stop leaves here as the
    // script's stop. Otherwise nothing.
    static void poll();
};

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // --- program
    void setParent(Engine* globalUnit);
    Engine* parent() const;
    void clear();                                 // program, registrations, error text; never the parent
    void addIncludePath(const QString& dir);
    void setSource(const QString& text, const QString& unitName = QStringLiteral("main"));
    bool compile();                               // false: see errorMessage()/errorPosition()
    QString errorMessage() const;
    QString errorPosition() const;                // "line:column"
    QString errorUnit() const;
    bool isCompiled() const;

    // --- running; every error arrives as ScriptError
    void execute();
    bool hasRoutine(const QString& name) const;
    // The engine whose script runs on this thread now (the innermost one),
    // for library code that calls back a routine the script handed it.
    static Engine* runningEngine();
    Variant call(const QString& name, const VariantArray& args = {});
    Variant callWithVars(const QString& name, VariantArray& args); // every element gets the parameter's final value
    Variant evaluate(const QString& expression);
    // A function registered on this engine (or its parent), called directly
    // with `args`; Null when there is none of that name.
    Variant callRegistered(const QString& name, VariantArray& args);
    // Expression only: literals, operators, the program's globals read, and
    // calls of the registered functions `mayCall` allows (by lower-case
    // name); anything else is refused with an error naming it.
    Variant evaluate(const QString& expression, const std::function<bool(const QString&)>& mayCall);
    void setLineHook(std::function<void(const QString& unit, int line, int column)> hook);
    // Where only the last statement matters (an error's position), tracking
    // costs a store per statement instead of a call.
    void setStatementTracking(bool on);
    // The last statement run since the previous call; false when none ran.
    bool takeLastStatement(QString& unit, int& line, int& column);
    void setReferenceHook(std::function<Variant(const QString& name, const QString& field)> hook);
    void setObjectHooks(ObjectHooks* hooks);
    static constexpr int kMaxCallDepth = 250000; // script-to-script calls: frames live in the VM, not on the C stack
    static constexpr int kMaxReentry = 200;       // a registered function calling back into the script costs C stack
    static constexpr std::int64_t kMaxStringLength = std::int64_t(1) << 28;  // characters a string may be made to hold
    static void setLimits(const ScriptLimits& limits);   // for every engine of the process
    static ScriptLimits limits();

    // --- compiled form
    QByteArray saveCompiled() const;
    bool loadCompiled(const QByteArray& data);    // false: errorMessage() says why

    // --- registrations; a known name is skipped where noted
    // What `install` registers, registered when the engine's registrations
    // (or those of an engine under it) are first read or added to, as if
    // registered now: a program that names nothing registered does not pay
    // for a large library.
    void installLater(std::function<void(Engine&)> install);
    bool addFunction(const QString& signature, NativeFn fn);
    // A table of functions whose rows outlive the engine. A row is read when
    // a script first names it, as it would read now; a row whose signature
    // cannot be read is left out then. A later row of a name stands over an
    // earlier one, as a later addFunction does.
    void addFunctions(const std::vector<FunctionRow>& rows);
    // The same for rows kept elsewhere: row i's signature (null: left out)
    // and its code, both asked for when the row is read.
    void addFunctions(std::size_t count, std::function<const char*(std::size_t)> signature,
                      std::function<NativeFn(std::size_t)> function);
    bool hasFunction(const QString& name) const;  // registered on this engine itself
    // The function's answer reaches the script as the host gave it,
    // whatever result type its signature declares.
    void answerUnconverted(const QString& function);
    bool addConstant(const QString& name, const QString& type, const Variant& value); // skipped when known
    void addEnum(const QString& typeName, const QString& items);     // items: "a, b, c" -> 0, 1, 2
    void addSet(const QString& typeName, const QString& items);      // -> 1, 2, 4 ...
    // Another name for a type the engine knows ("Variant", "Integer", ...).
    void addTypeAlias(const QString& typeName, const QString& knownType);
    // A procedural type: "function TCompare(A, B: Integer): Integer" names
    // the type and gives the signature its values must have.
    bool addProcedureType(const QString& signature);
    void addObject(const QString& name, const QString& className, std::uint32_t handle,
                   const QList<Component>& components = {});
    // Null when this engine knows the name. The parent goes to ClassRegistry,
    // where a name's first registration in the process stands.
    std::unique_ptr<ClassEntry> addClass(const QString& name, const QString& parentName);
    std::unique_ptr<ClassEntry> findClass(const QString& name);

    struct Impl;
private:
    std::unique_ptr<Impl> d;
};

} // namespace kestro::pascal
