#include "script/api/files/WildcardMask.h"

namespace kestro::api {

namespace {

// Iterative match with one back-track point per "*": linear for the masks
// people write, never exponential.
bool matchFolded(const QString& mask, const QString& name)
{
    qsizetype m = 0, n = 0, starM = -1, starN = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == u'?' || mask[m] == name[n])) {
            ++m;
            ++n;
        } else if (m < mask.size() && mask[m] == u'*') {
            starM = m++;
            starN = n;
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

} // namespace

WildcardMask::WildcardMask(const QString& mask)
    : folded_(mask.toCaseFolded()), any_(mask == u"*" || mask == u"*.*"), valid_(isValidMask(mask))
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
    return matchFolded(folded_, name.toCaseFolded());
}

} // namespace kestro::api
