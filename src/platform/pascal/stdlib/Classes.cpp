// TObject, TPersistent, TComponent, the collection bases and TList.

#include "Component.h"
#include "LibraryUtil.h"
#include "List.h"
#include "SortPositions.h"

#include <QVariant>
#include <QVector>

namespace kestro::pascal::lib {

namespace {

// Components a component owns: its descendants that have a name.
QList<QObject*> owned(QObject* o)
{
    // findChildren searches all descendants by default; the list is rebuilt on each call, in
    // findChildren's order, which ComponentCount, Components and FindComponent all use.
    QList<QObject*> out;
    for (QObject* c : o->findChildren<QObject*>())
        if (!c->objectName().isEmpty()) out << c;
    return out;
}

QObject* component(Handle h)
{
    // When the handle table gives no object, fail reports an Exception with the table's own lookup
    // message for TComponent.
    QObject* o = HandleTable::instance().object(h);
    if (!o) fail(QStringLiteral("Exception"), HandleTable::instance().lookupError(h, QStringLiteral("TComponent")));
    return o;
}

struct List {
    QVector<Variant> items;
};

// Resolves a handle to the list object registered under the class name TList.
List* list(Handle h) { return object<List>(h, QStringLiteral("TList")); }

int checkedIndex(const List* l, std::int64_t i)
{
    // Valid indices run from 0 to Count - 1; with 3 items, 3 or -1 fails with EListError naming
    // the index.
    if (i < 0 || i >= l->items.size()) fail(QStringLiteral("EListError"), QStringLiteral("List index out of bounds (%1)").arg(i));
    return int(i);
}

// nil as a list holds it: nothing, Null or the handle 0
bool isNil(const Variant& v)
{
    switch (v.type()) {
    case Variant::Type::Empty: case Variant::Type::Null: return true;
    // Object handles are read through rawInt too, so handle 0 counts as nil, as the integer 0
    // does.
    case Variant::Type::Int32: case Variant::Type::Int64: case Variant::Type::Object: return v.rawInt() == 0;
    default: return false;
    }
}

} // namespace

int listAdd(Handle h, const Variant& item)
{
    List* l = list(h);
    l->items.push_back(item);
    // The new item's index: 0 on an empty list, Count - 1 after the add.
    return int(l->items.size()) - 1;
}

void registerClasses(Engine& e)
{
    // TObject is the root of the hierarchy: it has no parent class.
    auto obj = addClass(e, QStringLiteral("TObject"), {});
    // Free: a QObject is deleted (its handle dies with it), a library object released
    obj->addMethod(QStringLiteral("procedure Free"), [](std::uint32_t h, VariantArray&) {
        HandleTable& t = HandleTable::instance();
        if (QObject* o = t.object(h)) delete o;
        else t.release(h);
        return Variant();
    });
    obj->addMethod(QStringLiteral("function ClassName: string"), [](std::uint32_t h, VariantArray&) {
        const QString c = HandleTable::instance().className(h);
        // An empty class name from the handle table reads as TObject.
        return Variant(c.isEmpty() ? QStringLiteral("TObject") : c);
    });
    addClass(e, QStringLiteral("TPersistent"), QStringLiteral("TObject"));

    auto comp = addClass(e, QStringLiteral("TComponent"), QStringLiteral("TPersistent"));
    comp->addConstructor(QStringLiteral("constructor Create(AOwner: TComponent)"), [](std::uint32_t, VariantArray& a) {
        // The owner handle's QObject is passed to the new TComponent; Owner later answers that
        // component's parent.
        QObject* owner = HandleTable::instance().object(arg(a, 0).toHandle());
        return Variant::object(HandleTable::instance().add(new TComponent(owner)));
    });
    comp->addProperty(QStringLiteral("Name"), QStringLiteral("string"),
                      [](std::uint32_t h) { return Variant(component(h)->objectName()); },
                      [](std::uint32_t h, const Variant& v) { component(h)->setObjectName(v.toString()); });
    comp->addProperty(QStringLiteral("Tag"), QStringLiteral("Integer"),
                      [](std::uint32_t h) { return Variant(component(h)->property("Tag").toInt()); },
                      [](std::uint32_t h, const Variant& v) { component(h)->setProperty("Tag", v.toInt()); });
    comp->addProperty(QStringLiteral("Owner"), QStringLiteral("TComponent"), [](std::uint32_t h) {
        // The parent is added to the handle table to get a handle to answer; Owner has no setter.
        return Variant::object(HandleTable::instance().add(component(h)->parent()));
    });
    comp->addProperty(QStringLiteral("ComponentCount"), QStringLiteral("Integer"), [](std::uint32_t h) {
        return Variant(int(owned(component(h)).size()));
    });
    comp->addIndexProperty(QStringLiteral("Components"), QStringLiteral("Integer"), QStringLiteral("TComponent"),
                           [](std::uint32_t h, VariantArray& a, bool write) {
                               // Components is read-only: a write is ignored and answers nothing.
                               if (write) return Variant();
                               const QList<QObject*> list = owned(component(h));
                               const std::int64_t i = integer(a, 0);
                               // With 2 owned components, index 2 fails with EListError.
                               if (i < 0 || i >= list.size())
                                   fail(QStringLiteral("EListError"), QStringLiteral("List index out of bounds (%1)").arg(i));
                               return Variant::object(HandleTable::instance().add(list[qsizetype(i)]));
                           });
    comp->addMethod(QStringLiteral("function FindComponent(const AName: string): TComponent"), [](std::uint32_t h, VariantArray& a) {
        const QString name = text(a, 0);
        // Names compare without case; the first match in owned() order wins, and no match answers
        // nil (handle 0).
        for (QObject* c : owned(component(h)))
            if (c->objectName().compare(name, Qt::CaseInsensitive) == 0) return Variant::object(HandleTable::instance().add(c));
        return Variant::object(0);
    });

    // These three classes add no members of their own; they only place their names in the
    // hierarchy.
    addClass(e, QStringLiteral("TCollection"), QStringLiteral("TPersistent"));
    addClass(e, QStringLiteral("TCollectionItem"), QStringLiteral("TPersistent"));
    addClass(e, QStringLiteral("TOwnedCollection"), QStringLiteral("TCollection"));

    auto tl = addClass(e, QStringLiteral("TList"), QStringLiteral("TObject"));
    tl->addConstructor(QStringLiteral("constructor Create"), [](std::uint32_t, VariantArray&) {
        // The list is handed to the handle table under the class name TList, which list() asks
        // for.
        return Variant::object(adopt(new List, QStringLiteral("TList")));
    });
    tl->addMethod(QStringLiteral("function Add(Item: Variant): Integer"), [](std::uint32_t h, VariantArray& a) {
        return Variant(listAdd(h, arg(a, 0)));
    });
    tl->addMethod(QStringLiteral("procedure Insert(Index: Integer; Item: Variant)"), [](std::uint32_t h, VariantArray& a) {
        List* l = list(h);
        const std::int64_t i = integer(a, 0);
        // Insert accepts Index = Count, which appends: with 3 items, 3 is accepted and 4 fails.
        if (i < 0 || i > l->items.size()) fail(QStringLiteral("EListError"), QStringLiteral("List index out of bounds (%1)").arg(i));
        l->items.insert(qsizetype(i), arg(a, 1));
        return Variant();
    });
    tl->addMethod(QStringLiteral("procedure Delete(Index: Integer)"), [](std::uint32_t h, VariantArray& a) {
        List* l = list(h);
        l->items.remove(checkedIndex(l, integer(a, 0)));
        return Variant();
    });
    tl->addMethod(QStringLiteral("function Remove(Item: Variant): Integer"), [](std::uint32_t h, VariantArray& a) {
        List* l = list(h);
        // Items compare by Variant equality; only the first equal item is removed, and -1 is
        // answered when there is none.
        const int i = int(l->items.indexOf(arg(a, 0)));
        if (i >= 0) l->items.remove(i);
        return Variant(i);
    });
    tl->addMethod(QStringLiteral("procedure Clear"), [](std::uint32_t h, VariantArray&) { list(h)->items.clear(); return Variant(); });
    tl->addMethod(QStringLiteral("function IndexOf(Item: Variant): Integer"), [](std::uint32_t h, VariantArray& a) {
        return Variant(int(list(h)->items.indexOf(arg(a, 0))));
    });
    tl->addMethod(QStringLiteral("procedure Exchange(Index1, Index2: Integer)"), [](std::uint32_t h, VariantArray& a) {
        List* l = list(h);
        // Both indices are checked before anything is swapped.
        std::swap(l->items[checkedIndex(l, integer(a, 0))], l->items[checkedIndex(l, integer(a, 1))]);
        return Variant();
    });
    tl->addMethod(QStringLiteral("procedure Move(CurIndex, NewIndex: Integer)"), [](std::uint32_t h, VariantArray& a) {
        List* l = list(h);
        const int from = checkedIndex(l, integer(a, 0)), to = checkedIndex(l, integer(a, 1));
        // QVector::move shifts the items between the two slots rather than swapping them: moving 0
        // to 2 in [a, b, c] gives [b, c, a].
        l->items.move(from, to);
        return Variant();
    });
    // the item taken out of the list, or nil when the list has none such
    tl->addMethod(QStringLiteral("function Extract(Item: Variant): Variant"), [](std::uint32_t h, VariantArray& a) {
        List* l = list(h);
        const qsizetype i = l->items.indexOf(arg(a, 0));
        return i < 0 ? Variant::object(0) : l->items.takeAt(i);
    });
    tl->addMethod(QStringLiteral("procedure Pack"), [](std::uint32_t h, VariantArray&) {
        // Removes every entry isNil accepts: empty, Null, or an integer or handle of 0.
        list(h)->items.removeIf(isNil);
        return Variant();
    });
    tl->addMethod(QStringLiteral("function First: Variant"), [](std::uint32_t h, VariantArray&) {
        List* l = list(h);
        // On an empty list checkedIndex fails for index 0.
        return l->items[checkedIndex(l, 0)];
    });
    tl->addMethod(QStringLiteral("function Last: Variant"), [](std::uint32_t h, VariantArray&) {
        List* l = list(h);
        // On an empty list the index is -1, so it fails with EListError too.
        return l->items[checkedIndex(l, l->items.size() - 1)];
    });
    // the script's function compares two items, called back by its name
    e.addProcedureType(QStringLiteral("function TListSortCompare(Item1, Item2: Pointer): Integer"));
    tl->addMethod(QStringLiteral("procedure Sort(Compare: TListSortCompare)"), [](std::uint32_t h, VariantArray& a) {
        const QString compare = text(a, 0);
        Engine* engine = Engine::runningEngine();
        // The comparison arrives as a routine's name; an empty name, no running engine, or a name
        // the engine has no routine for fails with EAccessViolation.
        if (compare.isEmpty() || !engine || !engine->hasRoutine(compare))
            fail(QStringLiteral("EAccessViolation"), QStringLiteral("Sort needs a comparison function of the script"));
        // the list is asked for again at each step: the comparison may change or free it
        auto item = [h](int i) -> Variant& { List* l = list(h); return l->items[checkedIndex(l, i)]; };
        // sortPositions gets only the count and two callbacks: each comparison calls the script
        // routine with two items and reads its answer as an int, and each swap exchanges two slots
        // in place through item().
        sortPositions(int(list(h)->items.size()), [&](int i, int j) { return engine->call(compare, {item(i), item(j)}).toInt(); },
                      [&](int i, int j) { std::swap(item(i), item(j)); });
        return Variant();
    });
    // Answers the current size; Count has no setter.
    tl->addProperty(QStringLiteral("Count"), QStringLiteral("Integer"), [](std::uint32_t h) { return Variant(int(list(h)->items.size())); });
    tl->addDefaultProperty(QStringLiteral("Items"), QStringLiteral("Integer"), QStringLiteral("Variant"),
                           [](std::uint32_t h, VariantArray& a, bool write) {
                               List* l = list(h);
                               // Read and write both check the index first; a write stores the
                               // second argument, and a read answers the item.
                               const int i = checkedIndex(l, integer(a, 0));
                               if (write) { l->items[i] = arg(a, 1); return Variant(); }
                               return l->items[i];
                           });
}

} // namespace kestro::pascal::lib
