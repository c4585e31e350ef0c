#pragma once
// Binding of C++ objects to an engine: the host's registrations reach three
// dispatchers (call a method, read a property, write a property) with the
// instance handle, the class the member was registered on and the member's
// name in upper case; index properties arrive as "NAME.GET" / "NAME.SET"
// (value last). Objects cross only as handle-table handles. Script
// procedures attached to events run through adapters; an error they raise
// goes back to the script that caused the event directly, or, when the
// event came from Qt's event loop, to the error handler.

#include "platform/handles/HandleTable.h"
#include "platform/pascal/Engine.h"
#include "platform/pascal/binding/Objects.h"
#include "platform/pascal/binding/SignalRelay.h"

#include <QObject>
#include <QSet>
#include <functional>
#include <memory>
#include <vector>

namespace kestro::pascal {

using CallMethodFn = std::function<Variant(Handle instance, const QString& classType, const QString& name, VariantArray& params)>;
using GetPropFn = std::function<Variant(Handle instance, const QString& classType, const QString& name)>;
using SetPropFn = std::function<void(Handle instance, const QString& classType, const QString& name, const Variant& value)>;

struct Dispatchers {
    CallMethodFn callMethod;
    GetPropFn getProp;
    SetPropFn setProp;
};

// How an adapter turns an event's own arguments into the values a script
// procedure receives, and which of them come back.
struct AdapterArg {
    enum Kind {
        Object,      // a handle
        Integer,     // 32-bit signed
        Word,        // 16-bit key code; read back as such
        Cardinal,    // read back as the low 32 bits
        Boolean,
        Flag,        // an integer flag given as a Boolean; read back as 1 or 0
        Text,
        Char,        // a one-character text; read back as its first character
        Value,       // any value
        ShiftState,  // bits 0, 1, 2 -> the Booleans Shift, Alt, Ctrl
        MouseButton  // 0 left, 1 right, 2 middle -> the Booleans Left, Right, Middle
    } kind;
    bool readBack = false;
};

struct Adapter {
    QString name;
    std::vector<AdapterArg> args;   // after Sender
};

class Binding;

class BoundClass {
public:
    BoundClass(Binding* binding, std::unique_ptr<ClassEntry> entry);
    QString name() const;
    bool addConstructor(const QString& signature);
    bool addMethod(const QString& signature);
    void addProperty(const QString& name, const QString& type, bool writable = true);
    void addIndexProperty(const QString& name, const QString& indexTypes, const QString& type);
    void addDefaultProperty(const QString& name, const QString& indexTypes, const QString& type);
    void addEvent(const QString& name, const QString& adapter);
    // Members with their own handler (the library's classes).
    bool addMethod(const QString& signature, CallMethodFn fn);
    bool addConstructor(const QString& signature, CallMethodFn fn);
    void addProperty(const QString& name, const QString& type, GetPropFn get, SetPropFn set = {});
    void addIndexProperty(const QString& name, const QString& indexTypes, const QString& type, CallMethodFn fn);
    void addDefaultProperty(const QString& name, const QString& indexTypes, const QString& type, CallMethodFn fn);
    ClassEntry& entry() { return *entry_; }

private:
    Binding* b_;
    std::unique_ptr<ClassEntry> entry_;
};

// Installs itself as the engine's object hooks for its lifetime.
class Binding : public ObjectHooks, public binding::RegisteredHandles {
public:
    explicit Binding(Engine& engine, Dispatchers dispatchers = {});
    ~Binding() override;
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;

    Engine& engine() { return engine_; }
    void setDispatchers(Dispatchers d) { d_ = std::move(d); }
    const Dispatchers& dispatchers() const { return d_; }

    // --- registration
    void addEnum(const QString& typeName, const QString& items);
    void addSet(const QString& typeName, const QString& items);
    bool addConst(const QString& name, const QString& type, const Variant& value); // false: known, skipped
    // A named object; the names of the objects it owns (its descendants with
    // an object name) are members of it too.
    void addObject(const QString& name, QObject* object, const QString& className = {});
    std::unique_ptr<BoundClass> addClass(const QString& name, const QString& parentName); // null when known
    std::unique_ptr<BoundClass> findClass(const QString& name);
    bool addFunction(const QString& signature);                  // through callMethod, no instance
    bool addFunction(const QString& signature, NativeFn fn);
    // A table of functions, each row read when a script first names it (Engine::addFunctions).
    void addFunctions(std::size_t count, std::function<const char*(std::size_t)> signature,
                      std::function<NativeFn(std::size_t)> function);

    // Runs a native call so that errors of script events it causes come back to it.
    template <class F>
    Variant guarded(F&& call)
    {
        Frame frame{currentLoopLevel(), nullptr, innermost_};
        innermost_ = &frame;
        struct Pop {
            Frame*& innermost;
            ~Pop() { innermost = innermost->outer; }
        } pop{innermost_};
        Variant r = call();
        if (frame.pending) {
            const ScriptError e = *frame.pending;
            throw e;
        }
        return r;
    }

    // --- events
    static void registerAdapter(const Adapter& adapter);        // replaces one of the same name
    static const Adapter* adapter(const QString& name);
    // The procedure attached to an event of an object, empty for none.
    QString attached(Handle sender, const QString& event) const;
    // Attaching a procedure to an event of a QObject that has a signal of the
    // event's name connects that signal, so emitting it raises the event.
    // Runs the procedure attached to `event` of `sender` with the event's own
    // arguments (after Sender); read-back values are written into `args`.
    // False when nothing is attached.
    bool fireEvent(Handle sender, const QString& event, VariantArray& args);
    bool fireEvent(QObject* sender, const QString& event, VariantArray& args);
    bool fireEvent(QObject* sender, const QString& event);
    void setErrorHandler(std::function<void(const ScriptError&)> handler) { onError_ = std::move(handler); }
    // Hands an error of a script event that no script call is waiting for
    // (one raised from the event loop) to the error handler.
    void reportError(const ScriptError& e);

    // ObjectHooks
    QString className(std::uint32_t handle) override;
    void assignEvent(std::uint32_t handle, const QString& event, const QString& adapter, const QString& procedure) override;
    QString assignedEvent(std::uint32_t handle, const QString& event) override { return attached(handle, event); }
    bool registeredHere(std::uint32_t h) const override { return registered_.contains(h); }

private:
    friend class BoundClass;
    struct Frame {
        int loopLevel = 0;
        std::unique_ptr<ScriptError> pending;   // rare: the frame stays small
        Frame* outer = nullptr;
    };
    struct Attachment {
        QString procedure;
        QString adapter;
    };
    void runEvent(Handle sender, const Attachment& a, const Adapter& adapter, VariantArray& args);
    static int currentLoopLevel();

    Engine& engine_;
    Dispatchers d_;
    Frame* innermost_ = nullptr;   // the native calls under way, each on its caller's stack
    QHash<Handle, QHash<QString, Attachment>> events_;   // lower-case event names
    std::function<void(const ScriptError&)> onError_;
    QSet<Handle> registered_;
    std::unique_ptr<QObject> context_;                    // owns destroyed() connections
    std::unique_ptr<binding::SignalRelay> relay_;         // components' signals named like events
};

} // namespace kestro::pascal
