#pragma once
// A class's script members, each registered with the code that serves it.
//
// Several classes of one instance may serve the same member name (a form's
// BringToFront and every control's): then all of them run, in the fixed
// order of the classes (classOrder()), and for a read the last one's value
// stands. After a form's class has run nothing else does, and a member that
// frees the instance ends the call. A member nothing serves answers 0; a
// write to it changes nothing. Which code serves a name is settled once, when
// the member is registered, not on each call.

#include "platform/handles/HandleTable.h"
#include "platform/core/Variant.h"

#include <QString>

#include <cstdint>
#include <vector>

class QObject;

namespace kestro::pascal {
class BoundClass;
}

namespace kestro::api {

// One call of a member on an instance.
struct ApiCall {
    Handle instance;
    QObject* object;       // the live QObject of instance, or null
    VariantArray& params;  // the arguments; for a property write, the value alone
    Variant result;
    // the object of instance when it is no QObject and of the serving
    // member's class (checked before the member runs), or null
    void* plain = nullptr;
    const Variant& arg(int i) const;
};

using Serve = void (*)(ApiCall&);

// The three kinds of access, each with its own order of the classes.
enum class Access { Call, Get, Set };

// The classes in the order their members run, for each kind of access;
// a class may come twice (the window controls serve Controls[] late).
const std::vector<const char*>& classOrder(Access a);

// The code that serves one member name, from every class, in class order.
class Route {
public:
    Variant run(Handle instance, VariantArray& params) const;

private:
    friend class Routes;
    struct Server {
        int rank;
        QString cls;
        Serve fn;
    };
    std::vector<Server> servers_;
    std::vector<Server> enders_;   // the form classes before the last server
    // The servers that take an object that is no QObject, for the class
    // asked last: a loop calls the same member of the same class at every turn.
    struct ForClass {
        QString cls;               // held, so its storage names this class alone
        std::uint64_t generation = ~std::uint64_t(0);
        std::vector<std::size_t> run;   // indices into servers_, in order
    };
    mutable ForClass forClass_;
    const std::vector<std::size_t>& serversFor(const QString& cls) const;
};

// Registers a class's members with their code. Without a bound class it only
// records which code serves which name (the routes are made from every
// class's members once, before the first registration).
class Members {
public:
    Members(pascal::BoundClass* bound, const char* cls) : bound_(bound), cls_(cls) {}
    const char* className() const { return cls_; }

    void constructor(const char* signature, Serve fn);
    void method(const char* signature, Serve fn = nullptr);
    // The method's argument `index` arrives as the script value itself.
    void passUnconverted(const char* method, int index);
    // The method answers as its code gives it, not as its signature declares
    // (where the two disagree and the answer's own kind is what scripts see).
    void answerUnconverted(const char* method);
    // The property answers the same object for an instance's whole life
    // (a list the instance owns): a loop reading it asks once per object.
    void keepAnswer(const char* property);
    void property(const char* name, const char* type, Serve get = nullptr, Serve set = nullptr);
    void readOnly(const char* name, const char* type, Serve get = nullptr);
    void indexProperty(const char* name, const char* indexTypes, const char* type, Serve get = nullptr, Serve set = nullptr);
    void defaultProperty(const char* name, const char* indexTypes, const char* type, Serve get = nullptr, Serve set = nullptr);
    void event(const char* name, const char* adapter);
    // Serves a name this class does not register (a parent class does): the
    // code runs in this class's place of the order. `place`: which of the
    // class's places when it has several, from 1.
    void serves(Access a, const char* name, Serve fn, int place = 1);

private:
    void add(Access a, const QString& key, Serve fn, int place = 1);
    pascal::BoundClass* bound_;
    const char* cls_;
};

// Stops the script as a list does at an index outside it (EListError).
[[noreturn]] void listIndexError(int index);

// The route of a member name (upper case; index properties end in ".GET" or
// ".SET"); an empty route when nothing serves it.
const Route& route(Access a, const QString& upperName);

} // namespace kestro::api
