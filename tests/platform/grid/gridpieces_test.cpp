// Grid pieces a user meets with mouse and keys: rows moved by dragging
// (asked first, told after), the input line's pick lists as drop-down lists,
// the input line's cell selection, and the parts chosen before first show.

#include "platform/grid/GridModel.h"
#include "platform/grid/GridView.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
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
    // Every test here uses one default column and sets texts with setText.
    m->addColumn(GridColumn{});
    for (const QString& t : texts)
        m->setText(0, m->appendRow(), t);
    v.resize(300, 300);
    // The view is shown and events are processed so that row rectangles exist before the drag
    // helper reads visualRect.
    v.show();
    QApplication::processEvents();
}

QStringList texts(GridView& v)
{
    QStringList out;
    // Reads column 0 of every row the model holds, in row order.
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
    // The move between press and release is what separates a drag from a plain click, which the
    // first test checks asks nothing.
    QTest::mouseMove(v.viewport(), b);
    QTest::mouseRelease(v.viewport(), Qt::LeftButton, {}, b);
}

} // namespace

TEST(GridPieces, RowsMoveByDragOnlyWithRowMovingAndWhenAccepted)
{
    GridView v;
    fill(v, {"a", "b", "c", "d"});
    drag(v, 0, 2);
    // Without goRowMoving a drag leaves the order unchanged.
    EXPECT_EQ(texts(v), (QStringList{"a", "b", "c", "d"})) << "moving is off";

    v.setOptions(v.Options() | gridpack::goRowMoving);
    QList<std::pair<int, int>> asked, told;
    bool accept = true;
    // The rowMoving handler records every attempt and answers through ok. rowMoved is recorded
    // only for moves that are carried out.
    QObject::connect(&v, &GridView::rowMoving, [&](int from, int to, bool& ok) {
        asked.append({from, to});
        ok = accept;
    });
    QObject::connect(&v, &GridView::rowMoved, [&](int from, int to) { told.append({from, to}); });
    drag(v, 0, 2);
    // Moving "a" from row 0 to row 2 shifts "b" and "c" up, and the selection follows "a" to row
    // 2.
    EXPECT_EQ(texts(v), (QStringList{"b", "c", "a", "d"}));
    EXPECT_EQ(v.selectedRow(), 2);
    drag(v, 3, 0);
    EXPECT_EQ(texts(v), (QStringList{"d", "b", "c", "a"}));
    accept = false;
    // With accept false the move is still asked about, recorded in asked, but it is not made and
    // not reported in told.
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
    // A column with items gets a combo box showing up to 25 entries. The plain column gets a line
    // edit.
    auto* box = qobject_cast<QComboBox*>(v.inputEditor(1));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->maxVisibleItems(), 25);
    EXPECT_EQ(box->count(), 4);

    QApplication::setActiveWindow(&v);
    QList<int> selected;
    QObject::connect(&v, &GridView::inputCellSelected, [&](int c) { selected << c; });
    QApplication::processEvents();
    // Activating the window lets focus changes raise signals. Clearing after processEvents drops
    // any selections caused by showing the window.
    selected.clear();
    box->setFocus(Qt::MouseFocusReason);
    v.inputEditor(0)->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    // Focusing the combo box and then the line edit reports column 1 and then column 0.
    EXPECT_EQ(selected, (QList<int>{1, 0}));
    box->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Down);
    // Two Down keys from "[Skip]" at index 0 reach index 2. InputValue then holds the item's text
    // "name", not its index.
    EXPECT_EQ(m->column(1).InputValue, "name");
}

// Header, input line and footer chosen before the view is first shown are
// placed by the time the user meets them, whether the rows come before the
// view is shown, after it, or not at all.
TEST(GridPieces, PartsChosenBeforeShowArePlacedWhenShown)
{
    enum class Rows { BeforeShow, AfterShow, None };
    for (Rows rows : {Rows::BeforeShow, Rows::AfterShow, Rows::None}) {
        SCOPED_TRACE(int(rows));
        QWidget form;
        form.resize(420, 320);
        auto* v = new GridView(&form);
        v->setGeometry(10, 10, 400, 300);
        v->setOptions(gridpack::goHeader | gridpack::goInput | gridpack::goFooter);
        // addRows also adds the two columns. So with Rows::None the model has no columns and no
        // input editor for column 0.
        auto addRows = [v] {
            GridModel* m = v->gridModel();
            m->addColumns(2, GridColumn{});
            for (const char* t : {"a", "b", "c"})
                m->setText(0, m->appendRow(), QString::fromLatin1(t));
        };
        if (rows == Rows::BeforeShow)
            addRows();
        form.show();
        QApplication::setActiveWindow(&form);
        QApplication::processEvents();
        if (rows == Rows::AfterShow)
            addRows();
        QApplication::processEvents();

        if (rows == Rows::None) {
            EXPECT_EQ(v->inputEditor(0), nullptr);
            continue;
        }
        const QRect cells = v->viewport()->geometry();
        EXPECT_TRUE(v->header()->isVisible());
        EXPECT_GE(v->header()->geometry().top(), 0);
        // The cells must start at least one input-line height below the bottom of the header.
        EXPECT_GE(cells.top(), v->header()->geometry().bottom() + v->InputSize()) << "input line between";
        EXPECT_GT(v->footerHeight(), 0);
        EXPECT_LE(cells.bottom() + v->footerHeight(), v->height());
        auto* edit = qobject_cast<QLineEdit*>(v->inputEditor(1));
        ASSERT_NE(edit, nullptr);
        EXPECT_TRUE(edit->isVisible());
        EXPECT_GT(edit->mapTo(v, QPoint(0, 0)).y(), v->header()->geometry().bottom() - 1);
        EXPECT_LT(edit->mapTo(v, QPoint(0, 0)).y(), cells.top());
        int accepted = 0;
        QObject::connect(v, &GridView::inputAccepted, [&] { ++accepted; });
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClicks(edit, QStringLiteral("typed"));
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(v->gridModel()->column(1).InputValue, QStringLiteral("typed"));
        // Clicking, typing and pressing Return stores the text in column 1's InputValue and raises
        // inputAccepted once.
        EXPECT_EQ(accepted, 1) << "one Return, one acceptance";

        QList<int> footers;
        QObject::connect(v, &GridView::footerClicked, [&](int c) { footers << c; });
        // The point is 5 pixels into column 1's section and 3 pixels below the cell area, which
        // places it in the footer of column 1.
        const QPoint footerAt(v->header()->sectionViewportPosition(1) + 5 + cells.left(), cells.bottom() + 3);
        QWidget* footer = v->childAt(footerAt);
        ASSERT_NE(footer, nullptr);
        QTest::mouseClick(footer, Qt::LeftButton, {}, footer->mapFrom(v, footerAt));
        EXPECT_EQ(footers, QList<int>{1});

        QTest::mouseClick(v->viewport(), Qt::LeftButton, {},
                          v->visualRect(v->gridModel()->indexOfRow(2, 0)).center());
        EXPECT_EQ(v->selectedRow(), 2);
    }
}
