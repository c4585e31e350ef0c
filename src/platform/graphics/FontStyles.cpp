/*
 * Turns a script integer into the four-bit style set, ignoring any higher bits, and copies that
 * set onto a QFont's four style flags.
 */
#include "platform/graphics/FontStyles.h"

#include <QFont>

namespace kestro {

TFontStyles IntToFontStyles(int value)
{
    return TFontStyles::fromInt(value & 0x0F);
}

void ApplyFontStyles(QFont& font, TFontStyles styles)
{
    font.setBold(styles.testFlag(fsBold));
    font.setItalic(styles.testFlag(fsItalic));
    font.setUnderline(styles.testFlag(fsUnderline));
    font.setStrikeOut(styles.testFlag(fsStrikeOut));
}

} // namespace kestro
