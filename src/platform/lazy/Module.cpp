/*
 * Searches a fixed list of folders for libkestro_<name>.so, opens the first file that loads and
 * keeps its handle by module name under a mutex, so later lookups skip the search. A folder
 * without the file is skipped. A file that fails to open records dlerror() and the search goes on.
 * moduleSymbol() then looks the symbol up in that handle.
 */
#include "platform/lazy/Module.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

#include <dlfcn.h>
#include <mutex>

namespace kestro {

namespace {

QStringList moduleFolders()
{
    QStringList folders;
    const QString fromEnv = qEnvironmentVariable("KESTRO_MODULE_DIR");
    if (!fromEnv.isEmpty()) folders << fromEnv;
    // applicationDirPath() needs an application object; without one, only the environment and
    // build folders are searched.
    if (QCoreApplication::instance()) {
        const QString app = QCoreApplication::applicationDirPath();
        folders << app << app + QStringLiteral("/modules") << app + QStringLiteral("/../lib/kestro");
    }
    folders << QStringLiteral(KESTRO_BUILD_MODULE_DIR);
    return folders;
}

void* openModule(const char* name, QString* error)
{
    static std::mutex mutex;
    static QHash<QByteArray, void*> opened;
    std::lock_guard lock(mutex);
    const QByteArray key(name);
    // Only successful opens are stored, so a missing module is searched for again on each call.
    if (void* handle = opened.value(key)) return handle;
    const QString file = QStringLiteral("libkestro_%1.so").arg(QString::fromUtf8(name));
    QString lastError;
    for (const QString& folder : moduleFolders()) {
        const QString path = folder + u'/' + file;
        if (!QFileInfo::exists(path)) continue;
        if (void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL)) {
            opened.insert(key, handle);
            return handle;
        }
        lastError = QString::fromLocal8Bit(dlerror());
    }
    // No recorded error means no folder had the file, which gives the message that the part is not
    // installed.
    if (error) {
        *error = lastError.isEmpty() ? QStringLiteral("The program part %1 is not installed.").arg(file) : lastError;
    }
    return nullptr;
}

} // namespace

void* moduleSymbol(const char* name, const char* symbol, QString* error)
{
    void* handle = openModule(name, error);
    if (!handle) return nullptr;
    void* address = dlsym(handle, symbol);
    if (!address && error) {
        *error = QStringLiteral("The program part %1 lacks %2.").arg(QString::fromUtf8(name), QString::fromUtf8(symbol));
    }
    return address;
}

} // namespace kestro
