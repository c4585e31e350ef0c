/*
 * Converts script colour integers to Qt colours and back. Values with a top byte of $FF index the
 * application palette, and clDefault reads as the window base colour.
 */
#include "platform/graphics/Color.h"

#include <QGuiApplication>
#include <QPalette>

namespace kestro::graphics {

namespace {

// The system colours in their order ($FF000000 + index).
QColor systemColor(int index)
{
    const QPalette p = QGuiApplication::palette();
    switch (index) {
    case 5: return p.color(QPalette::Base);                      // clWindow
    // Several indices share one palette role.
    case 6: case 8: case 7: return p.color(QPalette::Text);       // clWindowFrame, clWindowText, clMenuText
    case 13: return p.color(QPalette::Highlight);
    case 14: return p.color(QPalette::HighlightedText);
    case 15: case 4: return p.color(QPalette::Button);            // clBtnFace, clMenu
    case 16: return p.color(QPalette::Dark);                      // clBtnShadow
    case 17: return p.color(QPalette::PlaceholderText);           // clGrayText
    case 18: return p.color(QPalette::ButtonText);
    case 20: return p.color(QPalette::Light);                     // clBtnHighlight
    case 21: return p.color(QPalette::Shadow);
    case 22: return p.color(QPalette::Midlight);
    case 23: return p.color(QPalette::ToolTipText);
    case 24: return p.color(QPalette::ToolTipBase);
    // Unlisted indices fall back to the window background.
    default: return p.color(QPalette::Window);
    }
}

} // namespace

QColor toQColor(int color)
{
    if (color == clNone) return Qt::transparent;
    if (color == clDefault) return systemColor(5);
    const quint32 c = quint32(color);
    // Only the low byte selects the system colour; the bytes between are ignored.
    if ((c & 0xFF000000u) == 0xFF000000u) return systemColor(int(c & 0xFF));
    // Byte order is blue-green-red, so 0x0000FF is pure red. Any top byte other than $FF is
    // ignored.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

int fromQColor(const QColor& c)
{
    // Any fully transparent colour reads as clNone. Otherwise alpha is dropped, and a system
    // colour comes back as its plain RGB value, not its palette index.
    if (c.alpha() == 0) return clNone;
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

} // namespace kestro::graphics
