#pragma once
// A collection owns a list of items of one class; each item knows its
// collection, its place in it and an id that stays with it for the
// collection's life. Address lists, message parts and the like derive their
// own item classes and make them through the collection's item maker.

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

namespace kestro {

class TCollection;

class TCollectionItem : public QObject {
    Q_OBJECT
public:
    TCollectionItem() = default;
    ~TCollectionItem() override;

    TCollection* collection() const { return collection_; }
    // Moves the item to another collection (null: it belongs to none).
    void setCollection(TCollection* c);
    int index() const;
    // Moves the item within its collection; the index is bounded to the list.
    void setIndex(int i);
    int id() const { return id_; }

private:
    friend class TCollection;
    TCollection* collection_ = nullptr;
    int id_ = 0;
};

class TCollection : public QObject {
    Q_OBJECT
public:
    using ItemMaker = std::function<TCollectionItem*()>;
    // `make` makes the collection's items; empty: plain TCollectionItem.
    explicit TCollection(ItemMaker make = {}, QObject* parent = nullptr);
    ~TCollection() override;

    TCollectionItem* add();
    // A new item at `index` (0..count); throws std::out_of_range otherwise.
    TCollectionItem* insert(int index);
    // Frees the item at `index`; throws std::out_of_range when there is none.
    void remove(int index);
    void clear();
    int count() const { return int(items_.size()); }
    // The item at `index`; throws std::out_of_range when there is none.
    TCollectionItem* item(int index) const;
    int indexOf(const TCollectionItem* item) const { return int(items_.indexOf(const_cast<TCollectionItem*>(item))); }

    // Changes between BeginUpdate and the matching EndUpdate are announced once, at the end.
    void beginUpdate() { ++updating_; }
    void endUpdate();
    int updateCount() const { return updating_; }

signals:
    // The items changed (added, removed, moved); not while an update is open.
    void changed();

private:
    friend class TCollectionItem;
    void take(TCollectionItem* item, int index);
    void release(TCollectionItem* item);
    void notify();

    ItemMaker make_;
    QList<TCollectionItem*> items_;
    int nextId_ = 0;
    int updating_ = 0;
    bool pending_ = false;
};

// A collection that reports an owner (the object it belongs to).
class TOwnedCollection : public TCollection {
    Q_OBJECT
public:
    TOwnedCollection(QObject* owner, ItemMaker make = {}) : TCollection(std::move(make), owner) {}
    QObject* owner() const { return parent(); }
};

} // namespace kestro
