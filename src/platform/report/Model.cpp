/*
 * Reads report XML into a tree of Node objects and writes such a tree back, with helpers that read
 * attribute text as numbers, flags and colours. loadReportFile checks that the file exists and is
 * not too large, then loadReportText prescans the element depth, parses with pugixml, refuses
 * document type declarations and any root but TfrxReport, and copies the DOM into Nodes with
 * convert. saveReport builds a fresh pugixml document from a Node tree, with an XML declaration
 * first, and returns it as UTF-8 bytes.
 */
#include "platform/report/Model.h"

#include <QFile>
#include <QHash>
#include <pugixml.hpp>

#include <charconv>
#include <sstream>

namespace kestro::report {

// Linear scan by sameName; the first matching attribute wins.
bool Node::has(const QString& name) const
{
    for (const auto& a : attrs)
        if (sameName(a.first, name)) return true;
    return false;
}

QString Node::attr(const QString& name, const QString& def) const
{
    for (const auto& a : attrs)
        if (sameName(a.first, name)) return a.second;
    return def;
}

void Node::set(const QString& name, const QString& value)
{
    // The version moves on every call, even when the value is unchanged; an absent name is
    // appended, keeping attribute order.
    ++version;
    for (auto& a : attrs)
        if (sameName(a.first, name)) {
            a.second = value;
            return;
        }
    attrs.append({name, value});
}

double Node::number(const QString& name, double def) const
{
    double v;
    // A missing or unreadable attribute gives def.
    return parseNumber(attr(name), v) ? v : def;
}

bool Node::flag(const QString& name, bool def) const
{
    const QString v = attr(name);
    if (v.isEmpty()) return def;
    // Only "True" in any case or "1" reads as true; "False", "0", "yes" and anything else read as
    // false.
    return v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || v == QLatin1String("1");
}

Node* Node::add(const QString& cls)
{
    // The child is owned by children; the returned pointer stays valid while this node keeps it,
    // since the vector holds unique_ptrs.
    auto n = std::make_unique<Node>();
    n->className = cls;
    n->parent = this;
    children.push_back(std::move(n));
    return children.back().get();
}

Node* Node::child(const QString& cls) const
{
    // Exact, case-sensitive class match; the first such direct child only.
    for (const auto& c : children)
        if (c->className == cls) return c.get();
    return nullptr;
}

Node* Node::find(const QString& n)
{
    // Depth-first, this node before its children; an empty name never matches, so the whole tree
    // is walked and nullptr returned.
    if (!n.isEmpty() && name().compare(n, Qt::CaseInsensitive) == 0) return this;
    for (auto& c : children)
        if (Node* f = c->find(n)) return f;
    return nullptr;
}

bool parsePlainNumber(QStringView text, double& value)
{
    // -?digits([.,]digits)? with nothing around it but blanks
    const QStringView t = text.trimmed();
    auto digit = [&t](qsizetype i) { return i < t.size() && t[i] >= u'0' && t[i] <= u'9'; };
    qsizetype i = t.startsWith(u'-') ? 1 : 0;
    const qsizetype start = i;
    while (digit(i)) ++i;
    // "-", ".5", "+5" and "1e3" fail here, with no digits before the separator or a sign other
    // than "-".
    if (i == start) return false;
    if (i < t.size() && (t[i] == u'.' || t[i] == u',')) {
        const qsizetype frac = ++i;
        while (digit(i)) ++i;
        // A separator must be followed by digits, so "5." fails.
        if (i == frac) return false;
    }
    if (i != t.size()) return false;
    // Short enough that it can neither overflow nor underflow: read from
    // a byte copy, as every cell of a long report goes through here.
    char bytes[64];
    if (t.size() <= qsizetype(sizeof bytes)) {
        // The checks above leave only ASCII digits, "-", "." and ",", so narrowing each to char
        // keeps it; " -12,5 " becomes "-12.5" and reads as -12.5.
        for (qsizetype k = 0; k < t.size(); ++k) bytes[k] = t[k] == u',' ? '.' : char(t[k].unicode());
        return std::from_chars(bytes, bytes + t.size(), value).ec == std::errc();
    }
    QString dot = t.toString();
    dot.replace(u',', u'.');
    bool ok = false;
    value = dot.toDouble(&ok);
    return ok;
}

bool parseNumber(const QString& text, double& out)
{
    if (parsePlainNumber(text, out)) return true;
    QString t = text.trimmed();
    if (t.isEmpty()) return false;
    t.replace(u',', u'.');
    bool ok = false;
    out = t.toDouble(&ok);
    return ok;
}

QColor parseColor(const QString& text, const QColor& def)
{
    static const QHash<QString, QRgb> names{
        {QStringLiteral("clblack"), 0x000000}, {QStringLiteral("clmaroon"), 0x800000},
        {QStringLiteral("clgreen"), 0x008000}, {QStringLiteral("clolive"), 0x808000},
        {QStringLiteral("clnavy"), 0x000080}, {QStringLiteral("clpurple"), 0x800080},
        {QStringLiteral("clteal"), 0x008080}, {QStringLiteral("clgray"), 0x808080},
        {QStringLiteral("clsilver"), 0xC0C0C0}, {QStringLiteral("clred"), 0xFF0000},
        {QStringLiteral("cllime"), 0x00FF00}, {QStringLiteral("clyellow"), 0xFFFF00},
        {QStringLiteral("clblue"), 0x0000FF}, {QStringLiteral("clfuchsia"), 0xFF00FF},
        {QStringLiteral("claqua"), 0x00FFFF}, {QStringLiteral("clwhite"), 0xFFFFFF},
        {QStringLiteral("clwindow"), 0xFFFFFF}, {QStringLiteral("clwindowtext"), 0x000000},
        {QStringLiteral("clbtnface"), 0xF0F0F0}, {QStringLiteral("clmoneygreen"), 0xC0DCC0},
        {QStringLiteral("clskyblue"), 0xA6CAF0}, {QStringLiteral("clcream"), 0xFFFBF0},
    };
    const QString t = text.trimmed();
    if (t.isEmpty()) return def;
    const QString l = t.toLower();
    // Both "clNone" and the value 0x1FFFFFFF give an invalid QColor rather than def.
    if (l == QLatin1String("clnone")) return QColor();
    if (auto it = names.constFind(l); it != names.cend()) return QColor::fromRgb(*it);
    bool ok = false;
    // "$" marks hexadecimal; anything else is read as decimal.
    qint64 v = t.startsWith(u'$') ? t.mid(1).toLongLong(&ok, 16) : t.toLongLong(&ok);
    if (!ok) return def;
    if (v == 0x1FFFFFFF) return QColor(); // clNone
    if (v < 0 || (v & 0xFF000000)) return def; // system colours
    // The low byte is red: "$0000FF" and 255 both give red, "$FF0000" gives blue.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

namespace {

bool convert(const pugi::xml_node& x, Node& n, int depth, QString& error)
{
    // The root comes in at depth 1; this check holds even when the prescan lets a file through.
    if (depth > kMaxNesting) {
        error = QStringLiteral("elements nested deeper than %1").arg(kMaxNesting);
        return false;
    }
    n.className = QString::fromUtf8(x.name());
    for (const auto& a : x.attributes())
        n.attrs.append({QString::fromUtf8(a.name()), QString::fromUtf8(a.value())});
    for (const auto& c : x.children()) {
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
            // All text and CDATA of an element is joined into one string, losing its place among
            // the child elements.
            n.text += QString::fromUtf8(c.value());
        } else if (c.type() == pugi::node_element) {
            // The child starts with an empty class name, which the recursive call fills in.
            Node* child = n.add(QString());
            if (!convert(c, *child, depth + 1, error)) return false;
        }
    }
    return true;
}

// Counts element depth before the DOM is walked recursively.
bool tooDeep(const QByteArray& data)
{
    int depth = 0;
    bool inTag = false, closing = false, quote = false;
    char q = 0;
    // The prescan keeps the recursive convert from being reached with an unbounded depth.
    for (qsizetype i = 0; i < data.size(); ++i) {
        const char c = data[i];
        if (quote) {
            if (c == q) quote = false;
            continue;
        }
        if (!inTag) {
            if (c == '<') {
                inTag = true;
                const char n = i + 1 < data.size() ? data[i + 1] : 0;
                closing = n == '/';
                // Declarations and comments are skipped up to the next ">"; an unterminated one
                // returns false, leaving the parser to report it.
                if (n == '?' || n == '!') { // declarations, comments: not elements
                    const qsizetype end = data.indexOf('>', i);
                    if (end < 0) return false;
                    i = end;
                    inTag = false;
                }
            }
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = true;
            q = c;
        } else if (c == '>') {
            const bool selfClosing = i > 0 && data[i - 1] == '/';
            if (closing) --depth;
            else if (!selfClosing && ++depth > kMaxNesting + 1) return true;
            inTag = false;
        }
    }
    return false;
}

void write(const Node& n, pugi::xml_node parent)
{
    pugi::xml_node x = parent.append_child(n.className.toUtf8().constData());
    for (const auto& a : n.attrs)
        x.append_attribute(a.first.toUtf8().constData()).set_value(a.second.toUtf8().constData());
    // The text is written as a single text node ahead of the children.
    if (!n.text.isEmpty()) x.append_child(pugi::node_pcdata).set_value(n.text.toUtf8().constData());
    for (const auto& c : n.children) write(*c, x);
}

} // namespace

LoadResult loadReportText(const QByteArray& data, const QString& displayName)
{
    LoadResult r;
    const auto unsupported = [&](const QString& why) {
        r.error = QStringLiteral("%1: unsupported report file (%2)").arg(displayName, why);
        // r is captured by reference, so it is moved out with the error set.
        return std::move(r);
    };
    if (tooDeep(data)) return unsupported(QStringLiteral("elements nested deeper than %1").arg(kMaxNesting));
    pugi::xml_document doc;
    // The parser never expands declared entities; a file that declares any is refused outright.
    const unsigned flags = pugi::parse_default | pugi::parse_doctype;
    const pugi::xml_parse_result pr = doc.load_buffer(data.constData(), size_t(data.size()), flags, pugi::encoding_auto);
    if (!pr) return unsupported(QStringLiteral("not XML: %1 at byte %2").arg(QString::fromUtf8(pr.description())).arg(pr.offset));
    for (const auto& c : doc.children())
        if (c.type() == pugi::node_doctype) return unsupported(QStringLiteral("document type declarations are not read"));
    const pugi::xml_node root = doc.document_element();
    if (QString::fromUtf8(root.name()) != QLatin1String("TfrxReport"))
        return unsupported(QStringLiteral("root element is '%1', not TfrxReport").arg(QString::fromUtf8(root.name())));
    r.root = std::make_unique<Node>();
    QString error;
    if (!convert(root, *r.root, 1, error)) {
        // A failed conversion leaves no partial tree in the result.
        r.root.reset();
        return unsupported(error);
    }
    return r;
}

LoadResult loadReportFile(const QString& path)
{
    QFile f(path);
    if (!f.exists() || !f.open(QIODevice::ReadOnly)) {
        LoadResult r;
        // An absent or unopenable file sets missing and leaves error empty.
        r.missing = true;
        return r;
    }
    if (f.size() > kMaxFileSize) {
        LoadResult r;
        // The size is checked before reading anything; shifting by 20 turns the byte limit into
        // megabytes for the message.
        r.error = QStringLiteral("%1: unsupported report file (larger than %2 MB)").arg(path).arg(kMaxFileSize >> 20);
        return r;
    }
    return loadReportText(f.readAll(), path);
}

QByteArray saveReport(const Node& root)
{
    pugi::xml_document doc;
    auto decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "utf-8";
    write(root, doc);
    std::ostringstream out;
    // Indented by two spaces and always written as UTF-8, matching the declaration.
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return QByteArray::fromStdString(out.str());
}

} // namespace kestro::report
