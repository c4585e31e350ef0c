/*
 * Keeps script-set cell looks and row heights keyed by a per-row key rather than by row number, so
 * the model's row edits only shift the small key list. edit and setRowHeight assign keys through
 * makeKey; find and rowHeight only read them, and rows without a key have no look. The row and
 * column calls must follow every change the model makes, or looks land on the wrong cells.
 */
#include "platform/grid/GridLooks.h"

#include <QBrush>
#include <QColor>
#include <QGuiApplication>
#include <QPalette>

#include <algorithm>

namespace kestro::grid {

QVariant tcolor::brush(int color)
{
    // A non-negative colour holds red in its low byte, so 0x0000FF gives pure red.
    if (color >= 0)
        return QBrush(QColor(color & 0xff, (color >> 8) & 0xff, (color >> 16) & 0xff));
    // For system colours only the low byte picks the palette role; an unknown one yields an empty
    // QVariant, leaving the view's default.
    const QPalette pal = QGuiApplication::palette();
    switch (color & 0xff) {
    case 0x04: return pal.window();                                     // clMenu
    case 0x05: return pal.base();                                       // clWindow
    case 0x07: return pal.windowText();                                 // clMenuText
    case 0x08: return pal.text();                                       // clWindowText
    case 0x0D: return pal.highlight();                                  // clHighlight
    case 0x0E: return pal.highlightedText();                            // clHighlightText
    case 0x0F: return pal.button();                                     // clBtnFace
    case 0x10: return pal.dark();                                       // clBtnShadow
    case 0x11: return pal.brush(QPalette::Disabled, QPalette::Text);    // clGrayText
    case 0x12: return pal.buttonText();                                 // clBtnText
    case 0x14: return pal.light();                                      // clBtnHighlight
    case 0x18: return pal.toolTipBase();                                // clInfoBk
    case 0x17: return pal.toolTipText();                                // clInfoText
    default: return {};
    }
}

const CellLook* GridLooks::find(int c, int r) const
{
    const int key = keyOf(r);
    // Also covers columns beyond byColumn_, which only grows when a look is edited into it.
    if (key < 0 || c < 0 || c >= byColumn_.size())
        return nullptr;
    const auto it = byColumn_[c].constFind(key);
    return it == byColumn_[c].cend() ? nullptr : &it.value();
}

int GridLooks::makeKey(int r)
{
    // Rows between the old end and r get -1, meaning no key yet.
    if (r >= keyOfRow_.size())
        keyOfRow_.resize(r + 1, -1);
    // Keys come from a running counter and are never reused, so a key left behind by another row
    // cannot collide.
    if (keyOfRow_[r] < 0)
        keyOfRow_[r] = nextKey_++;
    return keyOfRow_[r];
}

CellLook& GridLooks::edit(int c, int r)
{
    const int key = makeKey(r);
    // Columns before c that never had a look get empty hashes.
    if (c >= byColumn_.size())
        byColumn_.resize(c + 1);
    return byColumn_[c][key];
}

int GridLooks::rowHeight(int r) const
{
    const int key = keyOf(r);
    return key < 0 ? 0 : heights_.value(key, 0);
}

void GridLooks::setRowHeight(int r, int height)
{
    // A height of zero or less removes the row's height instead of storing it.
    if (height > 0)
        heights_[makeKey(r)] = height;
    else if (keyOf(r) >= 0)
        heights_.remove(keyOf(r));
}

void GridLooks::insertRows(int pos, int count)
{
    // Past the end of the list there is nothing to shift, since those rows have no keys anyway.
    if (pos < keyOfRow_.size())
        keyOfRow_.insert(pos, count, -1);
}

void GridLooks::forget(int key)
{
    if (key < 0)
        return;
    for (QHash<int, CellLook>& cells : byColumn_)
        cells.remove(key);
    heights_.remove(key);
}

void GridLooks::removeRow(int r)
{
    if (r < 0 || r >= keyOfRow_.size())
        return;
    forget(keyOfRow_[r]);
    // The row's entries are removed before its slot, because forget needs the key that slot holds.
    keyOfRow_.removeAt(r);
}

void GridLooks::reorder(const QVector<int>& order)
{
    if (keyOfRow_.isEmpty())
        return;
    // Rows whose source has no key get -1, and the list takes the length of order.
    QVector<int> keys(order.size(), -1);
    for (int i = 0; i < order.size(); ++i)
        keys[i] = keyOf(order[i]);
    keyOfRow_ = std::move(keys);
}

// Column slots stay but are emptied; nextKey_ keeps counting.
void GridLooks::clearRows()
{
    keyOfRow_.clear();
    for (QHash<int, CellLook>& cells : byColumn_)
        cells.clear();
    heights_.clear();
}

void GridLooks::insertColumn(int pos)
{
    if (pos < byColumn_.size())
        byColumn_.insert(pos, QHash<int, CellLook>());
}

void GridLooks::removeColumn(int c)
{
    if (c >= 0 && c < byColumn_.size())
        byColumn_.removeAt(c);
}

void GridLooks::moveColumn(int from, int to)
{
    const int n = std::max(from, to) + 1;
    if (byColumn_.isEmpty() || from == to)
        return;
    // Both ends must exist before the move: moving from 5 to 1 with three slots first grows to
    // six.
    if (byColumn_.size() < n)
        byColumn_.resize(n);
    byColumn_.move(from, to);
}

void GridLooks::clear()
{
    keyOfRow_.clear();
    byColumn_.clear();
    heights_.clear();
}

} // namespace kestro::grid
