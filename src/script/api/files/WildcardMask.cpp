#include "script/api/files/WildcardMask.h"

namespace kestro::api {

namespace {

char16_t folded(QChar c)
{
    return c.unicode() < 128 ? char16_t(c.unicode() >= u'A' && c.unicode() <= u'Z' ? c.unicode() + 32 : c.unicode())
                             : c.toCaseFolded().unicode();
}

// Iterative match with one back-track point per "*": linear for the masks
// people write, never exponential. The name is folded as it is read, so a
// listing of many names allocates nothing here.
bool matchFolded(const QString& mask, const QString& name)
{
    qsizetype m = 0, n = 0, starM = -1, starN = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == u'*') {
            starM = m++;
            starN = n;
        } else if (m < mask.size() && (mask[m] == u'?' || mask[m].unicode() == folded(name[n]))) {
            ++m;
            ++n;
        } else if (starM >= 0) {
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == u'*') ++m;
    return m == mask.size();
}

QString foldedMask(const QString& mask)
{
    QString out = mask;
    for (QChar& c : out) c = QChar(folded(c));
    return out;
}

} // namespace

WildcardMask::WildcardMask(const QString& mask)
    : folded_(foldedMask(mask)), any_(mask == u"*" || mask == u"*.*"), valid_(isValidMask(mask))
{
}

bool WildcardMask::isValidMask(const QString& mask)
{
    if (mask.isEmpty()) return false;
    for (QChar c : mask) {
        if (c.unicode() < 32) return false;
        switch (c.unicode()) {
        case '"': case '<': case '>': case '|': case ':': case '/': case '\\':
            return false;
        default:
            break;
        }
    }
    return true;
}

bool WildcardMask::matches(const QString& name) const
{
    if (!valid_) return false;
    if (any_) return true;
    return matchFolded(folded_, name);
}

} // namespace kestro::api
