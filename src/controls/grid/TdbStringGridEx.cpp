/*
 * The data grid control: it forwards the view's clicks, sorts, resizes and row moves to script
 * events, and maps between selected rows and record ids through the grid model. dbItemID reads the
 * selected row's id, and setdbItemID selects a row by its id. The DbControl hooks use these to
 * give the record's value, its key column and whether a value is still required. When a record is
 * shown, loadRecord sets the parent filter, runs dbExecute(-1) and then selects the row whose id
 * the record holds in the key column. The record popup menu and the delete action are only built
 * when the constructor is asked for them.
 */
#include "controls/grid/TdbStringGridEx.h"

#include "database/Globals.h"
#include "database/Lang.h"
#include "database/SqlText.h"

#include <QAction>
#include <QHeaderView>

using kestro::grid::ColumnKind;
using kestro::grid::GridModel;

// The public constructor always builds the record popup menu.
TdbStringGridEx::TdbStringGridEx(QWidget* parent) : TdbStringGridEx(parent, true) {}

TdbStringGridEx::TdbStringGridEx(QWidget* parent, bool recordMenu)
    : GridView(parent), DbControl(this, true), popup_(this)
{
    if (recordMenu)
        buildPopupMenu();
    setupEditing();
    connect(this, &GridView::inputAccepted, this, &TdbStringGridEx::InputAccept);
    // The cell events pass the column first and then the model row, and a single click also fires
    // the plain OnClick after OnCellClick.
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
        kestro::VariantArray args{i.column(), gridModel()->rowOf(i)};
        fire(QStringLiteral("OnCellClick"), args);
        fire(QStringLiteral("OnClick"));
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
        kestro::VariantArray args{i.column(), gridModel()->rowOf(i)};
        fire(QStringLiteral("OnCellDblClick"), args);
    });
    connect(header(), &QHeaderView::sectionClicked, this, [this](int col) {
        kestro::VariantArray args{col};
        fire(QStringLiteral("OnHeaderClick"), args);
    });
    connect(header(), &QHeaderView::sectionDoubleClicked, this, [this](int col) {
        kestro::VariantArray args{col};
        fire(QStringLiteral("OnHeaderDblClick"), args);
    });
    // A header click that sorted: the column and its direction, then "after".
    connect(this, &GridView::userSorted, this, [this](int col) {
        kestro::VariantArray sorted{col, gridModel()->sortAscending()};
        fire(QStringLiteral("OnSortColumn"), sorted);
        kestro::VariantArray after{col};
        fire(QStringLiteral("OnAfterSort"), after);
    });
    connect(header(), &QHeaderView::sectionResized, this, [this](int col) {
        kestro::VariantArray args{col};
        fire(QStringLiteral("OnColumnResize"), args);
    });
    connect(this, &GridView::footerClicked, this, [this](int col) {
        kestro::VariantArray args{col};
        fire(QStringLiteral("OnFooterClick"), args);
    });
    connect(this, &GridView::inputCellSelected, this, [this](int col) {
        kestro::VariantArray args{col};
        fire(QStringLiteral("OnInputSelectCell"), args);
    });
    // The script gets the current accept flag as its third argument. Only when fire returns true
    // is that argument copied back, so a procedure can veto the move; otherwise accept keeps the
    // value the view gave.
    connect(this, &GridView::rowMoving, this, [this](int from, int to, bool& accept) {
        kestro::VariantArray args{from, to, accept};
        if (fire(QStringLiteral("OnRowMove"), args))
            accept = args[2].toBool();
    });
    connect(this, &GridView::rowMoved, this, [this](int from, int to) {
        kestro::VariantArray args{from, to};
        fire(QStringLiteral("OnAfterRowMove"), args);
    });
}

TdbStringGridEx* searchGrid(QObject* object)
{
    // Returns null both for objects that are not grids and for grids whose listsSearch is false.
    auto* grid = qobject_cast<TdbStringGridEx*>(object);
    return grid && grid->listsSearch() ? grid : nullptr;
}

int TdbStringGridEx::dbItemID() const
{
    // No selection gives -1; otherwise the result is the id stored for that row, not the row
    // number.
    const int r = selectedRow();
    return r < 0 ? -1 : gridModel()->rowId(r);
}

void TdbStringGridEx::setdbItemID(int id)
{
    // -1 clears the selection. An id that no row carries leaves the current selection as it was.
    if (id == -1) {
        selectRow(-1);
        return;
    }
    const int r = gridModel()->rowOfId(id);
    if (r >= 0)
        selectRow(r);
}

int TdbStringGridEx::dbIndexToID(int Index) const
{
    // An index outside 0..RowCount-1 gives -1, the same value as "no record".
    if (Index < 0 || Index >= gridModel()->RowCount())
        return -1;
    return gridModel()->rowId(Index);
}

QString TdbStringGridEx::sqlValue() const
{
    const int id = dbItemID();
    // For example, id 42 gives "42", and no selection gives the SQL keyword NULL rather than "-1".
    return id == -1 ? QStringLiteral("NULL") : QString::number(id);
}

QString TdbStringGridEx::dbGetFKTable() const
{
    // dbGeneralTable is read as "table.field". For "orders.id_client" this gives "orders", and
    // dbGetFKName gives "id_client". Without a dot both give an empty string.
    const int dot = dbGeneralTable().indexOf(u'.');
    return dot < 0 ? QString() : dbGeneralTable().left(dot);
}

QString TdbStringGridEx::dbGetFKName() const
{
    const int dot = dbGeneralTable().indexOf(u'.');
    return dot < 0 ? QString() : dbGeneralTable().mid(dot + 1);
}

void TdbStringGridEx::setAllowCreate(bool v)
{
    allowCreate_ = v;
    // Besides storing the flag, the grid option goInput is switched on or off with it.
    gridpack::TGridOptions o = Options();
    o.setFlag(gridpack::goInput, v);
    setOptions(o);
}

void TdbStringGridEx::setSecondClickEdit(bool v)
{
    secondClickEdit_ = v;
    gridpack::TGridOptions o = Options();
    o.setFlag(gridpack::goSecondClickEdit, v);
    setOptions(o);
    // With SelectedClicked in the triggers, a click on an already selected cell opens its editor.
    setEditTriggers(v ? editTriggers() | QAbstractItemView::SelectedClicked
                      : editTriggers() & ~QAbstractItemView::SelectedClicked);
}

void TdbStringGridEx::setAllowDelete(bool v)
{
    allowDelete_ = v;
    // deleteAction_ is null when the grid was built without the record menu; then only the flag is
    // kept.
    if (!deleteAction_)
        return;
    deleteAction_->setVisible(v);
    deleteAction_->setEnabled(v);
    // The Delete shortcut is removed when deleting is off, so the key is not caught by a hidden
    // action.
    deleteAction_->setShortcut(v ? QKeySequence(Qt::Key_Delete) : QKeySequence());
}

void TdbStringGridEx::buildPopupMenu()
{
    using kestro::Lang;
    // add wraps a member function in a lambda so that each menu item calls it on this grid.
    auto add = [this](const char* name, const QString& caption, void (TdbStringGridEx::*slot)()) {
        return popup_.add(name, caption, [this, slot] { (this->*slot)(); });
    };
    QAction* show = add("mniShowRecord", Lang.Show_record, &TdbStringGridEx::ShowRecord);
    QFont bold = show->font();
    bold.setBold(true);
    show->setFont(bold);
    popup_.setDefault(show);
    deleteAction_ = add("mniDeleteRecord", Lang.Delete_record, &TdbStringGridEx::DeleteRecord);
    // Delete stays hidden and disabled until setAllowDelete(true) is called.
    deleteAction_->setVisible(false);
    deleteAction_->setEnabled(false);
    popup_.addSeparator("mniSep22");
    add("mniCopyCell", Lang.Copy_cell, &TdbStringGridEx::CopyCell);
    add("mniCopy", Lang.Copy_row, &TdbStringGridEx::CopyRow);
    add("mniCopyAll", Lang.Copy_all, &TdbStringGridEx::CopyAll)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    popup_.addSeparator("mniSep23");
    add("mniFind", Lang.Find, &TdbStringGridEx::OpenFindDialog);
    popup_.attach();
    // The menu opens at the click point, mapped from viewport coordinates to screen coordinates.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { popup_.menu()->popup(viewport()->mapToGlobal(p)); });
}

void TdbStringGridEx::layoutAddTextColumns(int count, int width)
{
    // Nothing to add leaves a grid not yet shown unprepared (no view set-up,
    // no fill put off run at start-up).
    if (count <= 0)
        return;
    // One insertion: each column added alone made the view place all of them.
    const int first = gridModel()->addColumns(count, kestro::grid::GridColumn());
    // first is the index of the first added column, so exactly the new columns get the width.
    for (int c = first; c < first + count; ++c)
        setColumnWidth(c, width);
}

void TdbStringGridEx::dbClear()
{
    gridModel()->clearColumns();
}

namespace {
QString captionText(QString name)
{
    // Captions are stored with a literal backslash-r-backslash-n for a line break and ";comma" for
    // a comma, because commas separate the names. For example, "Sum;comma net" becomes "Sum, net".
    name.replace(QLatin1String("\\r\\n"), QLatin1String("\n"));
    name.replace(QLatin1String(";comma"), QLatin1String(","));
    return name;
}
} // namespace

void TdbStringGridEx::dbFillColumnsName()
{
    GridModel* m = gridModel();
    // Rows are dropped before renaming. Names beyond the column count are ignored, and columns
    // with no name keep their old captions.
    m->clearRows();
    if (dbListFieldsNames().isEmpty())
        return;
    const QStringList names = dbListFieldsNames().split(u',');
    for (int i = 0; i < names.size() && i < m->ColumnCount(); ++i) {
        m->column(i).caption = captionText(names[i]);
        m->columnChanged(i);
    }
}

void TdbStringGridEx::FreeGraphicCells()
{
    GridModel* m = gridModel();
    // Only the cells of Graphic columns are set to an empty value; rows and columns stay.
    for (int c = 0; c < m->ColumnCount(); ++c)
        if (m->column(c).kind == ColumnKind::Graphic)
            for (int r = 0; r < m->RowCount(); ++r)
                m->setCell(c, r, QVariant());
}

QObject* TdbStringGridEx::findComponent(const QString& name) const
{
    if (name.isEmpty())
        return nullptr;
    // Searches every descendant of the window, ignoring case, and returns the first match in
    // findChildren order.
    for (QObject* o : form()->findChildren<QObject*>())
        if (o->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return o;
    return nullptr;
}

kestro::sql::Connection* TdbStringGridEx::searchConnection() const
{
    // A connection set on the grid overrides the global one of the same kind; ofProjectKind then
    // picks one of the two.
    kestro::sql::Connection* sqlite = dbSQLConnection ? dbSQLConnection : kestro::SQLConnection;
    kestro::sql::Connection* mysql = dbMySQLConnection ? dbMySQLConnection : kestro::MySQLConnection;
    return kestro::ofProjectKind(sqlite, mysql);
}

// --- the record ------------------------------------------------------------

void TdbStringGridEx::prepareNewRecord(const kestro::NewRecord&)
{
    // The captions are refreshed, and with dbAutoExecute the search runs with -1, so no new record
    // is selected afterwards.
    dbFillColumnsName();
    if (dbAutoExecute())
        dbExecute(-1);
}

kestro::RequiredValue TdbStringGridEx::requiredValue() const
{
    // A value is required only while no row is selected.
    return kestro::requiredOf(dbGetFKTable(), dbGetFKName(), dbItemID() == -1);
}

QString TdbStringGridEx::saveColumn(const kestro::RecordSave& save) const
{
    const QString general = dbGeneralTable();
    if (general.isEmpty())
        return {};
    // The key column is the part after the dot, otherwise "id_" plus the table name. For example,
    // "clients" gives "id_clients".
    return save.keyColumn(general.contains(u'.') ? general.section(u'.', 1) : QStringLiteral("id_") + general);
}

kestro::SqlValue TdbStringGridEx::sqlValueFor(kestro::SqlValueMode mode)
{
    const int id = dbItemID();
    // Only a save turns "no selection" into NULL; other modes get "-1".
    if (mode == kestro::SqlValueMode::Save && id == -1)
        return {QStringLiteral("NULL")};
    return {QString::number(id)};
}

kestro::Variant TdbStringGridEx::recordValue() const { return kestro::Variant(dbItemID()); }

// The grid lists the records of its table that belong to the shown one.
void TdbStringGridEx::loadRecord(const kestro::RecordRow& row)
{
    // Nothing is loaded unless both the listed fields and the table are set.
    if (dbListFields().isEmpty() || dbGeneralTable().isEmpty())
        return;
    if (dbAutoExecute()) {
        dbFillColumnsName();
    } else {
        // Without dbAutoExecute the list is narrowed to the shown record's parent, and
        // dbListControls is emptied before the run.
        setdbParentTable(row.parentTable);
        setdbParentTableId(row.parentTableId);
        setdbListControls(QString());
    }
    dbExecute(-1);
    const QString general = dbGeneralTable();
    const QString key = general.contains(u'.') ? kestro::StripTableName(general) : QStringLiteral("id_") + general;
    // Every non-null column named like the key selects its id, so when several match, the last one
    // wins.
    for (int i = 0; i < row.names.size(); ++i)
        if (row.names[i] == key && !row.isNull(i))
            setdbItemID(row.idValue(i));
}
