/*
 * Binds a script Engine to host objects. BoundClass and Binding register classes, properties,
 * functions and objects on the engine and wrap each host callback in Binding::guarded. A member
 * given no callback of its own falls back to the Dispatchers' shared handlers, called with its
 * upper-case name. Binding serves as the engine's ObjectHooks, keeps event attachments per handle,
 * and runs an attached procedure when the SignalRelay or the host fires an event, shaping the
 * arguments by the named adapter. An event's script error goes to the script run it interrupted
 * when that run waits at the same event-loop level, and otherwise to the error handler.
 */
#include "Binding.h"

#include <QSet>
#include <QThread>

namespace kestro::pascal {

namespace {

// One table for the process, keyed by lower-case name so lookups ignore case. The lambda fills it
// with the engine's own adapters on the first call; registerAdapter adds or replaces entries
// later.
QHash<QString, Adapter>& adapters()
{
    static QHash<QString, Adapter> table = [] {
        using A = AdapterArg;
        QHash<QString, Adapter> t;
        // the engine's own adapters, in the argument forms of the relays
        const Adapter own[] = {
            {QStringLiteral("TfsNotifyEvent"), {}},
            {QStringLiteral("TfsKeyEvent"), {{A::Word, true}, {A::ShiftState}}},
            {QStringLiteral("TfsKeyPressEvent"), {{A::Char, true}}},
            {QStringLiteral("TfsMouseEvent"), {{A::MouseButton}, {A::ShiftState}, {A::Integer}, {A::Integer}}},
            {QStringLiteral("TfsMouseMoveEvent"), {{A::ShiftState}, {A::Integer}, {A::Integer}}},
        };
        for (const Adapter& a : own) t.insert(a.name.toLower(), a);
        return t;
    }();
    return table;
}

int loopLevel()
{
    // every host call asks: the thread's object is found once per thread
    thread_local QThread* const t = QThread::currentThread();
    // The nesting depth of the event loop running on this thread, or 0 when no thread object was
    // found.
    return t ? t->loopLevel() : 0;
}

// Turns the script's final value of a var argument back into the event argument's form. Word keeps
// the low 16 bits (70000 becomes 4464), Cardinal the low 32 (-1 becomes 4294967295), Flag gives 1
// or 0, and Char the first character; other kinds pass through unchanged.
Variant readBackValue(const AdapterArg& a, const Variant& v)
{
    switch (a.kind) {
    case AdapterArg::Word: return Variant(int(std::uint16_t(v.toInt64())));
    case AdapterArg::Cardinal: return Variant(std::int64_t(std::uint32_t(std::uint64_t(v.toInt64()))));
    case AdapterArg::Integer: return Variant(v.toInt());
    case AdapterArg::Boolean: return Variant(v.toBool());
    case AdapterArg::Flag: return Variant(v.toBool() ? 1 : 0);
    case AdapterArg::Text: return Variant(v.toString());
    case AdapterArg::Char: return Variant(v.toString().left(1));
    case AdapterArg::Object: return Variant::object(v.toHandle());
    default: return v;
    }
}

} // namespace

// ---------------------------------------------------------------- BoundClass

BoundClass::BoundClass(Binding* binding, std::unique_ptr<ClassEntry> entry) : b_(binding), entry_(std::move(entry)) {}

QString BoundClass::name() const { return entry_->name(); }

// The method's name is read from the signature once, in upper case ("function Count: Integer"
// gives "COUNT"). It is captured with the class name so the host callback is told which member of
// which class it serves.
bool BoundClass::addMethod(const QString& signature, CallMethodFn fn)
{
    const QString upper = routineName(signature).toUpper();
    const QString cls = entry_->name();
    Binding* b = b_;
    return entry_->addMethod(signature, [b, fn = std::move(fn), upper, cls](std::uint32_t self, VariantArray& args) {
        return b->guarded([&] { return fn(self, cls, upper, args); });
    });
}

bool BoundClass::addConstructor(const QString& signature, CallMethodFn fn)
{
    const QString upper = routineName(signature).toUpper();
    const QString cls = entry_->name();
    Binding* b = b_;
    return entry_->addConstructor(signature, [b, fn = std::move(fn), upper, cls](std::uint32_t self, VariantArray& args) {
        return b->guarded([&] { return fn(self, cls, upper, args); });
    });
}

// With no callback of its own the method goes to the Dispatchers' callMethod, and answers 0 when
// none is set.
bool BoundClass::addMethod(const QString& signature)
{
    Binding* b = b_;
    return addMethod(signature, [b](Handle h, const QString& c, const QString& n, VariantArray& a) {
        return b->dispatchers().callMethod ? b->dispatchers().callMethod(h, c, n, a) : Variant(0);
    });
}

bool BoundClass::addConstructor(const QString& signature)
{
    Binding* b = b_;
    return addConstructor(signature, [b](Handle h, const QString& c, const QString& n, VariantArray& a) {
        return b->dispatchers().callMethod ? b->dispatchers().callMethod(h, c, n, a) : Variant(0);
    });
}

void BoundClass::addProperty(const QString& name, const QString& type, GetPropFn get, SetPropFn set)
{
    const QString upper = name.toUpper();
    const QString cls = entry_->name();
    Binding* b = b_;
    // A missing getter answers 0. The setter is built only when one is given; otherwise the entry
    // gets an empty SetterFn.
    GetterFn g = [b, get = std::move(get), upper, cls](std::uint32_t self) {
        return b->guarded([&] { return get ? get(self, cls, upper) : Variant(0); });
    };
    SetterFn s;
    if (set) {
        s = [b, set = std::move(set), upper, cls](std::uint32_t self, const Variant& v) {
            // guarded wants a value, so the setter's wrapper returns an empty Variant, which the
            // SetterFn discards.
            b->guarded([&] { set(self, cls, upper, v); return Variant(); });
        };
    }
    entry_->addProperty(name, type, std::move(g), std::move(s));
}

void BoundClass::addProperty(const QString& name, const QString& type, bool writable)
{
    Binding* b = b_;
    GetPropFn get = [b](Handle h, const QString& c, const QString& n) {
        return b->dispatchers().getProp ? b->dispatchers().getProp(h, c, n) : Variant(0);
    };
    SetPropFn set;
    // A property that is not writable gets no setter at all, rather than one that ignores writes.
    if (writable) {
        set = [b](Handle h, const QString& c, const QString& n, const Variant& v) {
            if (b->dispatchers().setProp) b->dispatchers().setProp(h, c, n, v);
        };
    }
    addProperty(name, type, std::move(get), std::move(set));
}

namespace {
// Index reads and writes share one host callback and are told apart by the member name: property
// Items becomes ITEMS.GET for a read and ITEMS.SET for a write, with the new value last among the
// arguments.
IndexFn indexHandler(Binding* b, const QString& cls, const QString& name, CallMethodFn fn)
{
    const QString get = name.toUpper() + QStringLiteral(".GET");
    const QString set = name.toUpper() + QStringLiteral(".SET");
    return [b, cls, get, set, fn = std::move(fn)](std::uint32_t self, VariantArray& args, bool write) {
        return b->guarded([&] { return fn(self, cls, write ? set : get, args); });
    };
}
} // namespace

void BoundClass::addIndexProperty(const QString& name, const QString& indexTypes, const QString& type, CallMethodFn fn)
{
    entry_->addIndexProperty(name, indexTypes, type, indexHandler(b_, entry_->name(), name, std::move(fn)));
}

void BoundClass::addDefaultProperty(const QString& name, const QString& indexTypes, const QString& type, CallMethodFn fn)
{
    entry_->addDefaultProperty(name, indexTypes, type, indexHandler(b_, entry_->name(), name, std::move(fn)));
}

void BoundClass::addIndexProperty(const QString& name, const QString& indexTypes, const QString& type)
{
    Binding* b = b_;
    addIndexProperty(name, indexTypes, type, [b](Handle h, const QString& c, const QString& n, VariantArray& a) {
        return b->dispatchers().callMethod ? b->dispatchers().callMethod(h, c, n, a) : Variant(0);
    });
}

void BoundClass::addDefaultProperty(const QString& name, const QString& indexTypes, const QString& type)
{
    Binding* b = b_;
    addDefaultProperty(name, indexTypes, type, [b](Handle h, const QString& c, const QString& n, VariantArray& a) {
        return b->dispatchers().callMethod ? b->dispatchers().callMethod(h, c, n, a) : Variant(0);
    });
}

void BoundClass::addEvent(const QString& name, const QString& adapter) { entry_->addEvent(name, adapter); }

// ---------------------------------------------------------------- Binding

Binding::Binding(Engine& engine, Dispatchers dispatchers)
    : engine_(engine), d_(std::move(dispatchers)), context_(std::make_unique<QObject>()),
      relay_(std::make_unique<binding::SignalRelay>([this](QObject* sender, const QString& event, VariantArray& args) {
          fireEvent(sender, event, args);
      }))
{
    engine_.setObjectHooks(this);
}

Binding::~Binding()
{
    engine_.setObjectHooks(nullptr);
}

void Binding::addEnum(const QString& typeName, const QString& items) { engine_.addEnum(typeName, items); }
void Binding::addSet(const QString& typeName, const QString& items) { engine_.addSet(typeName, items); }

bool Binding::addConst(const QString& name, const QString& type, const Variant& value)
{
    return engine_.addConstant(name, type, value);
}

// The object and each named descendant get handles; findChildren searches the whole tree.
// Descendants go to the engine as components. Names are compared without case, so of Edit1 and
// edit1 only the one found first is kept.
void Binding::addObject(const QString& name, QObject* object, const QString& className)
{
    HandleTable& t = HandleTable::instance();
    const Handle h = t.add(object);
    QList<Component> components;
    if (object) {
        QSet<QString> seen;
        for (QObject* c : object->findChildren<QObject*>()) {
            const QString n = c->objectName();
            if (n.isEmpty() || seen.contains(n.toLower())) continue;
            seen.insert(n.toLower());
            const Handle ch = t.add(c);
            registered_.insert(ch);
            components << Component{n, t.className(ch), ch};
        }
    }
    if (h) registered_.insert(h);
    // Without an explicit class name, the handle table's class name for the object is used.
    engine_.addObject(name, className.isEmpty() ? t.className(h) : className, h, components);
}

std::unique_ptr<BoundClass> Binding::addClass(const QString& name, const QString& parentName)
{
    // Null when the engine already knows the name, and then no BoundClass is made.
    auto e = engine_.addClass(name, parentName);
    if (!e) return nullptr;
    return std::make_unique<BoundClass>(this, std::move(e));
}

std::unique_ptr<BoundClass> Binding::findClass(const QString& name)
{
    auto e = engine_.findClass(name);
    return e ? std::make_unique<BoundClass>(this, std::move(e)) : nullptr;
}

bool Binding::addFunction(const QString& signature, NativeFn fn)
{
    return engine_.addFunction(signature, [this, fn = std::move(fn)](VariantArray& args) {
        return guarded([&] { return fn(args); });
    });
}

void Binding::addFunctions(std::size_t count, std::function<const char*(std::size_t)> signature,
                           std::function<NativeFn(std::size_t)> function)
{
    // The host's function for row i is fetched only when the engine reads that row, and is wrapped
    // in guarded at that moment like every other function.
    engine_.addFunctions(count, std::move(signature), [this, function = std::move(function)](std::size_t i) -> NativeFn {
        return [this, fn = function(i)](VariantArray& args) { return guarded([&] { return fn(args); }); };
    });
}

// A plain function goes to the Dispatchers' callMethod with handle 0, an empty class name and its
// upper-case name; it answers 0 when no callMethod is set.
bool Binding::addFunction(const QString& signature)
{
    const QString upper = routineName(signature).toUpper();
    return addFunction(signature, [this, upper](VariantArray& args) {
        return d_.callMethod ? d_.callMethod(0, QString(), upper, args) : Variant(0);
    });
}

int Binding::currentLoopLevel() { return loopLevel(); }

// ---------------------------------------------------------------- events

void Binding::registerAdapter(const Adapter& adapter) { adapters().insert(adapter.name.toLower(), adapter); }

const Adapter* Binding::adapter(const QString& name)
{
    auto it = adapters().constFind(name.toLower());
    return it == adapters().cend() ? nullptr : &*it;
}

QString Binding::attached(Handle sender, const QString& event) const
{
    return events_.value(sender).value(event.toLower()).procedure;
}

QString Binding::className(std::uint32_t) { return {}; }

void Binding::assignEvent(std::uint32_t handle, const QString& event, const QString& adapterName, const QString& procedure)
{
    const QString key = event.toLower();
    // An empty procedure detaches: the event's entry goes, and so does the handle's map once it is
    // empty.
    if (procedure.isEmpty()) {
        auto it = events_.find(handle);
        if (it != events_.end()) {
            it->remove(key);
            if (it->isEmpty()) events_.erase(it);
        }
        return;
    }
    // An unknown adapter is refused before anything is stored, so no attachment is kept that names
    // an adapter unknown when it was assigned.
    if (!adapter(adapterName))
        throw ScriptError(QStringLiteral("Exception"), QStringLiteral("Unknown event adapter '%1' of event '%2'").arg(adapterName, event));
    // The destroyed connection is made only with the handle's first attachment. Its receiver is
    // context_, so it is disconnected when context_ is destroyed with the Binding.
    if (!events_.contains(handle)) {
        // the attachments die with their object
        if (QObject* o = HandleTable::instance().object(handle))
            QObject::connect(o, &QObject::destroyed, context_.get(), [this, handle] { events_.remove(handle); });
    }
    events_[handle].insert(key, Attachment{procedure, adapterName});
    // Each assignment asks the relay to connect the object's event.
    if (QObject* o = HandleTable::instance().object(handle)) relay_->connectEvent(o, event);
}

bool Binding::fireEvent(QObject* sender, const QString& event, VariantArray& args)
{
    // An object without a handle has no attachments, so the answer is false.
    const Handle h = HandleTable::instance().find(sender);
    return h && fireEvent(h, event, args);
}

bool Binding::fireEvent(QObject* sender, const QString& event)
{
    VariantArray none;
    return fireEvent(sender, event, none);
}

bool Binding::fireEvent(Handle sender, const QString& event, VariantArray& args)
{
    // False when nothing is attached to the event or its adapter is unknown; true whenever the
    // procedure was run, even if it raised an error.
    auto obj = events_.constFind(sender);
    if (obj == events_.cend()) return false;
    auto at = obj->constFind(event.toLower());
    if (at == obj->cend()) return false;
    const Attachment a = *at;   // the procedure may detach itself
    const Adapter* ad = adapter(a.adapter);
    if (!ad) return false;

    // an error goes back to the script that caused the event directly;
    // an event from the event loop (or a nested one) hands it to the host
    Frame* waiting = innermost_;
    // Direct means a script run is waiting in a call at the same event-loop level as now, so that
    // call raised the event. Only the first error is kept as pending for that run; later ones are
    // dropped.
    const bool direct = waiting && waiting->loopLevel == currentLoopLevel();
    auto deliver = [&](const ScriptError& e) {
        if (!direct) reportError(e);
        else if (!waiting->pending) waiting->pending = std::make_unique<ScriptError>(e);
    };
    try {
        runEvent(sender, a, *ad, args);
    } catch (const ScriptError& e) {
        deliver(e);
    } catch (const ConversionError& e) {
        // ConversionError and any other std::exception become ScriptErrors of class EConvertError
        // and Exception, so every failure takes the same delivery path.
        deliver(ScriptError(QStringLiteral("EConvertError"), e.message()));
    } catch (const std::exception& e) {
        deliver(ScriptError(QStringLiteral("Exception"), QString::fromUtf8(e.what())));
    }
    return true;
}

void Binding::runEvent(Handle sender, const Attachment& a, const Adapter& adapter, VariantArray& args)
{
    const Adapter* ad = &adapter;
    // the event's own arguments -> the procedure's values
    VariantArray values{Variant::object(sender)};
    // ShiftState and MouseButton each become three booleans, so each event argument's place among
    // the script's values is recorded. For TfsMouseEvent with button 1, shift 5, x 10 and y 20,
    // the values are Sender, false, true, false, true, false, true, 10, 20 and the positions are
    // 1, 4, 7, 8.
    std::vector<int> position;   // script position of each event argument
    for (size_t i = 0; i < ad->args.size(); ++i) {
        // An argument the event did not supply becomes an empty Variant.
        const Variant v = i < size_t(args.size()) ? args[qsizetype(i)] : Variant();
        position.push_back(int(values.size()));
        switch (ad->args[i].kind) {
        case AdapterArg::ShiftState: {
            const std::int64_t s = v.toInt64();
            // Bits 1, 2 and 4 of the state, each passed as its own boolean parameter.
            values << Variant((s & 1) != 0) << Variant((s & 2) != 0) << Variant((s & 4) != 0);
            break;
        }
        case AdapterArg::MouseButton: {
            const std::int64_t b = v.toInt64();
            // Button 0, 1 or 2 sets one of three booleans; any other value leaves all three false.
            values << Variant(b == 0) << Variant(b == 1) << Variant(b == 2);
            break;
        }
        case AdapterArg::Flag: values << Variant(v.toInt64() != 0); break;
        case AdapterArg::Word: values << Variant(int(std::uint16_t(v.toInt64()))); break;
        case AdapterArg::Cardinal: values << Variant(std::int64_t(std::uint32_t(v.toInt64()))); break;
        case AdapterArg::Char: values << Variant(v.toString().left(1)); break;
        case AdapterArg::Object: values << Variant::object(v.toHandle()); break;
        default: values << v; break;
        }
    }

    // callWithVars leaves each parameter's final value in values, and the read-back below takes it
    // from there.
    engine_.callWithVars(a.procedure, values);
    // Only arguments the adapter marks readBack and the event actually supplied are written back,
    // so the host sees, for example, a key the procedure changed.
    for (size_t i = 0; i < ad->args.size() && i < size_t(args.size()); ++i) {
        if (ad->args[i].readBack) args[qsizetype(i)] = readBackValue(ad->args[i], values[position[i]]);
    }
}

void Binding::reportError(const ScriptError& e)
{
    // With no handler set, the error is only logged as a warning with its position.
    if (onError_) onError_(e);
    else qWarning("Script error in an event: %s at %s", e.what(), qPrintable(e.position));
}

} // namespace kestro::pascal
