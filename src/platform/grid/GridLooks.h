#pragma once
// How single cells look when a script dressed them (background, text
// colour, font style, hint) and the heights of single rows. Grids filled
// from the database have none of this, so nothing is allocated until the
// first look is set: rows get a key only then, and looks are found by that
// key, which travels with its row through sorting, inserts, deletes and moves.

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>

#include <optional>

namespace kestro::grid {

// Colours are 0x00BBGGRR or a negative system colour (clWindow...).
namespace tcolor {
constexpr int clWindow = int(0xFF000005);
constexpr int clWindowText = int(0xFF000008);
constexpr int clGrayText = int(0xFF000011);
// A brush for a colour; system colours from the application's palette.
QVariant brush(int color);
} // namespace tcolor

// The font style bits: bold 1, italic 2, underline 4, strikeout 8.
enum FontStyleBit { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

struct CellLook {
    std::optional<int> color, textColor, fontStyle;
    QString hint;
};

class GridLooks {
public:
    bool isEmpty() const { return keyOfRow_.isEmpty(); }

    const CellLook* find(int c, int r) const;
    // The look of a cell, made when missing.
    CellLook& edit(int c, int r);
    // 0 when the row keeps the view's height.
    int rowHeight(int r) const;
    void setRowHeight(int r, int height);
    bool hasRowHeights() const { return !heights_.isEmpty(); }

    // Rows, as the model changes them.
    void insertRows(int pos, int count);
    void removeRow(int r);
    // Row i takes what row order[i] had.
    void reorder(const QVector<int>& order);
    void clearRows();
    // Columns, as the model changes them.
    void insertColumn(int pos);
    void removeColumn(int c);
    void moveColumn(int from, int to);
    void clear();

private:
    int keyOf(int r) const { return r >= 0 && r < keyOfRow_.size() ? keyOfRow_[r] : -1; }
    int makeKey(int r);
    void forget(int key);
    // Key per row; rows beyond its end have none. Empty until a look is set.
    QVector<int> keyOfRow_;
    int nextKey_ = 0;
    // Per column: the looks of its cells by row key.
    QVector<QHash<int, CellLook>> byColumn_;
    QHash<int, int> heights_;
};

} // namespace kestro::grid
