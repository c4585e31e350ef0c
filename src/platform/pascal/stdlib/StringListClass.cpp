// TStrings and TStringList as script classes.

#include "LibraryUtil.h"
#include "StringList.h"

#include "platform/handles/HandleRef.h"

namespace kestro::pascal::lib {

namespace {

// Every script member reaches its list through this, asking object for the handle's list under the
// class name TStrings.
StringList* sl(Handle h) { return object<StringList>(h, QStringLiteral("TStrings")); }

// An empty string gives a null QChar; for a longer string only the first character is kept, so
// 'ab' sets 'a'.
QChar firstChar(const Variant& v)
{
    const QString s = v.toString();
    return s.isEmpty() ? QChar() : s[0];
}

// Unlike sl, callers test the answer for null and then do nothing, so the component hooks and
// listCalled pass over a handle that names no list.
StringList* liveList(Handle h) { return static_cast<StringList*>(HandleTable::instance().pointer(h, QStringLiteral("TStrings"))); }

// Components below the engine hand their lines to scripts as these lists.
void installForComponents()
{
    // Fills the hooks that components use. create makes a list under the given class name and
    // separator. lines answers a copy, or an empty list for a dead handle. setLines clears the
    // list and adds each line, so the sorted and duplicates settings apply; it does not call the
    // watcher. watch stores the watcher on the list.
    ScriptStringLists& s = ScriptStringLists::installed();
    s.create = [](const QString& cls, QChar separator) {
        auto* l = new StringList;
        l->nameValueSeparator = separator;
        return adopt(l, cls);
    };
    s.lines = [](Handle h) {
        const StringList* l = liveList(h);
        return l ? l->lines : QStringList();
    };
    s.setLines = [](Handle h, const QStringList& lines) {
        if (StringList* l = liveList(h)) {
            l->clear();
            for (const QString& line : lines) l->add(line);
        }
    };
    s.watch = [](Handle h, std::function<void(const QStringList&)> watcher) {
        if (StringList* l = liveList(h)) l->watcher = std::move(watcher);
    };
}

// Members that may change the list tell its watcher afterwards.
MethodFn told(MethodFn fn)
{
    // The watcher is called after the wrapped method returns, with whatever it answered passed
    // through unchanged.
    return [fn = std::move(fn)](std::uint32_t h, VariantArray& a) {
        Variant r = fn(h, a);
        listCalled(h);
        return r;
    };
}
SetterFn told(SetterFn fn)
{
    // A null setter stays null, so a property registered without one stays read-only instead of
    // getting a wrapper around an empty function.
    if (!fn) return fn;
    return [fn = std::move(fn)](std::uint32_t h, const Variant& v) {
        fn(h, v);
        listCalled(h);
    };
}
// Index properties tell the watcher only on a write; reads leave it alone.
IndexFn told(IndexFn fn)
{
    return [fn = std::move(fn)](std::uint32_t h, VariantArray& a, bool write) {
        Variant r = fn(h, a, write);
        if (write) listCalled(h);
        return r;
    };
}

} // namespace

// The empty list that TStringList.Create answers.
Handle newStringList() { return adopt(new StringList, QStringLiteral("TStringList")); }

void listCalled(Handle h)
{
    if (StringList* l = liveList(h); l && l->watcher) l->watcher(l->lines);
}

Handle newStringList(const QStringList& lines)
{
    auto* l = new StringList;
    // A new list is unsorted, so add appends the lines in their given order.
    for (const QString& s : lines) l->add(s);
    return adopt(l, QStringLiteral("TStringList"));
}

void registerStringLists(Engine& e)
{
    // The component hooks are filled again on each registration, before the classes exist.
    installForComponents();
    // TStrings carries the shared members; TStringList inherits them and adds only Create, Find
    // and CustomSort.
    auto strings = addClass(e, QStringLiteral("TStrings"), QStringLiteral("TPersistent"));
    auto list = addClass(e, QStringLiteral("TStringList"), QStringLiteral("TStrings"));
    list->addConstructor(QStringLiteral("constructor Create"), [](std::uint32_t, VariantArray&) {
        return Variant::object(newStringList());
    });

    // Every method registered through this is wrapped by told, including ones that only read, such
    // as IndexOf.
    auto method = [&](const char* sig, MethodFn fn) { strings->addMethod(QString::fromLatin1(sig), told(std::move(fn))); };
    // Getters are left unwrapped; setters are wrapped by told.
    auto prop = [&](const char* name, const char* type, GetterFn get, SetterFn set = {}) {
        strings->addProperty(QString::fromLatin1(name), QString::fromLatin1(type), std::move(get), told(std::move(set)));
    };

    method("function Add(const S: string): Integer", [](std::uint32_t h, VariantArray& a) { return Variant(sl(h)->add(text(a, 0))); });
    method("function AddObject(const S: string; AObject: TObject): Integer", [](std::uint32_t h, VariantArray& a) {
        return Variant(sl(h)->add(text(a, 0), arg(a, 1).toHandle()));
    });
    method("procedure Insert(Index: Integer; const S: string)", [](std::uint32_t h, VariantArray& a) {
        sl(h)->insert(int32(a, 0), text(a, 1));
        return Variant();
    });
    method("procedure Delete(Index: Integer)", [](std::uint32_t h, VariantArray& a) { sl(h)->remove(int32(a, 0)); return Variant(); });
    method("procedure Clear", [](std::uint32_t h, VariantArray&) { sl(h)->clear(); return Variant(); });
    method("function IndexOf(const S: string): Integer", [](std::uint32_t h, VariantArray& a) { return Variant(sl(h)->indexOf(text(a, 0))); });
    method("function IndexOfName(const Name: string): Integer", [](std::uint32_t h, VariantArray& a) {
        return Variant(sl(h)->indexOfName(text(a, 0)));
    });
    // Both positions are checked before the swap, since swapItemsAt is given the raw positions.
    method("procedure Exchange(Index1, Index2: Integer)", [](std::uint32_t h, VariantArray& a) {
        StringList* l = sl(h);
        const int i = int32(a, 0), j = int32(a, 1);
        l->checkIndex(i);
        l->checkIndex(j);
        l->lines.swapItemsAt(i, j);
        l->objects.swapItemsAt(i, j);
        return Variant();
    });
    method("procedure Sort", [](std::uint32_t h, VariantArray&) { sl(h)->sort(); return Variant(); });
    method("procedure Move(CurIndex, NewIndex: Integer)", [](std::uint32_t h, VariantArray& a) {
        sl(h)->move(int32(a, 0), int32(a, 1));
        return Variant();
    });
    method("function IndexOfObject(AObject: TObject): Integer", [](std::uint32_t h, VariantArray& a) {
        return Variant(sl(h)->indexOfObject(arg(a, 0).toHandle()));
    });
    // The position goes back through the var argument even when nothing is found, and is then
    // where S would be inserted.
    list->addMethod(QStringLiteral("function Find(const S: string; var Index: Integer): Boolean"), [](std::uint32_t h, VariantArray& a) {
        int at = 0;
        const bool found = sl(h)->find(text(a, 0), at);
        a[1] = Variant(at);
        return Variant(found);
    });
    // the script's function compares two positions of the list, called back by its name
    e.addProcedureType(QStringLiteral("function TStringListSortCompare(List: TStringList; Index1, Index2: Integer): Integer"));
    // Compare arrives as the name of a script routine, looked up on the running engine; a missing
    // name raises EAccessViolation. Each comparison calls that routine with the list and two
    // positions, and the sign of its integer answer orders them. A list with sorted set is left as
    // it is.
    list->addMethod(QStringLiteral("procedure CustomSort(Compare: TStringListSortCompare)"), [](std::uint32_t h, VariantArray& a) {
        StringList* l = sl(h);
        const QString compare = text(a, 0);
        Engine* engine = Engine::runningEngine();
        if (compare.isEmpty() || !engine || !engine->hasRoutine(compare))
            fail(QStringLiteral("EAccessViolation"), QStringLiteral("CustomSort needs a comparison function of the script"));
        if (!l->sorted) {
            l->customSort([&](int i, int j) {
                return engine->call(compare, {Variant::object(h), Variant(i), Variant(j)}).toInt();
            });
        }
        return Variant();
    });
    method("procedure AddStrings(Strings: TStrings)", [](std::uint32_t h, VariantArray& a) {
        // The source is copied before the loop, so adding a list to itself walks a fixed snapshot.
        // The lines go through add, so a sorted target stays sorted and applies duplicates.
        const StringList src = *sl(arg(a, 0).toHandle());
        StringList* l = sl(h);
        for (int i = 0; i < src.count(); ++i) l->add(src.lines[i], src.objects[i]);
        return Variant();
    });
    method("procedure Assign(Source: TPersistent)", [](std::uint32_t h, VariantArray& a) {
        // Lines and objects replace the target's own, and a sorted target is re-sorted. The
        // source's delimiter, quote and other settings are not copied.
        const StringList src = *sl(arg(a, 0).toHandle());
        StringList* l = sl(h);
        l->lines = src.lines;
        l->objects = src.objects;
        if (l->sorted) l->sort();
        return Variant();
    });
    method("procedure LoadFromFile(const FileName: string)", [](std::uint32_t h, VariantArray& a) {
        QString error;
        // A file that cannot be opened raises EFOpenError with loadFromFile's message, which names
        // the path.
        if (!sl(h)->loadFromFile(text(a, 0), error)) fail(QStringLiteral("EFOpenError"), error);
        return Variant();
    });
    method("procedure SaveToFile(const FileName: string)", [](std::uint32_t h, VariantArray& a) {
        QString error;
        // A failed atomic write raises EFCreateError; the target file is left as it was.
        if (!sl(h)->saveToFile(text(a, 0), error)) fail(QStringLiteral("EFCreateError"), error);
        return Variant();
    });

    prop("Count", "Integer", [](std::uint32_t h) { return Variant(sl(h)->count()); });
    prop("Text", "string", [](std::uint32_t h) { return Variant(sl(h)->text()); },
         [](std::uint32_t h, const Variant& v) { sl(h)->setText(v.toString()); });
    // Always uses a comma and a double quote. Reading quotes any item holding a blank or control
    // character; writing parses in the non-strict mode.
    prop("CommaText", "string", [](std::uint32_t h) { return Variant(sl(h)->delimitedText(u',', u'"', true)); },
         [](std::uint32_t h, const Variant& v) { sl(h)->setDelimitedText(v.toString(), u',', u'"', false); });
    // Uses the list's own delimiter, quote and strict setting both ways.
    prop("DelimitedText", "string",
         [](std::uint32_t h) { StringList* l = sl(h); return Variant(l->delimitedText(l->delimiter, l->quoteChar, false)); },
         [](std::uint32_t h, const Variant& v) { StringList* l = sl(h); l->setDelimitedText(v.toString(), l->delimiter, l->quoteChar, l->strictDelimiter); });
    // Setting an empty string stores a null character.
    prop("Delimiter", "Char", [](std::uint32_t h) { return Variant(QString(sl(h)->delimiter)); },
         [](std::uint32_t h, const Variant& v) { sl(h)->delimiter = firstChar(v); });
    prop("QuoteChar", "Char", [](std::uint32_t h) { return Variant(QString(sl(h)->quoteChar)); },
         [](std::uint32_t h, const Variant& v) { sl(h)->quoteChar = firstChar(v); });
    prop("NameValueSeparator", "Char", [](std::uint32_t h) { return Variant(QString(sl(h)->nameValueSeparator)); },
         [](std::uint32_t h, const Variant& v) { sl(h)->nameValueSeparator = firstChar(v); });
    prop("StrictDelimiter", "Boolean", [](std::uint32_t h) { return Variant(sl(h)->strictDelimiter); },
         [](std::uint32_t h, const Variant& v) { sl(h)->strictDelimiter = v.toBool(); });
    // Turning Sorted on sorts at once; turning it off keeps the current order.
    prop("Sorted", "Boolean", [](std::uint32_t h) { return Variant(sl(h)->sorted); },
         [](std::uint32_t h, const Variant& v) { StringList* l = sl(h); l->sorted = v.toBool(); if (l->sorted) l->sort(); });
    // Out-of-range values are clamped to 0..2, so 5 becomes 2 (error) and -1 becomes 0 (ignore).
    prop("Duplicates", "TDuplicates", [](std::uint32_t h) { return Variant(sl(h)->duplicates); },
         [](std::uint32_t h, const Variant& v) { sl(h)->duplicates = std::clamp(v.toInt(), 0, 2); });
    prop("CaseSensitive", "Boolean", [](std::uint32_t h) { return Variant(sl(h)->caseSensitive); },
         [](std::uint32_t h, const Variant& v) { sl(h)->caseSensitive = v.toBool(); });

    // told on a write by hand: a loop's reads of lines pass one call, not two
    strings->addDefaultProperty(QStringLiteral("Strings"), QStringLiteral("Integer"), QStringLiteral("string"),
                                [](std::uint32_t h, VariantArray& a, bool write) {
                                    // Both reads and writes check the index. A write replaces the
                                    // line in place.
                                    StringList* l = sl(h);
                                    const int i = int32(a, 0);
                                    l->checkIndex(i);
                                    if (!write) return Variant(l->lines[i]);
                                    l->lines[i] = text(a, 1);
                                    listCalled(h);
                                    return Variant();
                                });
    // Not wrapped by told: the watcher is passed only the lines, which an object write does not
    // change.
    strings->addIndexProperty(QStringLiteral("Objects"), QStringLiteral("Integer"), QStringLiteral("TObject"),
                              [](std::uint32_t h, VariantArray& a, bool write) {
                                  StringList* l = sl(h);
                                  const int i = int32(a, 0);
                                  l->checkIndex(i);
                                  if (write) { l->objects[i] = arg(a, 1).toHandle(); return Variant(); }
                                  return Variant::object(l->objects[i]);
                              });
    // A write is accepted and ignored; only reading gives the name.
    strings->addIndexProperty(QStringLiteral("Names"), QStringLiteral("Integer"), QStringLiteral("string"),
                              [](std::uint32_t h, VariantArray& a, bool write) {
                                  return write ? Variant() : Variant(sl(h)->name(int32(a, 0)));
                              });
    // A write keeps the name and replaces the value: 'a=b' set to 'c' becomes 'a=c'. On a line
    // without a separator the name is empty, so the line becomes '=c'.
    strings->addIndexProperty(QStringLiteral("ValueFromIndex"), QStringLiteral("Integer"), QStringLiteral("string"),
                              told([](std::uint32_t h, VariantArray& a, bool write) {
                                  StringList* l = sl(h);
                                  const int i = int32(a, 0);
                                  if (!write) return Variant(l->valueFromIndex(i));
                                  l->checkIndex(i);
                                  l->lines[i] = l->name(i) + l->nameValueSeparator + text(a, 1);
                                  return Variant();
                              }));
    // Keyed by name rather than position. Writing an empty value deletes the named line, and
    // writing an unknown name adds a new line.
    strings->addIndexProperty(QStringLiteral("Values"), QStringLiteral("string"), QStringLiteral("string"),
                              told([](std::uint32_t h, VariantArray& a, bool write) {
                                  if (write) { sl(h)->setValue(text(a, 0), text(a, 1)); return Variant(); }
                                  return Variant(sl(h)->value(text(a, 0)));
                              }));
}

} // namespace kestro::pascal::lib
