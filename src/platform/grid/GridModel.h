#pragma once
// The data behind a grid: typed columns with the strings the data layer
// attaches to them, rows that carry a record id, footers with formulas and
// sorting by the column's kind. The model holds every row but hands them to
// the view in batches (canFetchMore/fetchMore), so a large fill paints and
// scrolls without the view laying out every row first.

#include "platform/grid/GridLooks.h"
#include "platform/grid/NumberColumns.h"
#include "platform/grid/TextCells.h"

#include <QAbstractItemModel>
#include <QImage>
#include <QPair>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <optional>

namespace kestro::grid {

// The cell classes of the grid: how a cell holds and shows its value.
// Tree: a text column that carries the tree's branches.
enum class ColumnKind { Text, Number, Date, Time, List, CheckBox, Increment, Graphic, Tree };
enum class SortKind { CaseInsensitive, CaseSensitive, Numeric, Date };
enum class FooterFormula { None, Sum, Count, Average, Maximum, Minimum, Distinct };

struct GridColumn {
    ColumnKind kind = ColumnKind::Text;
    QString caption;
    // What the data layer attaches: empty on columns it did not create.
    QString TableName, FieldName, ForeignKey, ForeignKeyFull, FieldType, FieldTypeCalc, TagString;
    bool visible = true;
    bool denied = false;    // hidden by the user's role: never shown nor copied
    bool canInput = true;   // takes a value in the input line
    bool editing = false;   // cells may be edited in place
    bool canSort = true;    // a click on its header sorts by it
    QString inputCaption;   // shown in the input line when it takes no input
    QString InputValue;     // what was typed or chosen in the input line
    Qt::Alignment alignment = Qt::AlignLeft;
    Qt::Alignment headerAlignment = Qt::AlignLeft;
    SortKind sortKind = SortKind::CaseInsensitive;
    // List columns: the texts and, for lookups, each item's record id.
    QStringList items;
    QVector<qint64> itemIds;
    // Number columns.
    QString formatMask, textBefore, textAfter;
    bool hideWhenEmpty = false;
    // Footer.
    FooterFormula footer = FooterFormula::None;
    QString footerBefore, footerAfter, footerFormatMask;
    Qt::Alignment footerAlignment = Qt::AlignLeft;
    // Background of the column's cells.
    int color = tcolor::clWindow;
    // A footer value set from outside; shown until the footers are recalculated.
    std::optional<double> footerSet;
};

class GridModel : public QAbstractItemModel {
    Q_OBJECT
public:
    static constexpr int kBatch = 512;
    // Role of the record id of a row (any column's index answers it).
    static constexpr int IdRole = Qt::UserRole + 1;

    explicit GridModel(QObject* parent = nullptr);
    ~GridModel() override;

    // --- columns
    int ColumnCount() const { return int(columns_.size()); }
    GridColumn& column(int c) { return columns_[c]; }
    const GridColumn& column(int c) const { return columns_[c]; }
    int addColumn(const GridColumn& col);
    // `count` copies of a column at the end in one insertion; the first's index.
    int addColumns(int count, const GridColumn& col);
    // A new column at pos (clamped), its cells empty.
    int insertColumn(int pos, const GridColumn& col);
    void removeColumn(int c);
    void clearColumns();
    void columnChanged(int c);
    // The column added or inserted last, followed as columns move; -1 after
    // it was removed or the columns were cleared.
    int lastAddedColumn() const { return lastAddedColumn_; }

    // --- rows. Cells are kept by column in the column's own type: text
    // columns in one buffer (TextCells), pictures as QImage, every other kind
    // as a double (number, date-time, list item index, check box 0/1), all
    // such columns in one block (NumberColumns). An invalid QVariant empties
    // a cell.
    int RowCount() const { return int(ids_.size()); }
    void clearRows();
    // Bulk filling: rows added between begin and end reach the view at once.
    // `expected` rows are made room for up front, when known.
    void beginFill(int expected = 0);
    int appendRow(int id = -1);
    // Within a fill: `count` empty rows at once (id -1), returning the first;
    // a fill that does not know its row count takes them in blocks and
    // drops the ones it did not use with dropRowsFrom.
    int appendRows(int count);
    void dropRowsFrom(int r);
    void endFill();
    // A new empty row at pos (clamped); removing one row.
    int insertRow(int pos, int id = -1);
    void deleteRow(int r);
    void setCell(int c, int r, const QVariant& v);
    // The same without boxing, for filling: a number (date-time, list index,
    // check box) into a non-text column, a text into a text column.
    bool holdsNumbers(int c) const { return cells_[c].store == Store::Number; }
    void setNumber(int c, int r, double v)
    {
        if (cells_[c].store == Store::Number)
            numbers_.column(cells_[c].slot)[r] = v;
        else
            setCell(c, r, v);
    }
    void setText(int c, int r, const QString& v)
    {
        if (cells_[c].store == Store::Text && !v.isNull())
            cells_[c].text.set(r, v, false);
        else
            setCell(c, r, v);
    }
    // For a fill that writes many rows: the cells of a number column, or of
    // a text column; null for a column of another store. Valid until the
    // rows or the columns change.
    double* numberCells(int c) { return cells_[c].store == Store::Number ? numbers_.column(cells_[c].slot) : nullptr; }
    TextCells* textCells(int c) { return cells_[c].store == Store::Text ? &cells_[c].text : nullptr; }
    // A cell set from text, as a person would type it: read by the column's
    // kind (a list takes the item of that text); text that does not read
    // empties a number or date cell.
    void setCellText(int c, int r, const QString& text);
    QVariant cell(int c, int r) const;
    bool cellEmpty(int c, int r) const;
    int rowId(int r) const { return ids_[r]; }
    void setRowId(int r, int id) { ids_[r] = id; }
    QString cellText(int c, int r) const;
    double cellNumber(int c, int r) const;
    // The first row, from the top, whose id is `id`; -1 when none.
    int rowOfId(int id) const;
    // The row added, inserted or added as a child last; -1 after the rows
    // were cleared or that row was deleted.
    int lastAddedRow() const { return lastAdded_; }

    // --- tree rows. In a tree model the rows stay one list in display
    // order (a parent, then its descendants); each row names its parent
    // row, an earlier one, or -1 at the top. Rows are appended in that order
    // between beginFill and endFill. The view is shown a flat list of the
    // rows whose ancestors are all expanded: laying out and remembering a
    // real tree costs the view more per row than the row itself.
    void setTree(bool on);
    bool isTree() const { return tree_; }
    void setRowParent(int r, int parentRow);
    // A whole tree at once, in place of the rows the model had, between
    // beginFill and endFill: row r gets ids[r], the parent parents[r] (an
    // earlier row, or -1 at the top; any other value makes a top row) and
    // the text of row r of texts[c] in column c (a null text leaves the cell
    // empty); a text column takes its texts whole. Columns without texts
    // start empty; their cells may be set before endFill.
    // Looks of cells and rows go with the old rows. Nothing reaches the view
    // until endFill, and then as one reset, as with rows appended one by one;
    // called outside a fill, it is a fill of its own.
    void fillTreeRows(QVector<int> ids, QVector<int> parents, QVector<TextCells> texts);
    int rowParent(int r) const { return r < parents_.size() ? parents_[r] : -1; }
    int rowLevel(int r) const { return r < levels_.size() ? levels_[r] : 0; }
    // The row of an index of this model, and the index of a row. A row
    // hidden under a collapsed one gets an index at its shown ancestor's
    // place that still names the row: the view opens the way to it when
    // scrolling to it. A tree row's index may name a place beyond the rows
    // served: ensureServed(r) before handing it to the view.
    int rowOf(const QModelIndex& index) const;
    QModelIndex indexOfRow(int r, int column = 0) const;
    bool rowHasChildren(int r) const;
    // Whether every ancestor of row r is expanded (always, in a flat grid).
    bool rowShown(int r) const { return !tree_ || (r >= 0 && r < pos_.size() && pos_[r] >= 0); }
    // Expanded marks, one per row, cleared with every reset. Setting them
    // returns the rows whose mark changed, in row order.
    bool rowExpanded(int r) const { return r >= 0 && r < open_.size() && open_[r]; }
    QVector<int> setRowsExpanded(const QVector<int>& rows, bool on);
    QVector<int> setAllExpanded(bool on);
    // Row r's descendants in row order.
    QVector<int> descendants(int r) const;

    // Rows handed to the view so far (of a tree: of its shown rows, in view
    // order); ensureServed brings row r's place in. Expanding serves no more
    // than the view had, so its layout costs what it shows, not the tree.
    int servedRows() const { return served_; }
    void ensureServed(int r);
    // Every shown row (the End key goes to the last row, not a batch's end).
    void serveAll();

    // --- footers
    bool footerValue(int c, double& out) const;
    QString footerText(int c) const;

    // --- sorting: reorders the rows (a tree's siblings within their
    // parent); -1 when none is sorted.
    void sortBy(int c, bool ascending);
    int sortedColumn() const { return sortedColumn_; }
    bool sortAscending() const { return sortAsc_; }

    // --- looks of single cells and heights of single rows, kept with their
    // row through sorting, inserts, deletes and moves. A cell without a
    // colour of its own shows its column's.
    int cellColor(int c, int r) const;
    void setCellColor(int c, int r, int color);
    int cellTextColor(int c, int r) const;
    void setCellTextColor(int c, int r, int color);
    int cellFontStyle(int c, int r) const; // FontStyleBit mask
    void setCellFontStyle(int c, int r, int style);
    QString cellHint(int c, int r) const;
    void setCellHint(int c, int r, const QString& hint);
    void setColumnColor(int c, int color);
    // 0 while the row keeps the view's height.
    int rowHeight(int r) const { return looks_.rowHeight(r); }
    void setRowHeight(int r, int height);
    bool hasRowHeights() const { return looks_.hasRowHeights(); }

    // --- moving: the column (cells and looks) to index `to`; a row with
    // everything it holds to index `to`, or two rows swapped. In a tree a row
    // keeps its parent and its children.
    void moveColumn(int from, int to);
    void moveRow(int from, int to);
    void swapRows(int a, int b);
    // A new empty child row of parentRow, as its first or its last child;
    // returns its index. Tree models only; -1 otherwise.
    int insertChildRow(int parentRow, bool first, int id = -1);

    // Accepting an in-place edit: the hook decides; false keeps the old text.
    std::function<bool(int col, int row, const QString& text)> editAccept;
    bool editable = false;

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    enum class Store { Number, Text, Image, None };
    // The cells of one column; those of the number store are in numbers_.
    struct Cells {
        Store store = Store::Number;
        int slot = -1; // the column's slot in numbers_
        TextCells text;
        QVector<QImage> images;
        void resize(int n);
        void reserve(int n);
        void insertEmpty(int pos);
        void removeAt(int r);
    };
    static Store storeOf(ColumnKind k);
    double number(const Cells& cells, int r) const { return numbers_.column(cells.slot)[r]; }
    Cells newCells(ColumnKind kind);
    // Every column to n rows; new rows are empty.
    void resizeCells(int n);
    QVector<GridColumn> columns_;
    QVector<Cells> cells_;
    NumberColumns numbers_;
    QVector<int> ids_;
    int served_ = 0;
    bool filling_ = false;
    // A bulk fill has begun the view's reset; endFill ends it.
    bool resetting_ = false;
    // The children, marks and shown list already fit the rows filled.
    bool treeBuilt_ = false;
    bool tree_ = false;
    // Rows the view may be served: every row, or a tree's shown rows.
    int shownCount() const;
    void serveFirstBatch();
    // Row r's place in the view's list (a hidden row: its shown
    // ancestor's); -1 when it has none.
    int placeOfRow(int r) const;
    void serveUpTo(int place);
    // Row r's index when its place is served, else invalid.
    QModelIndex servedIndex(int r, int column) const;
    // After the shown list changed under the view's indexes (`kept`, at
    // their new places).
    void serveAfterRelayout(const QModelIndexList& kept);
    // Each row's parent, level and expanded mark; left empty while every
    // row sits at the top, closed (a plain grid of many rows would fill
    // them for nothing), and made on the first tree use.
    QVector<int> parents_, levels_;
    QVector<bool> open_;
    bool linked() const { return !parents_.isEmpty(); }
    void linkRows();
    // Shown rows in view order, and each row's place there (-1: hidden).
    QVector<int> shown_, pos_;
    void rebuildShown();
    // Children known again, every mark cleared, all top rows shown.
    void resetTree();
    // Children of each row by row index (CSR), the last entry for the top
    // level; rebuilt after a fill.
    QVector<int> childStart_, childList_, siblingPos_;
    void buildChildren();
    int childCount(int parentRow) const;
    int childAt(int parentRow, int i) const;
    int sortedColumn_ = -1;
    int lastAddedColumn_ = -1;
    int lastAdded_ = -1;
    void forgetAdded(int first, int count);
    bool sortAsc_ = true;
    GridLooks looks_;
    void cellLookChanged(int c, int r);
    // Tree rows inserted, removed or reordered: newOfOld maps each old row to
    // its new index (-1: gone); the view's indexes follow.
    void remapTreeRows(const QVector<int>& newOfOld, const std::function<void()>& change);
    void treeInsertRow(int pos, int parentRow, int id);
    void treeDeleteRow(int r);
    void permuteRows(const QVector<int>& order);
    // Whether row a goes before row b when column c is sorted.
    std::function<bool(int, int)> rowsBefore(int c, bool ascending) const;
    void sortTree(const std::function<bool(int, int)>& before);
};

} // namespace kestro::grid
