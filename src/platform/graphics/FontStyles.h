#pragma once
// Font styles as scripts pass them: a set of four bits.

#include <QFlags>

class QFont;

namespace kestro {

enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFontStyles)

// Bit 0 bold, bit 1 italic, bit 2 underline, bit 3 strike-out.
TFontStyles IntToFontStyles(int value);
void ApplyFontStyles(QFont& font, TFontStyles styles);

} // namespace kestro
