#include "platform/text/Json.h"

#include <nlohmann/json.hpp>

namespace kestro::text {

JsonNode::~JsonNode()
{
    // children go first, one level at a time, so a long chain is no deep recursion
    std::vector<std::unique_ptr<JsonNode>> pending = std::move(items);
    while (!pending.empty()) {
        std::unique_ptr<JsonNode> n = std::move(pending.back());
        pending.pop_back();
        for (auto& c : n->items) pending.push_back(std::move(c));
        n->items.clear();
    }
}

JsonNode* JsonNode::pairNamed(const QString& name) const
{
    for (const auto& p : items)
        if (p->text == name) return p.get();
    return nullptr;
}

int JsonNode::height() const
{
    int h = 0;
    for (const auto& c : items) h = std::max(h, c->height());
    return h + 1;
}

int JsonNode::depth() const
{
    int d = 1;
    for (const JsonNode* n = owner; n; n = n->owner) ++d;
    return d;
}

bool JsonNode::contains(const JsonNode* n) const
{
    for (; n; n = n->owner)
        if (n == this) return true;
    return false;
}

void JsonNode::adopt(std::unique_ptr<JsonNode> child)
{
    child->owner = this;
    items.push_back(std::move(child));
}

namespace {

using Json = nlohmann::json;

QString fromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Builds the tree from the parser's events; a pair waits for its value.
class Builder : public nlohmann::json_sax<Json> {
public:
    std::unique_ptr<JsonNode> root;

    bool null() override { return leaf(JsonNode::Kind::Null, {}); }
    bool boolean(bool v) override { return leaf(v ? JsonNode::Kind::True : JsonNode::Kind::False, {}); }
    bool number_integer(number_integer_t v) override { return leaf(JsonNode::Kind::Number, QString::number(v)); }
    bool number_unsigned(number_unsigned_t v) override { return leaf(JsonNode::Kind::Number, QString::number(v)); }
    bool number_float(number_float_t, const string_t& s) override { return leaf(JsonNode::Kind::Number, fromUtf8(s)); }
    bool string(string_t& s) override { return leaf(JsonNode::Kind::String, fromUtf8(s)); }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return open(JsonNode::Kind::Object); }
    bool key(string_t& k) override
    {
        auto pair = std::make_unique<JsonNode>(JsonNode::Kind::Pair, fromUtf8(k));
        JsonNode* p = pair.get();
        open_->adopt(std::move(pair));
        open_ = p;
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(JsonNode::Kind::Array); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    // Places a finished or opened value; a pair it completes is left.
    JsonNode* place(std::unique_ptr<JsonNode> n)
    {
        JsonNode* p = n.get();
        if (!open_) root = std::move(n);
        else {
            open_->adopt(std::move(n));
            if (open_->kind == JsonNode::Kind::Pair) open_ = open_->owner;
        }
        return p;
    }
    bool leaf(JsonNode::Kind k, QString text)
    {
        place(std::make_unique<JsonNode>(k, std::move(text)));
        return true;
    }
    bool open(JsonNode::Kind k)
    {
        if (++depth_ > kJsonMaxDepth) return false;
        JsonNode* n = place(std::make_unique<JsonNode>(k));
        // the container itself is what is open; its pair closes with it
        containerOwner_.push_back(open_);
        open_ = n;
        return true;
    }
    bool close()
    {
        --depth_;
        open_ = containerOwner_.back();
        containerOwner_.pop_back();
        return true;
    }

    JsonNode* open_ = nullptr;
    std::vector<JsonNode*> containerOwner_;
    int depth_ = 0;
};

void writeString(const QString& s, QString& out)
{
    out += u'"';
    for (QChar c : s) {
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\b': out += QLatin1String("\\b"); break;
        case '\f': out += QLatin1String("\\f"); break;
        default:
            if (c.unicode() < 0x20) out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else out += c;
        }
    }
    out += u'"';
}

void write(const JsonNode& n, QString& out)
{
    switch (n.kind) {
    case JsonNode::Kind::Object:
    case JsonNode::Kind::Array: {
        const bool object = n.kind == JsonNode::Kind::Object;
        out += object ? u'{' : u'[';
        bool first = true;
        for (const auto& c : n.items) {
            if (!first) out += u',';
            first = false;
            write(*c, out);
        }
        out += object ? u'}' : u']';
        break;
    }
    case JsonNode::Kind::Pair:
        writeString(n.text, out);
        out += u':';
        if (const JsonNode* v = n.pairValue()) write(*v, out);
        else out += QLatin1String("null");
        break;
    case JsonNode::Kind::String: writeString(n.text, out); break;
    case JsonNode::Kind::Number: out += n.text; break;
    case JsonNode::Kind::True: out += QLatin1String("true"); break;
    case JsonNode::Kind::False: out += QLatin1String("false"); break;
    case JsonNode::Kind::Null: out += QLatin1String("null"); break;
    }
}

} // namespace

std::unique_ptr<JsonNode> parseJson(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    Builder b;
    const bool ok = Json::sax_parse(utf8.constBegin(), utf8.constEnd(), &b, nlohmann::json::input_format_t::json, true);
    if (!ok) return nullptr;
    return std::move(b.root);
}

QString writeJson(const JsonNode& node)
{
    QString out;
    write(node, out);
    return out;
}

} // namespace kestro::text
