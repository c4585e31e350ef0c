// Grid pieces a user meets with mouse and keys: rows moved by dragging
// (asked first, told after), the input line's pick lists as drop-down lists,
// and the input line's cell selection.

#include "platform/grid/GridModel.h"
#include "platform/grid/GridView.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

using kestro::grid::ColumnKind;
using kestro::grid::GridColumn;
using kestro::grid::GridModel;
using kestro::grid::GridView;

namespace {

void fill(GridView& v, const QStringList& texts)
{
    GridModel* m = v.gridModel();
    m->addColumn(GridColumn{});
    for (const QString& t : texts)
        m->setText(0, m->appendRow(), t);
    v.resize(300, 300);
    v.show();
    QApplication::processEvents();
}

QStringList texts(GridView& v)
{
    QStringList out;
    for (int r = 0; r < v.gridModel()->RowCount(); ++r)
        out << v.gridModel()->cellText(0, r);
    return out;
}

// Presses on row `from` and releases on row `to`, as a drag does.
void drag(GridView& v, int from, int to)
{
    const QPoint a = v.visualRect(v.gridModel()->indexOfRow(from)).center();
    const QPoint b = v.visualRect(v.gridModel()->indexOfRow(to)).center();
    QTest::mousePress(v.viewport(), Qt::LeftButton, {}, a);
    QTest::mouseMove(v.viewport(), b);
    QTest::mouseRelease(v.viewport(), Qt::LeftButton, {}, b);
}

} // namespace

TEST(GridPieces, RowsMoveByDragOnlyWithRowMovingAndWhenAccepted)
{
    GridView v;
    fill(v, {"a", "b", "c", "d"});
    drag(v, 0, 2);
    EXPECT_EQ(texts(v), (QStringList{"a", "b", "c", "d"})) << "moving is off";

    v.setOptions(v.Options() | gridpack::goRowMoving);
    QList<std::pair<int, int>> asked, told;
    bool accept = true;
    QObject::connect(&v, &GridView::rowMoving, [&](int from, int to, bool& ok) {
        asked.append({from, to});
        ok = accept;
    });
    QObject::connect(&v, &GridView::rowMoved, [&](int from, int to) { told.append({from, to}); });
    drag(v, 0, 2);
    EXPECT_EQ(texts(v), (QStringList{"b", "c", "a", "d"}));
    EXPECT_EQ(v.selectedRow(), 2);
    drag(v, 3, 0);
    EXPECT_EQ(texts(v), (QStringList{"d", "b", "c", "a"}));
    accept = false;
    drag(v, 0, 1);
    EXPECT_EQ(texts(v), (QStringList{"d", "b", "c", "a"}));
    EXPECT_EQ(asked, (QList<std::pair<int, int>>{{0, 2}, {3, 0}, {0, 1}}));
    EXPECT_EQ(told, (QList<std::pair<int, int>>{{0, 2}, {3, 0}}));
    // A click without moving moves nothing.
    QTest::mouseClick(v.viewport(), Qt::LeftButton, {}, v.visualRect(v.gridModel()->indexOfRow(1)).center());
    EXPECT_EQ(asked.size(), 3);
}

TEST(GridPieces, InputLinePickListIsADropDownListWhoseTextIsTheValue)
{
    GridView v;
    GridModel* m = v.gridModel();
    GridColumn plain, picked;
    picked.items = {"[Skip]", "id", "name", "qty"};
    picked.InputValue = "[Skip]";
    m->addColumn(plain);
    m->addColumn(picked);
    v.setOptions(gridpack::goHeader | gridpack::goInput);
    v.resize(400, 300);
    v.show();
    QApplication::processEvents();
    EXPECT_NE(qobject_cast<QLineEdit*>(v.inputEditor(0)), nullptr);
    auto* box = qobject_cast<QComboBox*>(v.inputEditor(1));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->maxVisibleItems(), 25);
    EXPECT_EQ(box->count(), 4);

    QApplication::setActiveWindow(&v);
    QList<int> selected;
    QObject::connect(&v, &GridView::inputCellSelected, [&](int c) { selected << c; });
    QApplication::processEvents();
    selected.clear();
    box->setFocus(Qt::MouseFocusReason);
    v.inputEditor(0)->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(selected, (QList<int>{1, 0}));
    box->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(m->column(1).InputValue, "name");
}
