/*
 * Keeps one process-wide map from the lower-cased class name to its parent as written, so lookups
 * ignore letter case. add refuses an empty parent, a class as its own parent and a second entry
 * for a name; inherits climbs parent links, counting the class itself.
 */
#include "platform/core/ClassRegistry.h"

#include <QHash>

namespace kestro {

namespace {

QHash<QString, QString>& parents() // lower-case name -> parent as written
{
    static QHash<QString, QString> map;
    return map;
}

} // namespace

bool ClassRegistry::add(const QString& name, const QString& parent)
{
    const QString key = name.toLower();
    if (parent.isEmpty() || key == parent.toLower()) return false;
    auto& map = parents();
    if (map.contains(key)) return false;
    map.insert(key, parent);
    return true;
}

QString ClassRegistry::parentOf(const QString& name)
{
    return parents().value(name.toLower());
}

bool ClassRegistry::inherits(const QString& name, const QString& ancestor)
{
    const QString want = ancestor.toLower();
    const auto& map = parents();
    QString cur = name.toLower();
    // A cycle of names ends false after 64 steps.
    for (int depth = 0; !cur.isEmpty() && depth < 64; ++depth) { // the depth bounds a cycle
        if (cur == want) return true;
        cur = map.value(cur).toLower();
    }
    return false;
}

} // namespace kestro
