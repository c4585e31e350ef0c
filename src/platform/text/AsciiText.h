#pragma once
// Texts compared or keyed ignoring the letter case of ASCII letters only, in place:
// names and keywords of project files, where folding other letters would
// match words that are not the same (a long s read as an s).

#include <QString>
#include <QStringView>

namespace kestro {

inline bool sameTextAscii(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    for (qsizetype i = 0; i < a.size(); ++i)
        if (fold(a[i].unicode()) != fold(b[i].unicode()))
            return false;
    return true;
}

// The same folding as a copy, for keys of name tables.
inline QString asciiLower(QString s)
{
    for (QChar& c : s)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return s;
}

} // namespace kestro
