/*
 * Publishes a grid view to scripts: it declares the members of the grid, tree, row, cell, column,
 * column list and scroll bar, and answers them in branch functions for the three dispatchers.
 * Rows, cells and columns reach scripts as small QObject proxies holding the grid and an index;
 * together with the column list they live under one GridApiObjects child of the grid and are
 * reused by position, and QPointer entries let a freed proxy be made again. Row and cell proxies
 * keep the index they were made with, while column proxies are renumbered when a script moves a
 * column through Index. Indexes are checked against the model on each call, and a bad one raises
 * EListError. The file also writes the grid as delimited text or HTML and appends rows read from
 * delimited text.
 */
#include "script/api/ApiGrid.h"

#include "controls/TdbStringGridEx.h"
#include "controls/TdbTreeView.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/GridView.h"
#include "platform/pascal/binding/Binding.h"
#include "script/Dispatch.h"
#include "script/Registration.h"

#include <QFile>
#include <QHeaderView>
#include <QPointer>
#include <QScrollBar>
#include <QStringConverter>
#include <QStringDecoder>
#include <QTextStream>

#include <optional>

namespace kestro::api {

// A row as scripts see it through Row[]: the grid's row by index, with the
// values a script wrote kept here, apart from the grid's own rows, so a
// write never makes the view see a row that does not exist.
class TRow : public QObject {
    Q_OBJECT
public:
    TRow(grid::GridView* g, QObject* owner, int row) : QObject(owner), grid(g), row(row) {}
    grid::GridView* grid;
    int row;
    // AddChild adds one and DeleteChild takes one away; rowGet adds the result to the row's real
    // child count.
    int childDelta = 0;
    // Once written, each value overrides what rowGet would read from the model or view; a value
    // never written falls back to the grid's own.
    std::optional<int> id, imageIndex, level, rowHeight, parentRow;
    std::optional<bool> selected;
};

// A cell as scripts see it through Cell[]: values and looks go to the
// grid's cell; only its tag and object reference are kept here.
class TCell : public QObject {
    Q_OBJECT
public:
    TCell(grid::GridView* g, QObject* owner, int col, int row) : QObject(owner), grid(g), col(col), row(row) {}
    grid::GridView* grid;
    int col, row;
    // Tag and ObjectReference live only in this object, so a cell object made again after being
    // freed starts with both at 0.
    int tag = 0, objectReference = 0;
};

// A scroll bar of the grid as scripts see it: the view's own bar, with the
// step sizes of Next/Prior and PageDown/PageUp kept here.
class TNxScrollBar : public QObject {
    Q_OBJECT
public:
    // The owner passed in is the grid view itself, which is why layOut can find the view through
    // parent().
    TNxScrollBar(QScrollBar* bar, bool vertical, QObject* owner) : QObject(owner), bar(bar), vertical(vertical) {}
    QPointer<QScrollBar> bar;
    bool vertical;
    bool autoHide = true, manualScroll = false;
    // SmallChange and LargeChange are kept here and used by Next/Prior and PageDown/PageUp; the
    // bar's own steps are not consulted.
    int smallChange = 1, largeChange = 10, oldPosition = 0;

    // Rows a script just added reach the bar's range only once the view is
    // laid out, which Qt otherwise leaves to the next pass of the event loop.
    void layOut()
    {
        // doItemsLayout runs the view's pending layout now, so the bar's range already counts rows
        // added during this script call.
        if (auto* view = qobject_cast<QAbstractItemView*>(parent())) view->doItemsLayout();
    }

    void moveTo(int v)
    {
        if (!bar) return;
        // OldPosition records the value before each move; QScrollBar::setValue then keeps the new
        // value within minimum to maximum.
        oldPosition = bar->value();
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
public:
    TNxCustomColumn(grid::GridView* g, QObject* owner, int col) : QObject(owner), grid(g), col(col) {}
    grid::GridView* grid;
    int col;

    // A column deleted since the script took it reads as empty and takes no
    // writes: these are reached from the meta-object, which no error may cross.
    bool alive() const { return col >= 0 && col < grid->gridModel()->ColumnCount(); }
    // For a column that no longer exists, a static blank is reset and returned, so reads give
    // default values and anything written to it is wiped by the next call.
    grid::GridColumn& column() const
    {
        static grid::GridColumn gone;
        gone = grid::GridColumn();
        return alive() ? grid->gridModel()->column(col) : gone;
    }
    QObject* Header();
    QObject* Footer();
    // A deleted column reads as 0 wide.
    int Width() const { return alive() ? grid->columnWidth(col) : 0; }
    void setWidth(int w) { if (alive()) grid->setColumnWidth(col, w); }
    // A column counts as visible only when the model marks it visible and the view does not hide
    // it.
    bool Visible() const { return alive() && column().visible && !grid->isColumnHidden(col); }
    void setVisible(bool v)
    {
        if (!alive()) return;
        // The view also keeps a denied column hidden, whatever the script asks for.
        column().visible = v;
        grid->setColumnHidden(col, !v || column().denied);
    }
    // -1 tells the script that the column has been deleted.
    int Index() const { return alive() ? col : -1; }
    // Moves the column, by index and on screen.
    void setIndex(int v);
    // The screen position: where the header shows the column.
    int Position() const { return alive() ? grid->header()->visualIndex(col) : -1; }
    // v is a screen position; a value outside the column count is ignored. The section moves from
    // its current screen place to v, and its index stays the same.
    void setPosition(int v)
    {
        if (alive() && v >= 0 && v < grid->gridModel()->ColumnCount())
            grid->header()->moveSection(grid->header()->visualIndex(col), v);
    }
    int Color() const { return column().color; }
    void setColor(int v) { if (alive()) grid->gridModel()->setColumnColor(col, v); }

// Each text property reads and writes the model's column field directly; neither the model nor the
// view is notified of a change.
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
    explicit TColumnHeader(TNxCustomColumn* c) : QObject(c), owner(c) {}
    TNxCustomColumn* owner;
    // Reading through the owner's column() means that a deleted column's caption reads as empty.
    QString Caption() const { return owner->column().caption; }
    void setCaption(const QString& v)
    {
        if (!owner->alive()) return;
        owner->column().caption = v;
        // The model is told which column changed, so the header can show the new caption.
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
    double FormulaValue() const
    {
        double v = 0;
        // 0 both for a deleted column and when footerValue reports that it has no value.
        return owner->alive() && owner->grid->gridModel()->footerValue(owner->col, v) ? v : 0;
    }
    // Shown in the footer until the footers are calculated again.
    void setFormulaValue(double v)
    {
        if (!owner->alive()) return;
        // The written value lasts until CalculateFooter clears it for columns that have a formula.
        owner->column().footerSet = v;
        owner->grid->updateFooters();
    }
};

QObject* TNxCustomColumn::Header()
{
    // Made on the first read and kept as a direct child, so every later read returns the same
    // header object.
    auto* h = findChild<TColumnHeader*>(QString(), Qt::FindDirectChildrenOnly);
    return h ? h : new TColumnHeader(this);
}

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
    TNxColumns(grid::GridView* g, QObject* owner) : QObject(owner), grid(g) {}
    grid::GridView* grid;
    // Count reads the model at each access, so it always matches the current column count.
    int Count() const { return grid->gridModel()->ColumnCount(); }
    QObject* LastAdded() const;
};

namespace {

QString s(const char* t) { return QString::fromLatin1(t); }
Variant objectResult(QObject* o) { return o ? Variant(int(HandleTable::instance().add(o))) : Variant(0); }

const Variant& arg(const ApiCall& c, int i)
{
    static const Variant none;
    return i < c.params.size() ? c.params[i] : none;
}

[[noreturn]] void indexError(int i)
{
    // The text names the bad index, for example "List index out of bounds (7)".
    throw pascal::ScriptError(QStringLiteral("EListError"), QStringLiteral("List index out of bounds (%1)").arg(i));
}

grid::GridModel& model(grid::GridView& g) { return *g.gridModel(); }

int checkedRow(grid::GridView& g, int r)
{
    // Rows run from 0 to RowCount-1; anything else raises EListError before the caller can use the
    // index.
    if (r < 0 || r >= model(g).RowCount()) indexError(r);
    return r;
}

int checkedColumn(grid::GridView& g, int c)
{
    if (c < 0 || c >= model(g).ColumnCount()) indexError(c);
    return c;
}

// A scan over every row, with children in index order; a grid that is not a tree has no children.
QList<int> childrenOf(grid::GridModel& m, int r)
{
    QList<int> out;
    if (!m.isTree()) return out;
    for (int i = 0; i < m.RowCount(); ++i)
        if (m.rowParent(i) == r) out << i;
    return out;
}

int descendantCount(grid::GridModel& m, int r)
{
    int n = 0;
    // Counts every level. Example: a row with two children, one of which has three children of its
    // own, has 2 + 3 = 5 descendants.
    for (int child : childrenOf(m, r)) n += 1 + descendantCount(m, child);
    return n;
}

int sibling(grid::GridModel& m, int r, int step)
{
    // In a grid that is not a tree, every row counts as a sibling of every other.
    const int parent = m.isTree() ? m.rowParent(r) : -1;
    // Steps from the row in the given direction until a row with the same parent turns up; -1 when
    // the start or end of the grid comes first.
    for (int i = r + step; i >= 0 && i < m.RowCount(); i += step)
        if (!m.isTree() || m.rowParent(i) == parent) return i;
    return -1;
}

// The view lists a tree's rows as shown, so a row's place there is not its
// index; -1 for a row under a collapsed one.
int viewRow(grid::GridView& g, int r)
{
    grid::GridModel& m = model(g);
    if (!m.isTree()) return r;
    // indexOfRow gives the row's place among the shown rows; a row under a collapsed one has no
    // such place.
    return m.rowShown(r) ? m.indexOfRow(r).row() : -1;
}

bool rowHidden(grid::GridView& g, int r)
{
    const int v = viewRow(g, r);
    // A row under a collapsed parent has no view row and so does not count as hidden here;
    // rowShown covers both cases.
    return v >= 0 && g.isRowHidden(v, QModelIndex());
}

bool rowShown(grid::GridView& g, int r)
{
    // Shown means the model can reach the row through expanded parents and the view does not hide
    // it.
    return model(g).rowShown(r) && !rowHidden(g, r);
}

// The row and cell objects a grid handed to scripts, found by position
// in one lookup however many a script touched.
class GridApiObjects : public QObject {
public:
    using QObject::QObject;
    // a script may free one; it is made again on the next use
    QHash<int, QPointer<TRow>> rows;
    // Cell objects are keyed by (column, row).
    QHash<QPair<int, int>, QPointer<TCell>> cells;
    QHash<int, QPointer<TNxCustomColumn>> columns;
    QPointer<TNxColumns> columnList;
};

GridApiObjects& apiObjects(grid::GridView& g)
{
    // The holder is found by this object name among the grid's direct children; only this function
    // makes a child with that name, which is what allows the static_cast.
    static const QString name = QStringLiteral("__scriptObjects");
    auto* o = static_cast<GridApiObjects*>(g.findChild<QObject*>(name, Qt::FindDirectChildrenOnly));
    if (!o) {
        // As a child of the grid, the holder and every proxy under it are freed together with the
        // grid.
        o = new GridApiObjects(&g);
        o->setObjectName(name);
    }
    return *o;
}

TRow* rowObject(grid::GridView& g, int r)
{
    GridApiObjects& objects = apiObjects(g);
    // operator[] adds an empty entry for a new index; an entry whose object has been freed reads
    // as null, so a new object is made in its place.
    QPointer<TRow>& row = objects.rows[r];
    if (!row) row = new TRow(&g, &objects, r);
    return row;
}

TCell* cellObject(grid::GridView& g, int c, int r)
{
    GridApiObjects& objects = apiObjects(g);
    QPointer<TCell>& cell = objects.cells[qMakePair(c, r)];
    // Cells that are never touched get no object.
    if (!cell) cell = new TCell(&g, &objects, c, r);
    return cell;
}

TNxCustomColumn* columnObject(grid::GridView& g, int c)
{
    GridApiObjects& objects = apiObjects(g);
    QPointer<TNxCustomColumn>& column = objects.columns[c];
    if (!column) column = new TNxCustomColumn(&g, &objects, c);
    return column;
}

TNxColumns* columnsObject(grid::GridView& g)
{
    GridApiObjects& objects = apiObjects(g);
    // One column list per grid, made on first read.
    if (!objects.columnList) objects.columnList = new TNxColumns(&g, &objects);
    return objects.columnList;
}

TNxScrollBar* scrollBarObject(grid::GridView& g, bool vertical)
{
    // Scroll-bar objects are direct children of the grid, told apart by orientation, with at most
    // one of each.
    for (TNxScrollBar* b : g.findChildren<TNxScrollBar*>(Qt::FindDirectChildrenOnly))
        if (b->vertical == vertical) return b;
    // Made on first use, wrapping the view's own vertical or horizontal bar.
    return new TNxScrollBar(vertical ? g.verticalScrollBar() : g.horizontalScrollBar(), vertical, &g);
}

QList<int> visibleColumns(grid::GridView& g)
{
    QList<int> out;
    // A column counts as visible when the model marks it visible, it is not denied and the view
    // does not hide it; the HTML export uses this list.
    for (int c = 0; c < model(g).ColumnCount(); ++c)
        if (model(g).column(c).visible && !model(g).column(c).denied && !g.isColumnHidden(c)) out << c;
    return out;
}

// The text the model shows for the cell, as opposed to its raw value.
QString cellText(grid::GridView& g, int c, int r) { return model(g).cellText(c, r); }

// The first character of a separator argument; an empty text gives the default.
QChar firstChar(const Variant& v, QChar def)
{
    const QString t = v.toString();
    // Only the first character counts: ";x" gives ';', and an empty text gives the default.
    return t.isEmpty() ? def : t[0];
}

} // namespace

void TNxCustomColumn::setIndex(int v)
{
    const int from = col;
    // An index out of range, the same index or a deleted column changes nothing.
    if (!alive() || v < 0 || v >= grid->gridModel()->ColumnCount() || v == from) return;
    grid->moveColumn(from, v);
    // the column objects scripts hold follow their columns
    GridApiObjects& objects = apiObjects(*grid);
    QHash<int, QPointer<TNxCustomColumn>> moved;
    for (auto it = objects.columns.cbegin(); it != objects.columns.cend(); ++it) {
        // The keys shift as the column list does. Example: moving column 1 to 3 makes key 1 into 3
        // and keys 2 and 3 into 1 and 2, while 0 and keys past 3 stay; moving 3 to 1 shifts keys 1
        // and 2 up by one.
        int k = it.key();
        if (k == from) k = v;
        else if (from < k && k <= v) --k;
        else if (v <= k && k < from) ++k;
        // Live objects learn their new index; freed entries are carried over as they are and get
        // made again on their next use.
        if (it.value()) it.value()->col = k;
        moved.insert(k, it.value());
    }
    // The remapping is a one-to-one renumbering, so no two entries end up on the same key.
    objects.columns = std::move(moved);
}

QObject* TNxColumns::LastAdded() const
{
    // The column with the highest index; null when the grid has no columns.
    const int n = grid->gridModel()->ColumnCount();
    return n > 0 ? columnObject(*grid, n - 1) : nullptr;
}

// ---------------------------------------------------------------- files

void saveGridText(grid::GridView& g, const QString& fileName, QChar separator, QChar multiLine)
{
    QFile f(fileName);
    // The file is created or emptied before any row is written; a failure raises EFCreateError
    // with Qt's reason.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw pascal::ScriptError(QStringLiteral("EFCreateError"),
                                  QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, f.errorString()));
    QString out;
    grid::GridModel& m = model(g);
    // Every row and column is written, hidden ones included, using the raw values rather than the
    // text cellText shows.
    for (int r = 0; r < m.RowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m.ColumnCount(); ++c) {
            QString t = m.cell(c, r).toString();
            // CR LF is replaced first so that it becomes a single marker rather than two. Example:
            // "a\r\nb" with the default '|' becomes "a|b".
            t.replace(QStringLiteral("\r\n"), QString(multiLine)).replace(u'\n', multiLine).replace(u'\r', multiLine);
            // A field holding the separator or a quote is quoted, with each quote doubled: a"b,c
            // becomes "a""b,c".
            if (t.contains(separator) || t.contains(u'"')) t = u'"' + QString(t).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
            cells << t;
        }
        // Every row ends with CR LF, the last one included.
        out += cells.join(separator) + QStringLiteral("\r\n");
    }
    // The whole text is encoded as UTF-16 little-endian, starting with a byte-order mark.
    QStringEncoder enc(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    const QByteArray bytes = enc.encode(out);
    // A short write or a flush that fails raises EWriteError.
    if (f.write(bytes) != bytes.size() || !f.flush())
        throw pascal::ScriptError(QStringLiteral("EWriteError"),
                                  QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, f.errorString()));
}

namespace {
QStringList splitLine(const QString& line, QChar sep)
{
    QStringList out;
    QString cur;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar ch = line[i];
        if (quoted) {
            // Inside quotes, a doubled quote stands for one quote character.
            if (ch == u'"' && i + 1 < line.size() && line[i + 1] == u'"') { cur += u'"'; ++i; }
            else if (ch == u'"') quoted = false;
            else cur += ch;
        } else if (ch == u'"' && cur.isEmpty()) {
            // A quote opens a quoted field only at the start of a field; anywhere else it is an
            // ordinary character.
            quoted = true;
        } else if (ch == sep) {
            // Outside quotes the separator ends a field; inside quotes it is kept as text.
            out << cur;
            cur.clear();
        } else {
            cur += ch;
        }
    }
    // The last field is always added: an empty line gives one empty field, and "a," gives "a" and
    // an empty field.
    out << cur;
    return out;
}
} // namespace

void loadGridText(grid::GridView& g, const QString& fileName, QChar separator, QChar multiLine, int startRow)
{
    QFile f(fileName);
    // A file that cannot be opened raises EFOpenError and the grid stays as it was.
    if (!f.open(QIODevice::ReadOnly))
        throw pascal::ScriptError(QStringLiteral("EFOpenError"),
                                  QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, f.errorString()));
    const QByteArray bytes = f.readAll();
    // Uses the encoding Qt recognises in the data, so files written by saveGridText read back;
    // UTF-8 when none is recognised.
    auto enc = QStringConverter::encodingForData(bytes);
    QStringDecoder dec(enc.value_or(QStringConverter::Utf8));
    QString text = dec.decode(bytes);
    // Removes a byte-order mark that the decoder left at the start of the text.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    QStringList lines = text.split(u'\n');
    // A file ending in a line break would otherwise add one empty row at the end.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    grid::GridModel& m = model(g);
    // StartRow lines are skipped, for example a header line; a negative value counts as 0.
    for (int i = qMax(0, startRow); i < lines.size(); ++i) {
        QString line = lines[i];
        // Lines ending in CR LF lose the CR here, after the split on LF.
        if (line.endsWith(u'\r')) line.chop(1);
        const QStringList cells = splitLine(line, separator);
        // Every line adds a new row at the end; the rows already in the grid stay.
        const int r = m.insertRow(m.RowCount());
        // Fields beyond the column count are dropped, and columns without a field stay empty; the
        // multi-line character turns back into line breaks.
        for (int c = 0; c < m.ColumnCount() && c < cells.size(); ++c)
            m.setCellText(c, r, QString(cells[c]).replace(multiLine, u'\n'));
    }
}

void saveGridHtml(grid::GridView& g, const QString& fileName, int settings)
{
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw pascal::ScriptError(QStringLiteral("EFCreateError"),
                                  QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, f.errorString()));
    grid::GridModel& m = model(g);
    // One list of columns serves the header, the body and the footer, so their cells line up.
    const QList<int> cols = visibleColumns(g);
    auto esc = [](const QString& t) { return t.toHtmlEscaped(); };
    QString h = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\"/>\n");
    // The settings are the bits that nextGridCall builds from SaveToHtml's boolean parameters.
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
        // Without AllRows, rows that are hidden or under a collapsed parent are left out.
        if (!(settings & hsAllRows) && !rowShown(g, r)) continue;
        h += QStringLiteral("<tr>");
        // Line breaks become <br/> after escaping, so the tag is not escaped itself.
        for (int c : cols) h += QStringLiteral("<td>%1</td>").arg(esc(cellText(g, c, r)).replace(u'\n', QStringLiteral("<br/>")));
        h += QStringLiteral("</tr>\n");
    }
    h += QStringLiteral("</tbody>\n");
    if (settings & hsSaveFooter) {
        h += QStringLiteral("<tfoot><tr>");
        for (int c : cols) h += QStringLiteral("<td>%1</td>").arg(esc(m.footerText(c)));
        h += QStringLiteral("</tr></tfoot>\n");
    }
    h += QStringLiteral("</table>\n</body>\n</html>\n");
    // Written as UTF-8, matching the charset declared in the head.
    const QByteArray bytes = h.toUtf8();
    if (f.write(bytes) != bytes.size() || !f.flush())
        throw pascal::ScriptError(QStringLiteral("EWriteError"),
                                  QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, f.errorString()));
}

// ---------------------------------------------------------------- registration

void nextGridMembers(pascal::BoundClass& c)
{
    // Registered without a handler; construction goes through the engine's default path.
    c.addConstructor(s("constructor Create(AOwner:TComponent)"));
    for (const char* m : {
             "procedure Free", "procedure SetFocus", "function CanFocus: boolean", "function Focused: boolean",
             "procedure ScrollToRow(Index: Integer)", "function AddRow(Count: Integer = 1): Integer",
             "procedure InsertRow(Pos: Integer; Count: Integer = 1)", "procedure DeleteRow(Index: Integer)",
             "procedure ClearRows", "function dbUpdate: string",
             "procedure LoadFromTextFile(const FileName: String; Separator: Char = ','; MultiLineSeparator: Char = '|'; StartRow: Integer = 0)",
             "procedure SaveToTextFile(const FileName: String; Separator: Char = ','; MultiLineSeparator: Char = '|')",
             "procedure BeginUpdate", "procedure EndUpdate", "procedure CalculateFooter(VisibleOnly: Boolean = False)",
             "function dbIndexToID (index: integer): integer", "procedure BestFitColumns(BestFitMode: TBestFitMode = bfCells)",
             "procedure BestFitRow(const Index: Integer)", "procedure dbSQLExecute",
             "procedure SaveToHtml(FileName: String; SaveHeaders: boolean = True; AllRows: boolean = False; CreateStyleSheet: boolean = True; SaveFooter: boolean = False; SaveCaption: boolean = False)",
             "procedure SelectAll", "procedure Refresh", "function GetRowAtPos(X, Y: Integer): Integer",
             "function GetColumnAtPos(X, Y: Integer): TNxCustomColumn",
             "procedure SortColumn(AColumn: TNxCustomColumn; Asending: Boolean)",
             "procedure AddChildRow(const Index: Integer; Position: TChildRowPosition)",
             "function ExportToExcel(FileName: string = ''; ExcelVisible: boolean = True; FirsRowColumns: boolean = True): Variant",
             "procedure MoveRow(FromPos, ToPos: Integer)", "procedure SwapRows(FromPos, ToPos: Integer)",
             "procedure SelectRange(FromRow, ToRow: Integer; Value: Boolean)"})
        c.addMethod(s(m));
    const char* const props[][3] = {
        {"VisibleRows", "Integer", "ro"}, {"FixedCols", "Integer", ""}, {"RowCount", "Integer", ""},
        {"SelectedRow", "Integer", ""}, {"SelectedColumn", "Integer", ""}, {"SelectedCount", "Integer", "ro"},
        {"Parent", "TWinControl", ""}, {"Canvas", "TCanvas", "ro"}, {"ClientWidth", "Integer", ""},
        {"ClientHeight", "Integer", ""}, {"VertScrollBar", "TNxScrollBar", "ro"}, {"HorzScrollBar", "TNxScrollBar", "ro"},
        {"SortedColumn", "TNxCustomColumn", "ro"}, {"LastAddedRow", "Integer", "ro"}, {"Columns", "TNxColumns", "ro"},
    };
    // A third entry of "ro" marks a property read-only; an empty one makes it writable.
    for (const auto& p : props) c.addProperty(s(p[0]), s(p[1]), p[2][0] == 0);
    // Cells and Cell take the column first and the row second, as nextGridCall reads them.
    c.addIndexProperty(s("Cells"), s("Integer, Integer"), s("string"));
    c.addIndexProperty(s("Cell"), s("Integer, Integer"), s("TCell"));
    c.addIndexProperty(s("RowHeight"), s("Integer"), s("Integer"));
    c.addIndexProperty(s("Selected"), s("Integer"), s("Boolean"));
    c.addIndexProperty(s("Row"), s("Integer"), s("TRow"));
    c.addIndexProperty(s("RowVisible"), s("Integer"), s("Boolean"));
    c.addIndexProperty(s("Expanded"), s("Integer"), s("Boolean"));
    nextGridEvents(c);
}

void dbStringGridExMembers(pascal::BoundClass& c)
{
    c.addEvent(s("OnMouseEnter"), s("TfsNotifyEvent"));
    c.addEvent(s("OnMouseLeave"), s("TfsNotifyEvent"));
    c.addEvent(s("OnKeyUp"), s("TfsKeyEvent"));
    c.addEvent(s("OnKeyDown"), s("TfsKeyEvent"));
}

void dbTreeViewMembers(pascal::BoundClass& c)
{
    for (const char* m : {
             "procedure CollapseAll", "function dbIndexToID (index: integer): integer", "procedure DeleteRecord (id: integer)",
             "procedure ExpandAll", "procedure ExpandNode(Index: integer)",
             "function GetChildCount(const Index: Integer; Recurse: Boolean = True): Integer",
             "function GetFirstChild(const Index: Integer): Integer", "function GetLastChild(const Index: Integer): Integer",
             "function GetNextSibling(const Index: Integer): Integer", "function GetPrevSibling(const Index: Integer): Integer",
             "function GetParent(const Index: Integer): Integer", "function GetLevel(const Index: Integer): Integer",
             "function HasChildren(const Index: Integer): Boolean"})
        c.addMethod(s(m));
}

void cellMembers(pascal::BoundClass& c)
{
    const char* const props[][2] = {
        {"Color", "TColor"}, {"TextColor", "TColor"}, {"FontStyle", "TFontStyles"}, {"ObjectReference", "TObject"},
        {"Tag", "integer"}, {"AsBoolean", "boolean"}, {"AsDateTime", "TDateTime"}, {"AsFloat", "double"},
        {"AsInteger", "integer"}, {"AsString", "string"}, {"Hint", "string"}, {"Empty", "boolean"},
    };
    // Every cell property is declared read-write; cellGet and cellSet answer them.
    for (const auto& p : props) c.addProperty(s(p[0]), s(p[1]));
}

void customColumnMembers(pascal::BoundClass& c)
{
    c.addProperty(s("Color"), s("TColor"));
    c.addProperty(s("Index"), s("Integer"));
    // SlideWidth is read-only and reads the same value as Width.
    c.addProperty(s("SlideWidth"), s("Integer"), false);
}

void columnsMembers(pascal::BoundClass& c)
{
    for (const char* m : {"procedure Delete(index: integer)", "function InsertGraphicColumn(Pos: Integer): TNxCustomColumn",
                          "function InsertCheckBoxColumn(Pos: Integer): TNxCustomColumn",
                          "function InsertTreeColumn(Pos: Integer): TNxCustomColumn", "procedure Clear",
                          "procedure Add(Source: TNxCustomColumn): TNxCustomColumn"})
        c.addMethod(s(m));
    // Reading Columns[i] reaches columnsCall as ITEM.GET.
    c.addDefaultProperty(s("Item"), s("Integer"), s("TNxCustomColumn"));
    c.addProperty(s("Count"), s("Integer"), false);
    c.addProperty(s("LastAdded"), s("TNxCustomColumn"), false);
}

void columnFooterMembers(pascal::BoundClass& c) { c.addProperty(s("FormulaValue"), s("Double")); }

void scrollBarMembers(pascal::BoundClass& c)
{
    for (const char* m : {"function IsFirst: Boolean", "function IsLast: Boolean", "procedure BeginUpdate", "procedure EndUpdate",
                          "procedure Expand(Shrink: Boolean = False)", "procedure First", "procedure Last",
                          "procedure MoveBy(Distance: Integer)", "procedure Next", "procedure Prior", "procedure PageDown",
                          "procedure PageUp", "procedure SetValues(AMax, APageSize, ALargeChange: Integer)"})
        c.addMethod(s(m));
    // AutoHide and ManualScroll are only kept in the scroll-bar object; Enabled and Visible act on
    // the real bar.
    for (const char* p : {"AutoHide", "Enabled", "ManualScroll", "Visible"}) c.addProperty(s(p), s("Boolean"));
    for (const char* p : {"Max", "Min", "PageSize", "Position", "LargeChange", "SmallChange"}) c.addProperty(s(p), s("Integer"));
    c.addProperty(s("BarFlag"), s("Integer"), false);
    // BarFlag reads 1 for the vertical bar and 0 for the horizontal one.
    c.addProperty(s("OldPosition"), s("Integer"), false);
}

void checkBoxColumnMembers(pascal::BoundClass& c) { c.addEvent(s("OnChange"), s("TfsNotifyEvent")); }

void treeNodeMembers(pascal::BoundClass& c)
{
    c.addMethod(s("procedure Expand(Recurse: Boolean)"));
    c.addMethod(s("procedure DeleteChildren"));
    c.addMethod(s("function getFirstChild: TTreeNode"));
    c.addProperty(s("Selected"), s("Boolean"));
}

void rowMembers(pascal::BoundClass& c)
{
    c.addMethod(s("procedure AddChild"));
    c.addMethod(s("procedure DeleteChild"));
    for (const char* p : {"ChildCount", "Expanded", "HasChildren", "Shown"})
        c.addProperty(s(p), s(qstrcmp(p, "ChildCount") == 0 ? "Integer" : "Boolean"), false);
    for (const char* p : {"ID", "ImageIndex", "Level", "RowHeight"}) c.addProperty(s(p), s("Integer"));
    c.addProperty(s("ParentRow"), s("TRow"));
    c.addProperty(s("Selected"), s("boolean"));
}

// ---------------------------------------------------------------- CallMethod

void nextGridCall(ApiCall& c)
{
    auto* g = qobject_cast<grid::GridView*>(c.object);
    if (!g) return;
    grid::GridModel& m = model(*g);
    // Null for a plain grid view; the database members (dbUpdate, dbSQLExecute, ExportToExcel)
    // then do nothing.
    auto* data = qobject_cast<TdbStringGridEx*>(g);
    // Free deletes the grid and returns at once, so no later branch touches it; the proxies under
    // it go with it.
    if (c.is("FREE")) {
        delete g;
        c.object = nullptr;
        return;
    }
    if (c.is("SETFOCUS")) g->setFocus(Qt::OtherFocusReason);
    if (c.is("CANFOCUS")) c.result = Variant(g->isVisible() && g->isEnabled());
    if (c.is("FOCUSED")) c.result = Variant(g->hasFocus());
    // An index out of range raises EListError before the view scrolls.
    if (c.is("SCROLLTOROW")) g->scrollTo(m.indexOfRow(checkedRow(*g, arg(c, 0).toInt())));
    if (c.is("ADDROW")) {
        // Count defaults to 1. Example: on a grid of 5 rows, AddRow(3) adds rows 5, 6 and 7 and
        // returns 7; a count of 0 or less adds nothing and returns -1.
        const int n = c.params.isEmpty() ? 1 : arg(c, 0).toInt();
        int last = -1;
        for (int i = 0; i < n; ++i) last = m.insertRow(m.RowCount());
        c.result = Variant(last);
    }
    if (c.is("INSERTROW")) {
        const int pos = arg(c, 0).toInt();
        // Pos may equal RowCount, which appends; all Count rows are inserted at the same position.
        if (pos < 0 || pos > m.RowCount()) indexError(pos);
        const int n = c.params.size() > 1 ? arg(c, 1).toInt() : 1;
        for (int i = 0; i < n; ++i) m.insertRow(pos);
    }
    if (c.is("DELETEROW")) m.deleteRow(checkedRow(*g, arg(c, 0).toInt()));
    if (c.is("CLEARROWS")) m.clearRows();
    if (c.is("DBUPDATE") && data) {
        // the statement comes back also when running it failed
        if (auto* tree = qobject_cast<TdbTreeView*>(data)) c.result = Variant(tree->dbExecute());
        else c.result = Variant(data->dbExecute(-1));
    }
    if (c.is("DBSQLEXECUTE") && data) data->dbSQLExecute(-1);
    // Gives the record id of a checked row index.
    if (c.is("DBINDEXTOID")) c.result = Variant(m.rowId(checkedRow(*g, arg(c, 0).toInt())));
    if (c.is("EXPORTTOEXCEL") && data)
        c.result = Variant(data->ExportToExcel(arg(c, 0).toString(), c.params.size() > 1 ? arg(c, 1).toBool() : true,
                                               c.params.size() > 2 ? arg(c, 2).toBool() : true));
    if (c.is("LOADFROMTEXTFILE"))
        loadGridText(*g, arg(c, 0).toString(), firstChar(arg(c, 1), u','), firstChar(arg(c, 2), u'|'), arg(c, 3).toInt());
    if (c.is("SAVETOTEXTFILE"))
        saveGridText(*g, arg(c, 0).toString(), firstChar(arg(c, 1), u','), firstChar(arg(c, 2), u'|'));
    if (c.is("SAVETOHTML")) {
        // each flag adds its member only when it is exactly True
        auto flag = [&](int i, bool def) { return (c.params.size() > i ? arg(c, i).toBool() : def); };
        int settings = 0;
        // With only FileName given, the settings are SaveHeaders and CreateStyleSheet, the two
        // flags whose default is True.
        if (flag(1, true)) settings |= hsSaveHeaders;
        if (flag(2, false)) settings |= hsAllRows;
        if (flag(3, true)) settings |= hsCreateStyleSheet;
        if (flag(4, false)) settings |= hsSaveFooter;
        if (flag(5, false)) settings |= hsSaveCaption;
        saveGridHtml(*g, arg(c, 0).toString(), settings);
    }
    if (c.is("BESTFITCOLUMNS")) g->bestFitColumns();
    // The view stops painting until EndUpdate; the setting is a single flag, so one EndUpdate ends
    // any number of BeginUpdate calls.
    if (c.is("BEGINUPDATE")) g->setUpdatesEnabled(false);
    if (c.is("ENDUPDATE")) g->setUpdatesEnabled(true);
    if (c.is("SELECTRANGE")) {
        // Both rows are checked, and their order does not matter: SelectRange(5, 2, True) selects
        // rows 2 to 5.
        const int from = checkedRow(*g, arg(c, 0).toInt()), to = checkedRow(*g, arg(c, 1).toInt());
        const QItemSelection range(m.indexOfRow(qMin(from, to)), m.indexOfRow(qMax(from, to)));
        // The Rows flag selects or deselects whole rows rather than single cells.
        g->selectionModel()->select(range, (arg(c, 2).toBool() ? QItemSelectionModel::Select : QItemSelectionModel::Deselect)
                                               | QItemSelectionModel::Rows);
    }
    if (c.is("CALCULATEFOOTER")) {
        // a footer value a script wrote gives way to the formula's
        for (int col = 0; col < m.ColumnCount(); ++col)
            if (m.column(col).footer != grid::FooterFormula::None) m.column(col).footerSet.reset();
        // Footers are recalculated after the values the scripts wrote have been dropped.
        g->updateFooters();
    }
    if (c.is("SELECTALL")) g->selectAll();
    // Refresh only repaints the viewport; it does not reload any data.
    if (c.is("REFRESH")) g->viewport()->update();
    if (c.is("GETCOLUMNATPOS")) {
        const QPoint at(arg(c, 0).toInt(), arg(c, 1).toInt());
        // X and Y are in viewport coordinates; a point outside the viewport or past the last
        // column gives 0.
        const int col = g->viewport()->rect().contains(at) ? g->header()->logicalIndexAt(at.x()) : -1;
        c.result = col >= 0 ? objectResult(columnObject(*g, col)) : Variant(0);
    }
    if (c.is("SORTCOLUMN")) {
        auto* column = qobject_cast<TNxCustomColumn*>(HandleTable::instance().object(arg(c, 0).toHandle()));
        // A column from another grid or one already deleted is ignored.
        if (column && column->grid == g && column->alive()) g->sortColumn(column->col, arg(c, 1).toBool());
    }
    // X and Y are in viewport coordinates.
    if (c.is("GETROWATPOS")) c.result = Variant(m.rowOf(g->indexAt(QPoint(arg(c, 0).toInt(), arg(c, 1).toInt()))));
    if (c.is("MOVEROW") || c.is("SWAPROWS")) {
        // the rows between shift; nothing a row holds is lost or left behind
        const int from = checkedRow(*g, arg(c, 0).toInt()), to = checkedRow(*g, arg(c, 1).toInt());
        c.is("MOVEROW") ? m.moveRow(from, to) : m.swapRows(from, to);
    }
    // Cells[col, row] is read as the displayed text, with the column checked before the row.
    if (c.is("CELLS.GET"))
        c.result = Variant(cellText(*g, checkedColumn(*g, arg(c, 0).toInt()), checkedRow(*g, arg(c, 1).toInt())));
    if (c.is("CELLS.SET"))
        m.setCellText(checkedColumn(*g, arg(c, 0).toInt()), checkedRow(*g, arg(c, 1).toInt()), arg(c, 2).toString());
    // Returns the same cell object for the same position, made on first use.
    if (c.is("CELL.GET"))
        c.result = objectResult(cellObject(*g, checkedColumn(*g, arg(c, 0).toInt()), checkedRow(*g, arg(c, 1).toInt())));
    if (c.is("ROW.GET")) c.result = objectResult(rowObject(*g, checkedRow(*g, arg(c, 0).toInt())));
    // Whether the row is among the view's selected rows.
    if (c.is("SELECTED.GET")) c.result = Variant(g->selectedRows().contains(checkedRow(*g, arg(c, 0).toInt())));
    if (c.is("SELECTED.SET")) {
        const int r = checkedRow(*g, arg(c, 0).toInt());
        g->selectionModel()->select(m.indexOfRow(r), (arg(c, 1).toBool() ? QItemSelectionModel::Select : QItemSelectionModel::Deselect)
                                                         | QItemSelectionModel::Rows);
    }
    // A row under a collapsed parent still reads as visible, because it has no view row to be
    // hidden.
    if (c.is("ROWVISIBLE.GET")) c.result = Variant(!rowHidden(*g, checkedRow(*g, arg(c, 0).toInt())));
    if (c.is("ROWVISIBLE.SET"))
        if (const int v = viewRow(*g, checkedRow(*g, arg(c, 0).toInt())); v >= 0)
            g->setRowHidden(v, QModelIndex(), !arg(c, 1).toBool());
    if (c.is("EXPANDED.GET")) c.result = Variant(g->isExpanded(m.indexOfRow(checkedRow(*g, arg(c, 0).toInt()))));
    if (c.is("EXPANDED.SET")) g->setExpanded(m.indexOfRow(checkedRow(*g, arg(c, 0).toInt())), arg(c, 1).toBool());
    // The row index is checked, then the view's row height is read.
    if (c.is("ROWHEIGHT.GET")) c.result = Variant(g->rowHeightAt(checkedRow(*g, arg(c, 0).toInt())));
    if (c.is("ROWHEIGHT.SET")) g->setRowHeightAt(checkedRow(*g, arg(c, 0).toInt()), arg(c, 1).toInt());
    if (c.is("BESTFITROW")) g->bestFitRow(checkedRow(*g, arg(c, 0).toInt()));
    // crFirst 0, crLast 1; a grid that is no tree has no child rows
    if (c.is("ADDCHILDROW")) m.insertChildRow(checkedRow(*g, arg(c, 0).toInt()), arg(c, 1).toInt() == 0);
}

void dbTreeViewCall(ApiCall& c)
{
    auto* g = qobject_cast<grid::GridView*>(c.object);
    if (!g) return;
    grid::GridModel& m = model(*g);
    auto* tree = qobject_cast<TdbTreeView*>(g);
    // A TdbTreeView uses its own CollapseAll and ExpandAll; a plain grid view uses the view's own.
    if (c.is("COLLAPSEALL")) tree ? tree->CollapseAll() : g->collapseAll();
    if (c.is("EXPANDALL")) tree ? tree->ExpandAll() : g->expandAll();
    if (c.is("EXPANDNODE")) {
        // The index is checked before either path runs.
        const int r = checkedRow(*g, arg(c, 0).toInt());
        if (tree) {
            tree->ExpandNode(r);
        } else {
            // the row's ancestors open so that it shows; the row keeps its state
            for (int p = m.rowParent(r); p >= 0; p = m.rowParent(p)) g->setExpanded(m.indexOfRow(p), true);
        }
    }
    // the record of that id and its descendants, whichever row is selected
    // and whether or not the tree shows it
    if (c.is("DELETERECORD") && tree) tree->DeleteRecord(arg(c, 0).toInt());
    // Every name that begins with GET goes through this block, so each of them checks its row
    // index first.
    if (c.name.startsWith(u"GET") || c.is("HASCHILDREN")) {
        const int r = checkedRow(*g, arg(c, 0).toInt());
        const QList<int> kids = childrenOf(m, r);
        // Recurse defaults to True and counts all descendants; False counts only direct children.
        // Example: two children, one with three of its own, gives 5 with recursion and 2 without.
        if (c.is("GETCHILDCOUNT"))
            c.result = Variant((c.params.size() > 1 && !arg(c, 1).toBool()) ? int(kids.size()) : descendantCount(m, r));
        // -1 when the row has no children.
        if (c.is("GETFIRSTCHILD")) c.result = Variant(kids.isEmpty() ? -1 : kids.first());
        if (c.is("GETLASTCHILD")) c.result = Variant(kids.isEmpty() ? -1 : kids.last());
        if (c.is("GETNEXTSIBLING")) c.result = Variant(sibling(m, r, 1));
        if (c.is("GETPREVSIBLING")) c.result = Variant(sibling(m, r, -1));
        // In a grid that is not a tree, every row reads -1 for its parent and 0 for its level.
        if (c.is("GETPARENT")) c.result = Variant(m.isTree() ? m.rowParent(r) : -1);
        if (c.is("GETLEVEL")) c.result = Variant(m.isTree() ? m.rowLevel(r) : 0);
        if (c.is("HASCHILDREN")) c.result = Variant(!kids.isEmpty());
    }
}

void columnsCall(ApiCall& c)
{
    auto* list = qobject_cast<TNxColumns*>(c.object);
    if (!list) return;
    grid::GridView& g = *list->grid;
    grid::GridModel& m = model(g);
    // Columns[i] checks the index and returns that column's object, made on first use.
    if (c.is("ITEM.GET")) c.result = objectResult(columnObject(g, checkedColumn(g, arg(c, 0).toInt())));
    if (c.is("DELETE")) m.removeColumn(checkedColumn(g, arg(c, 0).toInt()));
    // Clear removes every column from the model.
    if (c.is("CLEAR")) m.clearColumns();
    if (c.is("INSERTGRAPHICCOLUMN") || c.is("INSERTCHECKBOXCOLUMN") || c.is("INSERTTREECOLUMN")) {
        const int pos = arg(c, 0).toInt();
        // Pos may equal the column count, which appends.
        if (pos < 0 || pos > m.ColumnCount()) indexError(pos);
        grid::GridColumn col;
        col.kind = c.is("INSERTGRAPHICCOLUMN") ? grid::ColumnKind::Graphic
                   : c.is("INSERTCHECKBOXCOLUMN") ? grid::ColumnKind::CheckBox : grid::ColumnKind::Tree;
        // insertColumn returns the new column's index, and the new object is made for it.
        TNxCustomColumn* column = columnObject(g, m.insertColumn(pos, col));
        // The header is also moved so the new column appears at Pos on screen.
        column->setPosition(pos);
        c.result = objectResult(column);
    }
    if (c.is("ADD")) {
        auto* source = qobject_cast<TNxCustomColumn*>(HandleTable::instance().object(arg(c, 0).toHandle()));
        if (source && source->alive()) {
            const int width = source->Width();
            // The new column is built from the source column's settings; a source from another
            // grid is accepted.
            const int added = m.addColumn(source->column());
            // The source's width is copied only when it is above 0.
            if (width > 0) g.setColumnWidth(added, width);
            c.result = objectResult(columnObject(g, added));
        }
    }
}

void rowCall(ApiCall& c)
{
    auto* row = qobject_cast<TRow*>(c.object);
    if (!row) return;
    // Only the counter changes; the grid gains or loses no rows.
    if (c.is("ADDCHILD")) ++row->childDelta;
    if (c.is("DELETECHILD")) --row->childDelta;
}

// ---------------------------------------------------------------- GetProp

void nextGridGet(ApiCall& c)
{
    auto* g = qobject_cast<grid::GridView*>(c.object);
    if (!g) return;
    grid::GridModel& m = model(*g);
    if (c.is("ROWCOUNT")) c.result = Variant(m.RowCount());
    // Answered by the view's own selected row.
    if (c.is("SELECTEDROW")) c.result = Variant(g->selectedRow());
    // -1 when the view has no current cell.
    if (c.is("SELECTEDCOLUMN")) c.result = Variant(g->currentIndex().isValid() ? g->currentIndex().column() : -1);
    if (c.is("SELECTEDCOUNT")) c.result = Variant(int(g->selectedRows().size()));
    if (c.is("FIXEDCOLS")) c.result = Variant(g->FixedCols());
    if (c.is("CLIENTWIDTH")) c.result = Variant(g->viewport()->width());
    if (c.is("CLIENTHEIGHT")) c.result = Variant(g->viewport()->height());
    // Whole rows that fit the viewport. Example: 205 pixels with rows of 20 gives 10; a row size
    // of 0 gives 0.
    if (c.is("VISIBLEROWS")) c.result = Variant(g->RowSize() > 0 ? g->viewport()->height() / g->RowSize() : 0);
    if (c.is("LASTADDEDROW")) c.result = Variant(m.lastAddedRow());
    // The direct parent widget, unlike the nearest named ancestor that TdbEdit's Parent reads.
    if (c.is("PARENT")) c.result = objectResult(g->parentWidget());
    if (c.is("VERTSCROLLBAR")) c.result = objectResult(scrollBarObject(*g, true));
    if (c.is("COLUMNS")) c.result = objectResult(columnsObject(*g));
    // 0 when no column is sorted.
    if (c.is("SORTEDCOLUMN")) c.result = m.sortedColumn() >= 0 ? objectResult(columnObject(*g, m.sortedColumn())) : Variant(0);
    if (c.is("HORZSCROLLBAR")) c.result = objectResult(scrollBarObject(*g, false));
}

void scrollBarCall(ApiCall& c)
{
    auto* sb = qobject_cast<TNxScrollBar*>(c.object);
    // Calls on a scroll-bar object whose bar is gone do nothing.
    if (!sb || !sb->bar) return;
    // Each call lays the view out first, so minimum and maximum include rows added during this
    // script call.
    sb->layOut();
    QScrollBar* b = sb->bar;
    if (c.is("ISFIRST")) c.result = Variant(b->value() <= b->minimum());
    // IsLast compares against the maximum, which is the top of the range and not the last row.
    if (c.is("ISLAST")) c.result = Variant(b->value() >= b->maximum());
    if (c.is("FIRST")) sb->moveTo(b->minimum());
    if (c.is("LAST")) sb->moveTo(b->maximum());
    // Moves through moveTo, so OldPosition is updated and Qt keeps the value inside the range.
    if (c.is("MOVEBY")) sb->moveTo(b->value() + arg(c, 0).toInt());
    if (c.is("NEXT")) sb->moveTo(b->value() + sb->smallChange);
    if (c.is("PRIOR")) sb->moveTo(b->value() - sb->smallChange);
    // Page moves use the stored LargeChange, not the bar's page step.
    if (c.is("PAGEDOWN")) sb->moveTo(b->value() + sb->largeChange);
    if (c.is("PAGEUP")) sb->moveTo(b->value() - sb->largeChange);
    if (c.is("SETVALUES")) {
        b->setMaximum(arg(c, 0).toInt());
        b->setPageStep(arg(c, 1).toInt());
        // SetValues leaves the minimum as it is.
        sb->largeChange = arg(c, 2).toInt();
    }
}

void scrollBarGet(ApiCall& c)
{
    auto* sb = qobject_cast<TNxScrollBar*>(c.object);
    if (!sb || !sb->bar) return;
    sb->layOut();
    QScrollBar* b = sb->bar;
    if (c.is("AUTOHIDE")) c.result = Variant(sb->autoHide);
    if (c.is("ENABLED")) c.result = Variant(b->isEnabled());
    if (c.is("MANUALSCROLL")) c.result = Variant(sb->manualScroll);
    // True unless the bar was hidden explicitly; a bar whose window is not shown still reads true.
    if (c.is("VISIBLE")) c.result = Variant(!b->isHidden());
    if (c.is("MAX")) c.result = Variant(b->maximum());
    if (c.is("MIN")) c.result = Variant(b->minimum());
    if (c.is("PAGESIZE")) c.result = Variant(b->pageStep());
    if (c.is("POSITION")) c.result = Variant(b->value());
    if (c.is("LARGECHANGE")) c.result = Variant(sb->largeChange);
    if (c.is("SMALLCHANGE")) c.result = Variant(sb->smallChange);
    if (c.is("BARFLAG")) c.result = Variant(sb->vertical ? 1 : 0);
    if (c.is("OLDPOSITION")) c.result = Variant(sb->oldPosition);
}

void scrollBarSet(ApiCall& c)
{
    auto* sb = qobject_cast<TNxScrollBar*>(c.object);
    if (!sb || !sb->bar) return;
    sb->layOut();
    QScrollBar* b = sb->bar;
    const Variant& v = arg(c, 0);
    if (c.is("AUTOHIDE")) sb->autoHide = v.toBool();
    if (c.is("ENABLED")) b->setEnabled(v.toBool());
    if (c.is("MANUALSCROLL")) sb->manualScroll = v.toBool();
    if (c.is("VISIBLE")) b->setVisible(v.toBool());
    if (c.is("MAX")) b->setMaximum(v.toInt());
    if (c.is("MIN")) b->setMinimum(v.toInt());
    if (c.is("PAGESIZE")) b->setPageStep(v.toInt());
    // Position is set through moveTo, so OldPosition keeps the previous value.
    if (c.is("POSITION")) sb->moveTo(v.toInt());
    if (c.is("LARGECHANGE")) sb->largeChange = v.toInt();
    if (c.is("SMALLCHANGE")) sb->smallChange = v.toInt();
}

void rowGet(ApiCall& c)
{
    auto* row = qobject_cast<TRow*>(c.object);
    if (!row) return;
    grid::GridView& g = *row->grid;
    grid::GridModel& m = model(g);
    // The upper bound is the only check: a row index past the end reads its fallback values and
    // raises no error.
    const bool exists = row->row < m.RowCount();
    const int realChildren = exists ? int(childrenOf(m, row->row).size()) : 0;
    // Example: a row with two real children after one AddChild reads 3, and after three
    // DeleteChild calls reads -1.
    if (c.is("CHILDCOUNT")) c.result = Variant(realChildren + row->childDelta);
    if (c.is("HASCHILDREN")) c.result = Variant(realChildren + row->childDelta > 0);
    if (c.is("EXPANDED")) c.result = Variant(exists && g.isExpanded(m.indexOfRow(row->row)));
    if (c.is("SHOWN")) c.result = Variant(exists && rowShown(g, row->row));
    // A written ID takes precedence; otherwise the model's id, or -1 for a row past the end.
    if (c.is("ID")) c.result = Variant(row->id.value_or(exists ? m.rowId(row->row) : -1));
    if (c.is("IMAGEINDEX")) c.result = Variant(row->imageIndex.value_or(-1));
    if (c.is("LEVEL")) c.result = Variant(row->level.value_or(exists && m.isTree() ? m.rowLevel(row->row) : 0));
    // A row past the end falls back to the grid's default row size.
    if (c.is("ROWHEIGHT")) c.result = Variant(row->rowHeight.value_or(exists ? g.rowHeightAt(row->row) : g.RowSize()));
    if (c.is("SELECTED")) c.result = Variant(row->selected.value_or(exists && g.selectedRows().contains(row->row)));
    // A written ParentRow reads back as the number the script stored; otherwise it is the parent's
    // row object, or 0 when there is none.
    if (c.is("PARENTROW")) {
        if (row->parentRow) c.result = Variant(*row->parentRow);
        else {
            const int p = exists && m.isTree() ? m.rowParent(row->row) : -1;
            c.result = p >= 0 ? objectResult(rowObject(g, p)) : Variant(0);
        }
    }
}

void cellGet(ApiCall& c)
{
    auto* cell = qobject_cast<TCell*>(c.object);
    if (!cell) return;
    grid::GridModel& m = model(*cell->grid);
    // Both indexes are checked on every access, so a cell object whose row or column was removed
    // raises EListError.
    const int col = checkedColumn(*cell->grid, cell->col), row = checkedRow(*cell->grid, cell->row);
    const QVariant v = m.cell(col, row);
    if (c.is("ASSTRING")) c.result = Variant(v.toString());
    if (c.is("ASINTEGER")) c.result = Variant(v.toInt());
    // AsDateTime reads the same number as AsFloat.
    if (c.is("ASFLOAT") || c.is("ASDATETIME")) c.result = Variant(v.toDouble());
    if (c.is("ASBOOLEAN")) c.result = Variant(v.toBool());
    // Answered by the model, not by the raw value.
    if (c.is("EMPTY")) c.result = Variant(m.cellEmpty(col, row));
    if (c.is("COLOR")) c.result = Variant(m.cellColor(col, row));
    if (c.is("TEXTCOLOR")) c.result = Variant(m.cellTextColor(col, row));
    if (c.is("FONTSTYLE")) c.result = Variant(m.cellFontStyle(col, row));
    // Tag and ObjectReference come from the cell object, not from the grid.
    if (c.is("TAG")) c.result = Variant(cell->tag);
    if (c.is("OBJECTREFERENCE")) c.result = Variant(cell->objectReference);
    if (c.is("HINT")) c.result = Variant(m.cellHint(col, row));
}

// ---------------------------------------------------------------- SetProp

void cellSet(ApiCall& c)
{
    auto* cell = qobject_cast<TCell*>(c.object);
    if (!cell) return;
    grid::GridModel& m = model(*cell->grid);
    // The same index checks as cellGet, on every write.
    const int col = checkedColumn(*cell->grid, cell->col), row = checkedRow(*cell->grid, cell->row);
    const Variant& v = arg(c, 0);
    // AsString goes through setCellText; the other As… writes store a value of their own type.
    if (c.is("ASSTRING")) m.setCellText(col, row, v.toString());
    if (c.is("ASINTEGER")) m.setCell(col, row, v.toInt());
    if (c.is("ASFLOAT") || c.is("ASDATETIME")) m.setCell(col, row, v.toDouble());
    if (c.is("ASBOOLEAN")) m.setCell(col, row, v.toBool());
    // Empty := True clears the value; Empty := False changes nothing.
    if (c.is("EMPTY") && v.toBool()) m.setCell(col, row, QVariant());
    if (c.is("COLOR")) m.setCellColor(col, row, v.toInt());
    if (c.is("TEXTCOLOR")) m.setCellTextColor(col, row, v.toInt());
    if (c.is("FONTSTYLE")) m.setCellFontStyle(col, row, v.toInt());
    if (c.is("TAG")) cell->tag = v.toInt();
    if (c.is("OBJECTREFERENCE")) cell->objectReference = v.toInt();
    if (c.is("HINT")) m.setCellHint(col, row, v.toString());
}

void nextGridSet(ApiCall& c)
{
    auto* g = qobject_cast<grid::GridView*>(c.object);
    if (!g) return;
    grid::GridModel& m = model(*g);
    const Variant& v = arg(c, 0);
    if (c.is("ROWCOUNT")) {
        // A negative count counts as 0. Example: going from 5 rows to 3 deletes rows 4 and 3,
        // while going to 7 appends two rows.
        const int n = qMax(0, v.toInt());
        if (n == 0) m.clearRows();
        while (m.RowCount() > n) m.deleteRow(m.RowCount() - 1);
        while (m.RowCount() < n) m.insertRow(m.RowCount());
    }
    // An index at or past RowCount selects row -1 instead.
    if (c.is("SELECTEDROW")) g->selectRow(v.toInt() < m.RowCount() ? v.toInt() : -1);
    if (c.is("FIXEDCOLS")) g->setFixedCols(v.toInt());
    if (c.is("PARENT")) {
        // The value is the new parent's handle; an unknown handle or 0 leaves the grid without a
        // parent.
        auto* p = qobject_cast<QWidget*>(HandleTable::instance().object(v.toHandle()));
        g->setParent(p);
        // Qt hides a widget when its parent changes, so it is shown again only when it has a new
        // parent.
        if (p) g->show();
    }
}

void rowSet(ApiCall& c)
{
    // stored in the row object only; the grid is neither told nor repainted
    auto* row = qobject_cast<TRow*>(c.object);
    if (!row) return;
    const Variant& v = arg(c, 0);
    // A later read of ID returns this value instead of the model's record id.
    if (c.is("ID")) row->id = v.toInt();
    if (c.is("IMAGEINDEX")) row->imageIndex = v.toInt();
    if (c.is("LEVEL")) row->level = v.toInt();
    if (c.is("ROWHEIGHT")) row->rowHeight = v.toInt();
    if (c.is("PARENTROW")) row->parentRow = v.toInt();
    if (c.is("SELECTED")) row->selected = v.toBool();
}

} // namespace kestro::api

#include "ApiGrid.moc"
