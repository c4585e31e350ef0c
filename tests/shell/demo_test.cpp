// The demo project starts for real: its forms, its database and the menu.

#include "ShellFixture.h"

#include "controls/TdbImage.h"
#include "controls/FormComponents.h"
#include "shell/ProjectPictures.h"
#include "shell/ShellGlobals.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenuBar>

using namespace kestro;
using namespace kestro::test;

TEST(Demo, OpensWithItsFormsDatabaseAndMenu)
{
    ProjectFolder p;
    copyDemoProject(p);
    // A fatal failure inside the copy helper only returns from that helper, so the test checks for
    // it and stops here.
    if (::testing::Test::HasFatalFailure()) return;
    installPictures();
    Startup& s = p.start();
    // Startup must complete without showing any message box.
    ASSERT_EQ(s.end(), InitEnd::Completed);
    EXPECT_TRUE(p.boxes().isEmpty());
    EXPECT_TRUE(DatabaseReady);
    TfrmMainKestro* main = s.mainWindow();
    EXPECT_EQ(main->windowTitle(), "Kestro demo: orders");
    EXPECT_NE(FindFormByName("frmOrder"), nullptr);
    auto* logo = main->findChild<TdbImage*>("imgLogo");
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->pixmap().size(), QSize(120, 27)) << "the logo comes from graphics.dll";

    // Every control sits below the menu.
    const int menuBottom = main->mainMenu()->geometry().bottom();
    QWidget* grid = main->findChild<QWidget*>("gridOrders");
    ASSERT_NE(grid, nullptr);
    // The orders grid must start below the bottom of the menu, in main-window coordinates.
    EXPECT_GT(grid->mapTo(main, QPoint(0, 0)).y(), menuBottom);
    // Only direct children of the client area are checked, and separate windows are skipped.
    for (QWidget* w : main->clientArea()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!w->isWindow())
            EXPECT_GT(w->mapTo(main, QPoint(0, 0)).y(), menuBottom) << w->objectName().toStdString();

    // In the demo, Users, Report and Export data are hidden while the other entries are shown.
    struct Item { MainMenuItem id; bool visible; };
    for (const Item& i : {Item{MainMenuItem::mniFile, true}, Item{MainMenuItem::mniClose, true},
                          Item{MainMenuItem::mniAbout, true}, Item{MainMenuItem::mniUsers, false},
                          Item{MainMenuItem::mniOptions, true}, Item{MainMenuItem::mniSettings, true},
                          Item{MainMenuItem::mniReport, false}, Item{MainMenuItem::mniExportData, false}})
        EXPECT_EQ(main->menuItem(i.id)->isVisible(), i.visible) << int(i.id);
    // Setting this environment variable saves a screenshot of the main window to the path it
    // names.
    if (qEnvironmentVariableIsSet("KESTRO_DEMO_SHOT")) {
        main->show();
        main->grab().save(qEnvironmentVariable("KESTRO_DEMO_SHOT"));
    }
}

TEST(MainWindow, ImageListsHoldTheirIconsInOrder)
{
    ProjectFolder p;
    TfrmMainKestro* main = p.start().mainWindow();
    struct Case { ImageListKind kind; int count; int size; };
    // Each list has a fixed number of pictures, none wider than the given size.
    for (const Case c : {Case{ImageListKind::ImageListButtonIcons, 12, 16}, Case{ImageListKind::ImageListButtonEdit, 7, 16},
                         Case{ImageListKind::ImageListImageDataBase, 3, 24}}) {
        const QList<QPixmap> list = main->imageList(c.kind);
        ASSERT_EQ(list.size(), c.count);
        for (const QPixmap& px : list) {
            EXPECT_FALSE(px.isNull());
            // The size is compared in device-independent units, so high-density pixmaps pass too.
            EXPECT_LE(px.deviceIndependentSize().width(), c.size);
        }
        // The icons made when first drawn show the list's pictures, place by place.
        const QList<QIcon> icons = main->imageIcons(c.kind);
        ASSERT_EQ(icons.size(), c.count) << int(c.kind);
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ(icons[i].pixmap(list[i].size()).toImage(), list[i].toImage()) << int(c.kind) << " " << i;
    }
}
