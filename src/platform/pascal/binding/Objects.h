#pragma once
// What the VM asks about an object handle beyond the registrations: the
// handle table's class of a live object, its published properties
// (Q_PROPERTY through QMetaObject) and class checks by name chain.

#include "platform/core/Variant.h"

#include <QString>
#include <cstdint>

class QObject;

namespace kestro::pascal::binding {

// The script class of a live handle of the handle table; empty when the
// handle is nil, freed or forged.
QString liveClassName(std::uint32_t h);
// Knows the handle-table handles registered by name on an engine (objects
// and their components): once dead, their registration must not keep them
// usable. The engine's object hooks implement it when they bind objects.
class RegisteredHandles {
public:
    virtual ~RegisteredHandles() = default;
    virtual bool registeredHere(std::uint32_t h) const = 0;
};
// Why a handle cannot be used: "Object handle 7 is not valid (...)".
QString invalidHandleMessage(std::uint32_t h);

// Published properties: those our own classes declare, not Qt's base
// classes' (QWidget's read-only width would hide a control's Width).
bool hasPublished(std::uint32_t h, const QString& name);
enum class Write { Done, ReadOnly };

// A published property by index, for callers that resolve the name once.
int publishedIndex(QObject* object, const QString& name);   // -1: none
Variant readPublishedAt(QObject* object, int index);
Write writePublishedAt(QObject* object, int index, const Variant& value);

// What a member name resolved to for one handle; a call site keeps the last
// one, since handles are never reused and an object never changes class.
struct MemberCache {
    enum Kind : std::uint8_t { None, Published, Registered } kind = None;
    std::uint32_t handle = 0;
    int index = -1;                 // published property, or the member's index in its class
    const void* member = nullptr;   // registered member: its class (ClassInfo; members may grow)
    bool tableHandle = false;       // the handle table's: checked alive on each use
    std::uint64_t deaths = 0;       // the table's deaths when the handle was last seen alive
};

// True when the live object of h is `cls` or descends from it, by its
// QMetaObject chain or the handle table's registered class names.
bool handleInherits(std::uint32_t h, const QString& cls);

} // namespace kestro::pascal::binding
