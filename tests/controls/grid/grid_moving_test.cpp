// A data grid's rows dragged by the user reach the project through
// OnRowMove, whose Accept decides, and OnAfterRowMove.

#include "../Fixtures.h"

#include "controls/AssignEvents.h"
#include "controls/TAForm.h"
#include "controls/grid/TdbStringGridEx.h"
#include "platform/grid/GridModel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

TEST(GridMoving, DraggedRowsAskAndTellTheProject)
{
    RecordingSink sink;
    TAForm form;
    auto* grid = new TdbStringGridEx(&form);
    grid->setGeometry(0, 0, 300, 200);
    // Row moving is added to the grid's existing options rather than replacing them.
    grid->setOptions(grid->Options() | gridpack::goRowMoving);
    kestro::grid::GridModel* m = grid->gridModel();
    m->addColumn(kestro::grid::GridColumn{});
    // appendRow returns the index of the new row, so each text lands in column 0 of its own row:
    // rows 0, 1 and 2 hold a, b and c.
    for (const char* t : {"a", "b", "c"})
        m->setText(0, m->appendRow(), QString::fromLatin1(t));
    ASSERT_TRUE(kestro::AssignEvents(grid, &sink));
    form.resize(320, 220);
    form.show();
    // Processing the pending events lets the shown form lay out the grid, so visualRect below
    // gives real positions in the viewport.
    QApplication::processEvents();
    // A drag presses the left button on the centre of row from and releases it on the centre of
    // row to, both in viewport coordinates.
    auto drag = [&](int from, int to) {
        QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(m->indexOfRow(from)).center());
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(m->indexOfRow(to)).center());
    };
    // With false answered at index 2 of the handler's arguments, the move must be refused, so row
    // 0 still holds a.
    sink.answers[2] = kestro::Variant(false);
    drag(0, 2);
    EXPECT_EQ(m->cellText(0, 0), "a");
    // The answers and calls are cleared so the second drag runs with the default answer and the
    // check below sees only its events.
    sink.answers.clear();
    sink.calls.clear();
    drag(0, 2);
    EXPECT_EQ(m->cellText(0, 2), "a");
    QStringList moves;
    for (const auto& c : sink.calls) {
        if (c.handler == "OnGridRowMove" || c.handler == "OnGridAfterRowMove")
            moves << c.handler + ":" + c.args[0].toString() + ">" + c.args[1].toString();
    }
    // The handler asking for the move comes before the one reporting it, and each gets from 0 and
    // to 2.
    EXPECT_EQ(moves, (QStringList{"OnGridRowMove:0>2", "OnGridAfterRowMove:0>2"}));
}
