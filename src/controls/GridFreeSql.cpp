// The grid's free SQL mode, popup menu actions, find, copy and keys.

#include "controls/TdbStringGridEx.h"

#include "controls/TdbButton.h"
#include "database/Globals.h"
#include "database/Lang.h"
#include "database/SqlExec.h"
#include "database/PictureUtils.h"
#include "database/ShellServices.h"
#include "database/SqlText.h"
#include "platform/core/Ui.h"
#include "platform/sql/Connection.h"
#include "platform/sql/ResultSet.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

using kestro::grid::ColumnKind;
using kestro::grid::FooterFormula;
using kestro::grid::GridColumn;
using kestro::grid::GridModel;

namespace {

const QChar CR = u'\r';

// Finds the table name after " from " in a free statement: the builder's folding
// of white space, kept so names come out as the builder's projects expect.
QString tableOfStatement(const QString& sql)
{
    // Line breaks and tabs are folded and runs of spaces shortened. For example, "SELECT a\r\nFROM
    // t1 WHERE x" becomes "SELECT a FROM t1 WHERE x"; " from " is found at 8, and the name is read
    // from position 14 up to the next space, giving "t1".
    QString t = sql;
    t.replace(u'\r', u' ');
    t.remove(u'\n');
    t.remove(u'\t');
    t.replace(QLatin1String("    "), QLatin1String(" "));
    t.replace(QLatin1String("   "), QLatin1String(" "));
    t.replace(QLatin1String("  "), QLatin1String(" "));
    const int p = t.toLower().indexOf(QLatin1String(" from "));
    if (p < 0)
        return {};
    // The trailing space ensures indexOf finds an end when the table name is the last word, as in
    // "select * from t1".
    t += u' ';
    const int end = t.indexOf(u' ', p + 6);
    QString name = t.mid(p + 6, end - (p + 6));
    name.remove(u' ');
    return name;
}

// The find dialog: text, match case, Find Next.
class FindDialog : public QDialog {
public:
    // The dialog is a child of the grid and frees itself on close, so OpenFindDialog makes a new
    // one only when findDialog_ is null.
    FindDialog(TdbStringGridEx* grid) : QDialog(grid)
    {
        setWindowTitle(kestro::Lang.Find);
        auto* lay = new QHBoxLayout(this);
        text_ = new QLineEdit(this);
        matchCase_ = new QCheckBox(QStringLiteral("Match case"), this);
        auto* next = new QPushButton(QStringLiteral("Find Next"), this);
        next->setDefault(true);
        lay->addWidget(text_);
        lay->addWidget(matchCase_);
        lay->addWidget(next);
        // Each click passes the current text and case flag. The grid keeps the position of the
        // last hit between clicks.
        connect(next, &QPushButton::clicked, grid,
                [this, grid] { grid->FindNext(text_->text(), matchCase_->isChecked()); });
        // finished is emitted on any close, letting the grid restore its selection mode and
        // restart the next search from the top.
        connect(this, &QDialog::finished, grid, [grid] { grid->FindDialogClose(); });
        setAttribute(Qt::WA_DeleteOnClose);
    }

private:
    QLineEdit* text_;
    QCheckBox* matchCase_;
};

} // namespace

// Runs the free statement in dbSQL and rebuilds the columns from the result set's own column names
// and declared types. It keeps the widths, the user's sort and the scroll position across the
// rebuild. The statement is returned whether it ran or not.
QString TdbStringGridEx::dbSQLExecute(int idNewRecord)
{
    GridModel* m = gridModel();
    // With no main table set, the table after FROM becomes the main table, giving DeleteRecord and
    // FillDictionaries a table to work on.
    if (dbGeneralTable().isEmpty())
        setdbGeneralTable(tableOfStatement(dbSQL()));
    // -1 means a plain refresh: the selected id and scroll position are saved to return to later.
    // Any other id is selected after the fill instead.
    if (idNewRecord == -1) {
        oldSelRowId_ = dbItemID();
        oldScrollPos_ = scrollPosition();
    }
    // Widths and the kept sort are read before dbClear, since the columns are rebuilt from the new
    // result.
    QVector<int> widths;
    for (int c = 0; c < m->ColumnCount(); ++c)
        widths << header()->sectionSize(c);
    int keptSort = -1;
    bool keptAsc = true;
    if (KeepUserSort() && m->sortedColumn() >= 0) {
        keptSort = m->sortedColumn();
        keptAsc = m->sortAscending();
    }
    dbClear();
    const QString sql = dbSQL();
    kestro::sql::ResultSet rs;
    // On failure the grid stays cleared and the statement is still returned.
    if (!runQuery(sql, rs, true))
        return sql;

    // Captions come from dbListFieldsNames by position; when that list is shorter, the remaining
    // columns get no caption.
    QStringList captions;
    if (!dbListFieldsNames().isEmpty())
        captions = dbListFieldsNames().split(u',');
    else
        for (int i = 0; i < rs.columnCount(); ++i)
            captions << rs.columnName(i);
    // The "id" column, when present, gives each row its record id; without it every row gets -1.
    const int idColumn = rs.columnIndex(u"id");
    for (int i = 0; i < rs.columnCount(); ++i) {
        const QString name = rs.columnName(i);
        const QString type = rs.declaredType(i).toUpper();
        GridColumn col;
        // Marker names may be quoted, so both the $autoinc prefix and the "$autoinc" prefix match.
        auto isMarker = [&](const char* word) {
            const QString w = QString::fromLatin1(word);
            return name.startsWith(w) || name.startsWith(u'"' + w + u'"');
        };
        // Markers take precedence over the declared type. Numeric types sort numerically with a
        // right-aligned footer, BLOB shows pictures, and any other type keeps the default kind.
        if (isMarker("$autoinc"))
            col.kind = ColumnKind::Increment;
        else if (isMarker("$checkbox"))
            col.kind = ColumnKind::CheckBox;
        else if (type.contains(QLatin1String("REAL")) || type.contains(QLatin1String("FLOAT")) ||
                 type.contains(QLatin1String("DOUBLE")) || type.contains(QLatin1String("BIGINT")) ||
                 type.contains(QLatin1String("DECIMAL")) || type.contains(QLatin1String("NUMERIC"))) {
            col.kind = ColumnKind::Number;
            col.sortKind = kestro::grid::SortKind::Numeric;
            col.footerAlignment = Qt::AlignRight;
        } else if (type.contains(QLatin1String("BLOB")))
            col.kind = ColumnKind::Graphic;
        if (BiDiMode() == ctl::bdRightToLeft)
            col.alignment = Qt::AlignRight;
        if (i < captions.size()) {
            QString c = captions[i];
            col.caption = c.replace(QLatin1String("\\r\\n"), QLatin1String("\n"));
        }
        m->addColumn(col);
    }
    setdbIfUsed(true);
    // runQuery leaves rs on its first row, so each loop pass reads the row before calling next.
    if (rs.onRow()) {
        m->beginFill();
        do {
            const kestro::Variant idv = idColumn >= 0 ? rs.value(idColumn) : kestro::Variant();
            const int r = m->appendRow(idv.isNullOrEmpty() ? -1 : int(idv.toInt64()));
            for (int i = 0; i < rs.columnCount(); ++i) {
                const kestro::Variant v = rs.value(i);
                // Null or empty values leave the cell unset.
                if (v.isNullOrEmpty())
                    continue;
                switch (m->column(i).kind) {
                case ColumnKind::Graphic: {
                    if (v.type() != kestro::Variant::Type::Bytes)
                        break;
                    QImage img;
                    const int f = kestro::DetectFileFormat(v.toBytes());
                    // Indexes 0, 6, 7, 8 and 10 are the ones pictureCell maps to BMP, JPEG, GIF,
                    // TIFF and PNG. Here loadFromData detects the format itself.
                    if ((f == 0 || f == 6 || f == 7 || f == 8 || f == 10) && img.loadFromData(v.toBytes()) &&
                        !img.isNull())
                        m->setCell(i, r, img);
                    break;
                }
                case ColumnKind::Number:
                    // A non-numeric value in a number column is kept as its text rather than
                    // dropped.
                    if (v.isNumeric())
                        m->setCell(i, r, v.toDouble());
                    else if (!v.toString().isEmpty())
                        m->setCell(i, r, v.toString());
                    break;
                case ColumnKind::CheckBox:
                    // Any nonzero value checks the box.
                    m->setCell(i, r, v.toInt64() != 0);
                    break;
                default:
                    if (!v.toString().isEmpty())
                        m->setCell(i, r, v.toString());
                }
            }
        } while (rs.next());
        m->endFill();
    }
    // Columns whose caption contains "delete_col" are dropped after the fill. The walk runs from
    // the end, so a removal doesn't shift columns still to be visited.
    for (int c = m->ColumnCount() - 1; c >= 0; --c)
        if (m->column(c).caption.contains(QLatin1String("delete_col")))
            m->removeColumn(c);
    setFooters(dbListFooters().isEmpty() ? QStringList() : dbListFooters().split(u','));
    for (int c = 0; c < m->ColumnCount() && c < widths.size(); ++c)
        header()->resizeSection(c, widths[c]);
    // On a first run there were no earlier columns, so widths are fitted to the content instead.
    if (widths.isEmpty())
        bestFitColumns(15);
    // The kept sort is applied only if that column index still exists after the rebuild and
    // removals.
    if (keptSort >= 0 && keptSort < m->ColumnCount())
        m->sortBy(keptSort, keptAsc);
    if (idNewRecord == -1) {
        setScrollPosition(oldScrollPos_);
        setdbItemID(oldSelRowId_);
    } else {
        setdbItemID(idNewRecord);
    }
    scrollToSelected();
    // The result set is released before DoOnGridChange runs.
    rs = kestro::sql::ResultSet();
    kestro::shellServices().DoOnGridChange(this);
    return sql;
}

// Does nothing when the popup's first action is the disabled mniShowRecord item. Otherwise it
// clicks every enabled ShowRecord button on the form whose result control is this grid, so those
// buttons decide how the record is shown.
void TdbStringGridEx::ShowRecord()
{
    const QList<QAction*> actions = popup_.actions();
    if (!actions.isEmpty() && actions.first()->objectName() == u"mniShowRecord" && !actions.first()->isEnabled())
        return;
    for (auto* b : form()->findChildren<TdbButton*>())
        if (b->dbActionType() == ctl::adbShowRecord && b->dbResultControl() == objectName() && b->isEnabled())
            b->click();
}

void TdbStringGridEx::DeleteRecord()
{
    using kestro::Lang;
    // -1 is the id of no selected record.
    if (dbItemID() == -1) {
        kestro::Ui::message(Lang.Error, Lang.Unable_to_determine_the_record_ID, kestro::MsgIcon::Information,
                            kestro::MsgOk, form());
        return;
    }
    if (kestro::Ui::message(Lang.Confirm, Lang.Are_you_sure_you_want_to_delete_the_record,
                            kestro::MsgIcon::Question, kestro::MsgYes | kestro::MsgNo, form()) != kestro::MsgYes)
        return;
    // The main table of the grid, quoted.
    const QString table = kestro::ExtractForeignKeyTable(dbGeneralTable());
    // The row is chosen by sqlValue(); the table is the main table after ExtractForeignKeyTable.
    const QString sql = QStringLiteral("DELETE FROM ") + kestro::QuoteIdentifier(table) +
                        QStringLiteral(" WHERE id=") + sqlValue();
    // A failed delete is reported with the form and component as its source, and the refresh below
    // still runs.
    try {
        kestro::sql::Connection* conn = searchConnection();
        if (!conn)
            throw kestro::sql::Error(kestro::sql::Error::LayerError, kestro::FixedText::NotConnected());
        conn->execute(sql);
    } catch (const kestro::sql::Error& e) {
        kestro::SqlSource source;
        source.owner = form();
        source.label = kestro::SqlSource::componentLabel(form(), this);
        kestro::ShowSqlError(source, e.message(), sql);
    }
    // Comparing the row count before and after FillDictionaries shows whether the grid was
    // refilled there. When it wasn't, dbExecute(-1) refreshes it, keeping the selection and scroll
    // position.
    const int rows = gridModel()->RowCount();
    kestro::shellServices().FillDictionaries(dbGeneralTable(), -1);
    if (gridModel()->RowCount() == rows)
        dbExecute(-1);
}

QString TdbStringGridEx::copyCellText() const
{
    const QModelIndex i = currentIndex();
    if (!i.isValid() || selectedRow() < 0)
        return {};
    return gridModel()->cellText(i.column(), gridModel()->rowOf(i));
}

QString TdbStringGridEx::copyRowText() const
{
    // Only columns the user can see are joined, tab-separated.
    const int r = selectedRow();
    if (r < 0)
        return {};
    QStringList cells;
    const GridModel* m = gridModel();
    for (int c = 0; c < m->ColumnCount(); ++c)
        if (!isColumnHidden(c))
            cells << m->cellText(c, r);
    return cells.join(u'\t');
}

// Columns hidden by the view but not denied by a role are copied too. Each row ends with CR LF,
// including the last.
QString TdbStringGridEx::copyAllText() const
{
    const GridModel* m = gridModel();
    QString out;
    for (int r = 0; r < m->RowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m->ColumnCount(); ++c)
            if (!m->column(c).denied) // a column the role hides is never copied
                cells << m->cellText(c, r);
        out += cells.join(u'\t') + QStringLiteral("\r\n");
    }
    return out;
}

void TdbStringGridEx::CopyCell()
{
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

void TdbStringGridEx::OpenFindDialog()
{
    // Each opening restarts the search at the top-left. The selection mode is saved because a hit
    // switches the grid to single cells.
    findCol_ = -1;
    findRow_ = 0;
    previousFullRow_ = selectionBehavior() == QAbstractItemView::SelectRows;
    if (!findDialog_)
        findDialog_ = new FindDialog(this);
    findDialog_->show();
}

// Searches row by row in visible columns, starting from the cell after the last hit. For example,
// after a hit at row 3, column 2, the next search starts at row 3, column 3. If that pass finds
// nothing, it wraps once to row 0, column 0.
void TdbStringGridEx::FindNext(const QString& text, bool matchCase)
{
    const GridModel* m = gridModel();
    if (!text.isEmpty()) {
        const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
        for (int pass = 0; pass < 2; ++pass) {
            for (int r = std::max(findRow_, 0); r < m->RowCount(); ++r) {
                // Only the starting row skips the columns up to the last hit; later rows start at
                // column 0.
                const int from = r == findRow_ ? findCol_ + 1 : 0;
                for (int c = std::max(from, 0); c < m->ColumnCount(); ++c) {
                    if (isColumnHidden(c) || !m->cellText(c, r).contains(text, cs))
                        continue;
                    setSelectionBehavior(QAbstractItemView::SelectItems);
                    // The row is served before its index is taken, then it is made current and
                    // scrolled into view.
                    gridModel()->ensureServed(r);
                    setCurrentIndex(m->indexOfRow(r, c));
                    scrollTo(m->indexOfRow(r, c));
                    findRow_ = r;
                    findCol_ = c;
                    return;
                }
            }
            // A pass that already began at the first cell has covered everything, so it doesn't
            // wrap.
            if (findCol_ == -1)
                break;
            // Wrap around to the first cell.
            findCol_ = -1;
            findRow_ = 0;
        }
    }
    // The message is parented to the find dialog while it exists, so it shows above it.
    kestro::Ui::message(kestro::Lang.Info, kestro::Lang.No_matches_found, kestro::MsgIcon::Information,
                        kestro::MsgOk, findDialog_ ? findDialog_.data() : form());
}

void TdbStringGridEx::FindDialogClose()
{
    setSelectionBehavior(previousFullRow_ ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    findCol_ = -1;
    findRow_ = 0;
}

void TdbStringGridEx::StringGridKeyDown(QObject*, int& Key, int Shift)
{
    if ((Shift & 4) && Key == 70) // Ctrl+F
        OpenFindDialog();
}

void TdbStringGridEx::StringGridKeyPress(QObject*, QChar& Key)
{
    // Enter is swallowed by setting Key to 0. While a cell is being edited, Enter commits the edit
    // and returns focus to the grid. Otherwise it shows the record, like a double click.
    if (Key != QChar(13))
        return;
    Key = QChar(0);
    if (state() == QAbstractItemView::EditingState) {
        if (QWidget* w = indexWidget(currentIndex()))
            commitData(w);
        setFocus();
        return;
    }
    ShowRecord();
}

void TdbStringGridEx::StringGridDblClick(QObject*, int, int)
{
    ShowRecord();
}

void TdbStringGridEx::StringGridMouseDown(QObject*, int, int Shift, int X, int Y)
{
    // Ctrl+click copies the text of the clicked cell; a click outside any cell copies nothing.
    if (!(Shift & 4))
        return;
    const QModelIndex i = indexAt(QPoint(X, Y));
    if (i.isValid())
        QApplication::clipboard()->setText(gridModel()->cellText(i.column(), gridModel()->rowOf(i)));
}
