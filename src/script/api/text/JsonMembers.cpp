/*
 * Exposes trees from the text layer's JSON parser to scripts as handle-table objects, each named
 * by the script class of its node's kind. Ending a handle frees its node only when the node has no
 * owner, and first ends the handles of every node below it. Setting a pair's value moves a
 * script-held root into the tree and disposes of the value it replaces. installJsonModule records
 * the class hierarchy once per process, and the member functions bind script declarations to these
 * handlers.
 */
#include "script/api/text/JsonMembers.h"

#include "platform/handles/ClassRegistry.h"
#include "platform/pascal/Engine.h"
#include "platform/pascal/stdlib/Library.h"
#include "platform/pascal/stdlib/LibraryUtil.h"
#include "platform/text/Json.h"
#include "script/api/Members.h"

namespace kestro::api {

namespace {

using text::JsonNode;
using Kind = JsonNode::Kind;

const QString kValue = QStringLiteral("TJSONValue");

// Each kind maps to its script class; a value outside the listed kinds falls back to TJSONValue.
QString classOf(Kind k)
{
    switch (k) {
    case Kind::Object: return QStringLiteral("TJSONObject");
    case Kind::Array: return QStringLiteral("TJSONArray");
    case Kind::String: return QStringLiteral("TJSONString");
    case Kind::Number: return QStringLiteral("TJSONNumber");
    case Kind::True: return QStringLiteral("TJSONTrue");
    case Kind::False: return QStringLiteral("TJSONFalse");
    case Kind::Null: return QStringLiteral("TJSONNull");
    case Kind::Pair: return QStringLiteral("TJSONPair");
    }
    return kValue;
}

[[noreturn]] void fail(const QString& message) { throw pascal::ScriptError(QStringLiteral("Exception"), message); }

// Ends the handles of a tree's nodes below `n` (n's own is gone already).
void forgetHandlesBelow(JsonNode* n)
{
    HandleTable& t = HandleTable::instance();
    // Walks the subtree with an explicit stack rather than recursion. Only nodes a script has
    // received have a handle, so find answers 0 for the rest. Releasing a found one calls
    // releaseNode, which returns at once because that node has an owner.
    std::vector<JsonNode*> pending;
    for (auto& c : n->items) pending.push_back(c.get());
    while (!pending.empty()) {
        JsonNode* d = pending.back();
        pending.pop_back();
        if (const Handle h = t.find(d)) t.release(h);
        for (auto& c : d->items) pending.push_back(c.get());
    }
}

// Only a root is freed; a node of a tree lives as long as its tree.
void releaseNode(void* p)
{
    auto* n = static_cast<JsonNode*>(p);
    if (n->owner) return;
    // The handles below must end before the delete, or they would point at freed nodes.
    forgetHandlesBelow(n);
    delete n;
}

Handle handleOf(JsonNode* n)
{
    // A null node gets handle 0 rather than an entry in the table.
    return n ? HandleTable::instance().add(n, classOf(n->kind), releaseNode) : 0;
}

JsonNode* nodeOf(Handle h, const QString& cls) { return pascal::lib::object<JsonNode>(h, cls); }

JsonNode* item(JsonNode* n, int i)
{
    // With 3 items, indexes 0 to 2 pass, while 3 or -1 raise the out-of-bounds error.
    if (i < 0 || std::size_t(i) >= n->items.size()) fail(QStringLiteral("List index out of bounds (%1)").arg(i));
    return n->items[std::size_t(i)].get();
}

const QString kObject = QStringLiteral("TJSONObject");
const QString kArray = QStringLiteral("TJSONArray");
const QString kPair = QStringLiteral("TJSONPair");

// A new object is a root with no owner, so its handle's release frees it.
void createObject(ApiCall& c) { c.result = Variant::object(handleOf(new JsonNode(Kind::Object))); }
void release(ApiCall& c) { HandleTable::instance().release(c.instance); }

void parse(ApiCall& c)
{
    // release() hands the parsed root to the handle table, which frees it through releaseNode when
    // the handle ends.
    c.result = Variant::object(handleOf(text::parseJson(c.arg(0).toString()).release()));
}
void pairByName(ApiCall& c) { c.result = Variant::object(handleOf(nodeOf(c.instance, kObject)->pairNamed(c.arg(0).toString()))); }
void pairByIndex(ApiCall& c) { c.result = Variant::object(handleOf(item(nodeOf(c.instance, kObject), c.arg(0).toInt()))); }
void objectSize(ApiCall& c) { c.result = Variant(int(nodeOf(c.instance, kObject)->items.size())); }

void pairValue(ApiCall& c) { c.result = Variant::object(handleOf(nodeOf(c.instance, kPair)->pairValue())); }
void setPairValue(ApiCall& c)
{
    JsonNode* pair = nodeOf(c.instance, kPair);
    const Handle h = Handle(c.arg(0).toInt64());
    JsonNode* value = h ? nodeOf(h, kValue) : nullptr;
    // Setting the value the pair already holds, or nil on a pair without a value, changes nothing.
    if (value == pair->pairValue()) return;
    // A node already inside a tree cannot move into a second one.
    if (value && value->owner) fail(QStringLiteral("The JSON value already belongs to another value"));
    // A value that contains this pair would make the tree hold itself.
    if (value && value->contains(pair)) fail(QStringLiteral("A JSON value cannot contain itself"));
    // The pair's depth plus the value's height bounds the depth of the joined tree. Past twice
    // kJsonMaxDepth the call fails before anything changes.
    if (value && pair->depth() + value->height() > text::kJsonMaxDepth * 2)
        fail(QStringLiteral("The JSON value nests too deeply"));
    if (JsonNode* old = pair->pairValue()) {
        // still owned while its handles end, so ending them frees nothing
        if (const Handle oldHandle = HandleTable::instance().find(old)) HandleTable::instance().release(oldHandle);
        forgetHandlesBelow(old);
        // Emptying the pair's items destroys the old value and its subtree, now that no handle
        // points into them.
        pair->items.clear();
    }
    // nil leaves the pair without a value: written as null
    if (value) pair->adopt(std::unique_ptr<JsonNode>(value));   // the tree owns it from now on
}

void toString(ApiCall& c) { c.result = Variant(text::writeJson(*nodeOf(c.instance, kValue))); }

void arraySize(ApiCall& c) { c.result = Variant(int(nodeOf(c.instance, kArray)->items.size())); }
void arrayGet(ApiCall& c) { c.result = Variant::object(handleOf(item(nodeOf(c.instance, kArray), c.arg(0).toInt()))); }
// registered for arrays with no meaning given: their JSON text is the useful answer
void arrayValue(ApiCall& c) { c.result = Variant(text::writeJson(*nodeOf(c.instance, kArray))); }
void stringValue(ApiCall& c) { c.result = Variant(nodeOf(c.instance, QStringLiteral("TJSONString"))->text); }

void registerJsonClasses(pascal::Engine& e)
{
    // Adds the JSON classes to the engine with the same parents that ClassRegistry gets in
    // installJsonModule.
    e.addClass(QStringLiteral("TJSONAncestor"), QStringLiteral("TObject"));
    e.addClass(QStringLiteral("TJSONNumber"), QStringLiteral("TJSONString"));
    e.addClass(QStringLiteral("TJSONBool"), kValue);
    e.addClass(QStringLiteral("TJSONTrue"), QStringLiteral("TJSONBool"));
    e.addClass(QStringLiteral("TJSONFalse"), QStringLiteral("TJSONBool"));
    e.addClass(QStringLiteral("TJSONNull"), kValue);
}

} // namespace

void installJsonModule()
{
    // The static's initializer runs once per process, so repeated installs register nothing twice.
    static const bool once = [] {
        // the class checks of a value hold before the first script registers them
        ClassRegistry::add(QStringLiteral("TJSONAncestor"), QStringLiteral("TObject"));
        ClassRegistry::add(kValue, QStringLiteral("TJSONAncestor"));
        ClassRegistry::add(kPair, QStringLiteral("TJSONAncestor"));
        ClassRegistry::add(kObject, kValue);
        ClassRegistry::add(kArray, kValue);
        ClassRegistry::add(QStringLiteral("TJSONString"), kValue);
        ClassRegistry::add(QStringLiteral("TJSONNumber"), QStringLiteral("TJSONString"));
        ClassRegistry::add(QStringLiteral("TJSONBool"), kValue);
        ClassRegistry::add(QStringLiteral("TJSONTrue"), QStringLiteral("TJSONBool"));
        ClassRegistry::add(QStringLiteral("TJSONFalse"), QStringLiteral("TJSONBool"));
        ClassRegistry::add(QStringLiteral("TJSONNull"), kValue);
        // Leaves the engine-side registration to the library module named json.
        pascal::addLibraryModule(QStringLiteral("json"), registerJsonClasses);
        return true;
    }();
    Q_UNUSED(once);
}

void jsonObjectMembers(Members& c)
{
    c.method("function ParseJSONValue(const Data: string): TJSONValue", parse);
    c.method("function GetPairByName(const PairName: string): TJSONPair", pairByName);
    c.method("function GetPairByIndex(const I: Integer): TJSONPair", pairByIndex);
    c.method("function Size: Integer", objectSize);
    c.constructor("constructor Create", createObject);
}

// Reading JsonValue answers a handle to the pair's value; writing it goes through setPairValue's
// ownership checks.
void jsonPairMembers(Members& c) { c.property("JsonValue", "TJSONValue", pairValue, setPairValue); }

void jsonValueMembers(Members& c) { c.method("function ToString: string", toString); }

void jsonArrayMembers(Members& c)
{
    c.method("function Size: Integer", arraySize);
    c.method("function Get(const Index: Integer): TJSONValue", arrayGet);
    c.method("function Value: string", arrayValue);
}

void jsonStringMembers(Members& c) { c.method("function Value: string", stringValue); }

} // namespace kestro::api
