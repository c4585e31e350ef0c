/*
 * Maps handles to entries that hold either a QObject under a QPointer or a plain pointer with its
 * class name and release function. An address index gives a known object its handle back. Every
 * lookup goes through entry(), which caches recent entries until deaths_ changes and treats a
 * QObject whose pointer was cleared as gone. A QObject's destroyed() connection calls forget(),
 * and release() forgets a handle before it runs the release function. Class checks ask
 * ClassRegistry, by the unqualified names of the QMetaObject chain or by the stored name.
 */
#include "platform/handles/HandleTable.h"

#include "platform/handles/ClassRegistry.h"

#include <QMetaObject>
#include <limits>

namespace kestro {

namespace {

// A class in a namespace reports "kestro::TdbEdit"; scripts know "TdbEdit".
QString unqualified(const char* className)
{
    const QString name = QString::fromLatin1(className);
    const qsizetype colons = name.lastIndexOf(QLatin1String("::"));
    // For example, "kestro::TdbEdit" has its last "::" at 6, so mid(8) gives "TdbEdit"; a name
    // without "::" is returned as it is.
    return colons < 0 ? name : name.mid(colons + 2);
}

} // namespace

HandleTable& HandleTable::instance()
{
    static HandleTable table;
    return table;
}

HandleTable::HandleTable() : context_(std::make_unique<QObject>()) {}

HandleTable::~HandleTable()
{
    // Objects still held at exit are left alone: their release functions may
    // refer to things already gone.
    for (auto& [h, e] : entries_)
        QObject::disconnect(e.destroyed);
}

Handle HandleTable::nextHandle()
{
    // At the largest 32-bit value, every later add() gets 0 instead of wrapping round to handles
    // already given out.
    if (last_ == std::numeric_limits<Handle>::max()) {
        qWarning("HandleTable: handles exhausted");
        return 0;
    }
    return ++last_;
}

Handle HandleTable::add(QObject* object)
{
    return insert(object, [&](Handle h, Entry& e) {
        e.isQObject = true;
        e.qobject = object;
        // Captures the handle, not the entry, so forget() looks it up again and returns at once if
        // the handle was released first.
        e.destroyed = QObject::connect(object, &QObject::destroyed, context_.get(), [this, h] { forget(h); });
    });
}

Handle HandleTable::add(void* object, const QString& className, std::function<void(void*)> release)
{
    return insert(object, [&](Handle, Entry& e) {
        e.className = className;
        e.release = std::move(release);
    });
}

// A known object keeps its handle; a new one gets the next free handle.
template <typename Fill>
Handle HandleTable::insert(void* object, Fill&& fill)
{
    if (!object)
        return 0;
    // The index may still hold the handle of a dead QObject that is not yet forgotten; entry()
    // fails for it, and the address then gets a new handle that overwrites the index.
    if (const Handle known = byAddress_.value(object); known && entry(known))
        return known;
    const Handle h = nextHandle();
    if (!h)
        return 0;
    Entry e;
    e.pointer = object;
    fill(h, e);
    entries_.emplace(h, std::move(e));
    byAddress_.insert(object, h);
    return h;
}

const HandleTable::Entry* HandleTable::entry(Handle h) const
{
    // The cache holds pointers into entries_ nodes, which insertions do not move but erasure
    // frees, so any death empties it.
    if (seenAt_ != deaths_) {
        for (Seen& s : seen_)
            s = Seen{};
        seenAt_ = deaths_;
    }
    // The slot is h % 8: handles 3 and 11 share slot 3, and the later lookup replaces the earlier.
    Seen& s = seen_[h % kSeen];
    if (s.handle != h || !s.entry) {
        const auto it = entries_.find(h);
        if (it == entries_.end())
            return nullptr;
        s = Seen{h, &it->second};
    }
    // A QObject deleted while its destroyed() is still on the way counts as gone.
    if (s.entry->isQObject && !s.entry->qobject)
        return nullptr;
    return s.entry;
}

bool HandleTable::objectInherits(const QObject* o, const QString& className) const
{
    // Walks from the object's own class up through its C++ bases, so a script name registered
    // under any base also matches.
    for (const QMetaObject* m = o->metaObject(); m; m = m->superClass())
        if (ClassRegistry::inherits(unqualified(m->className()), className))
            return true;
    return false;
}

QObject* HandleTable::object(Handle h) const
{
    const Entry* e = entry(h);
    return e ? e->qobject.data() : nullptr;
}

QObject* HandleTable::object(Handle h, const QString& className) const
{
    QObject* o = object(h);
    return (o && objectInherits(o, className)) ? o : nullptr;
}

void* HandleTable::pointer(Handle h, const QString& className) const
{
    const Entry* e = entry(h);
    if (!e || e->isQObject)
        return nullptr;
    return ClassRegistry::inherits(e->className, className) ? e->pointer : nullptr;
}

bool HandleTable::isAlive(Handle h) const
{
    return entry(h) != nullptr;
}

Handle HandleTable::find(const void* object) const
{
    const Handle h = byAddress_.value(object);
    return entry(h) ? h : 0;
}

QString HandleTable::className(Handle h) const
{
    const Entry* e = entry(h);
    if (!e)
        return QString();
    return e->isQObject ? unqualified(e->qobject->metaObject()->className()) : e->className;
}

HandleTable::Plain HandleTable::plain(Handle h) const
{
    const Entry* e = entry(h);
    return e && !e->isQObject ? Plain{&e->className, e->pointer} : Plain{};
}

QString HandleTable::lookupError(Handle h, const QString& className) const
{
    if (h == 0)
        return QStringLiteral("Object is nil");
    const Entry* e = entry(h);
    if (!e)
        return QStringLiteral("Object handle %1 is not valid (the object was freed or never existed)").arg(h);
    const bool fits = e->isQObject ? objectInherits(e->qobject, className) : ClassRegistry::inherits(e->className, className);
    if (fits)
        return QString();
    return QStringLiteral("Object of class %1 is not a %2").arg(this->className(h), className);
}

void HandleTable::forget(Handle h)
{
    const auto it = entries_.find(h);
    if (it == entries_.end())
        return;
    QObject::disconnect(it->second.destroyed);
    // The index is removed only while it still names this handle, so a newer handle for the same
    // address keeps its entry.
    if (byAddress_.value(it->second.pointer) == h)
        byAddress_.remove(it->second.pointer);
    entries_.erase(it);
    // Moving deaths_ empties entry()'s cache on its next call and tells callers that the lookups
    // they kept are stale.
    ++deaths_;
}

bool HandleTable::release(Handle h)
{
    const Entry* e = entry(h);
    if (!e)
        return false;
    void* pointer = e->pointer;
    // Copied before forget() erases the entry that holds it; a QObject's owner frees it, so no
    // function runs for it.
    std::function<void(void*)> releaseFn = e->isQObject ? nullptr : e->release;
    forget(h);
    // Freed after the handle is gone, so a release function that looks the
    // handle up again finds nothing.
    if (releaseFn)
        releaseFn(pointer);
    return true;
}

void HandleTable::clear()
{
    while (!entries_.empty()) {
        const Handle h = entries_.begin()->first;
        // release() fails for a QObject that is gone but not yet forgotten; forget() removes that
        // entry so the loop ends.
        if (!release(h))
            forget(h);
    }
}

} // namespace kestro
