#pragma once
// Texts compared ignoring the letter case of ASCII letters only, in place:
// names and keywords of project files, where folding other letters would
// match words that are not the same (a long s read as an s).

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

} // namespace kestro
