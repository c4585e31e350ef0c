#include "platform/text/Json.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <clocale>
#include <cstring>
#include <functional>
#include <string_view>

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

// Names and short values repeat through a document: the texts met last are
// kept, and a repeat shares one (implicitly shared) string instead of
// converting and allocating it again.
class TextCache {
public:
    QString get(const std::string& s)
    {
        if (s.size() > kLongest) return fromUtf8(s);
        Entry& e = entries_[std::hash<std::string_view>()(s) % kEntries];
        if (e.bytes != s) {
            e.bytes = s;
            e.text = fromUtf8(s);
        }
        return e.text;
    }

private:
    static constexpr std::size_t kLongest = 24, kEntries = 256;
    struct Entry {
        std::string bytes;
        QString text;
    };
    std::array<Entry, kEntries> entries_;
};

// The parser writes a fraction with the C library's decimal point, which is
// the user's once the application has set its locale; the text kept is JSON.
char decimalPoint()
{
    const char* decimal = std::localeconv()->decimal_point;
    return decimal && *decimal ? *decimal : '.';
}

// Builds the tree from the parser's events; a pair waits for its value. The
// values of an open container wait on one stack and move into it when it
// closes, so its list is allocated once at its final size.
class Builder : public nlohmann::json_sax<Json> {
public:
    std::unique_ptr<JsonNode> root;

    bool null() override { return leaf(JsonNode::Kind::Null, {}); }
    bool boolean(bool v) override { return leaf(v ? JsonNode::Kind::True : JsonNode::Kind::False, {}); }
    bool number_integer(number_integer_t v) override { return leaf(JsonNode::Kind::Number, QString::number(v)); }
    bool number_unsigned(number_unsigned_t v) override { return leaf(JsonNode::Kind::Number, QString::number(v)); }
    bool number_float(number_float_t, const string_t& s) override
    {
        if (point_ == '.') return leaf(JsonNode::Kind::Number, texts_.get(s));
        std::string t = s;
        std::replace(t.begin(), t.end(), point_, '.');
        return leaf(JsonNode::Kind::Number, texts_.get(t));
    }
    bool string(string_t& s) override { return leaf(JsonNode::Kind::String, texts_.get(s)); }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return open(JsonNode::Kind::Object); }
    bool key(string_t& k) override
    {
        auto pair = std::make_unique<JsonNode>(JsonNode::Kind::Pair, texts_.get(k));
        pair->items.reserve(1);
        pendingPair_ = pair.get();
        waiting_.push_back(std::move(pair));
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(JsonNode::Kind::Array); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    // Places a finished or opened value: in the pair waiting for it, on the
    // stack of the open container, or as the root.
    JsonNode* place(std::unique_ptr<JsonNode> n)
    {
        JsonNode* p = n.get();
        if (pendingPair_) {
            pendingPair_->adopt(std::move(n));
            pendingPair_ = nullptr;
        } else if (open_.empty()) {
            root = std::move(n);
        } else {
            waiting_.push_back(std::move(n));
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
        if (open_.size() >= std::size_t(kJsonMaxDepth)) return false;
        JsonNode* n = place(std::make_unique<JsonNode>(k));
        open_.push_back({n, waiting_.size()});
        return true;
    }
    bool close()
    {
        const Open o = open_.back();
        open_.pop_back();
        o.node->items.reserve(waiting_.size() - o.firstWaiting);
        for (std::size_t i = o.firstWaiting; i < waiting_.size(); ++i) o.node->adopt(std::move(waiting_[i]));
        waiting_.resize(o.firstWaiting);
        return true;
    }

    struct Open {
        JsonNode* node;
        std::size_t firstWaiting;  // its first value on waiting_
    };
    std::vector<Open> open_;
    std::vector<std::unique_ptr<JsonNode>> waiting_;
    JsonNode* pendingPair_ = nullptr;  // a pair read up to its name
    TextCache texts_;
    const char point_ = decimalPoint();
};

// The escape a character needs inside a string, or null.
const char* escapeOf(char16_t c)
{
    switch (c) {
    case u'"': return "\\\"";
    case u'\\': return "\\\\";
    case u'\n': return "\\n";
    case u'\r': return "\\r";
    case u'\t': return "\\t";
    case u'\b': return "\\b";
    case u'\f': return "\\f";
    default: return nullptr;
    }
}

// Compact text into a buffer that grows by doubling and is cut to its length
// at the end: a document is mostly one-character pieces, and appending each
// to a string checks and grows it every time.
class Writer {
public:
    QString finish()
    {
        out_.truncate(size_);
        return std::move(out_);
    }

    void write(const JsonNode& n)
    {
        switch (n.kind) {
        case JsonNode::Kind::Object:
        case JsonNode::Kind::Array: {
            const bool object = n.kind == JsonNode::Kind::Object;
            put(object ? u'{' : u'[');
            bool first = true;
            for (const auto& c : n.items) {
                if (!first) put(u',');
                first = false;
                write(*c);
            }
            put(object ? u'}' : u']');
            break;
        }
        case JsonNode::Kind::Pair:
            string(n.text);
            put(u':');
            if (const JsonNode* v = n.pairValue()) write(*v);
            else latin1("null");
            break;
        case JsonNode::Kind::String: string(n.text); break;
        case JsonNode::Kind::Number: put(n.text.constData(), n.text.size()); break;
        case JsonNode::Kind::True: latin1("true"); break;
        case JsonNode::Kind::False: latin1("false"); break;
        case JsonNode::Kind::Null: latin1("null"); break;
        }
    }

private:
    QChar* room(qsizetype n)
    {
        if (size_ + n > out_.size()) out_.resize(std::max<qsizetype>({size_ + n, out_.size() * 2, 256}));
        QChar* at = out_.data() + size_;
        size_ += n;
        return at;
    }
    void put(char16_t c) { *room(1) = c; }
    void put(const QChar* p, qsizetype n)
    {
        if (n > 0) std::copy_n(p, n, room(n));
    }
    void latin1(const char* s)
    {
        const qsizetype n = qsizetype(std::strlen(s));
        QChar* d = room(n);
        for (qsizetype i = 0; i < n; ++i) d[i] = QLatin1Char(s[i]);
    }
    // Runs of characters that need no escape go out in one piece.
    void string(const QString& s)
    {
        put(u'"');
        const QChar* const end = s.constData() + s.size();
        const QChar* run = s.constData();
        for (const QChar* p = run; p != end; ++p) {
            const char16_t c = p->unicode();
            if (c >= 0x20 && c != u'"' && c != u'\\') continue;
            put(run, p - run);
            run = p + 1;
            if (const char* e = escapeOf(c)) {
                latin1(e);
            } else {
                const QString u = QStringLiteral("\\u%1").arg(int(c), 4, 16, QLatin1Char('0'));
                put(u.constData(), u.size());
            }
        }
        put(run, end - run);
        put(u'"');
    }

    QString out_;
    qsizetype size_ = 0;
};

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
    Writer w;
    w.write(node);
    return w.finish();
}

} // namespace kestro::text
