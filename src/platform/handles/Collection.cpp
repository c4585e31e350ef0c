/*
 * Keeps a list of owned items and each item's back-link in step, and reports changes through
 * changed(), held back while an update is open. Items join only through take(), which parents them
 * to the collection, gives them the next id and inserts them. They leave through release() or
 * their own destructor, and both remove them from the list. clear() deletes from the end inside an
 * update, so each item's destructor finds itself already gone from the list and changed() fires at
 * most once.
 */
#include "platform/handles/Collection.h"

#include <stdexcept>
#include <string>

namespace kestro {

namespace {
[[noreturn]] void outOfBounds(int index)
{
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
}
} // namespace

TCollectionItem::~TCollectionItem()
{
    // When clear() deletes an item, takeLast() has already taken it out, so removeOne() finds
    // nothing and notify() only marks the change as pending.
    if (collection_) {
        collection_->items_.removeOne(this);
        collection_->notify();
    }
}

void TCollectionItem::setCollection(TCollection* c)
{
    if (c == collection_)
        return;
    // Releasing first clears the old back-link and parent; take() then appends the item with an id
    // from the new collection's counter.
    if (collection_)
        collection_->release(this);
    if (c)
        c->take(this, c->count());
}

int TCollectionItem::index() const { return collection_ ? collection_->indexOf(this) : -1; }

void TCollectionItem::setIndex(int i)
{
    if (!collection_)
        return;
    const int from = index();
    // For example, with 3 items, i = 7 becomes 2 and i = -1 becomes 0; an item in a collection
    // means count() is at least 1.
    const int to = qBound(0, i, collection_->count() - 1);
    if (from == to)
        return;
    collection_->items_.move(from, to);
    collection_->notify();
}

TCollection::TCollection(ItemMaker make, QObject* parent) : QObject(parent), make_(std::move(make)) {}

TCollection::~TCollection()
{
    // clear() adds its own begin/end pair on top, so the count falls back only to 1 and changed()
    // is never emitted.
    updating_ = 1; // no announcements from a dying collection
    clear();
}

TCollectionItem* TCollection::add() { return insert(count()); }

TCollectionItem* TCollection::insert(int index)
{
    if (index < 0 || index > count())
        outOfBounds(index);
    TCollectionItem* item = make_ ? make_() : new TCollectionItem;
    take(item, index);
    return item;
}

void TCollection::remove(int index) { delete item(index); }

void TCollection::clear()
{
    if (items_.isEmpty())
        return;
    beginUpdate();
    while (!items_.isEmpty())
        delete items_.takeLast();
    endUpdate();
}

TCollectionItem* TCollection::item(int index) const
{
    if (index < 0 || index >= count())
        outOfBounds(index);
    return items_[index];
}

void TCollection::endUpdate()
{
    // An endUpdate() at zero does nothing; after two beginUpdate() calls, only the second
    // endUpdate() emits, and only if a change came in between.
    if (updating_ > 0 && --updating_ == 0 && pending_) {
        pending_ = false;
        emit changed();
    }
}

// The collection owns its items: they go with it.
void TCollection::take(TCollectionItem* item, int index)
{
    item->setParent(this);
    item->collection_ = this;
    // Ids are never reused within this collection; an item moved here gets a fresh one.
    item->id_ = nextId_++;
    items_.insert(index, item);
    notify();
}

void TCollection::release(TCollectionItem* item)
{
    items_.removeOne(item);
    item->collection_ = nullptr;
    // An item whose parent was set elsewhere keeps that parent.
    if (item->parent() == this)
        item->setParent(nullptr);
    notify();
}

void TCollection::notify()
{
    if (updating_ > 0)
        pending_ = true;
    else
        emit changed();
}

} // namespace kestro
