// The grid's model and view: rows handed out in batches, footers, sorting by
// the column's kind, selection by row and check-box cells.

#include "platform/grid/GridModel.h"
#include "platform/grid/GridView.h"

#include <gtest/gtest.h>

#include <QHeaderView>

using kestro::grid::ColumnKind;
using kestro::grid::FooterFormula;
using kestro::grid::GridColumn;
using kestro::grid::GridModel;
using kestro::grid::GridView;
using kestro::grid::SortKind;

namespace {

// Starts from a default GridColumn and sets only the kind and caption, so every other field keeps
// its default value.
GridColumn column(ColumnKind kind, const char* caption)
{
    GridColumn c;
    c.kind = kind;
    c.caption = QString::fromLatin1(caption);
    // Only Number columns are switched to numeric sorting. The sort test depends on this: by value
    // 9 comes before 10, while as text "10" would come before "9".
    if (kind == ColumnKind::Number)
        c.sortKind = SortKind::Numeric;
    return c;
}

// The rows' ids from the top.
QList<int> rowIds(const GridModel& m)
{
    QList<int> out;
    // RowCount() counts every row the model holds. rowCount() counts only the rows handed to the
    // view so far, which is kBatch right after a large fill. Using RowCount() makes the list cover
    // all rows, not just the first batch.
    for (int r = 0; r < m.RowCount(); ++r)
        out << m.rowId(r);
    return out;
}

} // namespace

TEST(GridModel, LargeFillsReachTheViewInBatchesAndEveryRowCanBeSelected)
{
    GridView view;
    GridModel* m = view.gridModel();
    m->addColumn(column(ColumnKind::Text, "Name"));
    m->beginFill();
    // Ids start at 100, so row 4321 has id 4421. Because ids differ from row indexes, rowId and
    // rowOfId cannot pass by simply returning the index.
    for (int i = 0; i < 5000; ++i)
        m->setCell(0, m->appendRow(i + 100), QStringLiteral("row %1").arg(i));
    m->endFill();
    EXPECT_EQ(m->RowCount(), 5000);
    // Right after endFill the view has been given only the first batch, and canFetchMore says more
    // rows remain.
    EXPECT_EQ(m->rowCount(), GridModel::kBatch);
    EXPECT_TRUE(m->canFetchMore({}));
    // Row 4321 lies beyond the first batch. Selecting it must make the model hand out enough rows,
    // which is why rowCount() must then exceed 4321.
    view.selectRow(4321);
    EXPECT_EQ(view.selectedRow(), 4321);
    EXPECT_GT(m->rowCount(), 4321);
    EXPECT_EQ(m->rowId(view.selectedRow()), 4421);
    EXPECT_EQ(m->rowOfId(4421), 4321);
    // Id 7 was never appended, since every id here is 100 or more, so the lookup gives -1.
    EXPECT_EQ(m->rowOfId(7), -1);
    // Selecting row -1 clears the selection.
    view.selectRow(-1);
    EXPECT_EQ(view.selectedRow(), -1);
}

TEST(GridModel, FootersBySumCountAverageMaximumMinimumAndDistinct)
{
    GridModel m;
    m.addColumn(column(ColumnKind::Number, "Amount"));
    m.beginFill();
    // Four cells are filled: 2.5, an empty cell, 4.0 and 2.5 again. The footer figures below
    // follow from these four values.
    for (const QVariant& v : {QVariant(2.5), QVariant(), QVariant(4.0), QVariant(2.5)})
        m.setCell(0, m.appendRow(), v);
    m.endFill();
    struct Case { FooterFormula f; const char* text; };
    // Sum is 2.5+4+2.5 = 9. Count is 4, so the empty cell is counted. Average is 3 = 9/3, so only
    // the three filled cells are divided into the sum. Minimum is 2.5, so the empty cell is not
    // read as 0. Distinct is 3 (2.5, 4 and the empty cell), since the repeated 2.5 counts once.
    const Case cases[] = {
        {FooterFormula::Sum, "9"},       {FooterFormula::Count, "4"},   {FooterFormula::Average, "3"},
        {FooterFormula::Maximum, "4"},   {FooterFormula::Minimum, "2.5"}, {FooterFormula::Distinct, "3"},
        {FooterFormula::None, ""},
    };
    for (const Case& c : cases) {
        m.column(0).footer = c.f;
        // Streaming int(c.f) names the formula that failed.
        EXPECT_EQ(m.footerText(0), QString::fromLatin1(c.text)) << int(c.f);
    }
    m.column(0).footer = FooterFormula::Sum;
    m.column(0).footerBefore = QStringLiteral(" Total ");
    m.column(0).footerAfter = QStringLiteral(" EUR");
    m.column(0).footerFormatMask = QStringLiteral("0.00");
    // The text before and after the value is kept exactly, spaces included. The mask "0.00" turns
    // the sum 9 into "9.00".
    EXPECT_EQ(m.footerText(0), QStringLiteral(" Total 9.00 EUR"));
}

TEST(GridModel, SortsNumbersByValueTextWithoutCaseAndEmptyCellsFirst)
{
    GridModel m;
    m.addColumn(column(ColumnKind::Number, "N"));
    m.addColumn(column(ColumnKind::Text, "T"));
    // Row ids 0 to 3 hold 10, 9, an empty cell and 100 in the number column, beside the texts at
    // the same positions.
    const QVariant numbers[] = {10.0, 9.0, QVariant(), 100.0};
    const char* texts[] = {"beta", "Alpha", "alpha2", "Gamma"};
    m.beginFill();
    for (int i = 0; i < 4; ++i) {
        const int r = m.appendRow(i);
        m.setCell(0, r, numbers[i]);
        m.setCell(1, r, QString::fromLatin1(texts[i]));
    }
    m.endFill();
    m.sortBy(0, true);
    // Ascending gives the empty cell (id 2), then 9, 10 and 100. Descending reverses this, so the
    // empty cell comes last.
    EXPECT_EQ(rowIds(m), (QList<int>{2, 1, 0, 3}));
    m.sortBy(0, false);
    EXPECT_EQ(rowIds(m), (QList<int>{3, 0, 1, 2}));
    m.sortBy(1, true);
    // Ascending text order is Alpha, alpha2, beta, Gamma. Because case is ignored, Gamma comes
    // after beta rather than first.
    EXPECT_EQ(rowIds(m), (QList<int>{1, 2, 0, 3}));
    EXPECT_EQ(m.sortedColumn(), 1);
    m.removeColumn(0);
    // Removing column 0 shifts the text column to index 0, and the sort mark moves with it.
    EXPECT_EQ(m.sortedColumn(), 0);
}

// Rows already in the asked order stay as they are (a search sorted them),
// rows of equal keys keep their order either way, and the column is marked.
TEST(GridModel, SortKeepsRowsInOrderAndEqualKeysInPlace)
{
    GridModel m;
    m.addColumn(column(ColumnKind::Number, "N"));
    m.beginFill();
    // Ids 0 to 3 get keys 1, 2, 2 and 3. Ids 1 and 2 share a key, so they show whether equal keys
    // keep their order.
    const double keys[] = {1, 2, 2, 3};
    for (int i = 0; i < 4; ++i)
        m.setCell(0, m.appendRow(i), keys[i]);
    m.endFill();
    m.sortBy(0, true);
    EXPECT_EQ(rowIds(m), (QList<int>{0, 1, 2, 3}));
    EXPECT_EQ(m.sortedColumn(), 0);
    // cellNumber takes the column first, then the row. Row 3 holds the key 3.
    EXPECT_EQ(m.cellNumber(0, 3), 3.0);
    m.sortBy(0, false);
    // Descending puts 3 first and 1 last, but ids 1 and 2 stay in their original order instead of
    // being reversed.
    EXPECT_EQ(rowIds(m), (QList<int>{3, 1, 2, 0}));
    EXPECT_FALSE(m.sortAscending());
    // After the descending sort, row 0 holds 3. Cell values move together with their rows.
    EXPECT_EQ(m.cellNumber(0, 0), 3.0);
    m.sortBy(0, true);
    EXPECT_EQ(rowIds(m), (QList<int>{0, 1, 2, 3}));
}

TEST(GridModel, CellsShowTheirColumnsKind)
{
    GridModel m;
    GridColumn list = column(ColumnKind::List, "L");
    // Item 0 is an empty string, so the values 1 and 2 set below show as "Yes" and "No".
    list.items = {QString(), QStringLiteral("Yes"), QStringLiteral("No")};
    m.addColumn(list);
    GridColumn money = column(ColumnKind::Number, "M");
    money.formatMask = QStringLiteral("0.00");
    money.textBefore = QStringLiteral("$");
    m.addColumn(money);
    m.addColumn(column(ColumnKind::Increment, "#"));
    m.addColumn(column(ColumnKind::CheckBox, "C"));
    m.beginFill();
    for (int i = 0; i < 2; ++i) {
        const int r = m.appendRow(i);
        m.setCell(0, r, i + 1);
        // The money column gets 1.5 in row 0 and 3.0 in row 1. With the mask and the "$" prefix,
        // row 1 shows "$3.00".
        m.setCell(1, r, 1.5 * (i + 1));
    }
    m.endFill();
    EXPECT_EQ(m.cellText(0, 0), QStringLiteral("Yes"));
    EXPECT_EQ(m.cellText(0, 1), QStringLiteral("No"));
    EXPECT_EQ(m.cellText(1, 1), QStringLiteral("$3.00"));
    // No cell of the Increment column was set, yet row 1 shows "2".
    EXPECT_EQ(m.cellText(2, 1), QStringLiteral("2"));
    const QModelIndex check = m.index(1, 3);
    EXPECT_TRUE(m.flags(check) & Qt::ItemIsUserCheckable);
    // A check-box cell that was never set reads as Unchecked. setData with CheckStateRole stores
    // the new state and returns true.
    EXPECT_EQ(m.data(check, Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_TRUE(m.setData(check, Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(m.data(check, Qt::CheckStateRole).toInt(), Qt::Checked);
}

TEST(GridModel, InPlaceEditsGoThroughTheAcceptHook)
{
    GridModel m;
    GridColumn c = column(ColumnKind::Text, "T");
    // The column's editing flag and the model's editable flag are both set before flags() is asked
    // for ItemIsEditable.
    c.editing = true;
    m.addColumn(c);
    m.setCell(0, m.appendRow(5), QStringLiteral("old"));
    m.editable = true;
    QString seen;
    // The hook receives the typed text. Returning false refuses the edit: setData then returns
    // false and the cell keeps its old text.
    m.editAccept = [&](int, int, const QString& text) {
        seen = text;
        return text != u"refused";
    };
    const QModelIndex i = m.index(0, 0);
    EXPECT_TRUE(m.flags(i) & Qt::ItemIsEditable);
    EXPECT_FALSE(m.setData(i, QStringLiteral("refused"), Qt::EditRole));
    EXPECT_EQ(m.cellText(0, 0), QStringLiteral("old"));
    EXPECT_TRUE(m.setData(i, QStringLiteral("new"), Qt::EditRole));
    EXPECT_EQ(seen, QStringLiteral("new"));
    EXPECT_EQ(m.cellText(0, 0), QStringLiteral("new"));
}

TEST(GridView, MultiSelectAndBestFitWidths)
{
    GridView view;
    view.setOptions(gridpack::goMultiSelect | gridpack::goSelectFullRow | gridpack::goHeader);
    GridModel* m = view.gridModel();
    m->addColumn(column(ColumnKind::Text, "A"));
    m->beginFill();
    for (int i = 0; i < 4; ++i)
        m->setCell(0, m->appendRow(i), QString(i * 20, u'x'));
    m->endFill();
    view.selectionModel()->select(m->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view.selectionModel()->select(m->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Rows are selected in the order 3, then 1, but selectedRows lists them in row order.
    EXPECT_EQ(view.selectedRows(), (QList<int>{1, 3}));
    view.bestFitColumns(15);
    const int wide = view.header()->sectionSize(0);
    // The fitted width is at least the widest text plus its cell padding plus the 15 passed in. It
    // therefore exceeds the 60-x text plus 15 alone.
    EXPECT_GT(wide, view.fontMetrics().horizontalAdvance(QString(60, u'x')) + 15);
}

TEST(GridView, BestFitTakesTheWidestTextWhereTextsDifferInTheirDigits)
{
    // Texts of one pattern are measured once: the one measured first is
    // not the widest, and a wider pattern, a wider text after the digits
    // and the longest number must each still widen the column.
    const QList<QStringList> columns{
        {"node 1", "node 22", "node 333", "node 4444"},
        {"1-1", "111-111", "9-9", "22"},
        {"item 11", "item 99", "WWWW 11", "item 77"},
        {"7", "1234567890", "0", "8"},
        {QString(), "", "9"},
    };
    GridView view;
    GridModel* m = view.gridModel();
    for (int c = 0; c < columns.size(); ++c)
        m->addColumn(column(ColumnKind::Text, QByteArray(1, char('A' + c)).constData()));
    m->beginFill();
    for (int r = 0; r < 4; ++r) {
        m->appendRow(r);
        for (int c = 0; c < columns.size(); ++c)
            m->setCell(c, r, columns[c].value(r));
    }
    m->endFill();
    view.bestFitColumns(3);
    const QFontMetrics fm(view.font());
    const QFontMetrics hm(view.header()->font());
    for (int c = 0; c < columns.size(); ++c) {
        // Expected width is the larger of the caption plus 12 and each cell text plus 8, plus the
        // 3 passed to bestFitColumns. In column B, for example, "111-111" must set the width even
        // though "1-1" comes first.
        int want = hm.horizontalAdvance(m->column(c).caption) + 12;
        for (const QString& text : columns[c])
            want = std::max(want, fm.horizontalAdvance(text) + 8);
        EXPECT_EQ(view.header()->sectionSize(c), want + 3) << columns[c].join(u'|').toStdString();
    }
}

TEST(GridModel, RowsAndColumnsInsertedAndDeletedKeepTheirCells)
{
    GridModel m;
    m.addColumn(column(ColumnKind::Text, "T"));
    GridColumn list = column(ColumnKind::List, "L");
    list.items = {QString(), QStringLiteral("Yes"), QStringLiteral("No")};
    m.addColumn(list);
    m.beginFill();
    for (int i = 0; i < 3; ++i)
        m.setCell(0, m.appendRow(i), QStringLiteral("r%1").arg(i));
    m.endFill();
    // insertRow returns the new row's index, 1, and gives it id 9. The rows below it shift down.
    EXPECT_EQ(m.insertRow(1, 9), 1);
    m.setCellText(0, 1, QStringLiteral("new"));
    // Text set in a List column is stored as the item's index, so "No" is stored as 2.
    m.setCellText(1, 1, QStringLiteral("No"));
    EXPECT_EQ(m.rowCount(), 4);
    EXPECT_EQ(m.cellText(0, 1), QStringLiteral("new"));
    EXPECT_EQ(m.cell(1, 1).toInt(), 2);
    // Deleting row 0 moves the inserted row, id 9, to the top, and "r1" moves to row 1.
    m.deleteRow(0);
    EXPECT_EQ(m.RowCount(), 3);
    EXPECT_EQ(m.rowId(0), 9);
    EXPECT_EQ(m.cellText(0, 1), QStringLiteral("r1"));
    // insertColumn returns the new column's index, 0, and pushes the text column to index 1. The
    // new column's cells start empty.
    EXPECT_EQ(m.insertColumn(0, column(ColumnKind::Number, "N")), 0);
    EXPECT_TRUE(m.cellEmpty(0, 2));
    m.setCellText(0, 2, QStringLiteral("2.5"));
    EXPECT_DOUBLE_EQ(m.cellNumber(0, 2), 2.5);
    // Text that does not parse as a number leaves a Number cell empty rather than storing 0.
    m.setCellText(0, 2, QStringLiteral("abc"));
    EXPECT_TRUE(m.cellEmpty(0, 2));
    EXPECT_EQ(m.cellText(1, 0), QStringLiteral("new"));
}

TEST(GridView, HeaderInputLineCellsAndFooterStackWithoutOverlap)
{
    GridView view;
    view.resize(400, 200);
    view.setOptions(gridpack::goHeader | gridpack::goFooter | gridpack::goInput);
    GridModel* m = view.gridModel();
    GridColumn c = column(ColumnKind::Number, "Amount");
    c.footer = FooterFormula::Sum;
    m->addColumn(c);
    // Rows are appended here without beginFill and endFill.
    for (int i = 0; i < 50; ++i)
        m->setCell(0, m->appendRow(i), double(i));
    view.show();
    QWidget* input = view.inputEditor(0);
    ASSERT_NE(input, nullptr);
    const QRect header = view.header()->geometry();
    // The input line's area is its editor's parent widget, mapped into the view's coordinates.
    const QRect line(input->parentWidget()->mapTo(&view, QPoint(0, 0)), input->parentWidget()->size());
    const QRect cells = view.viewport()->geometry();
    EXPECT_TRUE(input->isVisible());
    // From top to bottom the order must be: header, input line, cells, then footer inside the
    // view's height.
    EXPECT_LE(header.bottom(), line.top());
    EXPECT_LE(line.bottom(), cells.top());
    EXPECT_EQ(view.footerHeight() > 0, true);
    EXPECT_LE(cells.bottom() + view.footerHeight(), view.height());
    // Turning off the input and footer options hides the existing editor and sets the footer
    // height to 0.
    view.setOptions(gridpack::goHeader);
    EXPECT_FALSE(input->isVisible());
    EXPECT_EQ(view.footerHeight(), 0);
}
