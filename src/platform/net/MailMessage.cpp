/*
 * Builds a MIME message from a MailMessage and supplies the encoders it uses: RFC 2047 words for
 * header text, quoted-printable for text parts, and Base64 lines and RFC 2231 names for
 * attachments. Each text goes in the requested charset only when encodeCharset round-trips it
 * exactly, otherwise in UTF-8. build writes the headers, then either one text part or a multipart
 * body with a random boundary, reading attachment files as it goes. Caller text reaches a header
 * only after oneLine or a character check, so a CR or LF from a value cannot start a new header.
 */
#include "platform/net/MailMessage.h"

#include "platform/net/MimeParser.h"
#include "platform/net/NetError.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QRandomGenerator>

#include <cctype>

namespace kestro::net {

namespace {

const QByteArray CRLF = "\r\n";

// Header values are one line: breaks from the caller become blanks.
QString oneLine(const QString& s)
{
    QString out = s;
    out.replace(u'\r', u' ').replace(u'\n', u' ');
    return out;
}

bool isPlainAscii(const QString& s)
{
    // Only printable ASCII counts as plain: tab, CR, LF and every character above 126 are
    // rejected.
    for (QChar c : s)
        if (c.unicode() < 32 || c.unicode() > 126) return false;
    return true;
}

QByteArray base64Lines(const QByteArray& bytes)
{
    const QByteArray b64 = bytes.toBase64();
    QByteArray out;
    // Writes 76 Base64 characters per line, each ended by CR LF. Example: 100 bytes give 136
    // characters, split into a line of 76 and one of 60; empty input gives nothing.
    for (qsizetype i = 0; i < b64.size(); i += 76) out += b64.mid(i, 76) + CRLF;
    return out;
}

QByteArray rfc2822Date(const QDateTime& dt)
{
    // The offset is in minutes, so -210 gives "-0330". The C locale keeps English day and month
    // names whatever the system locale.
    const int offset = dt.offsetFromUtc() / 60;
    const QString zone = QString::asprintf("%c%02d%02d", offset < 0 ? '-' : '+', std::abs(offset) / 60, std::abs(offset) % 60);
    return (QLocale::c().toString(dt, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss ")) + zone).toLatin1();
}

QByteArray messageId(const QString& from)
{
    const QString addr = MailMessage::address(from);
    QString domain = addr.mid(addr.lastIndexOf(u'@') + 1);
    // The domain is the text after the last '@' of the sender. It becomes "localhost" when there
    // is no '@', nothing after it, or a character outside printable ASCII.
    if (!addr.contains(u'@') || domain.isEmpty() || !isPlainAscii(domain)) domain = QStringLiteral("localhost");
    const quint64 a = QRandomGenerator::global()->generate64(), b = QRandomGenerator::global()->generate64();
    return '<' + QByteArray::number(a, 16) + QByteArray::number(b, 16) + '@' + domain.toLatin1() + '>';
}

// A mailbox list for a header: the display names encoded, the addresses kept.
QByteArray mailboxes(const QStringList& list, const QByteArray& charset)
{
    QByteArray out;
    for (const QString& m : list) {
        if (!out.isEmpty()) out += ", ";
        const QString one = oneLine(m).trimmed();
        const qsizetype lt = one.indexOf(u'<');
        // Only the display name before the first '<' is encoded; the angle-bracketed address is
        // copied as UTF-8. An entry starting with '<' is kept whole.
        if (lt > 0) out += encodeHeaderText(one.left(lt).trimmed(), charset) + ' ' + one.mid(lt).toUtf8();
        else out += one.toUtf8();
    }
    return out;
}

// RFC 2231: the name percent-encoded in UTF-8.
QByteArray extendedName(const QString& name)
{
    QByteArray out = "UTF-8''";
    for (const char ch : name.toUtf8()) {
        const auto b = static_cast<unsigned char>(ch);
        // Letters, digits and these marks stay unescaped; every other byte becomes %XX. Example:
        // "é" is UTF-8 C3 A9 and is written "%C3%A9".
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || QByteArrayView("!#$&+-.^_`|~").contains(char(b)))
            out += char(b);
        else
            out += '%' + QByteArray::number(b, 16).toUpper().rightJustified(2, '0');
    }
    return out;
}

QByteArray nameParameters(const QString& name)
{
    // A quote or backslash forces the extended form even in ASCII. Example: 'a"b.txt' becomes
    // filename*=UTF-8''a%22b.txt.
    if (isPlainAscii(name) && !name.contains(u'"') && !name.contains(u'\\'))
        return "; filename=\"" + name.toLatin1() + '"';
    return "; filename*=" + extendedName(name);
}

// The text in the charset asked for when it holds it, else in UTF-8.
std::pair<QByteArray, QByteArray> inCharset(const QString& text, const QByteArray& charset)
{
    const QByteArray name = charset.trimmed();
    bool safeName = !name.isEmpty();
    for (char ch : name)
        if (!(std::isalnum(uchar(ch)) || ch == '-' || ch == '_' || ch == '.' || ch == ':')) safeName = false;
    if (safeName)
        if (const auto bytes = encodeCharset(text, name)) return {name, *bytes};
    return {"UTF-8", text.toUtf8()};
}

QByteArray textPart(const QString& body, const QByteArray& charset, const QByteArray& type = "text/plain")
{
    QString text = body;
    // lone LF or CR become CR LF, as the wire wants
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n').replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    const auto [name, bytes] = inCharset(text, charset);
    // Every text part is declared quoted-printable, whatever its bytes.
    return "Content-Type: " + type + "; charset=" + name + CRLF + "Content-Transfer-Encoding: quoted-printable" + CRLF + CRLF +
           quotedPrintable(bytes) + CRLF;
}

// A content type token: letters, digits and the few marks types use.
QByteArray typeToken(const QByteArray& t, const QByteArray& fallback)
{
    const QByteArray v = t.trimmed().toLower();
    if (v.isEmpty()) return fallback;
    for (char ch : v)
        if (!(std::isalnum(uchar(ch)) || ch == '/' || ch == '-' || ch == '+' || ch == '.')) return fallback;
    return v;
}

} // namespace

QString MailMessage::address(const QString& mailbox)
{
    const QString m = oneLine(mailbox).trimmed();
    const qsizetype lt = m.lastIndexOf(u'<'), gt = m.lastIndexOf(u'>');
    // Takes the last '<' and a later '>'; otherwise the whole trimmed line is the address. "Ann
    // <a@b>" gives "a@b", and "a@b" stays as it is.
    return lt >= 0 && gt > lt ? m.mid(lt + 1, gt - lt - 1).trimmed() : m;
}

QByteArray encodeHeaderText(const QString& text, const QByteArray& charset)
{
    const QString line = oneLine(text);
    if (isPlainAscii(line)) return line.toLatin1();
    // The charset is chosen once for the whole text, so every word uses the same one.
    const QByteArray name = inCharset(line, charset).first;
    // Words of at most 75 characters; a character is never split.
    QByteArray out;
    QString chunk;
    auto flush = [&] {
        if (chunk.isEmpty()) return;
        // Each word after the first starts a folded line: CR LF and a blank.
        if (!out.isEmpty()) out += CRLF + ' ';
        out += "=?" + name + "?B?" + inCharset(chunk, name).second.toBase64() + "?=";
        chunk.clear();
    };
    for (qsizetype i = 0; i < line.size(); ++i) {
        QString ch = line.mid(i, 1);
        // A surrogate pair is taken as one character so it is never split between words.
        if (line[i].isHighSurrogate() && i + 1 < line.size()) ch = line.mid(i++, 2);
        // 45 bytes encode to 60 Base64 characters, so with "=?UTF-8?B?" and "?=" such a word is 72
        // long. The chunk is re-encoded with each added character and flushed before it would pass
        // 45 bytes.
        if (inCharset(chunk + ch, name).second.size() > 45) flush();
        chunk += ch;
    }
    flush();
    return out;
}

QByteArray quotedPrintable(const QByteArray& bytes)
{
    QByteArray out;
    int column = 0;
    auto put = [&](const QByteArray& piece) {
        // A line holds at most 75 characters before the soft break "=", or 76 with it. A piece is
        // never split, so an escape stays whole.
        if (column + piece.size() > 75) {
            out += "=" + CRLF;
            column = 0;
        }
        out += piece;
        column += int(piece.size());
    };
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            // a blank before a line end would be lost on the way
            if (!out.isEmpty() && (out.endsWith(' ') || out.endsWith('\t'))) {
                const char last = out.back();
                out.chop(1);
                --column;
                put('=' + QByteArray::number(uchar(last), 16).toUpper().rightJustified(2, '0'));
            }
            // A CR LF pair passes through as a hard line break; a lone CR or LF falls to the
            // escape branch below.
            out += CRLF;
            column = 0;
            ++i;
        } else if ((b >= 33 && b <= 126 && b != '=') || b == ' ' || b == '\t') {
            // a dot alone at a line start is left to the transfer's own escaping
            put(QByteArray(1, char(b)));
        } else {
            // '=', control bytes and every byte above 126 become =XX in upper-case hex.
            put('=' + QByteArray::number(b, 16).toUpper().rightJustified(2, '0'));
        }
    }
    return out;
}

QByteArray MailMessage::build() const
{
    QByteArray out;
    // Header order is fixed. To is written even when empty, and Cc only when there is one.
    out += "From: " + mailboxes({from}, charset) + CRLF;
    out += "To: " + mailboxes(to, charset) + CRLF;
    if (!cc.isEmpty()) out += "Cc: " + mailboxes(cc, charset) + CRLF;
    out += "Subject: " + encodeHeaderText(subject, charset) + CRLF;
    out += "Date: " + rfc2822Date(date) + CRLF;
    // Each call makes a new random Message-ID, so two builds of one message differ.
    out += "Message-ID: " + messageId(from) + CRLF;
    out += "MIME-Version: 1.0" + CRLF;
    // The message is a single text/plain part when there are no texts, no attachments and mixed is
    // false.
    if (attachments.isEmpty() && texts.isEmpty() && !mixed) return out + textPart(body, charset);

    // A boundary starting "=_" cannot occur in a quoted-printable body, where '=' is always
    // followed by a hex digit or a line break. It cannot occur in Base64 lines either.
    const QByteArray boundary = "=_kestro_" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    const QByteArray kind = typeToken(multipartKind, "mixed");
    out += "Content-Type: multipart/" + kind + "; boundary=\"" + boundary + '"' + CRLF + CRLF;
    // The plain body goes first when it has text or when there are no other texts. So a message of
    // attachments alone still opens with a text part.
    if (!body.isEmpty() || texts.isEmpty()) out += "--" + boundary + CRLF + textPart(body, charset);
    for (const MailText& t : texts) out += "--" + boundary + CRLF + textPart(t.body, charset, typeToken(t.contentType, "text/plain"));
    static const QMimeDatabase mimes;
    for (const MailAttachment& a : attachments) {
        QByteArray data = a.data;
        if (!a.path.isEmpty()) {
            QFile f(a.path);
            if (!f.open(QIODevice::ReadOnly)) throw LocalIoError{QStringLiteral("Cannot read %1: %2").arg(a.path, f.errorString())};
            data = f.readAll();
        }
        // only the base name travels, never a path of this machine
        const QString name = oneLine(QFileInfo(a.name.isEmpty() ? a.path : a.name).fileName());
        // With a path, the type is detected from the file itself as well as its name; without one,
        // only the name's extension counts.
        const QMimeType byFile = a.path.isEmpty() ? mimes.mimeTypeForFile(name, QMimeDatabase::MatchExtension) : mimes.mimeTypeForFile(a.path);
        // A given content type is used only if it is a bare token; otherwise the detected type is
        // used.
        const QByteArray type = typeToken(a.contentType, byFile.name().toLatin1());
        out += "--" + boundary + CRLF;
        out += "Content-Type: " + type + CRLF;
        out += "Content-Transfer-Encoding: base64" + CRLF;
        out += "Content-Disposition: attachment" + nameParameters(name) + CRLF + CRLF;
        out += base64Lines(data);
    }
    // The closing delimiter ends the multipart body, and no epilogue follows.
    out += "--" + boundary + "--" + CRLF;
    return out;
}

} // namespace kestro::net
