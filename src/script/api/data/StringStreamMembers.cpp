/*
 * Converts between bytes and text of the project's ANSI code page, using a 256-entry table built
 * on first use. The table is rebuilt whenever AnsiCodePage() names a different page. The same file
 * registers the script members of TStringStream, a library memory stream addressed by its handle.
 */
#include "script/api/data/StringStreamMembers.h"

#include "database/Settings.h"
#include "platform/pascal/stdlib/Streams.h"
#include "script/api/Members.h"

#include <QHash>
#include <QStringDecoder>

#include <array>

namespace kestro::api {

namespace {

// The page's 256 characters, one per byte value.
struct AnsiPage {
    QByteArray name;
    std::array<QChar, 256> chars{};
    QHash<QChar, char> bytes;
};

const AnsiPage& ansiPage()
{
    static AnsiPage page;
    const QByteArray name = AnsiCodePage();
    // The empty-hash test forces the first build, even when the cached name happens to match.
    if (page.name == name && !page.bytes.isEmpty()) return page;
    page.name = name;
    page.bytes.clear();
    for (int b = 0; b < 256; ++b) {
        // A fresh decoder for each byte keeps one byte's state or error from reaching the next.
        QStringDecoder decoder(name.constData());
        const char byte = char(b);
        const QString one = decoder.isValid() ? decoder.decode(QByteArrayView(&byte, 1)) : QString();
        const bool defined = one.size() == 1 && one[0] != QChar::ReplacementCharacter && !decoder.hasError();
        // A byte the page leaves undefined maps to the code unit of the same value; for example,
        // an undefined 0x81 becomes U+0081.
        page.chars[std::size_t(b)] = defined ? one[0] : QChar(char16_t(b));
    }
    // The table is filled from 255 down, and insert overwrites. So when several bytes decode to
    // one character, the lowest byte is the one kept.
    for (int b = 255; b >= 0; --b) page.bytes.insert(page.chars[std::size_t(b)], char(b));
    return page;
}

void create(ApiCall& c) { c.result = Variant::object(pascal::lib::newMemoryStream(QStringLiteral("TStringStream"))); }
void release(ApiCall& c) { HandleTable::instance().release(c.instance); }
void position(ApiCall& c) { c.result = Variant(std::int64_t(pascal::lib::streamPosition(c.instance))); }
void setPosition(ApiCall& c) { pascal::lib::setStreamPosition(c.instance, c.arg(0).toInt64()); }

} // namespace

QString ansiText(const QByteArray& bytes)
{
    const AnsiPage& page = ansiPage();
    QString out(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) out[i] = page.chars[std::size_t(quint8(bytes[i]))];
    return out;
}

QByteArray ansiBytes(const QString& text)
{
    const AnsiPage& page = ansiPage();
    QByteArray out(text.size(), Qt::Uninitialized);
    // Each UTF-16 unit gives one byte, so the output is as long as the text. Any unit absent from
    // the page becomes '?'.
    for (qsizetype i = 0; i < text.size(); ++i) out[i] = page.bytes.value(text[i], '?');
    return out;
}

void stringStreamMembers(Members& c)
{
    c.constructor("constructor Create", create);
    c.method("procedure Destroy", release);
    c.method("procedure Free", release);
    c.property("Position", "Int64", position, setPosition);
}

} // namespace kestro::api
