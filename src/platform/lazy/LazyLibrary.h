#pragma once
// A shared library only some features need (PDF protection, TIFF, bar codes,
// sounds, the network), opened with dlopen() on first use so that starting the
// program does not load it and everything it pulls in. Each user keeps a table
// of the functions it calls, typed from the library's header.

#include <QByteArray>
#include <QString>

#include <initializer_list>
#include <mutex>
#include <vector>

namespace kestro {

class LazyLibrary {
public:
    // One entry of a function table: the exported name and where its address goes.
    struct Symbol {
        const char* name;
        void* slot;
        void (*store)(void* slot, void* address);
    };
    template<class F>
    static Symbol symbol(const char* name, F*& slot)
    {
        return {name, &slot, [](void* s, void* address) { *static_cast<F**>(s) = reinterpret_cast<F*>(address); }};
    }

    // `key` names the library for setSonameForTests ("qpdf", "tiff", "zint", ...).
    LazyLibrary(const char* key, const char* soname, std::initializer_list<Symbol> symbols);
    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;

    // Opens the library and fills the table the first time; false when the
    // library or one of the functions is missing (errorText() says which).
    // The library stays loaded for the rest of the run.
    bool load();
    QString errorText() const;

    // Test hook: the soname the library `key` is loaded from from now on;
    // empty restores its own.
    static void setSonameForTests(const QByteArray& key, const QByteArray& soname);

private:
    QByteArray key_, soname_;
    std::vector<Symbol> symbols_;
    mutable std::mutex mutex_;
    QByteArray tried_; // the soname of the last attempt
    bool loaded_ = false;
    QString error_;
};

} // namespace kestro

// A table of a library's functions from an X-macro list of their names
// (LIST(F) calls F(name) for each): KESTRO_LAZY_FIELD declares one typed
// pointer per name in the table's struct, KESTRO_LAZY_SYMBOL makes the
// LazyLibrary entry that fills the field of the object named `table`.
#define KESTRO_LAZY_FIELD(name) decltype(&::name) name = nullptr;
#define KESTRO_LAZY_SYMBOL(name) ::kestro::LazyLibrary::symbol(#name, table.name),
