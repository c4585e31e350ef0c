#pragma once
// A JSON document as a tree of our own: members keep their order and their
// duplicate names, numbers keep the text they were written in, so a text read
// and written again says what it said. Pairs are nodes of their own because
// scripts hold them.

#include <QString>

#include <memory>
#include <vector>

namespace kestro::text {

class JsonNode {
public:
    enum class Kind { Object, Array, String, Number, True, False, Null, Pair };

    explicit JsonNode(Kind k, QString t = {}) : kind(k), text(std::move(t)) {}
    ~JsonNode();
    JsonNode(const JsonNode&) = delete;
    JsonNode& operator=(const JsonNode&) = delete;

    Kind kind;
    QString text;  // a string's value, a number's source text, a pair's name
    // an object's pairs, an array's elements, a pair's one value
    std::vector<std::unique_ptr<JsonNode>> items;
    JsonNode* owner = nullptr;  // null for a root

    JsonNode* pairValue() const { return items.empty() ? nullptr : items.front().get(); }
    // The first pair of that name, or null.
    JsonNode* pairNamed(const QString& name) const;
    // Levels from this node down to its deepest leaf (a leaf is 1).
    int height() const;
    // Levels from the root down to this node (a root is 1).
    int depth() const;
    // True when `n` is this node or lies below it.
    bool contains(const JsonNode* n) const;
    void adopt(std::unique_ptr<JsonNode> child);
};

// Deeper nesting than this is refused: the tree's walks are recursive.
inline constexpr int kJsonMaxDepth = 512;

// The parsed value, or null for text that is not one JSON value (or nests
// deeper than kJsonMaxDepth).
std::unique_ptr<JsonNode> parseJson(const QString& text);
// Compact JSON text.
QString writeJson(const JsonNode& node);

} // namespace kestro::text
