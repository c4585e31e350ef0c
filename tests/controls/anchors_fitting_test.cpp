// The smallest size a container of anchored controls may shrink to: a
// stretched control keeps its least size, a moving one its distance to the
// fixed control before it, a fixed one its place; a control that neither
// stretches nor moves leaves the container room whatever its text.

#include "controls/Anchors.h"
#include "controls/TdbEdit.h"
#include "controls/TdbLabel.h"
#include "controls/TdbMemo.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

using ctl::TAnchors;

struct Placed {
    enum Kind { Edit, Memo, Label } kind;
    QRect place;
    TAnchors anchors;
    QSize least; // the control's own minimum size (none when not given)
};

struct Case {
    const char* name;
    std::vector<Placed> controls;
    QSize expected;
};

const TAnchors leftTop = ctl::akLeft | ctl::akTop;

class Fitting : public ::testing::TestWithParam<Case> {};

TEST_P(Fitting, GivesTheSmallestSizeTheControlsAllow)
{
    QWidget container;
    container.resize(400, 300);
    for (const Placed& p : GetParam().controls) {
        QWidget* w = p.kind == Placed::Edit ? static_cast<QWidget*>(new TdbEdit(&container))
                     : p.kind == Placed::Memo ? static_cast<QWidget*>(new TdbMemo(&container))
                                              : static_cast<QWidget*>(new TdbLabel(&container));
        if (auto* label = qobject_cast<TdbLabel*>(w))
            label->setText(QStringLiteral("A caption far longer than the room the label is given on its form"));
        w->setGeometry(p.place);
        w->setMinimumSize(p.least.expandedTo(QSize(0, 0)));
        kestro::dbControl(w)->setAnchors(p.anchors);
    }
    EXPECT_EQ(kestro::fittingMinimumSize(&container), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Fitting,
    ::testing::Values(
        // stretched across: keeps its 200 of 380 pixels; below it, room to its bottom edge
        Case{"StretchedKeepsItsLeastWidth",
             {{Placed::Edit, {10, 10, 380, 23}, ctl::akLeft | ctl::akTop | ctl::akRight, {200, 0}}},
             {220, 33}},
        // stretched down: keeps its 150 of 250 pixels
        Case{"StretchedDownKeepsItsLeastHeight",
             {{Placed::Memo, {10, 20, 100, 250}, ctl::akLeft | ctl::akTop | ctl::akBottom, {0, 150}}},
             {110, 200}},
        // a long caption does not hold the form open: only its place does
        Case{"FixedLabelHoldsOnlyItsPlace", {{Placed::Label, {10, 50, 100, 20}, leftTop, {}}}, {110, 70}},
        // moving right: stops at the fixed label before it on its line
        Case{"MovingStopsAtTheFixedControlBeforeIt",
             {{Placed::Label, {10, 10, 100, 20}, leftTop, {}},
              {Placed::Edit, {300, 10, 90, 20}, ctl::akTop | ctl::akRight, {}}},
             {210, 30}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
