#pragma once
// Decoding and encoding of Windows code pages (single- and double-byte),
// through Qt's converters, or iconv where Qt does not know the code page.

#include <QByteArray>
#include <QString>
#include <memory>

namespace kestro::rtf {

class CodePages {
public:
    CodePages();
    ~CodePages();
    CodePages(const CodePages&) = delete;
    CodePages& operator=(const CodePages&) = delete;

    // Bytes of code page cp as text; an unknown code page reads as cp1252.
    QString decode(int cp, const QByteArray& bytes);
    // The bytes of c in code page cp, empty when it has none there.
    QByteArray encode(int cp, char32_t c);
    static bool known(int cp);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kestro::rtf
