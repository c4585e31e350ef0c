/*
 * Keeps a component's script string list through function pointers that the script engine
 * installs, so this layer never calls the engine itself. Each call checks the pointer it needs and
 * does nothing when it is unset.
 */
#include "platform/handles/HandleRef.h"

namespace kestro {

ScriptStringLists& ScriptStringLists::installed()
{
    static ScriptStringLists lists;
    return lists;
}

OwnedStringList::~OwnedStringList()
{
    if (handle_) HandleTable::instance().release(handle_);
}

HandleRef OwnedStringList::ref()
{
    const ScriptStringLists& s = ScriptStringLists::installed();
    // A list the script freed is replaced by a new handle of the same class and separator, and the
    // stored watcher is attached to it again.
    if (!alive() && s.create) {
        handle_ = s.create(QString::fromLatin1(className_), separator_);
        if (watcher_ && s.watch) s.watch(handle_, watcher_);
    }
    return {handle_};
}

bool OwnedStringList::alive() const { return handle_ && HandleTable::instance().isAlive(handle_); }

QStringList OwnedStringList::lines() const
{
    const ScriptStringLists& s = ScriptStringLists::installed();
    return handle_ && s.lines ? s.lines(handle_) : QStringList();
}

void OwnedStringList::setLines(const QStringList& lines)
{
    const Handle h = ref().handle;
    if (h && ScriptStringLists::installed().setLines) ScriptStringLists::installed().setLines(h, lines);
}

} // namespace kestro
