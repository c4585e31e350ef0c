#pragma once
// A published property of this type hands the script the object behind the
// handle: an object that is no QObject, such as a string list.

#include "platform/handles/HandleTable.h"

#include <QMetaType>
#include <QStringList>

#include <functional>

namespace kestro {

struct HandleRef {
    Handle handle = 0;
};

// The script's string lists for layers below the script engine, which
// installs them: a component's lines the script edits as a TStrings.
struct ScriptStringLists {
    // A new list of that class (a TStrings) and its name=value separator.
    Handle (*create)(const QString& className, QChar nameValueSeparator) = nullptr;
    QStringList (*lines)(Handle list) = nullptr; // empty when not a live list
    void (*setLines)(Handle list, const QStringList& lines) = nullptr;
    // `watcher` is told the lines after each script call on the list.
    void (*watch)(Handle list, std::function<void(const QStringList&)> watcher) = nullptr;

    static ScriptStringLists& installed();
};

// A string list owned by a component: made on first use, made anew when the
// script freed it, released with its owner.
class OwnedStringList {
public:
    OwnedStringList(const char* className, QChar separator = u'=') : className_(className), separator_(separator) {}
    ~OwnedStringList();
    OwnedStringList(const OwnedStringList&) = delete;
    OwnedStringList& operator=(const OwnedStringList&) = delete;

    HandleRef ref();
    // Whether the script holds the list now (made and not freed).
    bool alive() const;
    QStringList lines() const;
    void setLines(const QStringList& lines);
    // Told the lines after each script call on the list, also on a list
    // made anew after the script freed the last one.
    void watch(std::function<void(const QStringList&)> watcher) { watcher_ = std::move(watcher); }

private:
    const char* className_;
    QChar separator_;
    Handle handle_ = 0;
    std::function<void(const QStringList&)> watcher_;
};

} // namespace kestro

Q_DECLARE_METATYPE(kestro::HandleRef)
