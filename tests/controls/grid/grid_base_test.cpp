// The grid's own accessors, popup menu and captions, without a database.

#include "controls/TAForm.h"
#include "controls/grid/TdbStringGridEx.h"
#include "database/Lang.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

// Checks the string grid's accessors, popup menu and captions, mostly without a database. The
// tests cover how the general-table setting splits into a foreign-key table and name, and the
// menu's items, order and delete switch. They also check that the menu's actions already sit on
// the grid, and so work, before the menu itself exists. Keyboard and mouse tests show a form, make
// it active and then drive the grid as a user would. The remaining tests cover caption filling
// from a delimited list and the grid options set by the switches.
TEST(GridBase, ForeignKeyPartsOfTheGeneralTable)
{
    struct Case { const char* general; const char* table; const char* name; };
    const Case cases[] = {
        {"orders", "", ""}, {"orders.id_customers", "orders", "id_customers"}, {"a.b.c", "a", "b.c"}, {"", "", ""},
    };
    for (const Case& c : cases) {
        TdbStringGridEx g;
        g.setdbGeneralTable(QString::fromLatin1(c.general));
        EXPECT_EQ(g.dbGetFKTable(), QString::fromLatin1(c.table)) << c.general;
        EXPECT_EQ(g.dbGetFKName(), QString::fromLatin1(c.name)) << c.general;
    }
}

TEST(GridBase, PopupMenuItemsAndTheDeleteSwitch)
{
    // The language is loaded so that texts such as Lang.Delete_record are filled in before the
    // items are compared.
    kestro::LoadLanguage(false);
    TAForm form;
    auto* g = new TdbStringGridEx(&form);
    QStringList names;
    for (QAction* a : g->dbPopupMenu()->actions())
        names << a->objectName();
    // The menu's action list includes its two separators, so item positions below count them.
    EXPECT_EQ(names, (QStringList{"mniShowRecord", "mniDeleteRecord", "mniSep22", "mniCopyCell", "mniCopy",
                                  "mniCopyAll", "mniSep23", "mniFind"}));
    QAction* del = g->dbPopupMenu()->actions().at(1);
    EXPECT_EQ(del->text(), kestro::Lang.Delete_record);
    // Delete is hidden until deleting is allowed.
    EXPECT_FALSE(del->isVisible());
    g->setAllowDelete(true);
    EXPECT_TRUE(del->isVisible());
    EXPECT_TRUE(del->isEnabled());
    EXPECT_EQ(del->shortcut(), QKeySequence(Qt::Key_Delete));
    g->setAllowDelete(false);
    EXPECT_FALSE(del->isVisible());
    EXPECT_FALSE(del->isEnabled());
    // Turning delete off also removes its Delete-key shortcut, besides hiding and disabling it.
    EXPECT_TRUE(del->shortcut().isEmpty());
    // Index 5, counting separators, is the copy-all item.
    EXPECT_EQ(g->dbPopupMenu()->actions().at(5)->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
}

// The items sit on the grid itself, so their shortcuts work before the menu
// is first asked for; the menu then shows those same items.
TEST(GridBase, MenuItemsActOnTheGridBeforeTheMenuIsMade)
{
    kestro::LoadLanguage(false);
    TAForm form;
    auto* g = new TdbStringGridEx(&form);
    auto* m = g->gridModel();
    m->addColumn(kestro::grid::GridColumn());
    m->addColumn(kestro::grid::GridColumn());
    const int r = m->appendRow(1);
    m->setText(0, r, QStringLiteral("a"));
    m->setText(1, r, QStringLiteral("b"));
    QStringList names;
    QAction* copyAll = nullptr;
    // The grid's own actions list carries the same items without separators.
    for (QAction* a : g->actions()) {
        names << a->objectName();
        if (a->objectName() == u"mniCopyAll")
            copyAll = a;
    }
    EXPECT_EQ(names, (QStringList{"mniShowRecord", "mniDeleteRecord", "mniCopyCell", "mniCopy", "mniCopyAll", "mniFind"}));
    ASSERT_NE(copyAll, nullptr);
    // This shortcut context lets Ctrl+Shift+C act while the grid or any of its children has focus.
    EXPECT_EQ(copyAll->shortcutContext(), Qt::WidgetWithChildrenShortcut);
    // No menu has been built yet.
    EXPECT_EQ(g->findChild<QMenu*>(), nullptr);
    copyAll->trigger();
    // The row's cells are joined by tabs and the row ends with CRLF.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("a\tb\r\n"));
    // The shortcut, typed into the focused grid.
    form.show();
    // Key shortcuts reach the grid only while its window is active and the grid has focus.
    QApplication::setActiveWindow(&form);
    g->setFocus();
    QApplication::clipboard()->clear();
    QTest::keyClick(g, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("a\tb\r\n"));
    EXPECT_EQ(g->findChild<QMenu*>(), nullptr);
    EXPECT_EQ(g->dbPopupMenu()->actions().at(5), copyAll);
    // Asking for the menu builds it as a child of the grid, reusing the very same action objects.
    EXPECT_EQ(g->dbPopupMenu(), g->findChild<QMenu*>());
}

// Shift+F10 in the grid opens its menu as the Menu key does: at the current
// row, not at the mouse.
TEST(GridBase, ShiftF10OpensTheMenuAtTheCurrentRow)
{
    kestro::LoadLanguage(false);
    TAForm form;
    form.resize(400, 300);
    auto* g = new TdbStringGridEx(&form);
    g->setGeometry(0, 0, 400, 300);
    auto* m = g->gridModel();
    m->addColumn(kestro::grid::GridColumn());
    for (const char* text : {"a", "b", "c"})
        m->setText(0, m->appendRow(1), QString::fromLatin1(text));
    form.show();
    QApplication::setActiveWindow(&form);
    g->setFocus();
    // Row 2, the last of the three rows, is made current.
    g->setCurrentIndex(g->model()->index(2, 0));
    QTest::keyClick(g, Qt::Key_F10, Qt::ShiftModifier);
    QMenu* menu = g->dbPopupMenu();
    ASSERT_TRUE(menu->isVisible());
    // The menu opens at the centre of the current cell, mapped to screen coordinates.
    EXPECT_EQ(menu->pos(), g->viewport()->mapToGlobal(g->visualRect(g->currentIndex()).center()));
    menu->hide();
}

TEST(GridBase, FillColumnsNameSetsOnlyExistingColumnsAndEmptiesTheRows)
{
    TdbStringGridEx g;
    g.grid()->addColumn({});
    g.grid()->addColumn({});
    g.grid()->appendRow(1);
    // The escaped \r\n becomes a line break and the ';' becomes ", ". The third name, extra, has
    // no column, so it is dropped.
    g.setdbListFieldsNames(QStringLiteral("Total\\r\\nEUR,a;comma b,extra"));
    g.dbFillColumnsName();
    // Filling the captions also empties the rows.
    EXPECT_EQ(g.grid()->RowCount(), 0);
    EXPECT_EQ(g.grid()->ColumnCount(), 2);
    EXPECT_EQ(g.grid()->column(0).caption, QStringLiteral("Total\nEUR"));
    EXPECT_EQ(g.grid()->column(1).caption, QStringLiteral("a, b"));
    // dbClear removes the columns as well as the rows.
    g.dbClear();
    EXPECT_EQ(g.grid()->ColumnCount(), 0);
}

TEST(GridBase, SwitchesSetTheirGridOptions)
{
    TdbStringGridEx g;
    g.setAllowCreate(true);
    g.setSecondClickEdit(true);
    EXPECT_TRUE(g.Options() & gridpack::goInput);
    EXPECT_TRUE(g.Options() & gridpack::goSecondClickEdit);
    // Second-click editing is also reflected in the view's edit triggers.
    EXPECT_TRUE(g.editTriggers() & QAbstractItemView::SelectedClicked);
    g.setAllowCreate(false);
    g.setSecondClickEdit(false);
    EXPECT_FALSE(g.Options() & gridpack::goInput);
    EXPECT_FALSE(g.Options() & gridpack::goSecondClickEdit);
    EXPECT_FALSE(g.editTriggers() & QAbstractItemView::SelectedClicked);
}

// A right click on a grid on screen opens its record menu with every item,
// and choosing an item acts on the grid.
TEST(GridBase, ARightClickOpensTheRecordMenuAndAnItemActs)
{
    kestro::LoadLanguage(false);
    TAForm form;
    auto* g = new TdbStringGridEx(&form);
    g->setGeometry(0, 0, 300, 200);
    auto* m = g->gridModel();
    m->addColumn(kestro::grid::GridColumn());
    const int r = m->appendRow(1);
    m->setText(0, r, QStringLiteral("cell"));
    form.resize(320, 220);
    form.show();
    form.activateWindow();
    // Mouse events only work once the window is really active, so the test waits for that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    g->selectRow(r);
    QApplication::clipboard()->clear();

    // The press and the context menu event the window system makes of a right click.
    QTest::mousePress(g->viewport(), Qt::RightButton, {}, QPoint(10, 5));
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(10, 5), g->viewport()->mapToGlobal(QPoint(10, 5)));
    QCoreApplication::sendEvent(g->viewport(), &click);
    QTest::mouseRelease(g->viewport(), Qt::RightButton, {}, QPoint(10, 5));
    QMenu* menu = g->dbPopupMenu();
    // The menu may open after the event returns, so the test waits up to 2 seconds for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000));
    QStringList names;
    QAction* copyCell = nullptr;
    for (QAction* a : menu->actions()) {
        names << a->objectName();
        if (a->objectName() == u"mniCopyCell")
            copyCell = a;
    }
    EXPECT_EQ(names, (QStringList{"mniShowRecord", "mniDeleteRecord", "mniSep22", "mniCopyCell", "mniCopy",
                                  "mniCopyAll", "mniSep23", "mniFind"}));
    ASSERT_NE(copyCell, nullptr);
    // Clicking the centre of the item's rectangle picks it as a user would; the selected row's
    // only cell should then reach the clipboard.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(copyCell).center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }, 2000));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("cell"));
}
