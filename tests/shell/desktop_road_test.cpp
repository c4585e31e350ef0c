// The demo as a user meets it at the keyboard and the mouse: where the focus
// lands, Escape and Enter, unsaved edits, windows over modal forms, the
// menus' letters, the grid's sort across a save, and how small a window may
// get. Every save is read back from the database.
#include "ShellFixture.h"

#include "controls/TdbButton.h"
#include "controls/TdbComboBox.h"
#include "controls/TdbEdit.h"
#include "controls/TdbImageDataBase.h"
#include "controls/grid/TdbStringGridEx.h"
#include "database/Globals.h"
#include "controls/FormComponents.h"
#include "platform/core/Ui.h"
#include "shell/ImageViewer.h"
#include "shell/ProjectPictures.h"
#include "shell/TfrmMainKestro.h"
#include "shell/actions/Actions.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

using namespace kestro;
using namespace kestro::test;

namespace {

// The first row a statement reads on the project's database.
QStringList row(const QString& sql) { return firstRow(currentConnection(), sql); }

class DesktopRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        copyDemoWithSeed(p);
        if (HasFatalFailure()) return;
        installActions();
        installPictures();
        Startup& s = p.start(answers);
        ASSERT_EQ(s.end(), InitEnd::Completed);
        main = s.mainWindow();
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    }
    void TearDown() override
    {
        if (main) main->hide();
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
    }
    TdbButton* button(QWidget* form, const char* name) { return form->findChild<TdbButton*>(name); }
    // Runs `inside` once the modal form `name` that `open` shows is up and
    // has taken its record.
    void whileOpen(const char* name, const std::function<void(TAForm*)>& inside, const std::function<void()>& open)
    {
        QTimer::singleShot(0, &guard, [=] {
            auto* form = qobject_cast<TAForm*>(FindFormByName(QString::fromLatin1(name)));
            ASSERT_TRUE(form && form->isVisible()) << name;
            // what the form does once shown is posted; a slow first paint
            // must not let the keys arrive before it
            QCoreApplication::sendPostedEvents();
            QTest::qWait(20);
            inside(form);
            if (form->isVisible())
                form->hide(); // never leave a modal loop running
        });
        open();
    }

    QStringList answers;
    ProjectFolder p;
    TfrmMainKestro* main = nullptr;
    QObject guard;
};

} // namespace

// Each showing puts the focus on the first control in tab order, however
// the form was left; Escape closes a form with nothing changed, unasked.
TEST_F(DesktopRoad, EveryShowingFocusesTheFirstControlAndEscapeCancels)
{
    for (int round = 0; round < 2; ++round) {
        QString focused;
        bool closed = false;
        whileOpen("frmOrder", [&](TAForm* order) {
            focused = order->focusWidget() ? order->focusWidget()->objectName() : QString();
            // leave the focus on the Save button, as a user who clicked it would
            button(order, "btnSave")->setFocus();
            QTest::keyClick(button(order, "btnSave"), Qt::Key_Escape);
            closed = !order->isVisible();
        }, [&] { QTest::mouseClick(button(main, "btnNew"), Qt::LeftButton); });
        EXPECT_EQ(focused, QStringLiteral("cmbCustomer")) << "round " << round;
        EXPECT_TRUE(closed) << "round " << round;
    }
    EXPECT_EQ(row("SELECT count(*) FROM orders"), QStringList{"5"});
    EXPECT_TRUE(p.boxes().isEmpty());
}

// Unsaved edits are not dropped silently: Cancel keeps the form, No drops
// them, Yes saves them.
TEST_F(DesktopRoad, UnsavedEditsAskBeforeTheyAreDropped)
{
    Ui::setLogForTests(p.log, {QStringLiteral("cancel"), QStringLiteral("no"), QStringLiteral("yes")});
    for (const char* answer : {"cancel+no", "yes"}) {
        whileOpen("frmOrder", [&](TAForm* order) {
            auto* customer = order->findChild<TdbComboBox*>("cmbCustomer");
            QTest::keyClick(customer, Qt::Key_Down);
            auto* product = order->findChild<TdbComboBox*>("cmbProduct");
            product->setFocus();
            QTest::keyClick(product, Qt::Key_Down);
            // a date the user touched counts as given
            QTest::keyClick(order->findChild<QWidget*>("dtpDate"), Qt::Key_Up);
            auto* qty = order->findChild<TdbEdit*>("edtQty");
            qty->setFocus();
            QTest::keyClicks(qty, "7");
            QTest::keyClick(qty, Qt::Key_Escape);
            if (QByteArray(answer) == "yes") {
                EXPECT_FALSE(order->isVisible()) << "saved and closed";
                return;
            }
            EXPECT_TRUE(order->isVisible()) << "Cancel keeps the form and its edits";
            EXPECT_EQ(qty->Text(), QStringLiteral("7"));
            QTest::keyClick(qty, Qt::Key_Escape);
            EXPECT_FALSE(order->isVisible()) << "No drops the edits";
        }, [&] { QTest::mouseClick(button(main, "btnNew"), Qt::LeftButton); });
    }
    const QList<Box> boxes = p.boxes();
    ASSERT_EQ(boxes.size(), 3);
    for (const Box& b : boxes)
        EXPECT_EQ(b.caption, QStringLiteral("Confirm"));
    EXPECT_EQ(row("SELECT count(*) FROM orders WHERE quantity = 7"), QStringList{"1"});
    EXPECT_EQ(row("SELECT count(*) FROM orders"), QStringList{"6"});
}

// Enter in a search field presses the form's default button: the search.
TEST_F(DesktopRoad, EnterInASearchFieldSearches)
{
    auto* grid = main->findChild<TdbStringGridEx*>("gridOrders");
    ASSERT_EQ(grid->grid()->RowCount(), 5);
    auto* note = main->findChild<TdbEdit*>("edtNote");
    note->setFocus();
    QTest::keyClicks(note, "order");
    QTest::keyClick(note, Qt::Key_Return);
    EXPECT_EQ(grid->grid()->RowCount(), row("SELECT count(*) FROM orders WHERE note LIKE '%order%'").value(0).toInt());
    EXPECT_EQ(grid->grid()->RowCount(), 1);
}

// The picture viewer opened from the modal product form comes over it and
// closes with Escape; the product form is under it.
TEST_F(DesktopRoad, PictureViewerOverAModalFormClosesWhenAsked)
{
    bool shown = false, over = false, closed = false;
    whileOpen("frmProducts", [&](TAForm* products) {
        // each form stays over the one it was opened from, whatever dialog comes and goes
        EXPECT_EQ(products->windowHandle()->transientParent(), main->windowHandle());
        auto* grid = products->findChild<TdbStringGridEx*>("gridProducts");
        grid->setdbItemID(row("SELECT id FROM products WHERE title = 'Ceramic mug'").value(0).toInt());
        whileOpen("frmProduct", [&](TAForm* product) {
            auto* photo = product->findChild<TdbImageDataBase*>("imgPhoto");
            ASSERT_FALSE(photo->isEmpty());
            QTest::mouseClick(photo, Qt::LeftButton);
            auto* viewer = qobject_cast<TfrmKestroImageViewer*>(main->fixedWindow(FixedWindow::frmKestroImageViewer));
            ASSERT_NE(viewer, nullptr);
            shown = viewer->isVisible();
            over = viewer->windowHandle() && viewer->windowHandle()->transientParent() == product->windowHandle();
            // through the window system, where a window behind a modal one gets no keys
            QTest::keyClick(viewer->windowHandle(), Qt::Key_Escape);
            QTest::qWait(20);
            closed = !viewer->isVisible();
            EXPECT_TRUE(product->isVisible());
            EXPECT_EQ(products->windowHandle(), product->windowHandle()->transientParent())
                << "the product form stays over the list it was opened from";
        }, [&] { QTest::mouseClick(button(products, "btnOpen"), Qt::LeftButton); });
    }, [&] { QTest::mouseClick(button(main, "btnProducts"), Qt::LeftButton); });
    EXPECT_TRUE(shown);
    EXPECT_TRUE(over);
    EXPECT_TRUE(closed);
}

// The sort the user chose by a header click survives the refresh after a save.
TEST_F(DesktopRoad, HeaderSortSurvivesTheRefreshAfterASave)
{
    auto* grid = main->findChild<TdbStringGridEx*>("gridOrders");
    QHeaderView* h = grid->header();
    const int customer = 1;
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      QPoint(h->sectionViewportPosition(customer) + h->sectionSize(customer) / 2, h->height() / 2));
    const auto customers = [&] {
        QStringList out;
        for (int r = 0; r < grid->grid()->RowCount(); ++r)
            out << grid->grid()->cellText(customer, r);
        return out;
    };
    QStringList sorted = customers();
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(customers(), sorted);
    grid->selectRow(0);
    whileOpen("frmOrder", [&](TAForm* order) {
        auto* qty = order->findChild<TdbEdit*>("edtQty");
        qty->setFocus();
        qty->selectAll();
        QTest::keyClicks(qty, "9");
        QTest::mouseClick(button(order, "btnSave"), Qt::LeftButton);
    }, [&] { QTest::mouseClick(button(main, "btnShow"), Qt::LeftButton); });
    EXPECT_EQ(row("SELECT count(*) FROM orders WHERE quantity = 9"), QStringList{"1"});
    EXPECT_EQ(customers(), sorted);
    EXPECT_EQ(grid->grid()->sortedColumn(), customer);
    EXPECT_TRUE(h->isSortIndicatorShown());
    EXPECT_EQ(h->sortIndicatorSection(), customer);
}

// Alt and a menu's first letter opens it; a letter in it chooses the entry.
TEST_F(DesktopRoad, MenusAnswerAltAndTheirFirstLetters)
{
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    QTest::keyClick(main, Qt::Key_F, Qt::AltModifier);
    auto* file = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->menuAction()->objectName(), QStringLiteral("mniFile"));
    EXPECT_EQ(file->menuAction()->text(), QStringLiteral("File")) << "the caption stays as given";
    QTest::keyClick(file, Qt::Key_C);
    EXPECT_FALSE(file->isVisible());
    EXPECT_TRUE(main->wasClosed() || !main->isVisible()) << "Close closed the main window";
}

// Alt and a letter opens a menu with its first entry highlighted, which
// Enter chooses; an entry of the bar without a menu, reached with the arrow
// keys, answers Enter too, and the focus stays in the window meanwhile.
TEST_F(DesktopRoad, EnterChoosesWhatTheKeysReachedInTheMenus)
{
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    auto* note = main->findChild<TdbEdit*>("edtNote");
    note->setFocus();
    // where the window system sends the keys: an open menu, else the focus
    const auto keys = [&](Qt::Key key) {
        QWidget* to = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : QApplication::focusWidget();
        QTest::keyClick(to ? to : main, key);
    };
    QString about;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            about = box->objectName();
            box->close();
        }
    });
    closer.start(20);
    QTest::keyClick(note, Qt::Key_F, Qt::AltModifier);
    keys(Qt::Key_Right); // the Options menu
    keys(Qt::Key_Right); // About, which has no menu
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), note);
    keys(Qt::Key_Return);
    EXPECT_EQ(about, QStringLiteral("frmAbout"));
    EXPECT_EQ(main->mainMenu()->activeAction(), nullptr);

    // Typing after the arrows reached About goes to the field it was typed in.
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    note->setFocus();
    QTest::keyClick(note, Qt::Key_F, Qt::AltModifier);
    keys(Qt::Key_Left);
    ASSERT_EQ(QApplication::focusWidget(), note);
    QTest::keyClicks(note, "z");
    EXPECT_TRUE(note->Text().endsWith(u'z')) << note->Text().toStdString();
    EXPECT_EQ(main->mainMenu()->activeAction(), nullptr);

    // The first entry of File is Close: one Enter closes the main window.
    QTest::keyClick(note, Qt::Key_F, Qt::AltModifier);
    auto* file = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(file, nullptr);
    keys(Qt::Key_Return);
    EXPECT_FALSE(file->isVisible());
    EXPECT_FALSE(main->isVisible()) << "Close closed the main window";
}

// The picture's tool bar goes with the mouse: shown over the picture, gone
// once the mouse left it by the bar, and never shown on a reopened form.
TEST_F(DesktopRoad, PictureToolBarGoesWithTheMouse)
{
    bool shown = false, keptOnTheBar = false, goneOutside = false, shownAgain = false, goneOnReopen = false;
    whileOpen("frmProducts", [&](TAForm* products) {
        auto* grid = products->findChild<TdbStringGridEx*>("gridProducts");
        grid->setdbItemID(row("SELECT id FROM products WHERE title = 'Ceramic mug'").value(0).toInt());
        for (int round = 0; round < 2; ++round) {
            whileOpen("frmProduct", [&](TAForm* product) {
                auto* photo = product->findChild<TdbImageDataBase*>("imgPhoto");
                QToolBar* bar = photo->toolBar();
                if (round == 1) {
                    goneOnReopen = !bar->isVisible();
                    return;
                }
                // The mouse goes from one widget to the next as the window
                // system tells it: the cursor moves, the one left gets a
                // leave, the one entered an enter.
                QWidget* under = nullptr;
                const auto moveTo = [&](QWidget* over, QPoint at) {
                    const QPoint global = over->mapToGlobal(at);
                    QCursor::setPos(global);
                    if (under) {
                        QEvent leave(QEvent::Leave);
                        QApplication::sendEvent(under, &leave);
                    }
                    under = over;
                    QEnterEvent enter(at, at, global);
                    QApplication::sendEvent(over, &enter);
                };
                moveTo(photo, photo->rect().center());
                shown = bar->isVisible();
                moveTo(bar, bar->rect().center());
                keptOnTheBar = bar->isVisible();
                // out of the bar above the picture, onto the form
                moveTo(product, product->mapFromGlobal(bar->mapToGlobal(QPoint(bar->width() / 2, -5))));
                goneOutside = !bar->isVisible();
                moveTo(photo, photo->rect().center());
                shownAgain = bar->isVisible();
                // the form closes with the mouse on the picture
                QTest::keyClick(product->focusWidget(), Qt::Key_Escape);
                EXPECT_FALSE(product->isVisible());
            }, [&] { QTest::mouseClick(button(products, "btnOpen"), Qt::LeftButton); });
            QCursor::setPos(products->mapToGlobal(QPoint(5, 5)));
        }
    }, [&] { QTest::mouseClick(button(main, "btnProducts"), Qt::LeftButton); });
    EXPECT_TRUE(shown);
    EXPECT_TRUE(keptOnTheBar);
    EXPECT_TRUE(goneOutside);
    EXPECT_TRUE(shownAgain);
    EXPECT_TRUE(goneOnReopen);
}

// No window gets so small that its controls slide over each other.
TEST_F(DesktopRoad, FormsKeepASizeThatFitsTheirControls)
{
    for (const char* name : {"frmMain", "frmOrder", "frmProducts"}) {
        auto* form = qobject_cast<TAForm*>(FindFormByName(QString::fromLatin1(name)));
        ASSERT_NE(form, nullptr) << name;
        const QSize designed = form->size();
        form->show();
        form->resize(200, 150);
        QApplication::processEvents();
        EXPECT_GT(form->width(), 200) << name;
        EXPECT_LE(form->minimumWidth(), designed.width()) << name;
        EXPECT_LE(form->minimumHeight(), designed.height()) << name;
        QList<QWidget*> controls;
        for (QWidget* w : form->clientArea()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->isVisible() && !w->isWindow() && !w->objectName().isEmpty())
                controls << w;
        for (int i = 0; i < controls.size(); ++i) {
            EXPECT_TRUE(form->clientArea()->rect().contains(controls[i]->geometry())) << name << " " << controls[i]->objectName().toStdString();
            for (int j = i + 1; j < controls.size(); ++j)
                EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                    << name << ": " << controls[i]->objectName().toStdString() << " over " << controls[j]->objectName().toStdString();
        }
        if (form != main) form->hide();
    }
}
