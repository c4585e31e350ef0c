/*
 * Turns an edit mask text into a Qt input mask and a list of slots, one for each character the
 * edit shows, marked literal or input. The constructor splits the text into its three ";" fields,
 * translates each mask character, escapes literals Qt would read as mask characters, and ends the
 * Qt mask with ";" and the blank. withoutLiterals then uses the slots to strip literals and blanks
 * from shown text.
 */
#include "controls/EditMask.h"

#include <QStringList>

namespace kestro {

namespace {

// Characters that mean something in a Qt input mask and must be escaped
// when they stand for themselves.
bool specialInQt(QChar c)
{
    return QStringLiteral("AaNnXx90Dd#HhBb><!\\[]{}").contains(c);
}

} // namespace

EditMask::EditMask(const QString& text, QChar timeSeparator, QChar dateSeparator) : text_(text)
{
    if (text.isEmpty())
        return;
    const QStringList parts = text.split(u';');
    const QString mask = parts.value(0);
    // Literals are kept unless the second field is exactly "0"; a text without a second field
    // keeps them.
    keepLiterals_ = parts.size() < 2 || parts.at(1) != QLatin1String("0");
    if (parts.size() >= 3 && !parts.at(2).isEmpty())
        blank_ = parts.at(2).at(0);

    QString qt;
    auto literal = [&](QChar c) {
        slots_.append({true, c});
        if (specialInQt(c))
            qt += u'\\';
        qt += c;
    };
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        QChar q;
        switch (c.unicode()) {
        case 'L': q = u'A'; break;
        case 'l': q = u'a'; break;
        case 'A': q = u'N'; break;
        case 'a': q = u'n'; break;
        case 'C': q = u'X'; break;
        case 'c': q = u'x'; break;
        case '0': q = u'9'; break;
        case '9': q = u'0'; break;
        case '#': q = u'#'; break;
        // Case markers add no slot, so slots line up only with shown characters.
        case '>': qt += u'>'; continue;
        case '<':
            if (i + 1 < mask.size() && mask.at(i + 1) == u'>') {
                qt += u'!';
                ++i;
            } else {
                qt += u'<';
            }
            continue;
        case '!': continue;
        case '\\':
            // A backslash at the very end of the mask is dropped.
            if (i + 1 < mask.size())
                literal(mask.at(++i));
            continue;
        case ':': literal(timeSeparator); continue;
        case '/': literal(dateSeparator); continue;
        default: literal(c); continue;
        }
        slots_.append({false, c});
        qt += q;
    }
    // Example: "00:00;1;_" with ":" as time separator gives slots digit, digit, literal ":",
    // digit, digit and the Qt mask "99:99;_".
    qtMask_ = qt + u';' + blank_;
}

QString EditMask::withoutLiterals(const QString& shown) const
{
    QString out;
    // Slot i stands for shown character i; blank characters are dropped from input slots too, so
    // "12:_5" gives "125".
    for (int i = 0; i < shown.size() && i < slots_.size(); ++i)
        if (!slots_.at(i).literal && shown.at(i) != blank_)
            out += shown.at(i);
    return out;
}

} // namespace kestro
