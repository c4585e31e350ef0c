#pragma once
// Which script class descends from which, for the whole process: the script
// engines walk it for members and `is`, the handle table for its class
// checks, so a class's parent is recorded once. A name's first registration
// stands; a later one (another engine, the next script run) adds nothing,
// so no engine changes what the others see. Names compare without regard
// to letter case. Used from the GUI thread only.

#include <QString>

#include <cstdint>

namespace kestro {

class ClassRegistry {
public:
    // Records `name` as a descendant of `parent`. False when `name` has a
    // parent already, or `parent` is empty or `name` itself.
    static bool add(const QString& name, const QString& parent);
    // The parent as first registered; empty for a root or an unknown name.
    static QString parentOf(const QString& name);
    // True when `name` is `ancestor` or descends from it.
    static bool inherits(const QString& name, const QString& ancestor);
    // Changes whenever a parent is recorded, so lookups kept by name know
    // when to look again.
    static std::uint64_t generation();
};

} // namespace kestro
