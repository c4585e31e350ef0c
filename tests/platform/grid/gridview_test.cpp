// The grid view's settings by name and what they change in the view.

#include "platform/grid/GridModel.h"
#include "platform/grid/GridView.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QMetaProperty>

using kestro::grid::GridView;

TEST(GridView, OptionsAreSetByTheirNamesAndShapeTheView)
{
    GridView v;
    // The property is looked up by name through the meta-object, so the test goes through Qt's
    // property system and not a C++ setter.
    const QMetaProperty p = v.metaObject()->property(v.metaObject()->indexOfProperty("Options"));
    ASSERT_TRUE(p.isFlagType());
    bool ok = false;
    // keysToValue ORs the named flags into one int; ok is false if any name is unknown to the
    // enumerator.
    const int bits = p.enumerator().keysToValue("goGrid|goHeader|goSelectFullRow|goMultiSelect", &ok);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(p.write(&v, bits));
    EXPECT_FALSE(v.header()->isHidden());
    EXPECT_EQ(v.selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(v.selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_TRUE(v.header()->sectionsMovable());
    // Only goDisableColumnMoving is passed, so the other flags are dropped: the header hides,
    // sections stop moving and selection goes back to single.
    v.setOptions(gridpack::goDisableColumnMoving);
    EXPECT_TRUE(v.header()->isHidden());
    EXPECT_FALSE(v.header()->sectionsMovable());
    EXPECT_EQ(v.selectionMode(), QAbstractItemView::SingleSelection);
}

TEST(GridView, PackSettingsArePublishedUnderTheirNames)
{
    GridView v;
    // indexOfProperty returns -1 for a name that is not declared, which fails the check for that
    // name.
    for (const char* name : {"Options", "AppearanceOptions", "RowSize", "FooterSize", "HeaderSize", "InputSize",
                             "GridLinesColor", "GridLinesStyle", "GridStyle", "HeaderStyle", "HomeEndBehaviour",
                             "SelectionMoveDirection", "SortedStyle", "HighlightedTextColor",
                             "InactiveSelectionColor", "SelectionColor", "HideScrollBar", "MouseWheelEnabled",
                             "ReadOnly", "WantTabs", "AutoScroll", "EnableVisualStyles", "FixedCols", "Caption"})
        EXPECT_GE(v.metaObject()->indexOfProperty(name), 0) << name;
    EXPECT_EQ(v.RowSize(), 18);
    EXPECT_EQ(v.InputSize(), 16);
    // setProperty returns false for a name that is not a declared property, so this also checks
    // that HeaderSize is declared.
    ASSERT_TRUE(v.setProperty("HeaderSize", 22));
    EXPECT_EQ(v.header()->height(), 22);
    const QMetaProperty style = v.metaObject()->property(v.metaObject()->indexOfProperty("GridLinesStyle"));
    ASSERT_TRUE(style.isEnumType());
    // keyToValue turns the key's name into its number, which must match the C++ constant.
    EXPECT_EQ(style.enumerator().keyToValue("lsActiveRows"), int(gridpack::lsActiveRows));
}

TEST(GridView, RowsTakeTheRowSizeOnceItIsSetAndRowsOfTheirOwnKeepTheirs)
{
    GridView v;
    v.resize(300, 300);
    auto* m = v.gridModel();
    m->addColumn({});
    for (int r = 0; r < 3; ++r)
        m->appendRow(r);
    v.show();
    const int natural = v.rowHeightAt(0);
    ASSERT_GT(natural, 0);
    // One size above the natural height and a small one, so rows follow RowSize whichever way it
    // moves.
    for (int size : {natural + 13, 7}) {
        v.setProperty("RowSize", size);
        // Lays the rows out again so visualRect reports the new height.
        v.doItemsLayout();
        EXPECT_EQ(v.visualRect(m->indexOfRow(1)).height(), size) << size;
    }
    // Row 2 keeps its own height of 40, while row 1 keeps the last RowSize, 7.
    v.setRowHeightAt(2, 40);
    EXPECT_EQ(v.visualRect(m->indexOfRow(2)).height(), 40);
    EXPECT_EQ(v.visualRect(m->indexOfRow(1)).height(), 7);
}
