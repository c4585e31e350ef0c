#pragma once
// A published property of this type hands the script the object behind the
// handle: an object that is no QObject, such as a string list.

#include "platform/core/HandleTable.h"

#include <QMetaType>
#include <QStringList>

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
    QStringList lines() const;
    void setLines(const QStringList& lines);

private:
    const char* className_;
    QChar separator_;
    Handle handle_ = 0;
};

} // namespace kestro

Q_DECLARE_METATYPE(kestro::HandleRef)
