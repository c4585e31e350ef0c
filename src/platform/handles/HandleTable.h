#pragma once
// Scripts never see raw pointers: they get 32-bit handles from this table.
// A handle is never 0 (0 is nil) and never handed out twice in a process run,
// so a handle kept after its object died finds nothing instead of a stranger.
// A QObject's handle dies with it (QObject::destroyed); other objects live
// until released. Lookups check that the handle is alive and of the asked
// class, so a freed, forged or wrong-class handle gives null, never a crash.
// Used from the GUI thread only.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

namespace kestro {

using Handle = std::uint32_t;

class HandleTable {
public:
    // The process-wide table.
    static HandleTable& instance();

    HandleTable();
    ~HandleTable();
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;

    // The object's handle; the same one as long as the object is in the
    // table. Null gives 0.
    Handle add(QObject* object);
    // An object that is no QObject, known to scripts by `className`;
    // `release` frees it when the handle is released (may be empty).
    Handle add(void* object, const QString& className, std::function<void(void*)> release = {});

    // The live QObject of a handle, or null (nil, stale, forged, or not a QObject).
    QObject* object(Handle h) const;
    // ... and only when it is of `className` or a descendant (by its QMetaObject
    // chain or the names in ClassRegistry).
    QObject* object(Handle h, const QString& className) const;
    template <class T> T* object(Handle h) const { return qobject_cast<T*>(object(h)); }
    // The non-QObject of a handle when it is of `className` or a descendant.
    void* pointer(Handle h, const QString& className) const;

    bool isAlive(Handle h) const;
    // Goes up whenever a handle dies (released, forgotten, its QObject gone):
    // a lookup made at the same count still holds, without a lookup again.
    std::uint64_t deaths() const { return deaths_; }
    Handle find(const void* object) const; // its handle, or 0
    QString className(Handle h) const;     // empty when not alive
    // A live object that is no QObject: its class name, not copied (a member
    // call asks it each time), and its address; nulls otherwise. Valid while
    // the handle lives.
    struct Plain {
        const QString* className = nullptr;
        void* pointer = nullptr;
    };
    Plain plain(Handle h) const;
    // Why a lookup of `className` fails, for the caller's error message
    // (empty when it would succeed).
    QString lookupError(Handle h, const QString& className) const;

    // Forgets a handle. A QObject stays (its owner frees it); any other
    // object is freed by its release function. False when not alive.
    bool release(Handle h);
    // Releases every handle.
    void clear();
    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        bool isQObject = false;
        QPointer<QObject> qobject; // cleared when the QObject dies
        void* pointer = nullptr;   // the object's address either way
        QString className;         // non-QObjects only
        std::function<void(void*)> release;
        QMetaObject::Connection destroyed;
    };

    Handle nextHandle();
    template <typename Fill>
    Handle insert(void* object, Fill&& fill);
    const Entry* entry(Handle h) const;
    bool objectInherits(const QObject* o, const QString& className) const;
    void forget(Handle h);

    std::unordered_map<Handle, Entry> entries_;
    // The entries found last, by the handle's low bits: a script's loop
    // reaches the same few objects again and again. Entries stay in place
    // until a handle dies, so the cache holds until deaths_ moves.
    struct Seen {
        Handle handle = 0;
        const Entry* entry = nullptr;
    };
    static constexpr std::size_t kSeen = 8;
    mutable Seen seen_[kSeen];
    mutable std::uint64_t seenAt_ = 0;
    QHash<const void*, Handle> byAddress_;
    Handle last_ = 0;
    std::uint64_t deaths_ = 0;
    std::unique_ptr<QObject> context_; // owns the destroyed() connections
};

} // namespace kestro
