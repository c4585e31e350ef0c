#pragma once
// What the network component classes' members share: the instance and
// arguments checked, components made with an owner and freed.

#include "platform/handles/HandleTable.h"
#include "platform/net/NetError.h"
#include "platform/pascal/Engine.h"
#include "script/api/Members.h"
#include "script/api/net/NetFunctions.h"

#include <QObject>

namespace kestro::api::component {

inline QString text(ApiCall& c, int i) { return i < c.params.size() ? c.arg(i).toString() : QString(); }

[[noreturn]] inline void fail(const QString& message) { throw pascal::ScriptError(QStringLiteral("Exception"), message); }

inline Variant objectOf(QObject* o) { return Variant::object(HandleTable::instance().add(o)); }

template <class T> T* self(ApiCall& c)
{
    auto* o = qobject_cast<T*>(c.object);
    if (!o) fail(HandleTable::instance().lookupError(c.instance, QStringLiteral("TObject")));
    return o;
}

// The argument's object of class `cls`, or a script error.
template <class T> T* argument(ApiCall& c, int i, const char* cls)
{
    const Handle h = c.arg(i).toHandle();
    auto* o = qobject_cast<T*>(HandleTable::instance().object(h, QString::fromLatin1(cls)));
    if (!o) fail(HandleTable::instance().lookupError(h, QString::fromLatin1(cls)));
    return o;
}

// Network failures are the script's run-time errors; so are local ones.
template <class F> void transfer(F&& f)
{
    try {
        f();
    } catch (const net::NetError& e) {
        raiseNetError(e);
    } catch (const net::LocalIoError& e) {
        fail(e.message);
    }
}

// A field of the instance read and written.
template <class T, QString T::*field> void getText(ApiCall& c) { c.result = Variant(self<T>(c)->*field); }
template <class T, QString T::*field> void setText(ApiCall& c) { self<T>(c)->*field = text(c, 0); }
template <class T, int T::*field> void getInt(ApiCall& c) { c.result = Variant(self<T>(c)->*field); }
template <class T, int T::*field> void setInt(ApiCall& c) { self<T>(c)->*field = c.arg(0).toInt(); }

// A component made with the owner given (nil: none), freed with its owner.
template <class T> void create(ApiCall& c) { c.result = objectOf(new T(HandleTable::instance().object(c.arg(0).toHandle()))); }

inline void freeObject(ApiCall& c)
{
    delete c.object;
    c.object = nullptr;
}

} // namespace kestro::api::component
