/*
 * Opens a shared library with dlopen() and writes each listed function's address into its table
 * field through the symbol's store callback. The soname is the test override for the key if there
 * is one, otherwise the library's own. load() remembers the soname it last tried and the result,
 * so later calls return at once, and a changed override leads to a fresh attempt. The overrides
 * and each library's state each have their own mutex.
 */
#include "platform/lazy/LazyLibrary.h"

#include <QHash>

#include <dlfcn.h>

namespace kestro {

namespace {

std::mutex& overridesMutex()
{
    static std::mutex m;
    return m;
}

QHash<QByteArray, QByteArray>& overrides()
{
    static QHash<QByteArray, QByteArray> o;
    return o;
}

QByteArray sonameFor(const QByteArray& key, const QByteArray& own)
{
    std::lock_guard lock(overridesMutex());
    return overrides().value(key, own);
}

} // namespace

LazyLibrary::LazyLibrary(const char* key, const char* soname, std::initializer_list<Symbol> symbols)
    : key_(key), soname_(soname), symbols_(symbols)
{
}

bool LazyLibrary::load()
{
    // The override lock is released before mutex_ is taken, so the two are never held together.
    const QByteArray soname = sonameFor(key_, soname_);
    std::lock_guard lock(mutex_);
    if (soname == tried_)
        return loaded_;
    tried_ = soname;
    loaded_ = false;
    error_.clear();
    // The slots are emptied here and again when a function is missing, so a table is either filled
    // completely or all null.
    for (const Symbol& s : symbols_) s.store(s.slot, nullptr);
    // Never closed: the functions stay valid for the rest of the run.
    void* handle = ::dlopen(soname.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        // dlerror() can return null; the soname then stands in the message.
        error_ = why ? QString::fromLocal8Bit(why) : QStringLiteral("%1: cannot load").arg(QString::fromLocal8Bit(soname));
        return false;
    }
    for (const Symbol& s : symbols_) {
        void* address = ::dlsym(handle, s.name);
        if (!address) {
            error_ = QStringLiteral("%1: no function %2").arg(QString::fromLocal8Bit(soname), QString::fromLatin1(s.name));
            for (const Symbol& done : symbols_) done.store(done.slot, nullptr);
            return false;
        }
        s.store(s.slot, address);
    }
    loaded_ = true;
    return true;
}

QString LazyLibrary::errorText() const
{
    std::lock_guard lock(mutex_);
    return error_;
}

void LazyLibrary::setSonameForTests(const QByteArray& key, const QByteArray& soname)
{
    std::lock_guard lock(overridesMutex());
    if (soname.isEmpty()) overrides().remove(key);
    else overrides().insert(key, soname);
}

} // namespace kestro
