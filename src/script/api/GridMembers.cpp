/*
 * Connects script calls on grids, data trees, columns, rows, cells and scroll bars to a
 * grid::GridView and its grid::GridModel. Each handler takes an ApiCall, casts c.object to the
 * type it serves, checks index arguments against the model through listIndexError, and writes any
 * answer to c.result. Objects handed back to scripts are registered in HandleTable by
 * objectResult. Row, cell, column and column-list objects are cached per grid in one
 * GridApiObjects child, keyed by position, so repeated lookups return the same object until a
 * script frees it. Text and HTML files are read and written straight from the model, and the
 * *Members functions at the end pair each script signature with its handler.
 */
#include "script/api/GridMembers.h"

#include "controls/ControlProperties.h"
#include "controls/FormComponents.h"
#include "controls/TAForm.h"
#include "controls/grid/TdbStringGridEx.h"
#include "controls/tree/TdbTreeView.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/GridView.h"
#include "platform/pascal/binding/Binding.h"
#include "script/api/CanvasMembers.h"
#include "script/api/FormMembers.h"
#include "script/api/Members.h"

#include <QFile>
#include <QHeaderView>
#include <QPointer>
#include <QScrollBar>
#include <QStringConverter>
#include <QStringDecoder>

#include <optional>

namespace kestro::api {

// The grid a script makes with an owner: TNextGrid.Create(Owner), shown
// where the script sets its Parent. It answers every grid member; the data
// grid's search and export stay with the data grid.
class TNextGrid : public grid::GridView {
    Q_OBJECT
    Q_PROPERTY(QString Name READ objectName WRITE setObjectName)
    KESTRO_WIDGET_GEOMETRY
public:
    using GridView::GridView;
};

// A row as scripts see it through Row[]: the grid's row by index. Its id is
// the grid's own, which every reader of the record id sees; the other values
// a script wrote are kept here, apart from the grid's rows, so a write never
// makes the view see a row that does not exist.
class TRow : public QObject {
    Q_OBJECT
public:
    // The owner passed in is the grid's GridApiObjects, so a row object is deleted along with the
    // grid.
    TRow(grid::GridView* g, QObject* owner, int row) : QObject(owner), grid(g), row(row) {}
    grid::GridView* grid;
    // The row index in effect when the object was made; nothing in this file changes it
    // afterwards.
    int row;
    // The net count of AddChild minus DeleteChild calls. It is added to the grid's real child
    // count when read, and the grid itself is never changed: with 2 real children, AddChild twice
    // and DeleteChild once, ChildCount reads 3.
    int childDelta = 0;
    // An unset value means the read falls back to the grid (or to a fixed default); once a script
    // writes one, that written value is what every later read returns.
    std::optional<int> imageIndex, level, rowHeight, parentRow;
    // Once written, Selected reads this value instead of the view's selection.
    std::optional<bool> selected;
};

// A cell as scripts see it through Cell[]: values and looks go to the
// grid's cell; only its tag and object reference are kept here.
class TCell : public QObject {
    Q_OBJECT
public:
    // Made only by cellObject, one per (col, row) pair, and owned by the grid's GridApiObjects.
    TCell(grid::GridView* g, QObject* owner, int col, int row) : QObject(owner), grid(g), col(col), row(row) {}
    grid::GridView* grid;
    int col, row;
    // Tag and ObjectReference are held only here and never reach the model; both start at 0.
    int tag = 0, objectReference = 0;
};

// A scroll bar of the grid as scripts see it: the view's own bar, with the
// step sizes of Next/Prior and PageDown/PageUp kept here.
class TNxScrollBar : public QObject {
    Q_OBJECT
public:
    // The owner is the grid itself, which is how scrollBarObject finds this wrapper again and how
    // layOut reaches the view through parent().
    TNxScrollBar(QScrollBar* bar, bool vertical, QObject* owner) : QObject(owner), bar(bar), vertical(vertical) {}
    // A QPointer, so a bar the view has deleted reads as null and scrollBar() then returns null
    // instead of a dangling pointer.
    QPointer<QScrollBar> bar;
    bool vertical;
    // Only stored and read back by AutoHide and ManualScroll; nothing else here reads them.
    bool autoHide = true, manualScroll = false;
    // The step sizes that Next/Prior and PageDown/PageUp use, kept apart from the QScrollBar's own
    // single and page steps. oldPosition is the bar value just before the last moveTo.
    int smallChange = 1, largeChange = 10, oldPosition = 0;

    // Rows a script just added reach the bar's range only once the view is
    // laid out, which Qt otherwise leaves to the next pass of the event loop.
    void layOut()
    {
        // doItemsLayout runs the pending layout now, so the range that the handlers read already
        // counts the new rows.
        if (auto* view = qobject_cast<QAbstractItemView*>(parent())) view->doItemsLayout();
    }

    // Every scripted move goes through here, so OldPosition always holds the value from before the
    // latest move.
    void moveTo(int v)
    {
        // The bar is gone: nothing moves and oldPosition keeps its old value.
        if (!bar) return;
        oldPosition = bar->value();
        // QAbstractSlider clamps the value to the bar's range. From 45 with maximum 50, PageDown
        // asks for 55, the bar ends at 50, and oldPosition becomes 45.
        bar->setValue(v);
    }
};

// A column as scripts see it through Columns[]: the grid model's column by index.
class TNxCustomColumn : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* Header READ Header)
    Q_PROPERTY(QObject* Footer READ Footer)
    Q_PROPERTY(int Width READ Width WRITE setWidth)
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible)
    Q_PROPERTY(int Color READ Color WRITE setColor)
    Q_PROPERTY(int Index READ Index WRITE setIndex)
    Q_PROPERTY(int Position READ Position WRITE setPosition)
    Q_PROPERTY(int SlideWidth READ Width)
    Q_PROPERTY(QString TableName READ TableName WRITE setTableName)
    Q_PROPERTY(QString FieldName READ FieldName WRITE setFieldName)
    Q_PROPERTY(QString FieldType READ FieldType WRITE setFieldType)
    Q_PROPERTY(QString ForeignKey READ ForeignKey WRITE setForeignKey)
    Q_PROPERTY(QString ForeignKeyFull READ ForeignKeyFull WRITE setForeignKeyFull)
    Q_PROPERTY(QString FieldTypeCalc READ FieldTypeCalc WRITE setFieldTypeCalc)
    Q_PROPERTY(QString TagString READ TagString WRITE setTagString)
    Q_PROPERTY(QString FormatMask READ FormatMask WRITE setFormatMask)
public:
    // col is a model column index. setIndex keeps it following its column; other column changes
    // leave it as it is.
    TNxCustomColumn(grid::GridView* g, QObject* owner, int col) : QObject(owner), grid(g), col(col) {}
    grid::GridView* grid;
    int col;

    // A column deleted since the script took it reads as empty and takes no
    // writes: these are reached from the meta-object, which no error may cross.
    bool alive() const { return col >= 0 && col < grid->gridModel()->ColumnCount(); }
    grid::GridColumn& column() const
    {
        // One blank column shared by every dead column object and reset on each call, so reads of
        // a deleted column give GridColumn defaults. A write through it reaches no real column and
        // is wiped by the next call.
        static grid::GridColumn gone;
        gone = grid::GridColumn();
        return alive() ? grid->gridModel()->column(col) : gone;
    }
    QObject* Header();
    QObject* Footer();
    // A deleted column reads as width 0.
    int Width() const { return alive() ? grid->columnWidth(col) : 0; }
    void setWidth(int w) { if (alive()) grid->setColumnWidth(col, w); }
    // True only when the model flag is set and the view is not hiding the column; a denied column
    // can have visible set and still be hidden.
    bool Visible() const { return alive() && column().visible && !grid->isColumnHidden(col); }
    void setVisible(bool v)
    {
        if (!alive()) return;
        column().visible = v;
        // A denied column stays hidden even when the script sets it visible; only the model flag
        // records the request.
        grid->setColumnHidden(col, !v || column().denied);
    }
    // -1 marks a deleted column.
    int Index() const { return alive() ? col : -1; }
    // Moves the column, by index and on screen.
    void setIndex(int v);
    // The screen position: where the header shows the column.
    int Position() const { return alive() ? grid->header()->visualIndex(col) : -1; }
    // Moves only the header section, not the model column: visualIndex(col) is its current screen
    // place and v is the new one. A v outside 0..ColumnCount-1 is ignored without error.
    void setPosition(int v)
    {
        if (alive() && v >= 0 && v < grid->gridModel()->ColumnCount())
            grid->header()->moveSection(grid->header()->visualIndex(col), v);
    }
    // There is no alive check here: a deleted column reads the blank column's default color.
    int Color() const { return column().color; }
    // Goes through the model, not column(), so the model itself applies and announces the change.
    void setColor(int v) { if (alive()) grid->gridModel()->setColumnColor(col, v); }
    // How a number column writes its cells ("#,##0.00"); empty: as they are.
    QString FormatMask() const { return column().formatMask; }
    void setFormatMask(const QString& v)
    {
        if (!alive()) return;
        column().formatMask = v;
        // Tells the model the column changed so the view reformats its cells with the new mask.
        grid->gridModel()->columnChanged(col);
    }

// The text setters neither check alive nor call columnChanged: they write the column's field
// directly, and on a deleted column the write lands in the shared blank.
#define KESTRO_COLUMN_TEXT(Name) \
    QString Name() const { return column().Name; } \
    void set##Name(const QString& v) { column().Name = v; }
    KESTRO_COLUMN_TEXT(TableName)
    KESTRO_COLUMN_TEXT(FieldName)
    KESTRO_COLUMN_TEXT(FieldType)
    KESTRO_COLUMN_TEXT(ForeignKey)
    KESTRO_COLUMN_TEXT(ForeignKeyFull)
    KESTRO_COLUMN_TEXT(FieldTypeCalc)
    KESTRO_COLUMN_TEXT(TagString)
#undef KESTRO_COLUMN_TEXT
};

// The header of a column: its caption in the grid model.
class TColumnHeader : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
public:
    // Parented to its column object, which is how Header() finds this one instance again.
    explicit TColumnHeader(TNxCustomColumn* c) : QObject(c), owner(c) {}
    TNxCustomColumn* owner;
    QString Caption() const { return owner->column().caption; }
    void setCaption(const QString& v)
    {
        if (!owner->alive()) return;
        // Without columnChanged the header would keep showing the old caption.
        owner->column().caption = v;
        owner->grid->gridModel()->columnChanged(owner->col);
    }
};

// The footer of a column: the value its formula gives over the rows.
class TColumnFooter : public QObject {
    Q_OBJECT
    Q_PROPERTY(double FormulaValue READ FormulaValue WRITE setFormulaValue)
public:
    explicit TColumnFooter(TNxCustomColumn* c) : QObject(c), owner(c) {}
    TNxCustomColumn* owner;
    // 0 when the column is gone or the model has no footer value for it.
    double FormulaValue() const
    {
        double v = 0;
        // footerValue fills v and reports whether there was a value; if it returns false, the
        // result is 0 rather than v.
        return owner->alive() && owner->grid->gridModel()->footerValue(owner->col, v) ? v : 0;
    }
    // Shown in the footer until the footers are calculated again.
    void setFormulaValue(double v)
    {
        if (!owner->alive()) return;
        // footerSet holds a value the script wrote; CalculateFooter clears it again on columns
        // that have a formula.
        owner->column().footerSet = v;
        owner->grid->updateFooters();
    }
};

// The header is made on first use and then reused, so every read of Header returns the same
// object.
QObject* TNxCustomColumn::Header()
{
    auto* h = findChild<TColumnHeader*>(QString(), Qt::FindDirectChildrenOnly);
    return h ? h : new TColumnHeader(this);
}

// Same rule as Header: one footer child per column object, made on first read.
QObject* TNxCustomColumn::Footer()
{
    auto* f = findChild<TColumnFooter*>(QString(), Qt::FindDirectChildrenOnly);
    return f ? f : new TColumnFooter(this);
}

// The grid's Columns: the count and the last column are published; the
// items come through the default property.
class TNxColumns : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Count READ Count)
    Q_PROPERTY(QObject* LastAdded READ LastAdded)
public:
    // Made once per grid by columnsObject and cached in GridApiObjects.
    TNxColumns(grid::GridView* g, QObject* owner) : QObject(owner), grid(g) {}
    grid::GridView* grid;
    // Read from the model at each call, so it already includes columns inserted or deleted since.
    int Count() const { return grid->gridModel()->ColumnCount(); }
    QObject* LastAdded() const;
};

namespace {

// A null object gives 0; otherwise the object is registered in HandleTable and the script receives
// its handle as an integer.
Variant objectResult(QObject* o) { return o ? Variant(int(HandleTable::instance().add(o))) : Variant(0); }

grid::GridModel& model(grid::GridView& g) { return *g.gridModel(); }

// Any index outside 0..RowCount-1, negatives included, goes to listIndexError.
int checkedRow(grid::GridView& g, int r)
{
    if (r < 0 || r >= model(g).RowCount()) listIndexError(r);
    return r;
}

// Same check as checkedRow, made against ColumnCount.
int checkedColumn(grid::GridView& g, int c)
{
    if (c < 0 || c >= model(g).ColumnCount()) listIndexError(c);
    return c;
}

// A linear scan over every row, so the direct children come back in index order. A grid that is no
// tree always gives an empty list.
QList<int> childrenOf(grid::GridModel& m, int r)
{
    QList<int> out;
    if (!m.isTree()) return out;
    for (int i = 0; i < m.RowCount(); ++i)
        if (m.rowParent(i) == r) out << i;
    return out;
}

// Counts all rows below r. If row 0 has children 1 and 3, and row 1 has child 2, the count is (1 +
// 1) + (1 + 0) = 3.
int descendantCount(grid::GridModel& m, int r)
{
    int n = 0;
    for (int child : childrenOf(m, r)) n += 1 + descendantCount(m, child);
    return n;
}

// Walks from r in the direction of step and stops at the first row with the same parent, skipping
// any rows of other parents in between. With parents [-1, 0, 0, -1], sibling(1, +1) is 2 and
// sibling(2, +1) is -1. In a flat grid the answer is simply the neighbouring index, or -1 past
// either end.
int sibling(grid::GridModel& m, int r, int step)
{
    const int parent = m.isTree() ? m.rowParent(r) : -1;
    for (int i = r + step; i >= 0 && i < m.RowCount(); i += step)
        if (!m.isTree() || m.rowParent(i) == parent) return i;
    return -1;
}

// The view lists a tree's rows as shown, so a row's place there is not its
// index; -1 for a row under a collapsed one.
int viewRow(grid::GridView& g, int r)
{
    // In a flat grid the model index and the view row are the same number.
    grid::GridModel& m = model(g);
    if (!m.isTree()) return r;
    // rowShown is false under a collapsed ancestor; such a row has no place in the view.
    return m.rowShown(r) ? m.indexOfRow(r).row() : -1;
}

// True only for a row the view hides on purpose. A row under a collapsed parent has view row -1
// and so counts as not hidden here.
bool rowHidden(grid::GridView& g, int r)
{
    const int v = viewRow(g, r);
    return v >= 0 && g.isRowHidden(v, QModelIndex());
}

// A row is shown only when no ancestor is collapsed and the view is not hiding it.
bool rowShown(grid::GridView& g, int r)
{
    return model(g).rowShown(r) && !rowHidden(g, r);
}

// The row and cell objects a grid handed to scripts, found by position
// in one lookup however many a script touched.
class GridApiObjects : public QObject {
public:
    using QObject::QObject;
    // a script may free one; it is made again on the next use
    QHash<int, QPointer<TRow>> rows;
    // Keyed by (column, row), so every cell position has at most one live object.
    QHash<QPair<int, int>, QPointer<TCell>> cells;
    QHash<int, QPointer<TNxCustomColumn>> columns;
    // The single TNxColumns of the grid, made again if a script frees it.
    QPointer<TNxColumns> columnList;
};

// There is one GridApiObjects per grid, found by its object name among the grid's direct children
// and made on first use. As a child of the grid it is deleted with it. The static_cast relies on
// nothing else under the grid having this name.
GridApiObjects& apiObjects(grid::GridView& g)
{
    static const QString name = QStringLiteral("__scriptObjects");
    auto* o = static_cast<GridApiObjects*>(g.findChild<QObject*>(name, Qt::FindDirectChildrenOnly));
    if (!o) {
        o = new GridApiObjects(&g);
        o->setObjectName(name);
    }
    return *o;
}

TRow* rowObject(grid::GridView& g, int r)
{
    GridApiObjects& objects = apiObjects(g);
    // operator[] adds an empty slot for a new index. The QPointer turns null when a script frees
    // the object, so a new one is made in the same slot.
    QPointer<TRow>& row = objects.rows[r];
    if (!row) row = new TRow(&g, &objects, r);
    return row;
}

TCell* cellObject(grid::GridView& g, int c, int r)
{
    GridApiObjects& objects = apiObjects(g);
    // The pair key keeps (2, 5) and (5, 2) as separate cells.
    QPointer<TCell>& cell = objects.cells[qMakePair(c, r)];
    if (!cell) cell = new TCell(&g, &objects, c, r);
    return cell;
}

TNxCustomColumn* columnObject(grid::GridView& g, int c)
{
    GridApiObjects& objects = apiObjects(g);
    QPointer<TNxCustomColumn>& column = objects.columns[c];
    // The same lookup holds for columns: TNxColumns::Item and LastAdded both return this cached
    // object.
    if (!column) column = new TNxCustomColumn(&g, &objects, c);
    return column;
}

TNxColumns* columnsObject(grid::GridView& g)
{
    GridApiObjects& objects = apiObjects(g);
    if (!objects.columnList) objects.columnList = new TNxColumns(&g, &objects);
    return objects.columnList;
}

// Scroll bar wrappers are not cached in GridApiObjects: the grid's direct children are searched,
// giving one wrapper per orientation.
TNxScrollBar* scrollBarObject(grid::GridView& g, bool vertical)
{
    for (TNxScrollBar* b : g.findChildren<TNxScrollBar*>(Qt::FindDirectChildrenOnly))
        if (b->vertical == vertical) return b;
    // The wrapper is bound to the bar the view has when it is made.
    return new TNxScrollBar(vertical ? g.verticalScrollBar() : g.horizontalScrollBar(), vertical, &g);
}

// Model order, not screen order: a column the user dragged still comes out at its model index.
// Columns that are denied or hidden in the view are left out.
QList<int> visibleColumns(grid::GridView& g)
{
    QList<int> out;
    for (int c = 0; c < model(g).ColumnCount(); ++c)
        if (model(g).column(c).visible && !model(g).column(c).denied && !g.isColumnHidden(c)) out << c;
    return out;
}

// The model's display text for the cell, as opposed to model.cell(), which gives the raw value.
QString cellText(grid::GridView& g, int c, int r) { return model(g).cellText(c, r); }

// The first character of a separator argument; an empty text gives the default.
QChar firstChar(const Variant& v, QChar def)
{
    // Only the first character is used, so passing ';;' gives ';'.
    const QString t = v.toString();
    return t.isEmpty() ? def : t[0];
}

} // namespace

void TNxCustomColumn::setIndex(int v)
{
    const int from = col;
    // The move is ignored for a deleted column, a target out of range, or a target equal to the
    // current index.
    if (!alive() || v < 0 || v >= grid->gridModel()->ColumnCount() || v == from) return;
    grid->moveColumn(from, v);
    // the column objects scripts hold follow their columns
    GridApiObjects& objects = apiObjects(*grid);
    QHash<int, QPointer<TNxCustomColumn>> moved;
    // Rebuilds the cache keyed by new index. From 1 to 3, keys 1→3, 2→1 and 3→2; from 3 to 1, keys
    // 3→1, 1→2 and 2→3; all others keep their keys.
    for (auto it = objects.columns.cbegin(); it != objects.columns.cend(); ++it) {
        int k = it.key();
        if (k == from) k = v;
        else if (from < k && k <= v) --k;
        else if (v <= k && k < from) ++k;
        // A slot whose object a script freed is null but is still moved, so no stale key is left
        // at an index that is now taken.
        if (it.value()) it.value()->col = k;
        moved.insert(k, it.value());
    }
    objects.columns = std::move(moved);
}

QObject* TNxColumns::LastAdded() const
{
    // -1 means no column was added, and the script receives 0.
    const int c = grid->gridModel()->lastAddedColumn();
    return c >= 0 ? columnObject(*grid, c) : nullptr;
}

// ---------------------------------------------------------------- files

void saveGridText(grid::GridView& g, const QString& fileName, QChar separator, QChar multiLine)
{
    // Truncate clears the file before any row is written, so a failure later leaves it empty or
    // partly written.
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw pascal::ScriptError(QStringLiteral("EFCreateError"),
                                  QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, f.errorString()));
    QString out;
    grid::GridModel& m = model(g);
    for (int r = 0; r < m.RowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m.ColumnCount(); ++c) {
            // The raw value's text, not the formatted cellText the HTML export writes.
            QString t = m.cell(c, r).toString();
            // CRLF is replaced first so that one line break becomes one multiLine character, not
            // two: "a\r\nb" with '|' gives "a|b".
            t.replace(QStringLiteral("\r\n"), QString(multiLine)).replace(u'\n', multiLine).replace(u'\r', multiLine);
            // A field holding the separator or a quote is wrapped in quotes with its quotes
            // doubled. With ',' the value say "hi", ok becomes "say ""hi"", ok".
            if (t.contains(separator) || t.contains(u'"')) t = u'"' + QString(t).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
            cells << t;
        }
        // Each row, the last one included, ends with CRLF.
        out += cells.join(separator) + QStringLiteral("\r\n");
    }
    // The file is written as UTF-16LE with a byte order mark; loadGridText detects that encoding
    // when it reads the file back.
    QStringEncoder enc(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    const QByteArray bytes = enc.encode(out);
    // A short write or a failed flush both end in EWriteError.
    if (f.write(bytes) != bytes.size() || !f.flush())
        throw pascal::ScriptError(QStringLiteral("EWriteError"),
                                  QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, f.errorString()));
}

namespace {
// Splits one line into fields. A quote opens a quoted field only when it starts the field; inside
// one, "" stands for a single quote and the next lone quote closes the field. `"a,b",c` with ','
// gives ["a,b", "c"].
QStringList splitLine(const QString& line, QChar sep)
{
    QStringList out;
    QString cur;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar ch = line[i];
        if (quoted) {
            if (ch == u'"' && i + 1 < line.size() && line[i + 1] == u'"') { cur += u'"'; ++i; }
            else if (ch == u'"') quoted = false;
            else cur += ch;
        } else if (ch == u'"' && cur.isEmpty()) {
            // The opening quote itself is dropped; text after the closing quote is still appended
            // to the same field.
            quoted = true;
        } else if (ch == sep) {
            out << cur;
            cur.clear();
        } else {
            cur += ch;
        }
    }
    // The last field is always added, so n separators give n + 1 fields and an empty line gives
    // one empty field.
    out << cur;
    return out;
}
} // namespace

// Adds rows to the end of the grid; rows already there are kept.
void loadGridText(grid::GridView& g, const QString& fileName, QChar separator, QChar multiLine, int startRow)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw pascal::ScriptError(QStringLiteral("EFOpenError"),
                                  QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, f.errorString()));
    const QByteArray bytes = f.readAll();
    // The encoding is detected from the data itself, and text with no recognisable encoding is
    // read as UTF-8.
    auto enc = QStringConverter::encodingForData(bytes);
    QStringDecoder dec(enc.value_or(QStringConverter::Utf8));
    QString text = dec.decode(bytes);
    // A byte order mark still left as U+FEFF would otherwise become part of the first cell.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    // Splits on LF only; the CR of a CRLF ending is chopped line by line below, so both endings
    // load the same.
    QStringList lines = text.split(u'\n');
    // A file ending in a line break would otherwise add one blank row.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    grid::GridModel& m = model(g);
    // startRow counts lines to skip, for example 1 to pass over a header line; a negative value is
    // taken as 0.
    for (int i = qMax(0, startRow); i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(u'\r')) line.chop(1);
        const QStringList cells = splitLine(line, separator);
        const int r = m.insertRow(m.RowCount());
        // Fields beyond ColumnCount are dropped, and cells without a field keep whatever insertRow
        // gave them.
        for (int c = 0; c < m.ColumnCount() && c < cells.size(); ++c)
            m.setCellText(c, r, QString(cells[c]).replace(multiLine, u'\n'));
    }
}

// Writes only the visible columns, as UTF-8 with a matching meta charset. Without hsAllRows, rows
// that are collapsed away or hidden are left out.
void saveGridHtml(grid::GridView& g, const QString& fileName, int settings)
{
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw pascal::ScriptError(QStringLiteral("EFCreateError"),
                                  QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, f.errorString()));
    grid::GridModel& m = model(g);
    const QList<int> cols = visibleColumns(g);
    auto esc = [](const QString& t) { return t.toHtmlEscaped(); };
    QString h = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\"/>\n");
    // The optional parts appear in table order: style sheet, caption, header, body rows, footer.
    if (settings & hsCreateStyleSheet)
        h += QStringLiteral("<style>\ntable { border-collapse: collapse; }\nth, td { border: 1px solid #c0c0c0; padding: 2px 4px; }\n"
                            "th { background: #f0f0f0; }\n</style>\n");
    h += QStringLiteral("</head>\n<body>\n<table>\n");
    if (settings & hsSaveCaption) h += QStringLiteral("<caption>%1</caption>\n").arg(esc(g.Caption()));
    if (settings & hsSaveHeaders) {
        h += QStringLiteral("<thead><tr>");
        for (int c : cols) h += QStringLiteral("<th>%1</th>").arg(esc(m.column(c).caption));
        h += QStringLiteral("</tr></thead>\n");
    }
    h += QStringLiteral("<tbody>\n");
    for (int r = 0; r < m.RowCount(); ++r) {
        if (!(settings & hsAllRows) && !rowShown(g, r)) continue;
        h += QStringLiteral("<tr>");
        // Escaping runs before the line breaks are turned into <br/>, so those tags are not
        // escaped themselves.
        for (int c : cols) h += QStringLiteral("<td>%1</td>").arg(esc(cellText(g, c, r)).replace(u'\n', QStringLiteral("<br/>")));
        h += QStringLiteral("</tr>\n");
    }
    h += QStringLiteral("</tbody>\n");
    if (settings & hsSaveFooter) {
        h += QStringLiteral("<tfoot><tr>");
        // footerText is the footer as shown, whether a formula result or a value a script wrote.
        for (int c : cols) h += QStringLiteral("<td>%1</td>").arg(esc(m.footerText(c)));
        h += QStringLiteral("</tr></tfoot>\n");
    }
    h += QStringLiteral("</table>\n</body>\n</html>\n");
    const QByteArray bytes = h.toUtf8();
    if (f.write(bytes) != bytes.size() || !f.flush())
        throw pascal::ScriptError(QStringLiteral("EWriteError"),
                                  QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, f.errorString()));
}

// ---------------------------------------------------------------- grid

namespace {

// A script using a grid uses its rows and its view: both are made ready.
grid::GridView* gridOf(ApiCall& c)
{
    // Anything that is not a GridView gives null; each handler then returns without setting
    // c.result.
    auto* g = qobject_cast<grid::GridView*>(c.object);
    if (g)
        g->prepare();
    return g;
}
// Unlike gridOf, this does not prepare the grid.
TdbStringGridEx* dataGrid(ApiCall& c) { return qobject_cast<TdbStringGridEx*>(c.object); }

// The grid's row of argument i, checked.
int rowArg(grid::GridView& g, const ApiCall& c, int i) { return checkedRow(g, c.arg(i).toInt()); }

// The grid starts with no parent and so is not on screen until Parent is set.
void createGrid(ApiCall& c)
{
    // no parent until the script sets one
    auto* g = new TNextGrid;
    // Argument 0 is the owner's handle, resolved through HandleTable.
    setComponentOwner(g, HandleTable::instance().object(c.arg(0).toHandle()));
    c.result = objectResult(g);
}

void freeGrid(ApiCall& c)
{
    // Deleting the grid also deletes its GridApiObjects and scroll bar wrappers, which are its Qt
    // children. Clearing c.object keeps the caller from using the freed pointer.
    delete gridOf(c);
    c.object = nullptr;
}

void gridSetFocus(ApiCall& c) { if (auto* g = gridOf(c)) g->setFocus(Qt::OtherFocusReason); }
void gridCanFocus(ApiCall& c) { if (auto* g = gridOf(c)) c.result = Variant(g->isVisible() && g->isEnabled()); }
void gridFocused(ApiCall& c) { if (auto* g = gridOf(c)) c.result = Variant(g->hasFocus()); }
// Scrolls to the row's model index so the view brings it into sight.
void scrollToRow(ApiCall& c) { if (auto* g = gridOf(c)) g->scrollTo(model(*g).indexOfRow(rowArg(*g, c, 0))); }

void addRow(ApiCall& c)
{
    auto* g = gridOf(c);
    if (!g) return;
    // Count defaults to 1. A Count of 0 or less adds nothing and returns -1.
    const int n = c.params.isEmpty() ? 1 : c.arg(0).toInt();
    int last = -1;
    for (int i = 0; i < n; ++i) last = model(*g).insertRow(model(*g).RowCount());
    // The index of the last row added: after AddRow(3) on a grid of 5 rows, this is 7.
    c.result = Variant(last);
}

void insertRow(ApiCall& c)
{
    auto* g = gridOf(c);
    if (!g) return;
    const int pos = c.arg(0).toInt();
    // pos may equal RowCount, which appends; anything larger, or negative, goes to listIndexError.
    if (pos < 0 || pos > model(*g).RowCount()) listIndexError(pos);
    const int n = c.params.size() > 1 ? c.arg(1).toInt() : 1;
    // Every insert is made at the same pos, so the new rows all end up before the row that was at
    // pos.
    for (int i = 0; i < n; ++i) model(*g).insertRow(pos);
}

void deleteRow(ApiCall& c) { if (auto* g = gridOf(c)) model(*g).deleteRow(rowArg(*g, c, 0)); }
void clearRows(ApiCall& c) { if (auto* g = gridOf(c)) model(*g).clearRows(); }

// A tree is tried first, then a data grid; for any other grid c.result is left as it is.
void dbUpdate(ApiCall& c)
{
    // the statement comes back also when running it failed
    if (auto* tree = qobject_cast<TdbTreeView*>(c.object)) c.result = Variant(tree->dbExecute());
    else if (auto* data = dataGrid(c)) c.result = Variant(data->dbExecute(-1));
}

void dbSqlExecute(ApiCall& c) { if (auto* data = dataGrid(c)) data->dbSQLExecute(-1); }
// The checked row's id in the model.
void gridIndexToId(ApiCall& c) { if (auto* g = gridOf(c)) c.result = Variant(model(*g).rowId(rowArg(*g, c, 0))); }

// Both flags default to true when the script leaves them out.
void exportToExcel(ApiCall& c)
{
    if (auto* data = dataGrid(c))
        c.result = Variant(data->ExportToExcel(c.arg(0).toString(), c.params.size() > 1 ? c.arg(1).toBool() : true,
                                               c.params.size() > 2 ? c.arg(2).toBool() : true));
}

void loadFromTextFile(ApiCall& c)
{
    // An empty separator argument falls back to ',' and an empty multi-line one to '|'; argument 3
    // is the number of lines to skip.
    if (auto* g = gridOf(c))
        loadGridText(*g, c.arg(0).toString(), firstChar(c.arg(1), u','), firstChar(c.arg(2), u'|'), c.arg(3).toInt());
}

void saveToTextFile(ApiCall& c)
{
    if (auto* g = gridOf(c)) saveGridText(*g, c.arg(0).toString(), firstChar(c.arg(1), u','), firstChar(c.arg(2), u'|'));
}

void saveToHtml(ApiCall& c)
{
    auto* g = gridOf(c);
    if (!g) return;
    // each flag adds its member only when it is exactly True
    auto flag = [&](int i, bool def) { return (c.params.size() > i ? c.arg(i).toBool() : def); };
    int settings = 0;
    if (flag(1, true)) settings |= hsSaveHeaders;
    if (flag(2, false)) settings |= hsAllRows;
    if (flag(3, true)) settings |= hsCreateStyleSheet;
    if (flag(4, false)) settings |= hsSaveFooter;
    if (flag(5, false)) settings |= hsSaveCaption;
    saveGridHtml(*g, c.arg(0).toString(), settings);
}

void bestFitColumns(ApiCall& c) { if (auto* g = gridOf(c)) g->bestFitColumns(); }
// Not counted: one EndUpdate turns painting back on after any number of BeginUpdate calls.
void beginUpdate(ApiCall& c) { if (auto* g = gridOf(c)) g->setUpdatesEnabled(false); }
void endUpdate(ApiCall& c) { if (auto* g = gridOf(c)) g->setUpdatesEnabled(true); }

void selectRange(ApiCall& c)
{
    auto* g = gridOf(c);
    if (!g) return;
    const int from = rowArg(*g, c, 0), to = rowArg(*g, c, 1);
    // The model is asked to serve rows up to the larger index before any model index is taken.
    model(*g).ensureServed(qMax(from, to));
    // Works in either order: SelectRange(9, 4, True) selects rows 4 through 9.
    const QItemSelection range(model(*g).indexOfRow(qMin(from, to)), model(*g).indexOfRow(qMax(from, to)));
    // Whole rows are selected or deselected; argument 2 picks which.
    g->selectionModel()->select(range, (c.arg(2).toBool() ? QItemSelectionModel::Select : QItemSelectionModel::Deselect)
                                           | QItemSelectionModel::Rows);
}

void calculateFooter(ApiCall& c)
{
    auto* g = gridOf(c);
    if (!g) return;
    grid::GridModel& m = model(*g);
    // a footer value a script wrote gives way to the formula's
    for (int col = 0; col < m.ColumnCount(); ++col)
        if (m.column(col).footer != grid::FooterFormula::None) m.column(col).footerSet.reset();
    g->updateFooters();
}

void gridSelectAll(ApiCall& c) { if (auto* g = gridOf(c)) g->selectAll(); }
// Only repaints the viewport; the model is not asked for new data.
void refresh(ApiCall& c) { if (auto* g = gridOf(c)) g->viewport()->update(); }

void columnAtPos(ApiCall& c)
{
    auto* g = gridOf(c);
    if (!g) return;
    const QPoint at(c.arg(0).toInt(), c.arg(1).toInt());
    // X and Y are viewport coordinates. A point outside the viewport gives no column; inside it,
    // the header maps X to the model column.
    const int col = g->viewport()->rect().contains(at) ? g->header()->logicalIndexAt(at.x()) : -1;
    // The script receives 0 when no column is at the point.
    c.result = col >= 0 ? objectResult(columnObject(*g, col)) : Variant(0);
}

void sortColumn(ApiCall& c)
{
    auto* g = gridOf(c);
    if (!g) return;
    auto* column = qobject_cast<TNxCustomColumn*>(HandleTable::instance().object(c.arg(0).toHandle()));
    // Sorts only when the handle is a live column of this same grid; anything else is ignored
    // without error.
    if (column && column->grid == g && column->alive()) g->sortColumn(column->col, c.arg(1).toBool());
}

void rowAtPos(ApiCall& c)
{
    // The point is in viewport coordinates and is mapped to a model row through rowOf.
    if (auto* g = gridOf(c)) c.result = Variant(model(*g).rowOf(g->indexAt(QPoint(c.arg(0).toInt(), c.arg(1).toInt()))));
}

// The rows between shift; nothing a row holds is lost or left behind.
void moveRow(ApiCall& c) { if (auto* g = gridOf(c)) model(*g).moveRow(rowArg(*g, c, 0), rowArg(*g, c, 1)); }
// Both indexes are checked before the model swaps them.
void swapRows(ApiCall& c) { if (auto* g = gridOf(c)) model(*g).swapRows(rowArg(*g, c, 0), rowArg(*g, c, 1)); }

void cells(ApiCall& c)
{
    // The column is checked first, then the row; the answer is the model's display text.
    if (auto* g = gridOf(c)) c.result = Variant(cellText(*g, checkedColumn(*g, c.arg(0).toInt()), rowArg(*g, c, 1)));
}
void setCells(ApiCall& c)
{
    if (auto* g = gridOf(c)) model(*g).setCellText(checkedColumn(*g, c.arg(0).toInt()), rowArg(*g, c, 1), c.arg(2).toString());
}
void cell(ApiCall& c)
{
    // The same TCell comes back for the same position until a script frees it.
    if (auto* g = gridOf(c)) c.result = objectResult(cellObject(*g, checkedColumn(*g, c.arg(0).toInt()), rowArg(*g, c, 1)));
}
void rowAt(ApiCall& c) { if (auto* g = gridOf(c)) c.result = objectResult(rowObject(*g, rowArg(*g, c, 0))); }
void selected(ApiCall& c) { if (auto* g = gridOf(c)) c.result = Variant(g->selectedRows().contains(rowArg(*g, c, 0))); }
void setSelected(ApiCall& c)
{
    auto* g = gridOf(c);
    if (!g) return;
    const int r = rowArg(*g, c, 0);
    // The row must be served before its model index can be selected.
    model(*g).ensureServed(r);
    g->selectionModel()->select(model(*g).indexOfRow(r), (c.arg(1).toBool() ? QItemSelectionModel::Select : QItemSelectionModel::Deselect)
                                                             | QItemSelectionModel::Rows);
}
// Only an explicit hide counts, so a row under a collapsed parent still reads as visible.
void rowVisible(ApiCall& c) { if (auto* g = gridOf(c)) c.result = Variant(!rowHidden(*g, rowArg(*g, c, 0))); }
void setRowVisible(ApiCall& c)
{
    if (auto* g = gridOf(c)) {
        const int r = rowArg(*g, c, 0);
        model(*g).ensureServed(r);
        // A row under a collapsed parent has no view row, and the write is dropped.
        if (const int v = viewRow(*g, r); v >= 0) g->setRowHidden(v, QModelIndex(), !c.arg(1).toBool());
    }
}
// Reads the view's expanded state for the row's model index.
void expanded(ApiCall& c) { if (auto* g = gridOf(c)) c.result = Variant(g->isExpanded(model(*g).indexOfRow(rowArg(*g, c, 0)))); }
void setExpanded(ApiCall& c) { if (auto* g = gridOf(c)) g->setExpanded(model(*g).indexOfRow(rowArg(*g, c, 0)), c.arg(1).toBool()); }
void rowHeight(ApiCall& c) { if (auto* g = gridOf(c)) c.result = Variant(g->rowHeightAt(rowArg(*g, c, 0))); }
void setRowHeight(ApiCall& c) { if (auto* g = gridOf(c)) g->setRowHeightAt(rowArg(*g, c, 0), c.arg(1).toInt()); }
void bestFitRow(ApiCall& c) { if (auto* g = gridOf(c)) g->bestFitRow(rowArg(*g, c, 0)); }
// crFirst 0, crLast 1; a grid that is no tree has no child rows
void addChildRow(ApiCall& c) { if (auto* g = gridOf(c)) model(*g).insertChildRow(rowArg(*g, c, 0), c.arg(1).toInt() == 0); }

void rowCount(ApiCall& c) { if (auto* g = gridOf(c)) c.result = Variant(model(*g).RowCount()); }
// Sets the row count by deleting from the end or appending at the end. With 5 rows and n = 3, rows
// 4 and 3 go; n = 0 clears in one step; a negative count is taken as 0.
void setRowCount(ApiCall& c)
{
    auto* g = gridOf(c);
    if (!g) return;
    grid::GridModel& m = model(*g);
    const int n = qMax(0, c.arg(0).toInt());
    if (n == 0) m.clearRows();
    while (m.RowCount() > n) m.deleteRow(m.RowCount() - 1);
    while (m.RowCount() < n) m.insertRow(m.RowCount());
}
void selectedRow(ApiCall& c) { if (auto* g = gridOf(c)) c.result = Variant(g->selectedRow()); }
void setSelectedRow(ApiCall& c)
{
    // An index at or past RowCount becomes -1; a negative index is passed to selectRow unchanged.
    if (auto* g = gridOf(c)) g->selectRow(c.arg(0).toInt() < model(*g).RowCount() ? c.arg(0).toInt() : -1);
}
void selectedColumn(ApiCall& c)
{
    // The column of the current index, not of the selection; -1 when there is no current index.
    if (auto* g = gridOf(c)) c.result = Variant(g->currentIndex().isValid() ? g->currentIndex().column() : -1);
}
void selectedCount(ApiCall& c) { if (auto* g = gridOf(c)) c.result = Variant(int(g->selectedRows().size())); }
void fixedCols(ApiCall& c) { if (auto* g = gridOf(c)) c.result = Variant(g->FixedCols()); }
void setFixedCols(ApiCall& c) { if (auto* g = gridOf(c)) g->setFixedCols(c.arg(0).toInt()); }
void clientWidth(ApiCall& c) { if (auto* g = gridOf(c)) c.result = Variant(g->viewport()->width()); }
void clientHeight(ApiCall& c) { if (auto* g = gridOf(c)) c.result = Variant(g->viewport()->height()); }
void visibleRows(ApiCall& c)
{
    // Counts whole rows only, by integer division: a 200-pixel viewport with 22-pixel rows gives
    // 9. A row size of 0 gives 0.
    if (auto* g = gridOf(c)) c.result = Variant(g->RowSize() > 0 ? g->viewport()->height() / g->RowSize() : 0);
}
void lastAddedRow(ApiCall& c) { if (auto* g = gridOf(c)) c.result = Variant(model(*g).lastAddedRow()); }
void gridParent(ApiCall& c) { if (auto* g = gridOf(c)) c.result = objectResult(parentForScripts(g)); }
void setGridParent(ApiCall& c)
{
    auto* g = gridOf(c);
    if (!g) return;
    auto* p = qobject_cast<QWidget*>(HandleTable::instance().object(c.arg(0).toHandle()));
    // A handle that is not a widget clears the parent. A parent widget is given its client area
    // instead of itself.
    g->setParent(p ? clientAreaOf(p) : nullptr);
    // Qt hides a widget whose parent changes, so it is shown again, but only when it has a parent.
    if (p) g->show();
}
void vertScrollBar(ApiCall& c) { if (auto* g = gridOf(c)) c.result = objectResult(scrollBarObject(*g, true)); }
void horzScrollBar(ApiCall& c) { if (auto* g = gridOf(c)) c.result = objectResult(scrollBarObject(*g, false)); }
void columns(ApiCall& c) { if (auto* g = gridOf(c)) c.result = objectResult(columnsObject(*g)); }
void sortedColumn(ApiCall& c)
{
    auto* g = gridOf(c);
    if (!g) return;
    // -1 means no column is sorted, and the script receives 0.
    const int col = model(*g).sortedColumn();
    c.result = col >= 0 ? objectResult(columnObject(*g, col)) : Variant(0);
}

// ---------------------------------------------------------------- data tree

TdbTreeView* tree(ApiCall& c) { return qobject_cast<TdbTreeView*>(c.object); }

void collapseAll(ApiCall& c)
{
    // A data tree uses its own method; any other grid falls back to the view.
    if (auto* t = tree(c)) t->CollapseAll();
    else if (auto* g = gridOf(c)) g->collapseAll();
}

void expandAll(ApiCall& c)
{
    if (auto* t = tree(c)) t->ExpandAll();
    else if (auto* g = gridOf(c)) g->expandAll();
}

void expandNode(ApiCall& c)
{
    // The row is checked against the grid before the tree branch, so that branch runs only for an
    // object gridOf also accepts as a GridView.
    auto* g = gridOf(c);
    if (!g) return;
    const int r = rowArg(*g, c, 0);
    if (auto* t = tree(c)) {
        t->ExpandNode(r);
        return;
    }
    // the row's ancestors open so that it shows; the row keeps its state
    grid::GridModel& m = model(*g);
    // Opens each ancestor up to the top. For row 5 under 3 under 0, rows 3 and then 0 are
    // expanded, and row 5 keeps its own state.
    for (int p = m.rowParent(r); p >= 0; p = m.rowParent(p)) g->setExpanded(m.indexOfRow(p), true);
}

void deleteRecord(ApiCall& c)
{
    // the record of that id and its descendants, whichever row is selected
    // and whether or not the tree shows it
    if (auto* t = tree(c)) t->DeleteRecord(c.arg(0).toInt());
}

// The tree navigation members: f(model, row, children of the row) of the
// row given as the first argument.
template <int (*f)(const ApiCall&, grid::GridModel&, int, const QList<int>&)> void navigate(ApiCall& c)
{
    // The row argument is checked before f runs, and the child list is built on every call even
    // when f does not use it.
    auto* g = gridOf(c);
    if (!g) return;
    const int r = rowArg(*g, c, 0);
    c.result = Variant(f(c, model(*g), r, childrenOf(model(*g), r)));
}

// Recurse defaults to True and counts all descendants; False counts direct children only.
int childCount(const ApiCall& c, grid::GridModel& m, int r, const QList<int>& kids)
{
    return (c.params.size() > 1 && !c.arg(1).toBool()) ? int(kids.size()) : descendantCount(m, r);
}
// -1 when the row has no children.
int firstChild(const ApiCall&, grid::GridModel&, int, const QList<int>& kids) { return kids.isEmpty() ? -1 : kids.first(); }
int lastChild(const ApiCall&, grid::GridModel&, int, const QList<int>& kids) { return kids.isEmpty() ? -1 : kids.last(); }
int nextSibling(const ApiCall&, grid::GridModel& m, int r, const QList<int>&) { return sibling(m, r, 1); }
int prevSibling(const ApiCall&, grid::GridModel& m, int r, const QList<int>&) { return sibling(m, r, -1); }
// -1 for a top-level row or a flat grid.
int parentRow(const ApiCall&, grid::GridModel& m, int r, const QList<int>&) { return m.isTree() ? m.rowParent(r) : -1; }
// A flat grid reports level 0 for every row.
int level(const ApiCall&, grid::GridModel& m, int r, const QList<int>&) { return m.isTree() ? m.rowLevel(r) : 0; }

// Looks at direct children only, so a flat grid always answers False.
void hasChildren(ApiCall& c)
{
    auto* g = gridOf(c);
    if (!g) return;
    c.result = Variant(!childrenOf(model(*g), rowArg(*g, c, 0)).isEmpty());
}

// ---------------------------------------------------------------- columns

TNxColumns* columnList(ApiCall& c) { return qobject_cast<TNxColumns*>(c.object); }

void columnItem(ApiCall& c)
{
    // Item[i] checks i and returns the cached column object for it.
    if (auto* l = columnList(c)) c.result = objectResult(columnObject(*l->grid, checkedColumn(*l->grid, c.arg(0).toInt())));
}
// Column objects are not remapped here: one whose index is now past the end reads as deleted, and
// one below that refers to whichever column now has its index.
void deleteColumn(ApiCall& c) { if (auto* l = columnList(c)) model(*l->grid).removeColumn(checkedColumn(*l->grid, c.arg(0).toInt())); }
void clearColumns(ApiCall& c) { if (auto* l = columnList(c)) model(*l->grid).clearColumns(); }

template <grid::ColumnKind kind> void insertColumn(ApiCall& c)
{
    auto* l = columnList(c);
    if (!l) return;
    grid::GridModel& m = model(*l->grid);
    const int pos = c.arg(0).toInt();
    // pos may equal ColumnCount, which appends.
    if (pos < 0 || pos > m.ColumnCount()) listIndexError(pos);
    grid::GridColumn col;
    col.kind = kind;
    // insertColumn returns the new column's model index, and the cached object for that index is
    // what the script receives.
    TNxCustomColumn* column = columnObject(*l->grid, m.insertColumn(pos, col));
    // Also moves the new header section to screen position pos, so it shows where the script asked
    // even if other columns were dragged.
    column->setPosition(pos);
    c.result = objectResult(column);
}

// Adds a column built from a live source column, which may belong to another grid. A missing or
// deleted source leaves c.result unset.
void addColumn(ApiCall& c)
{
    auto* l = columnList(c);
    if (!l) return;
    auto* source = qobject_cast<TNxCustomColumn*>(HandleTable::instance().object(c.arg(0).toHandle()));
    if (!source || !source->alive()) return;
    // The source's width is read before the add; a width of 0 keeps the new column's default.
    const int width = source->Width();
    const int added = model(*l->grid).addColumn(source->column());
    if (width > 0) l->grid->setColumnWidth(added, width);
    c.result = objectResult(columnObject(*l->grid, added));
}

// ---------------------------------------------------------------- scroll bars

// The scroll bar laid out as the view has it now; null when it has none.
TNxScrollBar* scrollBar(ApiCall& c)
{
    // Lays the view out on every access, so range and value include rows added just before.
    auto* sb = qobject_cast<TNxScrollBar*>(c.object);
    if (!sb || !sb->bar) return nullptr;
    sb->layOut();
    return sb;
}

// Members that only bring the bar up to date with the view.
void layOut(ApiCall& c) { scrollBar(c); }
// Compares with the bar's range, so an empty range counts as both first and last.
void isFirst(ApiCall& c) { if (auto* sb = scrollBar(c)) c.result = Variant(sb->bar->value() <= sb->bar->minimum()); }
void isLast(ApiCall& c) { if (auto* sb = scrollBar(c)) c.result = Variant(sb->bar->value() >= sb->bar->maximum()); }
void first(ApiCall& c) { if (auto* sb = scrollBar(c)) sb->moveTo(sb->bar->minimum()); }
void last(ApiCall& c) { if (auto* sb = scrollBar(c)) sb->moveTo(sb->bar->maximum()); }
// A negative distance moves back; moveTo stores the old value and the bar clamps the new one.
void moveBy(ApiCall& c) { if (auto* sb = scrollBar(c)) sb->moveTo(sb->bar->value() + c.arg(0).toInt()); }
void next(ApiCall& c) { if (auto* sb = scrollBar(c)) sb->moveTo(sb->bar->value() + sb->smallChange); }
void prior(ApiCall& c) { if (auto* sb = scrollBar(c)) sb->moveTo(sb->bar->value() - sb->smallChange); }
void pageDown(ApiCall& c) { if (auto* sb = scrollBar(c)) sb->moveTo(sb->bar->value() + sb->largeChange); }
void pageUp(ApiCall& c) { if (auto* sb = scrollBar(c)) sb->moveTo(sb->bar->value() - sb->largeChange); }
// Three separate settings: AMax sets the bar's maximum, APageSize its page step, and ALargeChange
// only the step PageDown and PageUp use.
void setValues(ApiCall& c)
{
    auto* sb = scrollBar(c);
    if (!sb) return;
    sb->bar->setMaximum(c.arg(0).toInt());
    sb->bar->setPageStep(c.arg(1).toInt());
    sb->largeChange = c.arg(2).toInt();
}

// Only stored and read back.
void autoHide(ApiCall& c) { if (auto* sb = scrollBar(c)) c.result = Variant(sb->autoHide); }
void setAutoHide(ApiCall& c) { if (auto* sb = scrollBar(c)) sb->autoHide = c.arg(0).toBool(); }
void barEnabled(ApiCall& c) { if (auto* sb = scrollBar(c)) c.result = Variant(sb->bar->isEnabled()); }
void setBarEnabled(ApiCall& c) { if (auto* sb = scrollBar(c)) sb->bar->setEnabled(c.arg(0).toBool()); }
void manualScroll(ApiCall& c) { if (auto* sb = scrollBar(c)) c.result = Variant(sb->manualScroll); }
void setManualScroll(ApiCall& c) { if (auto* sb = scrollBar(c)) sb->manualScroll = c.arg(0).toBool(); }
// True unless the bar was hidden on purpose; a visible bar inside a hidden grid still reads True.
void barVisible(ApiCall& c) { if (auto* sb = scrollBar(c)) c.result = Variant(!sb->bar->isHidden()); }
void setBarVisible(ApiCall& c) { if (auto* sb = scrollBar(c)) sb->bar->setVisible(c.arg(0).toBool()); }
void barMax(ApiCall& c) { if (auto* sb = scrollBar(c)) c.result = Variant(sb->bar->maximum()); }
void setBarMax(ApiCall& c) { if (auto* sb = scrollBar(c)) sb->bar->setMaximum(c.arg(0).toInt()); }
void barMin(ApiCall& c) { if (auto* sb = scrollBar(c)) c.result = Variant(sb->bar->minimum()); }
void setBarMin(ApiCall& c) { if (auto* sb = scrollBar(c)) sb->bar->setMinimum(c.arg(0).toInt()); }
void pageSize(ApiCall& c) { if (auto* sb = scrollBar(c)) c.result = Variant(sb->bar->pageStep()); }
void setPageSize(ApiCall& c) { if (auto* sb = scrollBar(c)) sb->bar->setPageStep(c.arg(0).toInt()); }
void position(ApiCall& c) { if (auto* sb = scrollBar(c)) c.result = Variant(sb->bar->value()); }
void setPosition(ApiCall& c) { if (auto* sb = scrollBar(c)) sb->moveTo(c.arg(0).toInt()); }
void largeChange(ApiCall& c) { if (auto* sb = scrollBar(c)) c.result = Variant(sb->largeChange); }
void setLargeChange(ApiCall& c) { if (auto* sb = scrollBar(c)) sb->largeChange = c.arg(0).toInt(); }
void smallChange(ApiCall& c) { if (auto* sb = scrollBar(c)) c.result = Variant(sb->smallChange); }
void setSmallChange(ApiCall& c) { if (auto* sb = scrollBar(c)) sb->smallChange = c.arg(0).toInt(); }
// 1 for the vertical bar, 0 for the horizontal one.
void barFlag(ApiCall& c) { if (auto* sb = scrollBar(c)) c.result = Variant(sb->vertical ? 1 : 0); }
void oldPosition(ApiCall& c) { if (auto* sb = scrollBar(c)) c.result = Variant(sb->oldPosition); }

// ---------------------------------------------------------------- rows

TRow* rowOf(ApiCall& c) { return qobject_cast<TRow*>(c.object); }

// What the grid has at the row object's place; a row object past the
// grid's rows reads as a row without children.
struct RowState {
    // The script's row object the state is about.
    TRow* row;
    grid::GridView& g;
    grid::GridModel& m;
    // Whether the row object's index is still below RowCount, worked out on every read.
    bool exists;
    // A row past the grid's end has no children, so only childDelta counts.
    int children() const { return exists ? int(childrenOf(m, row->row).size()) : 0; }
};
// The grid is checked on each read, so a row object left behind by deleted rows reads defaults
// instead of failing.
template <void (*f)(ApiCall&, const RowState&)> void readRow(ApiCall& c)
{
    TRow* row = rowOf(c);
    if (!row) return;
    grid::GridModel& m = model(*row->grid);
    f(c, RowState{row, *row->grid, m, row->row < m.RowCount()});
}

// Only moves the counter; no row is added to the grid.
void addChild(ApiCall& c) { if (TRow* r = rowOf(c)) ++r->childDelta; }
void deleteChild(ApiCall& c) { if (TRow* r = rowOf(c)) --r->childDelta; }

// The real child count plus childDelta, which can go below zero after more DeleteChild than
// AddChild calls.
void rowChildCount(ApiCall& c, const RowState& s) { c.result = Variant(s.children() + s.row->childDelta); }
void rowHasChildren(ApiCall& c, const RowState& s) { c.result = Variant(s.children() + s.row->childDelta > 0); }
void rowExpanded(ApiCall& c, const RowState& s) { c.result = Variant(s.exists && s.g.isExpanded(s.m.indexOfRow(s.row->row))); }
void rowShownNow(ApiCall& c, const RowState& s) { c.result = Variant(s.exists && rowShown(s.g, s.row->row)); }
void rowId(ApiCall& c, const RowState& s) { c.result = Variant(s.exists ? s.m.rowId(s.row->row) : -1); }
// -1 until a script writes an image index; the grid is never asked.
void rowImageIndex(ApiCall& c, const RowState& s) { c.result = Variant(s.row->imageIndex.value_or(-1)); }
void rowLevel(ApiCall& c, const RowState& s)
{
    // A written level wins; otherwise the model's level for a tree, and 0 for a flat grid or a row
    // that is gone.
    c.result = Variant(s.row->level.value_or(s.exists && s.m.isTree() ? s.m.rowLevel(s.row->row) : 0));
}
void rowRowHeight(ApiCall& c, const RowState& s)
{
    // A row that is gone reads the grid's default row size.
    c.result = Variant(s.row->rowHeight.value_or(s.exists ? s.g.rowHeightAt(s.row->row) : s.g.RowSize()));
}
void rowSelected(ApiCall& c, const RowState& s)
{
    // A written value wins over the view's selection.
    c.result = Variant(s.row->selected.value_or(s.exists && s.g.selectedRows().contains(s.row->row)));
}
void rowParentRow(ApiCall& c, const RowState& s)
{
    // A written ParentRow comes back as the plain integer written. Otherwise the answer is a row
    // object handle for the parent, or 0.
    if (s.row->parentRow) {
        c.result = Variant(*s.row->parentRow);
        return;
    }
    const int p = s.exists && s.m.isTree() ? s.m.rowParent(s.row->row) : -1;
    c.result = p >= 0 ? objectResult(rowObject(s.g, p)) : Variant(0);
}

// The id goes into the grid's row and moves with it; the other written
// values stay in the row object. The grid is neither told nor repainted.
void setRowId(ApiCall& c)
{
    TRow* r = rowOf(c);
    // Only a row that still exists takes the id; otherwise the write is dropped.
    if (r && r->row < model(*r->grid).RowCount()) model(*r->grid).setRowId(r->row, c.arg(0).toInt());
}
// These setters change only the row object, never the grid.
void setRowImageIndex(ApiCall& c) { if (TRow* r = rowOf(c)) r->imageIndex = c.arg(0).toInt(); }
void setRowLevel(ApiCall& c) { if (TRow* r = rowOf(c)) r->level = c.arg(0).toInt(); }
void setRowRowHeight(ApiCall& c) { if (TRow* r = rowOf(c)) r->rowHeight = c.arg(0).toInt(); }
void setRowParentRow(ApiCall& c) { if (TRow* r = rowOf(c)) r->parentRow = c.arg(0).toInt(); }
void setRowSelected(ApiCall& c) { if (TRow* r = rowOf(c)) r->selected = c.arg(0).toBool(); }

// ---------------------------------------------------------------- cells

// The cell object's place, checked against the grid as it is now.
struct CellPlace {
    // The cell object the handler works on, so Tag and ObjectReference can reach its fields.
    TCell* cell;
    grid::GridModel& m;
    int col, row;
};
// The cell's stored position is checked against the grid as it is now. A cell object left past the
// grid's end goes to listIndexError, even for Tag.
template <void (*f)(ApiCall&, const CellPlace&)> void atCell(ApiCall& c)
{
    auto* cell = qobject_cast<TCell*>(c.object);
    if (!cell) return;
    const int col = checkedColumn(*cell->grid, cell->col), row = checkedRow(*cell->grid, cell->row);
    f(c, CellPlace{cell, model(*cell->grid), col, row});
}

// The raw value as a string, unlike Cells[], which gives the model's display text.
void asString(ApiCall& c, const CellPlace& p) { c.result = Variant(p.m.cell(p.col, p.row).toString()); }
void asInteger(ApiCall& c, const CellPlace& p) { c.result = Variant(p.m.cell(p.col, p.row).toInt()); }
// Also serves AsDateTime, which therefore reads as a plain double.
void asFloat(ApiCall& c, const CellPlace& p) { c.result = Variant(p.m.cell(p.col, p.row).toDouble()); }
void asBoolean(ApiCall& c, const CellPlace& p) { c.result = Variant(p.m.cell(p.col, p.row).toBool()); }
// Whether the model counts the cell as empty.
void empty(ApiCall& c, const CellPlace& p) { c.result = Variant(p.m.cellEmpty(p.col, p.row)); }
void color(ApiCall& c, const CellPlace& p) { c.result = Variant(p.m.cellColor(p.col, p.row)); }
void textColor(ApiCall& c, const CellPlace& p) { c.result = Variant(p.m.cellTextColor(p.col, p.row)); }
void fontStyle(ApiCall& c, const CellPlace& p) { c.result = Variant(p.m.cellFontStyle(p.col, p.row)); }
void tag(ApiCall& c, const CellPlace& p) { c.result = Variant(p.cell->tag); }
void objectReference(ApiCall& c, const CellPlace& p) { c.result = Variant(p.cell->objectReference); }
void hint(ApiCall& c, const CellPlace& p) { c.result = Variant(p.m.cellHint(p.col, p.row)); }

void setAsString(ApiCall& c, const CellPlace& p) { p.m.setCellText(p.col, p.row, c.arg(0).toString()); }
void setAsInteger(ApiCall& c, const CellPlace& p) { p.m.setCell(p.col, p.row, c.arg(0).toInt()); }
void setAsFloat(ApiCall& c, const CellPlace& p) { p.m.setCell(p.col, p.row, c.arg(0).toDouble()); }
void setAsBoolean(ApiCall& c, const CellPlace& p) { p.m.setCell(p.col, p.row, c.arg(0).toBool()); }
// True clears the cell to a null value; False changes nothing.
void setEmpty(ApiCall& c, const CellPlace& p) { if (c.arg(0).toBool()) p.m.setCell(p.col, p.row, QVariant()); }
void setColor(ApiCall& c, const CellPlace& p) { p.m.setCellColor(p.col, p.row, c.arg(0).toInt()); }
void setTextColor(ApiCall& c, const CellPlace& p) { p.m.setCellTextColor(p.col, p.row, c.arg(0).toInt()); }
void setFontStyle(ApiCall& c, const CellPlace& p) { p.m.setCellFontStyle(p.col, p.row, c.arg(0).toInt()); }
// Stored in the cell object only.
void setTag(ApiCall& c, const CellPlace& p) { p.cell->tag = c.arg(0).toInt(); }
void setObjectReference(ApiCall& c, const CellPlace& p) { p.cell->objectReference = c.arg(0).toInt(); }
void setHint(ApiCall& c, const CellPlace& p) { p.m.setCellHint(p.col, p.row, c.arg(0).toString()); }

} // namespace

// ---------------------------------------------------------------- members

void nextGridMembers(Members& c)
{
    // The constructor takes the owner; Parent is set as a separate step.
    c.constructor("constructor Create(AOwner:TComponent)", createGrid);
    c.method("procedure Free", freeGrid);
    c.method("procedure SetFocus", gridSetFocus);
    c.method("function CanFocus: boolean", gridCanFocus);
    c.method("function Focused: boolean", gridFocused);
    c.method("procedure ScrollToRow(Index: Integer)", scrollToRow);
    c.method("function AddRow(Count: Integer = 1): Integer", addRow);
    c.method("procedure InsertRow(Pos: Integer; Count: Integer = 1)", insertRow);
    c.method("procedure DeleteRow(Index: Integer)", deleteRow);
    c.method("procedure ClearRows", clearRows);
    // The tree's update comes first in dbUpdate, then the data grid's.
    c.method("function dbUpdate: string", dbUpdate);
    c.method("procedure LoadFromTextFile(const FileName: String; Separator: Char = ','; MultiLineSeparator: Char = '|'; StartRow: Integer = 0)", loadFromTextFile);
    c.method("procedure SaveToTextFile(const FileName: String; Separator: Char = ','; MultiLineSeparator: Char = '|')", saveToTextFile);
    c.method("procedure BeginUpdate", beginUpdate);
    c.method("procedure EndUpdate", endUpdate);
    // VisibleOnly is part of the signature only: calculateFooter never reads its arguments.
    c.method("procedure CalculateFooter(VisibleOnly: Boolean = False)", calculateFooter);
    c.method("function dbIndexToID (index: integer): integer", gridIndexToId);
    c.method("procedure BestFitColumns(BestFitMode: TBestFitMode = bfCells)", bestFitColumns);
    c.method("procedure BestFitRow(const Index: Integer)", bestFitRow);
    c.method("procedure dbSQLExecute", dbSqlExecute);
    c.method("procedure SaveToHtml(FileName: String; SaveHeaders: boolean = True; AllRows: boolean = False; CreateStyleSheet: boolean = True; SaveFooter: boolean = False; SaveCaption: boolean = False)", saveToHtml);
    c.method("procedure SelectAll", gridSelectAll);
    c.method("procedure Refresh", refresh);
    c.method("function GetRowAtPos(X, Y: Integer): Integer", rowAtPos);
    c.method("function GetColumnAtPos(X, Y: Integer): TNxCustomColumn", columnAtPos);
    c.method("procedure SortColumn(AColumn: TNxCustomColumn; Asending: Boolean)", sortColumn);
    c.method("procedure AddChildRow(const Index: Integer; Position: TChildRowPosition)", addChildRow);
    c.method("function ExportToExcel(FileName: string = ''; ExcelVisible: boolean = True; FirsRowColumns: boolean = True): Variant", exportToExcel);
    c.method("procedure MoveRow(FromPos, ToPos: Integer)", moveRow);
    c.method("procedure SwapRows(FromPos, ToPos: Integer)", swapRows);
    c.method("procedure SelectRange(FromRow, ToRow: Integer; Value: Boolean)", selectRange);
    c.readOnly("VisibleRows", "Integer", visibleRows);
    c.property("FixedCols", "Integer", fixedCols, setFixedCols);
    c.property("RowCount", "Integer", rowCount, setRowCount);
    c.property("SelectedRow", "Integer", selectedRow, setSelectedRow);
    // SelectedColumn has a reader only.
    c.property("SelectedColumn", "Integer", selectedColumn);
    c.readOnly("SelectedCount", "Integer", selectedCount);
    c.property("Parent", "TWinControl", gridParent, setGridParent);
    // The canvas handler comes from CanvasMembers.
    c.readOnly("Canvas", "TCanvas", canvas);
    // Both client sizes are read-only in effect: each has a reader and no writer.
    c.property("ClientWidth", "Integer", clientWidth);
    c.property("ClientHeight", "Integer", clientHeight);
    c.readOnly("VertScrollBar", "TNxScrollBar", vertScrollBar);
    c.readOnly("HorzScrollBar", "TNxScrollBar", horzScrollBar);
    c.readOnly("SortedColumn", "TNxCustomColumn", sortedColumn);
    c.readOnly("LastAddedRow", "Integer", lastAddedRow);
    c.readOnly("Columns", "TNxColumns", columns);
    c.indexProperty("Cells", "Integer, Integer", "string", cells, setCells);
    c.indexProperty("Cell", "Integer, Integer", "TCell", cell);
    c.indexProperty("RowHeight", "Integer", "Integer", rowHeight, setRowHeight);
    c.indexProperty("Selected", "Integer", "Boolean", selected, setSelected);
    c.indexProperty("Row", "Integer", "TRow", rowAt);
    c.indexProperty("RowVisible", "Integer", "Boolean", rowVisible, setRowVisible);
    c.indexProperty("Expanded", "Integer", "Boolean", expanded, setExpanded);
    // The grid's events are registered last, after all methods and properties.
    nextGridEvents(c);
}

// Adds events only; the data grid's methods are among those registered in nextGridMembers.
void dbStringGridExMembers(Members& c)
{
    c.event("OnMouseEnter", "TfsNotifyEvent");
    c.event("OnMouseLeave", "TfsNotifyEvent");
    c.event("OnKeyUp", "TfsKeyEvent");
    c.event("OnKeyDown", "TfsKeyEvent");
}

void dbTreeViewMembers(Members& c)
{
    // CollapseAll, ExpandAll and ExpandNode each use the tree's own method when c.object is a
    // TdbTreeView.
    c.method("procedure CollapseAll", collapseAll);
    c.method("function dbIndexToID (index: integer): integer");
    c.method("procedure DeleteRecord (id: integer)", deleteRecord);
    c.method("procedure ExpandAll", expandAll);
    c.method("procedure ExpandNode(Index: integer)", expandNode);
    // Every navigation member goes through navigate, which checks the row argument first.
    c.method("function GetChildCount(const Index: Integer; Recurse: Boolean = True): Integer", navigate<childCount>);
    c.method("function GetFirstChild(const Index: Integer): Integer", navigate<firstChild>);
    c.method("function GetLastChild(const Index: Integer): Integer", navigate<lastChild>);
    c.method("function GetNextSibling(const Index: Integer): Integer", navigate<nextSibling>);
    c.method("function GetPrevSibling(const Index: Integer): Integer", navigate<prevSibling>);
    c.method("function GetParent(const Index: Integer): Integer", navigate<parentRow>);
    c.method("function GetLevel(const Index: Integer): Integer", navigate<level>);
    c.method("function HasChildren(const Index: Integer): Boolean", hasChildren);
}

void cellMembers(Members& c)
{
    // Every cell accessor is wrapped in atCell, so each read or write checks the cell's position
    // first.
    c.property("Color", "TColor", atCell<color>, atCell<setColor>);
    c.property("TextColor", "TColor", atCell<textColor>, atCell<setTextColor>);
    c.property("FontStyle", "TFontStyles", atCell<fontStyle>, atCell<setFontStyle>);
    c.property("ObjectReference", "TObject", atCell<objectReference>, atCell<setObjectReference>);
    c.property("Tag", "integer", atCell<tag>, atCell<setTag>);
    c.property("AsBoolean", "boolean", atCell<asBoolean>, atCell<setAsBoolean>);
    // AsDateTime shares the float accessors.
    c.property("AsDateTime", "TDateTime", atCell<asFloat>, atCell<setAsFloat>);
    c.property("AsFloat", "double", atCell<asFloat>, atCell<setAsFloat>);
    c.property("AsInteger", "integer", atCell<asInteger>, atCell<setAsInteger>);
    c.property("AsString", "string", atCell<asString>, atCell<setAsString>);
    c.property("Hint", "string", atCell<hint>, atCell<setHint>);
    c.property("Empty", "boolean", atCell<empty>, atCell<setEmpty>);
}

// Registers these names with no handlers; TNxCustomColumn publishes the same names as Q_PROPERTY.
void customColumnMembers(Members& c)
{
    c.property("Color", "TColor");
    c.property("Index", "Integer");
    c.readOnly("SlideWidth", "Integer");
}

void columnsMembers(Members& c)
{
    // Delete takes a model column index.
    c.method("procedure Delete(index: integer)", deleteColumn);
    c.method("function InsertGraphicColumn(Pos: Integer): TNxCustomColumn", insertColumn<grid::ColumnKind::Graphic>);
    c.method("function InsertCheckBoxColumn(Pos: Integer): TNxCustomColumn", insertColumn<grid::ColumnKind::CheckBox>);
    c.method("function InsertTreeColumn(Pos: Integer): TNxCustomColumn", insertColumn<grid::ColumnKind::Tree>);
    c.method("procedure Clear", clearColumns);
    // The copy goes to the end of the list, and Add returns the new column object.
    c.method("procedure Add(Source: TNxCustomColumn): TNxCustomColumn", addColumn);
    c.defaultProperty("Item", "Integer", "TNxCustomColumn", columnItem);
    // Count and LastAdded get no handlers here; TNxColumns publishes both as Q_PROPERTY.
    c.readOnly("Count", "Integer");
    c.readOnly("LastAdded", "TNxCustomColumn");
}

// FormulaValue has no handler here; TColumnFooter publishes it as a Q_PROPERTY.
void columnFooterMembers(Members& c) { c.property("FormulaValue", "Double"); }

void scrollBarMembers(Members& c)
{
    c.method("function IsFirst: Boolean", isFirst);
    c.method("function IsLast: Boolean", isLast);
    // BeginUpdate, EndUpdate and Expand only bring the bar up to date with the view.
    c.method("procedure BeginUpdate", layOut);
    c.method("procedure EndUpdate", layOut);
    c.method("procedure Expand(Shrink: Boolean = False)", layOut);
    c.method("procedure First", first);
    c.method("procedure Last", last);
    c.method("procedure MoveBy(Distance: Integer)", moveBy);
    c.method("procedure Next", next);
    c.method("procedure Prior", prior);
    c.method("procedure PageDown", pageDown);
    c.method("procedure PageUp", pageUp);
    // The largeChange set here replaces any earlier LargeChange value.
    c.method("procedure SetValues(AMax, APageSize, ALargeChange: Integer)", setValues);
    c.property("AutoHide", "Boolean", autoHide, setAutoHide);
    c.property("Enabled", "Boolean", barEnabled, setBarEnabled);
    c.property("ManualScroll", "Boolean", manualScroll, setManualScroll);
    c.property("Visible", "Boolean", barVisible, setBarVisible);
    c.property("Max", "Integer", barMax, setBarMax);
    c.property("Min", "Integer", barMin, setBarMin);
    c.property("PageSize", "Integer", pageSize, setPageSize);
    c.property("Position", "Integer", position, setPosition);
    c.property("LargeChange", "Integer", largeChange, setLargeChange);
    c.property("SmallChange", "Integer", smallChange, setSmallChange);
    c.readOnly("BarFlag", "Integer", barFlag);
    c.readOnly("OldPosition", "Integer", oldPosition);
}

// A check box column adds only an OnChange event.
void checkBoxColumnMembers(Members& c) { c.event("OnChange", "TfsNotifyEvent"); }

// ChildCount, HasChildren, Expanded and Shown are read-only; the other row properties take writes,
// and only ID's write reaches the grid.
void rowMembers(Members& c)
{
    c.method("procedure AddChild", addChild);
    c.method("procedure DeleteChild", deleteChild);
    c.readOnly("ChildCount", "Integer", readRow<rowChildCount>);
    c.readOnly("Expanded", "Boolean", readRow<rowExpanded>);
    c.readOnly("HasChildren", "Boolean", readRow<rowHasChildren>);
    c.readOnly("Shown", "Boolean", readRow<rowShownNow>);
    // ID writes go into the grid's row; the other setters stay in the row object.
    c.property("ID", "Integer", readRow<rowId>, setRowId);
    c.property("ImageIndex", "Integer", readRow<rowImageIndex>, setRowImageIndex);
    c.property("Level", "Integer", readRow<rowLevel>, setRowLevel);
    c.property("RowHeight", "Integer", readRow<rowRowHeight>, setRowRowHeight);
    c.property("ParentRow", "TRow", readRow<rowParentRow>, setRowParentRow);
    c.property("Selected", "boolean", readRow<rowSelected>, setRowSelected);
}

} // namespace kestro::api

#include "GridMembers.moc"
