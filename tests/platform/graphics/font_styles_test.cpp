// Font styles as scripts pass them.

#include "platform/graphics/FontStyles.h"

#include <gtest/gtest.h>

#include <QFont>

using namespace kestro;

TEST(FontStyles, FourBitsOfAnInteger)
{
    EXPECT_EQ(IntToFontStyles(0), TFontStyles());
    // 5 is binary 0101, so bit 0 gives bold and bit 2 underline; in 0x10F only the low four bits
    // count and the ninth is dropped.
    EXPECT_EQ(IntToFontStyles(5), TFontStyles(fsBold | fsUnderline));
    EXPECT_EQ(IntToFontStyles(0x10F), TFontStyles(fsBold | fsItalic | fsUnderline | fsStrikeOut));
    QFont f;
    // 10 is binary 1010, which sets only italic and strike-out on the font.
    ApplyFontStyles(f, IntToFontStyles(10));
    EXPECT_TRUE(f.italic() && f.strikeOut() && !f.bold() && !f.underline());
}
