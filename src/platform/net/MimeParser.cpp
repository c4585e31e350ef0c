/*
 * Parses raw mail into its headers and a flat list of decoded leaf parts. splitEntity cuts an
 * entity into unfolded headers and a body view, and parseParams reads a Content-Type or
 * Content-Disposition with RFC 2231 parameters. Walker recurses through multipart bodies by
 * boundary, appending one MimeLeaf per non-multipart entity in document order. Charsets go through
 * Qt's codecs first and iconv second, with Latin-1 as the last fallback when decoding. Header
 * size, nesting depth and leaf count are bounded and throw NetError when exceeded.
 */
#include "platform/net/MimeParser.h"

#include "platform/net/NetError.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cerrno>
#include <iconv.h>

namespace kestro::net {

namespace {

// Bounds against hostile messages; far above what mail programs make.
constexpr int kMaxDepth = 32;
constexpr int kMaxLeaves = 10000;
// 1 MiB, checked while scanning for the blank line and again on the block found.
constexpr qsizetype kMaxHeaderBlock = 1 << 20;

struct Header {
    QByteArray name; // lower case
    QByteArray value; // unfolded, raw
};

struct Entity {
    QList<Header> headers;
    // A view into the raw message, valid only while those bytes live.
    QByteArrayView body;

    QByteArray value(const char* name) const
    {
        // Returns the first header of this name, or empty when there is none.
        for (const Header& h : headers)
            if (h.name == name) return h.value;
        return {};
    }
    QList<QByteArray> values(const char* name) const
    {
        QList<QByteArray> out;
        for (const Header& h : headers)
            if (h.name == name) out << h.value;
        return out;
    }
};

// The header block ends at the first empty line; a message without one is
// all headers.
Entity splitEntity(QByteArrayView raw)
{
    Entity e;
    // end stays -1 when no blank line is found; the body then starts past the end and is empty.
    qsizetype end = -1, bodyStart = raw.size();
    for (qsizetype i = 0; i < raw.size();) {
        const qsizetype nl = raw.indexOf('\n', i);
        const qsizetype lineEnd = nl < 0 ? raw.size() : nl;
        QByteArrayView line = raw.sliced(i, lineEnd - i);
        if (line.endsWith('\r')) line.chop(1);
        if (line.isEmpty()) {
            end = i;
            bodyStart = nl < 0 ? raw.size() : nl + 1;
            break;
        }
        // Checked during the scan so a huge header block is refused before it is copied and split.
        if (i > kMaxHeaderBlock) throw NetError{QStringLiteral("The message's header block is too large")};
        i = nl < 0 ? raw.size() : nl + 1;
    }
    const QByteArrayView block = raw.first(end < 0 ? raw.size() : end);
    if (block.size() > kMaxHeaderBlock) throw NetError{QStringLiteral("The message's header block is too large")};
    for (const QByteArray& rawLine : block.toByteArray().split('\n')) {
        QByteArray line = rawLine;
        if (line.endsWith('\r')) line.chop(1);
        if (line.isEmpty()) continue;
        // A line starting with a blank continues the previous header, joined by one space. Before
        // any header exists, such a line is read as a header of its own.
        if ((line[0] == ' ' || line[0] == '\t') && !e.headers.isEmpty()) {
            e.headers.last().value += ' ' + line.trimmed();
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        // Lines without a name before ':' are dropped.
        if (colon <= 0) continue;
        e.headers.append({line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()});
    }
    e.body = raw.sliced(bodyStart);
    return e;
}

QByteArray percentDecoded(const QByteArray& s) { return QByteArray::fromPercentEncoding(s); }

// "type/sub; a=b; c="d"; e*=utf-8''%C3%A9; f*0=..; f*1*=.." → the type and
// the parameters by lower-case name, decoded.
struct ParamValue {
    QByteArray type;
    QHash<QByteArray, QString> params;
};

ParamValue parseParams(const QByteArray& value)
{
    ParamValue out;
    QList<QByteArray> pieces;
    QByteArray cur;
    bool quoted = false;
    // Splits on ';' outside quotes. Quote marks are dropped, and a backslash inside quotes keeps
    // the next character, '"' included, without ending the quote.
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char ch = value[i];
        if (ch == '"') quoted = !quoted;
        if (ch == '\\' && quoted && i + 1 < value.size()) {
            cur += value[++i];
            continue;
        }
        if (ch == ';' && !quoted) {
            pieces << cur.trimmed();
            cur.clear();
        } else if (ch != '"') {
            cur += ch;
        }
    }
    pieces << cur.trimmed();
    // pieces always holds at least the last piece, so takeFirst is valid; an empty value gives an
    // empty type.
    out.type = pieces.takeFirst().toLower();
    // continuations of RFC 2231 gathered by name, in their order
    struct Continued {
        QMap<int, QByteArray> pieces;
        QMap<int, bool> encoded;
    };
    QHash<QByteArray, Continued> continued;
    for (const QByteArray& p : pieces) {
        const qsizetype eq = p.indexOf('=');
        if (eq <= 0) continue;
        QByteArray name = p.left(eq).trimmed().toLower();
        const QByteArray val = p.mid(eq + 1).trimmed();
        // name* marks an encoded value, name*N a continuation piece and name*N* an encoded piece.
        // A non-numeric N drops the piece.
        bool encoded = name.endsWith('*');
        if (encoded) name.chop(1);
        int index = 0;
        const qsizetype star = name.indexOf('*');
        if (star > 0) {
            bool ok = false;
            index = name.mid(star + 1).toInt(&ok);
            if (!ok) continue;
            name = name.left(star);
        } else if (!encoded) {
            // Plain parameters are stored at once, with any RFC 2047 words decoded.
            out.params.insert(name, decodeHeaderValue(val));
            continue;
        }
        continued[name].pieces[index] = val;
        continued[name].encoded[index] = encoded;
    }
    for (auto it = continued.begin(); it != continued.end(); ++it) {
        QByteArray charset, bytes;
        for (auto p = it->pieces.begin(); p != it->pieces.end(); ++p) {
            QByteArray v = p.value();
            if (it->encoded.value(p.key())) {
                // Only the lowest-numbered encoded piece carries charset'language', and the
                // language is dropped. Without both quotes the charset stays empty, which decodes
                // as UTF-8.
                if (p.key() == it->pieces.firstKey()) {
                    const QList<QByteArray> parts = v.split('\'');
                    if (parts.size() >= 3) {
                        charset = parts[0];
                        v = parts.mid(2).join('\'');
                    }
                }
                v = percentDecoded(v);
            }
            // Example: title*0*=us-ascii'en'A%20 and title*1=B give the bytes "A " and "B",
            // decoded as "A B".
            bytes += v;
        }
        // These are inserted after the plain parameters, so filename* wins over filename when both
        // are present.
        out.params.insert(it.key(), decodeCharset(bytes, charset));
    }
    return out;
}

QByteArray decodeBody(QByteArrayView body, const QByteArray& transferEncoding)
{
    const QByteArray enc = transferEncoding.trimmed().toLower();
    if (enc == "base64") return QByteArray::fromBase64(body.toByteArray());
    if (enc == "quoted-printable") return decodeQuotedPrintable(body.toByteArray());
    // Any other encoding, including none, passes the bytes through unchanged.
    return body.toByteArray();
}

struct Walker {
    QList<MimeLeaf>* leaves;

    void leaf(const Entity& e)
    {
        // Checked before adding, so at most kMaxLeaves leaves are kept.
        if (leaves->size() >= kMaxLeaves) throw NetError{QStringLiteral("The message has too many parts")};
        const ParamValue type = parseParams(e.value("content-type"));
        const ParamValue disposition = parseParams(e.value("content-disposition"));
        MimeLeaf l;
        l.contentType = type.type.isEmpty() ? QByteArray("text/plain") : type.type;
        l.charset = type.params.value("charset");
        // The disposition's filename is preferred over the content type's name.
        l.fileName = disposition.params.value("filename", type.params.value("name"));
        // Non-text parts always count as attachments; text parts count only with an attachment
        // disposition.
        l.attachment = !l.contentType.startsWith("text/") || disposition.type == "attachment";
        l.data = decodeBody(e.body, e.value("content-transfer-encoding"));
        leaves->append(std::move(l));
    }

    void walk(const Entity& e, int depth)
    {
        if (depth > kMaxDepth) throw NetError{QStringLiteral("The message's parts are nested too deeply")};
        const ParamValue type = parseParams(e.value("content-type"));
        const QByteArray boundary = type.params.value("boundary").toLatin1();
        // A multipart without a boundary is kept as one undivided leaf.
        if (!type.type.startsWith("multipart/") || boundary.isEmpty()) return leaf(e);
        const QByteArray delimiter = "--" + boundary;
        const QByteArrayView body = e.body;
        // a delimiter starts a line; the line break before it belongs to it
        auto find = [&](qsizetype from) -> qsizetype {
            for (qsizetype at = body.indexOf(delimiter, from); at >= 0; at = body.indexOf(delimiter, at + 1))
                if (at == 0 || body[at - 1] == '\n') return at;
            return -1;
        };
        qsizetype at = find(0);
        // The preamble before the first delimiter is never parsed.
        while (at >= 0) {
            qsizetype start = at + delimiter.size();
            // Two dashes after the boundary close the multipart, and the epilogue is ignored.
            if (body.sliced(start).startsWith("--")) return; // the closing delimiter
            const qsizetype nl = body.indexOf('\n', start);
            if (nl < 0) return;
            // The rest of the delimiter line is skipped up to its LF; a delimiter without an LF
            // ends the walk.
            start = nl + 1;
            const qsizetype next = find(start);
            // Without a next delimiter, the part runs to the end of the body.
            qsizetype end = next < 0 ? body.size() : next; // truncated: what arrived
            if (next >= 0) {
                // The CR LF or LF before the next delimiter belongs to it and is cut from the
                // part.
                if (end > start && body[end - 1] == '\n') --end;
                if (end > start && body[end - 1] == '\r') --end;
            }
            // Nested parts recurse one level deeper, so leaves come out depth first in document
            // order.
            walk(splitEntity(body.sliced(start, end - start)), depth + 1);
            at = next;
        }
    }
};

QStringList mailboxList(const QList<QByteArray>& values)
{
    QStringList out;
    for (const QByteArray& v : values) {
        // Decodes first, then splits on commas outside quotes and angle brackets; several headers
        // of one name are merged. Example: "\"Doe, Ann\" <a@b>, c@d" gives two mailboxes.
        const QString text = decodeHeaderValue(v);
        QString cur;
        bool quoted = false;
        int angle = 0;
        for (QChar ch : text) {
            if (ch == u'"') quoted = !quoted;
            else if (ch == u'<' && !quoted) ++angle;
            else if (ch == u'>' && !quoted && angle > 0) --angle;
            if (ch == u',' && !quoted && angle == 0) {
                if (!cur.trimmed().isEmpty()) out << cur.trimmed();
                cur.clear();
            } else {
                cur += ch;
            }
        }
        if (!cur.trimmed().isEmpty()) out << cur.trimmed();
    }
    return out;
}

QString iconvDecode(const QByteArray& bytes, const QByteArray& charset, bool* ok)
{
    *ok = false;
    // Converts to UTF-16LE. *ok stays false only when iconv cannot open the charset.
    iconv_t cd = iconv_open("UTF-16LE", charset.constData());
    if (cd == iconv_t(-1)) return {};
    QByteArray out(bytes.size() * 4 + 4, Qt::Uninitialized);
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = size_t(bytes.size()), outLeft = size_t(out.size());
    char* o = out.data();
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &o, &outLeft) != size_t(-1)) continue;
        // On E2BIG or a nearly full buffer the conversion stops and returns the text decoded so
        // far.
        if (errno == E2BIG || outLeft < 2) break;
        // an undecodable byte becomes a replacement character
        ++in;
        --inLeft;
        *o++ = char(0xFD);
        *o++ = char(0xFF);
        outLeft -= 2;
    }
    iconv_close(cd);
    *ok = true;
    // Each two output bytes make one QChar.
    return QString(reinterpret_cast<const QChar*>(out.constData()), (o - out.constData()) / 2);
}

int hexValue(char ch)
{
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    return -1;
}

} // namespace

QString MimeLeaf::text() const { return decodeCharset(data, charset.toLatin1()); }

QByteArray decodeQuotedPrintable(const QByteArray& text)
{
    // '=' followed by LF or CR LF is a soft break and vanishes, and =XX with hex digits of either
    // case becomes one byte. Example: "a=3Db" gives "a=b".
    QByteArray out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char ch = text[i];
        if (ch != '=') {
            out += ch;
            continue;
        }
        if (i + 1 < n && text[i + 1] == '\n') { // soft break
            ++i;
            continue;
        }
        if (i + 2 < n && text[i + 1] == '\r' && text[i + 2] == '\n') {
            i += 2;
            continue;
        }
        // An escape needs two characters after '=', so a short tail such as "=4" at the end stays
        // as written.
        const int hi = i + 2 < n ? hexValue(text[i + 1]) : -1;
        const int lo = i + 2 < n ? hexValue(text[i + 2]) : -1;
        if (hi < 0 || lo < 0) {
            out += ch; // not an escape: kept as written
            continue;
        }
        out += char(hi * 16 + lo);
        i += 2;
    }
    return out;
}

QString decodeCharset(const QByteArray& bytes, const QByteArray& charset)
{
    const QByteArray name = charset.trimmed().toLower();
    // Empty, UTF-8 and US-ASCII names decode as UTF-8. Other names try Qt's decoder, then iconv,
    // then Latin-1, so decoding never fails.
    if (name.isEmpty() || name == "utf-8" || name == "utf8" || name == "us-ascii") return QString::fromUtf8(bytes);
    QStringDecoder decoder(name.constData(), QStringDecoder::Flag::Stateless);
    if (decoder.isValid()) return decoder.decode(bytes);
    bool ok = false;
    QString out = iconvDecode(bytes, name, &ok);
    return ok ? out : QString::fromLatin1(bytes);
}

std::optional<QByteArray> encodeCharset(const QString& text, const QByteArray& charset)
{
    // Returns nullopt when the charset cannot hold the text exactly or is unknown to both Qt and
    // iconv.
    const QByteArray name = charset.trimmed().toLower();
    if (name.isEmpty() || name == "utf-8" || name == "utf8") return text.toUtf8();
    QStringEncoder encoder(name.constData(), QStringEncoder::Flag::Stateless);
    if (encoder.isValid()) {
        // some encoders put "?" for what they cannot hold without an error:
        // only a faithful round trip counts
        QByteArray out = encoder.encode(text);
        if (encoder.hasError() || decodeCharset(out, name) != text) return std::nullopt;
        return out;
    }
    iconv_t cd = iconv_open(name.constData(), "UTF-16LE");
    if (cd == iconv_t(-1)) return std::nullopt;
    QByteArray out(text.size() * 8 + 16, Qt::Uninitialized);
    char* in = const_cast<char*>(reinterpret_cast<const char*>(text.constData()));
    // The input is the QString's UTF-16 units, two bytes each.
    size_t inLeft = size_t(text.size()) * 2, outLeft = size_t(out.size());
    char* o = out.data();
    // The second call, with null input, flushes any shift state. Any failure, such as an
    // unconvertible character or a full buffer, gives nullopt.
    const bool ok = iconv(cd, &in, &inLeft, &o, &outLeft) != size_t(-1) && iconv(cd, nullptr, nullptr, &o, &outLeft) != size_t(-1);
    iconv_close(cd);
    if (!ok) return std::nullopt;
    out.truncate(o - out.constData());
    return out;
}

QString decodeHeaderValue(const QByteArray& value)
{
    // =?charset?B|Q?text?= ; blanks between two encoded words vanish, and
    // neighbouring words of one charset are joined before decoding so a
    // character split between them survives.
    QString out;
    QByteArray pendingBytes, pendingCharset;
    auto flush = [&] {
        if (!pendingCharset.isEmpty()) out += decodeCharset(pendingBytes, pendingCharset);
        pendingBytes.clear();
        pendingCharset.clear();
    };
    qsizetype i = 0;
    QByteArray gap; // plain text after the last encoded word
    while (i < value.size()) {
        const qsizetype start = value.indexOf("=?", i);
        qsizetype q1 = start < 0 ? -1 : value.indexOf('?', start + 2);
        qsizetype q2 = q1 < 0 ? -1 : value.indexOf('?', q1 + 1);
        qsizetype endWord = q2 < 0 ? -1 : value.indexOf("?=", q2 + 1);
        // An encoded word needs a one-letter encoding between its second and third '?'. Without a
        // complete word, the rest is kept as plain text.
        if (start < 0 || q1 < 0 || q2 != q1 + 2 || endWord < 0) {
            gap += value.mid(i);
            break;
        }
        gap += value.mid(i, start - i);
        QByteArray charset = value.mid(start + 2, q1 - start - 2).toLower();
        // A language suffix "*lang" on the charset is dropped.
        if (const qsizetype star = charset.indexOf('*'); star >= 0) charset.truncate(star); // language
        const char enc = char(std::toupper(uchar(value[q1 + 1])));
        const QByteArray text = value.mid(q2 + 1, endWord - q2 - 1);
        QByteArray bytes;
        // In Q words '_' stands for a space, so it is replaced before the =XX escapes are decoded.
        if (enc == 'B') bytes = QByteArray::fromBase64(text);
        else if (enc == 'Q') bytes = decodeQuotedPrintable(QByteArray(text).replace('_', ' '));
        else {
            // An unknown encoding letter keeps the whole word as literal text.
            gap += value.mid(start, endWord + 2 - start);
            i = endWord + 2;
            continue;
        }
        // Words of one charset separated only by blanks are gathered and decoded together, and the
        // blanks are dropped. Otherwise the pending bytes are decoded and the gap is written out.
        if (!gap.trimmed().isEmpty() || pendingCharset != charset) {
            flush();
            if (!gap.trimmed().isEmpty() || pendingCharset.isEmpty()) out += QString::fromUtf8(gap);
        }
        gap.clear();
        pendingCharset = charset;
        pendingBytes += bytes;
        i = endWord + 2;
    }
    flush();
    // Plain text outside encoded words is read as UTF-8.
    out += QString::fromUtf8(gap);
    return out;
}

QString safeFileName(const QString& name, const QString& fallback)
{
    QString base = name;
    // Keeps only the part after the last '/' or '\\', then drops control characters and leading
    // dots; an empty result gives the fallback. Example: "../../.ssh/x" gives "x", and "..\\.."
    // gives the fallback.
    const qsizetype cut = std::max(base.lastIndexOf(u'/'), base.lastIndexOf(u'\\'));
    if (cut >= 0) base = base.mid(cut + 1);
    base.removeIf([](QChar c) { return c.unicode() < 32 || c.unicode() == 127; });
    base = base.trimmed();
    while (base.startsWith(u'.')) base.remove(0, 1);
    return base.isEmpty() ? fallback : base;
}

ParsedMail parseMail(const QByteArray& raw, bool headersOnly)
{
    const Entity top = splitEntity(raw);
    ParsedMail m;
    m.from = decodeHeaderValue(top.value("from"));
    m.to = mailboxList(top.values("to"));
    m.cc = mailboxList(top.values("cc"));
    m.bcc = mailboxList(top.values("bcc"));
    m.subject = decodeHeaderValue(top.value("subject"));
    // Message-ID is kept raw. Date parses as RFC 2822 and is invalid when missing or malformed.
    m.messageId = QString::fromLatin1(top.value("message-id"));
    m.date = QDateTime::fromString(QString::fromLatin1(top.value("date")), Qt::RFC2822Date);
    const ParamValue type = parseParams(top.value("content-type"));
    m.contentType = type.type.isEmpty() ? QByteArray("text/plain") : type.type;
    m.charset = type.params.value("charset");
    // headersOnly skips the body, leaving leaves empty.
    if (headersOnly) return m;
    // The walk starts at depth 0 from the same top entity, so a message that is not multipart
    // yields one leaf.
    Walker{&m.leaves}.walk(top, 0);
    return m;
}

} // namespace kestro::net
