// Copying the grid's cell, row or rows as tab-separated text.

#include "controls/grid/TdbStringGridEx.h"

#include <QApplication>
#include <QClipboard>

using kestro::grid::GridModel;

QString TdbStringGridEx::copyCellText() const
{
    // Empty when there is no current cell or no selected row; rowOf maps the view's index to the
    // model row, so the text is read from the model's own row.
    const QModelIndex i = currentIndex();
    if (!i.isValid() || selectedRow() < 0)
        return {};
    return gridModel()->cellText(i.column(), gridModel()->rowOf(i));
}

QString TdbStringGridEx::copyRowText() const
{
    const int r = selectedRow();
    if (r < 0)
        return {};
    QStringList cells;
    const GridModel* m = gridModel();
    // Columns hidden in the view are skipped, so the copy holds what the row shows, joined by
    // tabs.
    for (int c = 0; c < m->ColumnCount(); ++c)
        if (!isColumnHidden(c))
            cells << m->cellText(c, r);
    return cells.join(u'\t');
}

QString TdbStringGridEx::copyAllText() const
{
    const GridModel* m = gridModel();
    QString out;
    for (int r = 0; r < m->RowCount(); ++r) {
        QStringList cells;
        // Unlike copyRowText, columns are chosen by the role's denied flag, not by view hiding,
        // and every row ends in CR LF, the last one too: rows (a, b, c) and (d, e, f) with b's
        // column denied give "a\tc\r\nd\tf\r\n".
        for (int c = 0; c < m->ColumnCount(); ++c)
            if (!m->column(c).denied) // a column the role hides is never copied
                cells << m->cellText(c, r);
        out += cells.join(u'\t') + QStringLiteral("\r\n");
    }
    return out;
}

void TdbStringGridEx::CopyCell()
{
    // The same test as copyCellText, so with nothing selected the clipboard keeps its old text
    // instead of being emptied.
    if (currentIndex().isValid() && selectedRow() >= 0)
        QApplication::clipboard()->setText(copyCellText());
}

void TdbStringGridEx::CopyRow()
{
    if (selectedRow() >= 0)
        QApplication::clipboard()->setText(copyRowText());
}

void TdbStringGridEx::CopyAll()
{
    QApplication::clipboard()->setText(copyAllText());
}

void TdbStringGridEx::StringGridMouseDown(QObject*, int, int Shift, int X, int Y)
{
    // Only a press with bit value 4 set in Shift copies, and it takes the cell under the pointer,
    // whatever cell is current.
    if (!(Shift & 4))
        return;
    const QModelIndex i = indexAt(QPoint(X, Y));
    if (i.isValid())
        QApplication::clipboard()->setText(gridModel()->cellText(i.column(), gridModel()->rowOf(i)));
}
