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
#include "platform/ui/Ui.h"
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
#include <QProcess>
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

    // What a user enters on the order form: the next customer and product
    // of their lists, the date touched (so it counts as given) and the
    // quantity typed over what the field held.
    static void enterOrder(TAForm* order, const char* quantity)
    {
        auto* customer = order->findChild<TdbComboBox*>("cmbCustomer");
        customer->setFocus();
        QTest::keyClick(customer, Qt::Key_Down);
        auto* product = order->findChild<TdbComboBox*>("cmbProduct");
        product->setFocus();
        QTest::keyClick(product, Qt::Key_Down);
        QTest::keyClick(order->findChild<QWidget*>("dtpDate"), Qt::Key_Up);
        auto* qty = order->findChild<TdbEdit*>("edtQty");
        qty->setFocus();
        qty->selectAll();
        QTest::keyClicks(qty, quantity);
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
            enterOrder(order, "7");
            auto* qty = order->findChild<TdbEdit*>("edtQty");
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

// The Close button closes as its action says, whoever clicks it: no
// question, also after the user's edits, and nothing is stored.
TEST_F(DesktopRoad, TheCloseButtonClosesWithoutAsking)
{
    const QStringList before = row("SELECT title, price FROM products WHERE title = 'Ceramic mug'");
    auto* products = qobject_cast<TAForm*>(FindFormByName(QStringLiteral("frmProducts")));
    whileOpen("frmProducts", [&](TAForm*) {
        auto* grid = products->findChild<TdbStringGridEx*>("gridProducts");
        grid->setdbItemID(row("SELECT id FROM products WHERE title = 'Ceramic mug'").value(0).toInt());
        whileOpen("frmProduct", [&](TAForm* product) {
            auto* title = product->findChild<TdbEdit*>("edtTitle");
            title->setFocus();
            QTest::keyClicks(title, " XL");
            QTest::mouseClick(button(product, "btnCancel"), Qt::LeftButton);
            EXPECT_FALSE(product->isVisible()) << "the Close button closed the form";
        }, [&] { QTest::mouseClick(button(products, "btnOpen"), Qt::LeftButton); });
    }, [&] { QTest::mouseClick(button(main, "btnProducts"), Qt::LeftButton); });
    EXPECT_TRUE(p.boxes().isEmpty()) << p.boxes().value(0).text.toStdString();
    EXPECT_EQ(row("SELECT title, price FROM products WHERE title = 'Ceramic mug'"), before);
}

// Escape, the window's own close, asks only when the user changed a value:
// not for what the program set while filling or refilling the form, a
// picture that could not be read, or a number field the focus passed
// through. (The title bar's close comes from the window system; the real
// program is tried with it.)
TEST_F(DesktopRoad, EscapeAsksOnlyAfterTheUsersEdits)
{
    currentConnection()->execute(QStringLiteral("UPDATE products SET photo = X'89504e470d0a1a0a0000000d4948445200', photo_filename = 'broken.png' "
                                                 "WHERE title = 'Tea kettle'"));
    currentConnection()->execute(QStringLiteral("UPDATE products SET price = 1234.5 WHERE title = 'Espresso beans, 1 kg'"));
    const auto idOf = [&](const char* title) {
        return row(QStringLiteral("SELECT id FROM products WHERE title = '%1'").arg(QLatin1String(title))).value(0).toInt();
    };
    struct Case {
        const char* what;
        const char* product;      // the record shown
        const char* refill;       // shown again on the open form, or null
        bool tabThrough;          // the focus passes every field
        const char* typed;        // typed into the title, or null
        int questions;
    };
    const Case cases[] = {
        {"a picture that cannot be read", "Tea kettle", nullptr, false, nullptr, 0},
        {"a form refilled with another record", "Ceramic mug", "Green tea, 100 g", false, nullptr, 0},
        {"the focus passed through a number", "Espresso beans, 1 kg", nullptr, true, nullptr, 0},
        {"the user's edit", "Ceramic mug", nullptr, false, " XL", 1},
        {"the user's edit after a refill", "Ceramic mug", "Green tea, 100 g", false, " XL", 1},
    };
    auto* products = qobject_cast<TAForm*>(FindFormByName(QStringLiteral("frmProducts")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(p.log);
        // a picture that cannot be read is told first
        Ui::setLogForTests(p.log, {QStringLiteral("no"), QStringLiteral("no")});
        bool closed = false;
        whileOpen("frmProducts", [&](TAForm*) {
            products->findChild<TdbStringGridEx*>("gridProducts")->setdbItemID(idOf(c.product));
            whileOpen("frmProduct", [&](TAForm* product) {
                if (c.refill)
                    ShowRecordOnForm(product, QStringLiteral("products"), idOf(c.refill));
                auto* title = product->findChild<TdbEdit*>("edtTitle");
                if (c.tabThrough) {
                    title->setFocus();
                    for (int i = 0; i < 6; ++i)
                        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                }
                if (c.typed) {
                    title->setFocus();
                    QTest::keyClicks(title, c.typed);
                }
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                closed = !product->isVisible();
            }, [&] { QTest::mouseClick(button(products, "btnOpen"), Qt::LeftButton); });
        }, [&] { QTest::mouseClick(button(main, "btnProducts"), Qt::LeftButton); });
        EXPECT_TRUE(closed);
        int questions = 0;
        for (const Box& b : p.boxes())
            questions += b.text == QStringLiteral("Save the changes to this record?");
        EXPECT_EQ(questions, c.questions);
    }
    EXPECT_EQ(row("SELECT count(*) FROM products WHERE title LIKE '% XL'"), QStringList{"0"});
}

// A listed order that another running copy deleted opens as an empty form;
// a save on it says the record is gone and stores nothing: no new order, no
// change to the order shown on the form before, also when the order went
// while its form was open.
TEST_F(DesktopRoad, ASaveOfAnOrderDeletedElsewhereSaysSoAndStoresNothing)
{
    struct Case {
        const char* what;
        int number;           // the order deleted
        bool otherShownFirst; // order 1000 was shown and left unsaved before
        bool goneWhileOpen;
    };
    const Case cases[] = {
        {"gone before it was opened", 1004, false, false},
        {"gone before it was opened, another shown first", 1003, true, false},
        {"gone while its form was open", 1002, false, true},
    };
    const auto deleteElsewhere = [&](int number) {
        QProcess other;
        other.start("sqlite3", {p.dir + "sqlite.db", QStringLiteral("DELETE FROM orders WHERE record_count = %1").arg(number)});
        ASSERT_TRUE(other.waitForFinished(30000));
        ASSERT_EQ(other.exitCode(), 0) << other.readAllStandardError().toStdString();
    };
    const auto idOf = [&](int number) {
        return row(QStringLiteral("SELECT id FROM orders WHERE record_count = %1").arg(number)).value(0).toInt();
    };
    auto* grid = main->findChild<TdbStringGridEx*>("gridOrders");
    const QStringList first = row("SELECT * FROM orders WHERE record_count = 1000");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(p.log);
        Ui::setLogForTests(p.log, {QStringLiteral("ok"), QStringLiteral("no")});
        if (c.otherShownFirst) {
            grid->setdbItemID(idOf(1000));
            whileOpen("frmOrder", [&](TAForm* order) {
                QTest::mouseClick(button(order, "btnCancel"), Qt::LeftButton);
            }, [&] { QTest::mouseClick(button(main, "btnShow"), Qt::LeftButton); });
        }
        const int id = idOf(c.number);
        ASSERT_GT(id, 0);
        if (!c.goneWhileOpen)
            deleteElsewhere(c.number);
        // what the table holds once the order is gone
        const int count = row("SELECT count(*) FROM orders").value(0).toInt() - (c.goneWhileOpen ? 1 : 0);
        bool keptOpen = false;
        grid->setdbItemID(id);
        ASSERT_EQ(grid->dbItemID(), id) << "the grid still lists the order";
        whileOpen("frmOrder", [&](TAForm* order) {
            if (c.goneWhileOpen)
                deleteElsewhere(c.number);
            enterOrder(order, "9");
            QTest::mouseClick(button(order, "btnSave"), Qt::LeftButton);
            keptOpen = order->isVisible();
            QTest::keyClick(order->findChild<TdbEdit*>("edtQty"), Qt::Key_Escape);
        }, [&] { QTest::mouseClick(button(main, "btnShow"), Qt::LeftButton); });
        EXPECT_TRUE(keptOpen) << "the save closed the form as if it had stored the order";
        EXPECT_EQ(p.boxes().value(0).text, QStringLiteral("This record no longer exists: it was deleted from the "
                                                          "database. The changes were not saved."));
        EXPECT_EQ(row("SELECT count(*) FROM orders").value(0).toInt(), count) << "no order was added";
        EXPECT_EQ(row("SELECT count(*) FROM orders WHERE quantity = 9"), QStringList{"0"});
        EXPECT_EQ(row("SELECT * FROM orders WHERE record_count = 1000"), first);
    }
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
