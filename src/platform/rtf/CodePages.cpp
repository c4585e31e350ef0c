/*
 * Converts between bytes in Windows code pages and Unicode for the RTF code, and maps RTF charset
 * numbers to code pages and back. nameOf turns a code page number into a converter name; Qt's
 * converters are tried first, iconv next when decoding, and cp1252 last. One decoder and one
 * encoder per code page are built on first use and kept in Impl until the CodePages object is
 * destroyed, and encode also remembers each per-character result. The lead-byte helpers let a
 * caller split double-byte text.
 */
#include "CodePages.h"
#include "RtfDocument.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>
#include <iconv.h>
#include <cerrno>

namespace kestro::rtf {

namespace {

// Listed pages have fixed names; 28592 to 28605 become ISO-8859-(cp minus 28590), so 28595 gives
// ISO-8859-5; any other number gives windows-<cp>, so 1251 gives windows-1251 even when no such
// converter exists.
QByteArray nameOf(int cp)
{
    switch (cp) {
    case 932: return "windows-31j";
    case 866: return "IBM866";
    case 437: return "IBM437";
    case 850: return "IBM850";
    case 10000: return "macintosh";
    case 65001: return "UTF-8";
    case 20866: return "KOI8-R";
    case 28591: return "ISO-8859-1";
    default: break;
    }
    if (cp >= 28592 && cp <= 28605)
        return "ISO-8859-" + QByteArray::number(cp - 28590);
    return "windows-" + QByteArray::number(cp);
}

// iconv, for a code page the Qt build cannot convert.
QString iconvDecode(const QByteArray& name, const QByteArray& bytes, bool* ok)
{
    *ok = false;
    iconv_t cd = iconv_open("UTF-16LE", name.constData());
    // When iconv lacks the windows- name, the CP spelling is tried, so windows-949 becomes CP949;
    // if both fail the caller sees ok false.
    if (cd == iconv_t(-1)) {
        QByteArray alt = name;
        alt.replace("windows-", "CP");
        cd = iconv_open("UTF-16LE", alt.constData());
        if (cd == iconv_t(-1))
            return {};
    }
    // Four output bytes per input byte plus slack: 10 input bytes get a 48-byte buffer, room for
    // 24 UTF-16 units.
    QByteArray out(bytes.size() * 4 + 8, Qt::Uninitialized);
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char* o = out.data();
    size_t outLeft = size_t(out.size());
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &o, &outLeft) == size_t(-1)) {
            // A full output buffer ends the loop, and the text converted so far is still returned
            // with ok set.
            if (errno == E2BIG)
                break;
            // Skip one undecodable byte, leaving a replacement character.
            ++in;
            --inLeft;
            if (outLeft >= 2) {
                *o++ = char(0xFD);
                *o++ = char(0xFF);
                outLeft -= 2;
            }
        }
    }
    iconv_close(cd);
    *ok = true;
    return QString(reinterpret_cast<const QChar*>(out.constData()), qsizetype((out.size() - outLeft) / 2));
}

} // namespace

// Owns the converters, deleted in the destructor, and the per-character encode results keyed by
// code page in the high 32 bits and code point in the low 32.
struct CodePages::Impl {
    QHash<int, QStringDecoder*> decoders;
    QHash<int, QStringEncoder*> encoders;
    QHash<quint64, QByteArray> encoded;
    ~Impl()
    {
        qDeleteAll(decoders);
        qDeleteAll(encoders);
    }
};

CodePages::CodePages() : d(new Impl) {}
CodePages::~CodePages() = default;

bool CodePages::known(int cp)
{
    // Checks only Qt's converters, so a code page that decode reads through iconv still reports
    // false.
    return QStringDecoder(nameOf(cp).constData()).isValid();
}

QString CodePages::decode(int cp, const QByteArray& bytes)
{
    auto it = d->decoders.find(cp);
    if (it == d->decoders.end()) {
        // Stateless conversion plus resetState after each call keeps partial bytes of one call out
        // of the next.
        auto* dec = new QStringDecoder(nameOf(cp).constData(), QStringConverter::Flag::Stateless);
        if (!dec->isValid()) {
            bool ok = false;
            // An iconv result is not cached, so every call for such a code page opens iconv again;
            // only when iconv also fails is a cp1252 decoder stored under cp.
            QString s = iconvDecode(nameOf(cp), bytes, &ok);
            delete dec;
            if (ok)
                return s;
            dec = new QStringDecoder(nameOf(1252).constData(), QStringConverter::Flag::Stateless);
        }
        it = d->decoders.insert(cp, dec);
    }
    QString s = (**it)(bytes);
    (*it)->resetState();
    return s;
}

QByteArray CodePages::encode(int cp, char32_t c)
{
    // For cp 1251 and U+0416 the key is 1251 shifted left 32 bits, or 0x416.
    const quint64 key = (quint64(quint32(cp)) << 32) | c;
    auto hit = d->encoded.constFind(key);
    if (hit != d->encoded.constEnd())
        return *hit;
    auto it = d->encoders.find(cp);
    if (it == d->encoders.end()) {
        auto* enc = new QStringEncoder(nameOf(cp).constData(), QStringConverter::Flag::Stateless);
        if (!enc->isValid()) {
            delete enc;
            enc = new QStringEncoder(nameOf(1252).constData(), QStringConverter::Flag::Stateless);
        }
        it = d->encoders.insert(cp, enc);
    }
    const QString s = QString::fromUcs4(&c, 1);
    QByteArray b = (**it)(s);
    (*it)->resetState();
    // A converter that cannot map the character writes a substitute; only a
    // byte sequence that decodes back to the character is a real fall-back.
    if (b.isEmpty() || decode(cp, b) != s)
        b.clear();
    // Empty results are cached too, so a character with no mapping is tested only once per code
    // page.
    d->encoded.insert(key, b);
    return b;
}

// Unlisted charsets give 0; the two tables are not exact inverses, since 77, 130, 254 and 255 have
// no entry in charsetOfCodePage.
int codePageOfCharset(int charset)
{
    switch (charset) {
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 850;
    default: return 0;
    }
}

int charsetOfCodePage(int codePage)
{
    switch (codePage) {
    case 932: return 128;
    case 949: return 129;
    case 936: return 134;
    case 950: return 136;
    case 1250: return 238;
    case 1251: return 204;
    case 1253: return 161;
    case 1254: return 162;
    case 1255: return 177;
    case 1256: return 178;
    case 1257: return 186;
    case 1258: return 163;
    case 874: return 222;
    default: return 0;
    }
}

bool isDoubleByteCodePage(int codePage)
{
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950 || codePage == 1361;
}

// Code pages outside the double-byte set always answer false.
bool isLeadByte(int codePage, unsigned char b)
{
    switch (codePage) {
    case 932: return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936:
    case 949:
    case 950: return b >= 0x81 && b <= 0xFE;
    case 1361: return (b >= 0x84 && b <= 0xD3) || (b >= 0xD8 && b <= 0xF9);
    default: return false;
    }
}

} // namespace kestro::rtf
