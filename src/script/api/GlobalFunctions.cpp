/*
 * Joins the areas' rows into one table, finds a row by its upper-case name and dispatches a call
 * to it. A call goes from name to row, then to the row's handler; a row the standard library
 * serves goes to a private engine that holds only that library; anything else answers 0. The
 * table, the name index and that engine are function-local statics, built on first use and kept
 * for the process.
 */
#include "script/api/GlobalFunctions.h"

#include "platform/pascal/Engine.h"
#include "platform/pascal/stdlib/Library.h"

#include <QHash>

namespace kestro::api {

const std::vector<GlobalFunction>& globalFunctions()
{
    // Built once; the hash below keeps pointers into this vector, which is never changed
    // afterwards.
    static const std::vector<GlobalFunction> rows = [] {
        std::vector<GlobalFunction> all;
        for (auto area : {databaseGlobals(), fileGlobals(), textGlobals(), systemGlobals(), netGlobals()})
            all.insert(all.end(), area.begin(), area.end());
        return all;
    }();
    return rows;
}

QString globalFunctionName(const GlobalFunction& row)
{
    // "function Name(…): T", "procedure Name;", "function Name (…" alike
    const QString text = QString::fromUtf8(row.text).trimmed();
    // "function SQLExecute(S: string): Boolean": the first space is at 8, skipping spaces gives 9,
    // and the name stops at "(", giving "SQLExecute".
    int i = text.indexOf(u' ');
    while (i >= 0 && i < text.size() && text.at(i) == u' ') ++i;
    int end = i;
    while (end < text.size() && (text.at(end).isLetterOrNumber() || text.at(end) == u'_')) ++end;
    return i < 0 ? QString() : text.mid(i, end - i);
}

const GlobalFunction* findGlobalFunction(const QString& upperName)
{
    static const QHash<QString, const GlobalFunction*> byName = [] {
        QHash<QString, const GlobalFunction*> h;
        // the first row of a name wins, as the first registration does
        for (const GlobalFunction& row : globalFunctions()) {
            const QString name = globalFunctionName(row).toUpper();
            // Keys are upper case, so callers must pass upper-case names; a later row with the
            // same name is never found.
            if (!h.contains(name)) h.insert(name, &row);
        }
        return h;
    }();
    return byName.value(upperName, nullptr);
}

Variant callGlobalFunction(const QString& upperName, VariantArray& args)
{
    const GlobalFunction* row = findGlobalFunction(upperName);
    if (!row)
        return Variant(0);
    if (row->handler)
        return row->handler(args);
    if (row->flags & GlobalLibraryServed) {
        // The library's own function, on an engine that holds only the library.
        static pascal::Engine* library = [] {
            auto* e = new pascal::Engine;
            pascal::installStandardFunctions(*e);
            return e;
        }();
        return library->callRegistered(globalFunctionName(*row), args);
    }
    return Variant(0);
}

} // namespace kestro::api
