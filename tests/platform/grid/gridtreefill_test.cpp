// A tree filled with all its rows at once must be the same model as the
// same rows appended one by one: rows, ids, parents, children order, the
// rows shown as rows open and close, the texts, and what the view is told.

#include "platform/grid/GridModel.h"
#include "platform/grid/GridView.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <optional>

using kestro::grid::ColumnKind;
using kestro::grid::GridColumn;
using kestro::grid::GridModel;
using kestro::grid::GridView;
using kestro::grid::TextCells;

namespace {

struct Row {
    int id;
    int parent;
    const char* name; // nullptr: the cell stays empty
    const char* note;
};

struct Shape {
    const char* what;
    QVector<Row> rows;
};

// Many roots, wide and deep at once: each row hangs under a random earlier
// row or starts a new root, as a placed result would.
QVector<Row> generated()
{
    QVector<Row> rows;
    quint32 seed = 7;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    static QList<QByteArray> names;
    names.clear();
    for (int r = 0; r < 400; ++r)
        names << QByteArray("n") + QByteArray::number(r);
    for (int r = 0; r < 400; ++r) {
        const int parent = r == 0 || next() % 7 == 0 ? -1 : int(next() % quint32(r));
        rows.append({int(next() % 50), parent, next() % 5 ? names[r].constData() : nullptr, r % 3 ? "x" : nullptr});
    }
    return rows;
}

const QVector<Shape>& shapes()
{
    static const QVector<Shape> all{
        {"empty", {}},
        {"one level", {{1, -1, "A", "a"}, {2, 0, "A1", nullptr}, {3, 0, "A2", "b"}, {4, 0, "A3", nullptr}}},
        {"deep chain",
         {{1, -1, "L0", nullptr}, {2, 0, "L1", nullptr}, {3, 1, "L2", "x"}, {4, 2, "L3", nullptr},
          {5, 3, "L4", nullptr}, {6, 4, "L5", "y"}, {7, 5, "L6", nullptr}}},
        {"several roots",
         {{1, -1, "A", nullptr}, {2, 0, "A1", nullptr}, {3, 0, "A2", nullptr}, {4, 2, "A2a", "deep"},
          {5, -1, "B", nullptr}, {6, -1, "C", "c"}, {7, 5, "C1", nullptr}, {8, 6, "C1a", nullptr},
          {9, 5, "C2", nullptr}}},
        {"orphans placed as roots",
         {{10, -1, "A", nullptr}, {11, 0, "A1", nullptr}, {12, -1, "orphan", nullptr}, {13, -1, "orphan 2", nullptr},
          {14, 3, "under orphan 2", nullptr}, {15, -1, "B", nullptr}}},
        {"repeated ids",
         {{5, -1, "A", nullptr}, {5, 0, "A again", nullptr}, {5, 1, "A once more", nullptr}, {6, -1, "B", nullptr},
          {6, 3, "B again", nullptr}}},
        {"empty texts", {{1, -1, nullptr, nullptr}, {-1, 0, nullptr, "only a note"}, {2, -1, "", nullptr}}},
        {"generated", generated()},
    };
    return all;
}

void addColumns(GridModel& m)
{
    m.setTree(true);
    GridColumn tree, note, amount;
    tree.kind = ColumnKind::Tree;
    note.kind = ColumnKind::Text;
    amount.kind = ColumnKind::Number;
    m.addColumn(tree);
    m.addColumn(note);
    m.addColumn(amount);
}

// As the tree fill did before: rows appended, parents set, texts that are
// there set; an empty text leaves its cell empty.
void fillByRows(GridModel& m, const QVector<Row>& rows)
{
    m.beginFill(int(rows.size()));
    for (const Row& row : rows) {
        const int r = m.appendRow(row.id);
        m.setRowParent(r, row.parent);
        if (row.name && *row.name)
            m.setText(0, r, QString::fromUtf8(row.name));
        if (row.note && *row.note)
            m.setText(1, r, QString::fromUtf8(row.note));
    }
    m.endFill();
}

// A column's texts, row by row; a null text leaves its cell empty.
TextCells column(const QStringList& texts)
{
    TextCells cells;
    cells.resize(texts.size());
    for (qsizetype r = 0; r < texts.size(); ++r)
        cells.set(r, texts[r]);
    return cells;
}

void fillAtOnce(GridModel& m, const QVector<Row>& rows)
{
    QVector<int> ids, parents;
    QStringList names, notes;
    for (const Row& row : rows) {
        ids << row.id;
        parents << row.parent;
        names << (row.name && *row.name ? QString::fromUtf8(row.name) : QString());
        notes << (row.note && *row.note ? QString::fromUtf8(row.note) : QString());
    }
    m.beginFill();
    m.fillTreeRows(ids, parents, {column(names), column(notes)});
    m.endFill();
}

// Everything the model tells about its rows, as text to compare and read.
QString state(const GridModel& m)
{
    QStringList out;
    out << QStringLiteral("rows %1, last added %2").arg(m.RowCount()).arg(m.lastAddedRow());
    for (int r = 0; r < m.RowCount(); ++r) {
        QStringList below;
        for (int d : m.descendants(r))
            below << QString::number(d);
        QStringList cells;
        for (int c = 0; c < m.ColumnCount(); ++c)
            cells << (m.cellEmpty(c, r) ? QStringLiteral("-") : u'"' + m.cellText(c, r) + u'"');
        out << QStringLiteral("%1: id %2 parent %3 level %4 open %5 children %6 [%7] %8")
                   .arg(r)
                   .arg(m.rowId(r))
                   .arg(m.rowParent(r))
                   .arg(m.rowLevel(r))
                   .arg(m.rowExpanded(r))
                   .arg(m.rowHasChildren(r))
                   .arg(below.join(u' '), cells.join(u' '));
    }
    QStringList shown;
    for (int i = 0; i < m.rowCount(); ++i)
        shown << QString::number(m.rowOf(m.index(i, 0)));
    out << QStringLiteral("shown: ") + shown.join(u' ');
    QStringList placed;
    for (int r = 0; r < m.RowCount(); ++r)
        placed << (m.rowShown(r) ? QString::number(m.indexOfRow(r).row()) : QStringLiteral("-"));
    out << QStringLiteral("places: ") + placed.join(u' ');
    return out.join(u'\n');
}

// The first row with children, and the last: closed again after all opened.
std::optional<int> firstParent(const GridModel& m, bool last)
{
    std::optional<int> found;
    for (int r = 0; r < m.RowCount(); ++r)
        if (m.rowHasChildren(r) && (!found || last))
            found = r;
    return found;
}

// The model after the fill and through opening and closing rows.
QStringList history(GridModel& m)
{
    QStringList out{state(m)};
    auto changed = [](const QVector<int>& rows) {
        QStringList s;
        for (int r : rows)
            s << QString::number(r);
        return QStringLiteral("changed: ") + s.join(u' ');
    };
    out << changed(m.setAllExpanded(true)) << state(m);
    for (bool last : {false, true})
        if (const std::optional<int> r = firstParent(m, last))
            out << changed(m.setRowsExpanded({*r}, false)) << state(m);
    out << changed(m.setAllExpanded(false)) << state(m);
    if (const std::optional<int> r = firstParent(m, true))
        out << changed(m.setRowsExpanded({*r}, true)) << state(m);
    return out;
}

} // namespace

TEST(GridTreeFill, AtOnceGivesTheModelRowByRowGives)
{
    for (const Shape& shape : shapes()) {
        SCOPED_TRACE(shape.what);
        GridModel byRows, atOnce;
        addColumns(byRows);
        addColumns(atOnce);
        fillByRows(byRows, shape.rows);
        fillAtOnce(atOnce, shape.rows);
        ASSERT_EQ(atOnce.RowCount(), int(shape.rows.size()));
        const QStringList expected = history(byRows), got = history(atOnce);
        ASSERT_EQ(got.size(), expected.size());
        for (int i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i].toStdString(), expected[i].toStdString()) << "step " << i;
    }
}

TEST(GridTreeFill, TheViewHearsOneResetAndNothingInside)
{
    // The tree's first empty row gets its grey text inside the fill, as the
    // tree view does it: the view hears of it with the reset, not before.
    const QVector<Row>& rows = shapes()[3].rows;
    for (bool atOnce : {false, true}) {
        SCOPED_TRACE(atOnce ? "at once" : "by rows");
        GridView view;
        GridModel* m = view.gridModel();
        addColumns(*m);
        fillByRows(*m, shapes()[1].rows);
        view.setExpanded(m->indexOfRow(0), true);
        m->clearRows();
        QSignalSpy aboutToReset(m, &QAbstractItemModel::modelAboutToBeReset);
        QSignalSpy reset(m, &QAbstractItemModel::modelReset);
        QSignalSpy data(m, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(m, &QAbstractItemModel::rowsInserted);
        QSignalSpy layout(m, &QAbstractItemModel::layoutChanged);
        if (atOnce) {
            QVector<int> ids, parents;
            QStringList names;
            for (const Row& row : rows) {
                ids << row.id;
                parents << row.parent;
                names << QString::fromUtf8(row.name);
            }
            m->beginFill();
            m->fillTreeRows(ids, parents, {column(names)});
        } else {
            m->beginFill();
            for (const Row& row : rows) {
                const int r = m->appendRow(row.id);
                m->setRowParent(r, row.parent);
                m->setText(0, r, QString::fromUtf8(row.name));
            }
        }
        m->setCellTextColor(0, 0, kestro::grid::tcolor::clGrayText);
        m->setNumber(2, 1, 42);
        EXPECT_EQ(reset.size(), 0);
        m->endFill();
        EXPECT_EQ(aboutToReset.size(), 1);
        EXPECT_EQ(reset.size(), 1);
        EXPECT_EQ(data.size(), 0);
        EXPECT_EQ(inserted.size(), 0);
        EXPECT_EQ(layout.size(), 0);
        EXPECT_EQ(m->cellTextColor(0, 0), kestro::grid::tcolor::clGrayText);
        EXPECT_EQ(m->cellNumber(2, 1), 42);
        EXPECT_EQ(view.model()->rowCount(), 3); // A, B and C
        EXPECT_FALSE(view.isExpanded(m->indexOfRow(0)));
        // Cells set after the fill reach the view as changes again.
        m->setCellTextColor(0, 4, 0x0000FF);
        EXPECT_EQ(data.size(), 1);
    }
}

TEST(GridTreeFill, AFillReplacesTheRowsTheModelHad)
{
    GridView view;
    view.resize(300, 200);
    GridModel* m = view.gridModel();
    addColumns(*m);
    fillAtOnce(*m, shapes()[3].rows);
    view.expandAll();
    view.selectRow(3);
    m->setCellTextColor(1, 2, 0x0000FF);
    m->setRowHeight(1, 40);
    m->setNumber(2, 4, 7);
    m->column(2).footerSet = 12.5;

    const QVector<Row>& next = shapes()[2].rows;
    fillAtOnce(*m, next);
    GridModel fresh;
    addColumns(fresh);
    fillByRows(fresh, next);
    EXPECT_EQ(state(*m).toStdString(), state(fresh).toStdString());
    for (int r = 0; r < m->RowCount(); ++r) {
        EXPECT_EQ(m->cellTextColor(1, r), kestro::grid::tcolor::clWindowText) << r;
        EXPECT_EQ(m->rowHeight(r), 0) << r;
    }
    EXPECT_FALSE(m->column(2).footerSet.has_value());
    EXPECT_EQ(view.model()->rowCount(), 1);
    view.expandAll();
    EXPECT_EQ(view.model()->rowCount(), int(next.size()));
    EXPECT_FALSE(view.viewport()->grab().isNull());

    // Filled without beginFill, the rows still reach the view as one reset.
    QSignalSpy reset(m, &QAbstractItemModel::modelReset);
    m->fillTreeRows({1, 2}, {-1, 0}, {column({QStringLiteral("top"), QStringLiteral("under")})});
    EXPECT_EQ(reset.size(), 1);
    EXPECT_EQ(m->RowCount(), 2);
    EXPECT_EQ(m->rowParent(1), 0);
    EXPECT_EQ(view.model()->rowCount(), 1);
    EXPECT_EQ(m->cellText(0, 1), "under");
}

TEST(GridTreeFill, AParentThatIsNoEarlierRowMakesATopRow)
{
    // A later row, the row itself or no row at all as a parent would leave a
    // row with no level or in a loop.
    GridModel m;
    addColumns(m);
    m.fillTreeRows({1, 2, 3, 4, 5}, {-1, 3, 2, 0, 99}, {});
    EXPECT_EQ(m.RowCount(), 5);
    const int parents[] = {-1, -1, -1, 0, -1};
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(m.rowParent(r), parents[r]) << r;
        EXPECT_EQ(m.rowLevel(r), parents[r] < 0 ? 0 : 1) << r;
        EXPECT_TRUE(m.cellEmpty(0, r));
    }
    EXPECT_EQ(m.rowCount(), 4);
    m.setAllExpanded(true);
    EXPECT_EQ(m.rowCount(), 5);
}
