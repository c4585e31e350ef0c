#include "script/api/CollectionMembers.h"

#include "platform/handles/Collection.h"
#include "platform/pascal/Engine.h"
#include "script/api/Members.h"

namespace kestro::api {

namespace {

Variant handleOf(QObject* o) { return Variant::object(o ? HandleTable::instance().add(o) : 0); }

TCollection* collection(ApiCall& c) { return qobject_cast<TCollection*>(c.object); }
TCollectionItem* item(ApiCall& c) { return qobject_cast<TCollectionItem*>(c.object); }

// `last`: the highest index allowed (count for an insert, count - 1 otherwise).
int checkedIndex(const Variant& v, int last)
{
    const int i = v.toInt();
    if (i < 0 || i > last)
        listIndexError(i);
    return i;
}

void add(ApiCall& c) { if (auto* l = collection(c)) c.result = handleOf(l->add()); }
void insert(ApiCall& c) { if (auto* l = collection(c)) c.result = handleOf(l->insert(checkedIndex(c.arg(0), l->count()))); }
void remove(ApiCall& c) { if (auto* l = collection(c)) l->remove(checkedIndex(c.arg(0), l->count() - 1)); }
void clear(ApiCall& c) { if (auto* l = collection(c)) l->clear(); }
void count(ApiCall& c) { if (auto* l = collection(c)) c.result = Variant(l->count()); }
void items(ApiCall& c) { if (auto* l = collection(c)) c.result = handleOf(l->item(checkedIndex(c.arg(0), l->count() - 1))); }
void beginUpdate(ApiCall& c) { if (auto* l = collection(c)) l->beginUpdate(); }
void endUpdate(ApiCall& c) { if (auto* l = collection(c)) l->endUpdate(); }

void index(ApiCall& c) { if (auto* i = item(c)) c.result = Variant(i->index()); }
void setIndex(ApiCall& c) { if (auto* i = item(c)) i->setIndex(c.arg(0).toInt()); }
void owner(ApiCall& c) { if (auto* i = item(c)) c.result = handleOf(i->collection()); }
void setOwner(ApiCall& c)
{
    auto* i = item(c);
    if (!i) return;
    QObject* o = HandleTable::instance().object(c.arg(0).toHandle(), QStringLiteral("TCollection"));
    if (c.arg(0).toHandle() && !o)
        throw pascal::ScriptError(QStringLiteral("Exception"), QStringLiteral("Collection is not a TCollection"));
    i->setCollection(static_cast<TCollection*>(o));
}
void id(ApiCall& c) { if (auto* i = item(c)) c.result = Variant(i->id()); }

} // namespace

void collectionMembers(Members& c)
{
    c.method("function Add: TCollectionItem", add);
    c.method("function Insert(Index: Integer): TCollectionItem", insert);
    c.method("procedure Delete(Index: Integer)", remove);
    c.method("procedure Clear", clear);
    c.method("procedure BeginUpdate", beginUpdate);
    c.method("procedure EndUpdate", endUpdate);
    c.readOnly("Count", "Integer", count);
    c.defaultProperty("Items", "Integer", "TCollectionItem", items);
}

void collectionItemMembers(Members& c)
{
    c.property("Collection", "TCollection", owner, setOwner);
    c.property("Index", "Integer", index, setIndex);
    c.readOnly("ID", "Integer", id);
}

} // namespace kestro::api
