#include "platform/handles/ClassRegistry.h"

#include <QHash>

#include <cstring>
#include <iterator>

namespace kestro {

namespace {

QHash<QString, QString>& parents() // lower-case name -> parent as written
{
    static QHash<QString, QString> map;
    return map;
}

std::uint64_t g_generation = 0;

bool sameText(const QString& a, const QString& b)
{
    return a.size() == b.size()
           && (a.constData() == b.constData() || std::memcmp(a.constData(), b.constData(), std::size_t(a.size()) * sizeof(QChar)) == 0);
}

} // namespace

bool ClassRegistry::add(const QString& name, const QString& parent)
{
    const QString key = name.toLower();
    if (parent.isEmpty() || key == parent.toLower()) return false;
    auto& map = parents();
    if (map.contains(key)) return false;
    map.insert(key, parent);
    ++g_generation;
    return true;
}

std::uint64_t ClassRegistry::generation() { return g_generation; }

QString ClassRegistry::parentOf(const QString& name)
{
    return parents().value(name.toLower());
}

bool ClassRegistry::inherits(const QString& name, const QString& ancestor)
{
    // Every member call checks its instance's class: the usual answer (the
    // object's own class) costs no lookup and no copy, and a chain walked
    // once is not walked again while no parent is added.
    if (name.isEmpty()) return false;
    if (sameText(name, ancestor)) return true;
    static QHash<QString, QHash<QString, bool>> known;
    static std::uint64_t knownAt = 0;
    // the last answers, compared as text: a loop asks the same few pairs
    // at every turn, and comparing two short names costs less than hashing them
    struct Recent {
        QString name, ancestor;
        bool found = false;
    };
    static Recent recent[8];
    static unsigned next = 0;
    if (knownAt != g_generation) {
        known.clear();
        for (Recent& r : recent) r = Recent{};
        knownAt = g_generation;
    }
    // first by the texts' storage: a class name handed around is one shared
    // text, and the same storage of the same length holds the same letters
    for (const Recent& r : recent)
        if (r.name.constData() == name.constData() && r.ancestor.constData() == ancestor.constData()
            && r.name.size() == name.size() && r.ancestor.size() == ancestor.size())
            return r.found;
    for (const Recent& r : recent)
        if (sameText(r.ancestor, ancestor) && sameText(r.name, name)) return r.found;
    auto& byAncestor = known[name];
    auto remember = [&](bool found) {
        recent[next++ % std::size(recent)] = Recent{name, ancestor, found};
        return found;
    };
    if (auto it = byAncestor.constFind(ancestor); it != byAncestor.cend()) return remember(*it);
    const auto& map = parents();
    QString cur = name.toLower();
    bool found = name.compare(ancestor, Qt::CaseInsensitive) == 0;
    for (int depth = 0; depth < 64 && !found; ++depth) { // the depth bounds a cycle
        const auto it = map.constFind(cur);
        if (it == map.cend() || it->isEmpty()) break;
        found = it->compare(ancestor, Qt::CaseInsensitive) == 0;
        cur = it->toLower();
    }
    byAncestor.insert(ancestor, found);
    return remember(found);
}

} // namespace kestro
