// How wired events reach their handlers: real input, containers, var
// arguments, forms. That every listed event reaches its procedure is
// tested from forms.xml with the relays.

#include "Classes.h"
#include "Fixtures.h"
#include "Input.h"
#include "Printers.h"

#include "controls/AssignEvents.h"
#include "controls/TAForm.h"
#include "controls/TdbButton.h"
#include "controls/TdbEdit.h"
#include "controls/TdbGroupBox.h"
#include "controls/TdbLabel.h"
#include "controls/TdbMemo.h"
#include "controls/TdbPageControl.h"
#include "controls/TdbPanel.h"
#include "controls/TdbRichEdit.h"
#include "controls/grid/TdbStringGridEx.h"
#include "controls/TdbTabSheet.h"
#include "controls/tree/TdbTreeView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTabBar>
#include <functional>
#include <memory>

using kestro::AssignEvents;
using kestro::eventSource;

TEST(Wiring, UnwiredControlsStaySilentAndForeignClassesAreRefused)
{
    TdbEdit edit;
    RecordingSink sink;
    // The sink is global. It is reset at the end so later tests do not reach this local sink after
    // it is gone.
    kestro::setEventSink(&sink);
    // The edit was never wired, so changing its text raises nothing.
    edit.setText(QStringLiteral("x"));
    EXPECT_TRUE(sink.calls.isEmpty());
    QPushButton plain;
    // A plain Qt widget is not one of the wireable classes, so wiring it fails.
    EXPECT_FALSE(AssignEvents(&plain));
    EXPECT_FALSE(AssignEvents(nullptr));
    TdbGroupBox group;
    // The group box is accepted even though nothing here makes it raise an event.
    EXPECT_TRUE(AssignEvents(&group));
    kestro::setEventSink(nullptr);
}

TEST(Wiring, RealWidgetEventsArriveWithTheirArguments)
{
    RecordingSink sink;
    TAForm form;
    auto* edit = new TdbEdit(&form);
    auto* memo = new TdbMemo(&form);
    auto* label = new TdbLabel(&form);
    // The label is sized so that the click at (5, 6) lands inside it.
    label->resize(60, 20);
    auto* button = new TdbButton(&form);
    for (QObject* o : std::initializer_list<QObject*>{edit, memo, label, button})
        ASSERT_TRUE(AssignEvents(o, &sink));
    // The form must be shown before simulated input reaches its widgets.
    form.show();

    input::keyClick(edit, Qt::Key_A);
    QStringList h = sink.handlers();
    EXPECT_TRUE(h.contains(QStringLiteral("OnEditChange")));
    EXPECT_TRUE(h.contains(QStringLiteral("OnDefaultKeyDown")));
    EXPECT_TRUE(h.contains(QStringLiteral("OnDefaultKeyPress")));
    EXPECT_TRUE(h.contains(QStringLiteral("OnDefaultKeyUp")));
    for (const auto& c : sink.calls)
        if (c.handler == QLatin1String("OnDefaultKeyDown")) {
            // Key-down carries the key code of the upper-case letter and a shift state of 0 with
            // no modifier; key-press carries the typed character "a".
            EXPECT_EQ(c.args.value(0).toInt(), int('A'));
            EXPECT_EQ(c.args.value(1).toInt(), 0);
        } else if (c.handler == QLatin1String("OnDefaultKeyPress")) {
            EXPECT_EQ(c.args.value(0).toString(), QStringLiteral("a"));
        }

    sink.calls.clear();
    input::keyClick(memo, Qt::Key_B);
    EXPECT_TRUE(sink.handlers().contains(QStringLiteral("OnDefaultChange")));
    // The memo raises the default change handler, not the edit's, so the handler name depends on
    // the control's class.
    EXPECT_FALSE(sink.handlers().contains(QStringLiteral("OnEditChange")));

    sink.calls.clear();
    input::mouseClick(label, Qt::LeftButton, Qt::ShiftModifier, QPoint(5, 6));
    EXPECT_EQ(sink.handlers(), (QStringList{"OnDefaultMouseDown", "OnDefaultMouseUp", "OnDefaultClick"}));
    // The arguments are button, shift state, x and y in the label's own coordinates. Shift is
    // tested as a bit because other state bits may also be set.
    EXPECT_EQ(sink.calls[0].args.value(0).toInt(), int(ctl::mbLeft));
    EXPECT_TRUE(sink.calls[0].args.value(1).toInt() & ctl::ssShift);
    EXPECT_EQ(sink.calls[0].args.value(2).toInt(), 5);
    EXPECT_EQ(sink.calls[0].args.value(3).toInt(), 6);

    sink.calls.clear();
    input::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(sink.handlers().contains(QStringLiteral("OnButtonClick")));
    // A button's click goes to its own handler in place of the default click.
    EXPECT_FALSE(sink.handlers().contains(QStringLiteral("OnDefaultClick")));
}

TEST(Wiring, AClickOnAControlIsNotAlsoAClickOnItsContainer)
{
    RecordingSink sink;
    TAForm form;
    auto* panel = new TdbPanel(&form);
    panel->setGeometry(0, 0, 200, 100);
    auto* label = new TdbLabel(panel);
    label->setGeometry(10, 10, 50, 20);
    for (QObject* o : std::initializer_list<QObject*>{panel, label})
        ASSERT_TRUE(AssignEvents(o, &sink));
    kestro::wireForm(&form, false, &sink);
    form.resize(300, 200);
    form.show();
    // Clearing here drops the show events, so only the click's calls are counted.
    sink.calls.clear();
    // As the application delivers it: to the label, then on to its parents.
    const QPoint at(15, 15);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), label->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(label, &press);
    // Every call must come from the label, and only one handler ran. So neither the panel nor the
    // form raised its own mouse-down for the same press.
    for (const auto& c : sink.calls)
        EXPECT_EQ(c.sender, label) << c.handler.toStdString();
    EXPECT_EQ(sink.handlers(), QStringList{QStringLiteral("OnDefaultMouseDown")});
    sink.calls.clear();
    // The point (150, 80) lies on the panel outside the label's rectangle, so the panel raises its
    // own events.
    input::mouseClick(panel, Qt::LeftButton, {}, QPoint(150, 80));
    EXPECT_EQ(sink.handlers(), (QStringList{"OnDefaultMouseDown", "OnDefaultMouseUp", "OnDefaultClick"}));
    EXPECT_EQ(sink.calls.value(0).sender, panel);
}

TEST(Wiring, AKeyDownHandlerThatClearsTheKeyEatsIt)
{
    RecordingSink sink;
    sink.answers.insert(0, 0); // Key := 0
    TdbEdit edit;
    ASSERT_TRUE(AssignEvents(&edit, &sink));
    input::keyClick(&edit, Qt::Key_X);
    // Once the handler sets the key to 0, the edit inserts nothing and no key-press follows.
    EXPECT_EQ(edit.text(), QString());
    EXPECT_FALSE(sink.handlers().contains(QStringLiteral("OnDefaultKeyPress")));
}

TEST(Wiring, RichEditReportsItsInnerEditorAsSender)
{
    RecordingSink sink;
    TdbRichEdit rich;
    rich.resize(300, 200);
    ASSERT_TRUE(AssignEvents(&rich, &sink));
    rich.show();
    // The click goes to the inner editor's viewport, and every call names that inner editor rather
    // than the outer control.
    input::mouseClick(rich.RichViewEdit()->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_TRUE(sink.handlers().contains(QStringLiteral("OnDefaultClick")));
    for (const auto& c : sink.calls)
        EXPECT_EQ(c.sender, rich.RichViewEdit());
}

TEST(Wiring, FormsCloseThroughTheirHandlerButTheMainWindowKeepsItsOwn)
{
    RecordingSink sink;
    TAForm form, mainWindow;
    kestro::wireForm(&form, false, &sink);
    kestro::wireForm(&mainWindow, true, &sink);
    form.show();
    // A form wired as a non-main window raises its show handler when shown.
    EXPECT_TRUE(sink.handlers().contains(QStringLiteral("OnDefaultShow")));
    sink.calls.clear();
    // The answer is written into the close handler's first argument, so the close is refused.
    sink.answers.insert(0, int(ctl::caNone)); // the handler keeps the form open
    form.close();
    EXPECT_EQ(sink.handlers(), QStringList{QStringLiteral("OnDefaultClose")});
    EXPECT_TRUE(form.isVisible());
    sink.answers.clear();
    // With no answer set, the action is left alone and the form closes.
    form.close();
    EXPECT_FALSE(form.isVisible());

    mainWindow.show();
    sink.calls.clear();
    mainWindow.close();
    // The main window is wired with its own close behaviour, so no close handler is raised.
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_FALSE(mainWindow.isVisible());
}

// Every way a user or the script changes the page asks OnChanging first.
TEST(Wiring, PageControlAsksBeforeEveryChangeOfPage)
{
    struct Way {
        const char* name;
        std::function<void(TdbPageControl&, QTabBar*, QWidget* onPage)> act;
    };
    const QList<Way> ways{
        {"click on the other tab",
         [](TdbPageControl&, QTabBar* bar, QWidget*) {
             input::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
         }},
        {"right arrow on the tab bar", [](TdbPageControl&, QTabBar* bar, QWidget*) { input::keyClick(bar, Qt::Key_Right); }},
        {"ctrl+tab in a control of the page",
         [](TdbPageControl&, QTabBar*, QWidget* onPage) { input::keyClick(onPage, Qt::Key_Tab, Qt::ControlModifier); }},
        {"ctrl+shift+tab wraps round",
         [](TdbPageControl&, QTabBar*, QWidget* onPage) {
             // Going backwards from the first of two pages wraps round to the second, so every way
             // aims at index 1.
             input::keyClick(onPage, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
         }},
        {"script writes ActivePageIndex",
         [](TdbPageControl& pc, QTabBar*, QWidget*) { pc.setProperty("ActivePageIndex", 1); }},
    };
    // Each way is run twice: once with the change refused and once with it allowed.
    for (const Way& way : ways)
        for (const bool allow : {false, true}) {
            SCOPED_TRACE(std::string(way.name) + (allow ? " allowed" : " refused"));
            RecordingSink sink;
            TdbPageControl pc;
            auto* one = new TdbTabSheet;
            auto* two = new TdbTabSheet;
            one->setCaption(QStringLiteral("one"));
            two->setCaption(QStringLiteral("two"));
            // The sheets are created without a parent and joined to the control through
            // setPageControl.
            one->setPageControl(&pc);
            two->setPageControl(&pc);
            // The line edit sits on the first page and gives the ctrl+tab ways a focused control
            // inside the page.
            auto* onPage = new QLineEdit(one);
            ASSERT_TRUE(AssignEvents(&pc, &sink));
            pc.resize(300, 200);
            pc.show();
            sink.calls.clear();
            if (!allow)
                sink.answers.insert(0, false); // AllowChange := False
            way.act(pc, pc.findChild<QTabBar*>(), onPage);
            // The page moves only when allowed, but the changing handler is asked exactly once
            // either way. The change handler follows only an allowed move.
            EXPECT_EQ(pc.ActivePageIndex(), allow ? 1 : 0);
            EXPECT_EQ(sink.handlers().count(QStringLiteral("OnDefaultChanging")), 1);
            EXPECT_EQ(sink.handlers().contains(QStringLiteral("OnDefaultChange")), allow);
        }
}

// Nothing to change, nothing to ask: the first tab has no left neighbour, the page is already active.
TEST(Wiring, PageControlAsksNothingWhenThePageStays)
{
    RecordingSink sink;
    TdbPageControl pc;
    auto* one = new TdbTabSheet;
    auto* two = new TdbTabSheet;
    one->setPageControl(&pc);
    two->setPageControl(&pc);
    ASSERT_TRUE(AssignEvents(&pc, &sink));
    pc.show();
    sink.calls.clear();
    input::keyClick(pc.findChild<QTabBar*>(), Qt::Key_Left);
    pc.setProperty("ActivePageIndex", 0);
    // Index 5 is out of range for two pages and is ignored without asking anything.
    pc.setProperty("ActivePageIndex", 5);
    EXPECT_EQ(pc.ActivePageIndex(), 0);
    EXPECT_TRUE(sink.calls.isEmpty());
}

// A control wired before any sink is installed reaches the one installed
// when its event is raised.
TEST(Wiring, WithoutOwnSinkEventsGoToTheInstalledSink)
{
    kestro::setEventSink(nullptr);
    TdbButton b;
    // Wired with no sink of its own and none installed, so the events must find the sink at the
    // moment they are raised.
    ASSERT_TRUE(AssignEvents(&b));
    RecordingSink sink;
    kestro::setEventSink(&sink);
    b.click();
    // Raising by event name goes through the same sink, and OnEnter maps to the default enter
    // handler.
    kestro::eventSource(&b)->fire(QStringLiteral("OnEnter"));
    EXPECT_EQ(sink.handlers(), (QStringList{QStringLiteral("OnButtonClick"), QStringLiteral("OnDefaultEnter")}));
    kestro::setEventSink(nullptr);
}

TEST(Wiring, AFocusedControlDestroyedRaisesNothingFromItsOwnDestructor)
{
    RecordingSink sink;
    kestro::setEventSink(&sink);
    {
        TAForm form;
        auto* edit = new TdbEdit(&form);
        auto* other = new TdbEdit(&form);
        AssignEvents(edit, &sink);
        AssignEvents(other, &sink);
        form.show();
        // Activating the window makes the focus real, so that deleting the edit actually moves
        // focus.
        QApplication::setActiveWindow(&form);
        edit->setFocus();
        QApplication::processEvents();
        sink.calls.clear();
        delete edit; // losing the focus here must not reach the destroyed control's events
        QApplication::processEvents();
        for (const auto& c : sink.calls)
            EXPECT_NE(c.sender, static_cast<QObject*>(edit)) << qPrintable(c.handler);
    }
    kestro::setEventSink(nullptr);
}

namespace {
// Eats every key in one handler of the form: Key := 0 or Key := #0.
struct FormEatsSink : RecordingSink {
    QObject* form = nullptr;
    QString eatIn;
    void handle(const QString& handler, QObject* sender, kestro::VariantArray& args) override
    {
        // Only the form's calls in the chosen handler are eaten. A key-press gets the character
        // #0; the other handlers get 0.
        if (sender == form && handler == eatIn && !args.isEmpty())
            args[0] = handler == QLatin1String("OnDefaultKeyPress") ? kestro::Variant(QString(QChar(0)))
                                                                  : kestro::Variant(0);
        // The argument is changed before recording, so the recorded call already shows the eaten
        // value.
        RecordingSink::handle(handler, sender, args);
    }
    // The first key-down or key-press call from `sender` (an eaten press still lets its release through).
    qsizetype firstFrom(QObject* sender) const
    {
        // Key-up calls are skipped because an eaten key still lets its release through.
        for (qsizetype i = 0; i < calls.size(); ++i)
            if (calls[i].sender == sender && calls[i].handler != QLatin1String("OnDefaultKeyUp"))
                return i;
        return -1;
    }
};
} // namespace

// With KeyPreview the form's key handlers see a key typed into a control first and can eat it.
TEST(Wiring, KeyPreviewLetsTheFormSeeAndEatKeysBeforeItsControls)
{
    struct Case {
        bool preview;
        const char* eatIn;
        QString text; // what the edit holds after typing "a"
        bool formSees, editSees;
    };
    // With no preview, the form never hears the key and nothing is eaten. With preview and no
    // eating, both hear it and the form hears it first. Eating in key-down or key-press leaves the
    // edit empty and unheard.
    const Case cases[] = {
        {false, "OnDefaultKeyDown", "a", false, true},
        {true, "", "a", true, true},
        {true, "OnDefaultKeyDown", "", true, false},
        {true, "OnDefaultKeyPress", "", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.preview ? "preview" : "no preview") + " eating in " + c.eatIn);
        FormEatsSink sink;
        TAForm form;
        auto* edit = new TdbEdit(&form);
        sink.form = &form;
        sink.eatIn = QString::fromLatin1(c.eatIn);
        form.setProperty("KeyPreview", c.preview);
        kestro::wireForm(&form, false, &sink);
        ASSERT_TRUE(AssignEvents(edit, &sink));
        form.show();
        QApplication::setActiveWindow(&form);
        edit->setFocus();
        // The test asserts that the edit has focus, so the typed key really goes to the edit and
        // the form only sees it through preview.
        ASSERT_EQ(QApplication::focusWidget(), edit);
        sink.calls.clear();
        input::keyClick(edit, Qt::Key_A);
        EXPECT_EQ(edit->text(), c.text);
        const qsizetype fromForm = sink.firstFrom(&form), fromEdit = sink.firstFrom(edit);
        EXPECT_EQ(fromForm >= 0, c.formSees);
        EXPECT_EQ(fromEdit >= 0, c.editSees);
        if (c.formSees && c.editSees)
            EXPECT_LT(fromForm, fromEdit);
        // Switched off again, the form no longer hears its controls' keys.
        form.setProperty("KeyPreview", false);
        sink.calls.clear();
        input::keyClick(edit, Qt::Key_B);
        EXPECT_EQ(sink.firstFrom(&form), -1);
    }
}

// A click on a sortable header sorts and says so: besides the header click,
// the sorted column with its direction, then "after sort"; a second click
// turns the direction. A double click on the header is its own event.
TEST(Wiring, AHeaderClickThatSortsRaisesTheSortEvents)
{
    RecordingSink sink;
    TAForm form;
    auto* grid = new TdbStringGridEx(&form);
    grid->setGeometry(0, 0, 300, 150);
    // Two columns, each 100 pixels wide, so onSecond falls in the middle of the second column.
    for (int c = 0; c < 2; ++c) {
        grid->gridModel()->addColumn(kestro::grid::GridColumn{});
        grid->header()->resizeSection(c, 100);
    }
    // Without goHeader the header is not shown and cannot be clicked.
    grid->setOptions(grid->Options() | gridpack::goHeader);
    ASSERT_TRUE(AssignEvents(grid, &sink));
    form.resize(320, 170);
    form.show();
    QApplication::processEvents();
    const QPoint onSecond(grid->header()->sectionViewportPosition(1) + 50, grid->header()->height() / 2);
    using kestro::Variant;
    using kestro::VariantArray;
    // The first click sorts ascending and the second turns the direction to descending.
    for (const bool ascending : {true, false}) {
        sink.calls.clear();
        input::mouseClick(grid->header()->viewport(), Qt::LeftButton, {}, onSecond);
        const QStringList h = sink.handlers();
        // Exactly three calls are raised: the header click, the sorted column with its direction,
        // and the after-sort call.
        ASSERT_EQ(h.size(), 3);
        EXPECT_TRUE(h.contains(QStringLiteral("OnGridHeaderClick")));
        const qsizetype sorted = h.indexOf(QStringLiteral("OnGridSortColumn")), after = h.indexOf(QStringLiteral("OnGridAfterSort"));
        ASSERT_GE(sorted, 0);
        ASSERT_GT(after, sorted);
        EXPECT_EQ(sink.calls[sorted].args, (VariantArray{Variant(1), Variant(ascending)}));
        EXPECT_EQ(sink.calls[after].args, (VariantArray{Variant(1)}));
    }
    sink.calls.clear();
    QWidget* headerArea = grid->header()->viewport();
    // A real double click follows a first click, so one click comes before the double-click event
    // is sent.
    input::mouseClick(headerArea, Qt::LeftButton, {}, onSecond);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(onSecond), headerArea->mapToGlobal(QPointF(onSecond)),
                    Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(headerArea, &dbl);
    EXPECT_TRUE(sink.handlers().contains(QStringLiteral("OnGridHeaderDoubleClick")));
}

// A click on the footer under a column raises the footer click with that
// column; a press and a release over different columns is no click.
TEST(Wiring, AClickOnTheFooterNamesTheColumnUnderIt)
{
    RecordingSink sink;
    TAForm form;
    auto* grid = new TdbStringGridEx(&form);
    grid->setGeometry(0, 0, 300, 150);
    for (int c = 0; c < 3; ++c) {
        kestro::grid::GridColumn col;
        col.footer = kestro::grid::FooterFormula::Count;
        grid->gridModel()->addColumn(col);
        grid->header()->resizeSection(c, 80);
    }
    // goFooter shows the footer strip below the viewport.
    grid->setOptions(grid->Options() | gridpack::goFooter);
    ASSERT_TRUE(AssignEvents(grid, &sink));
    form.resize(320, 170);
    form.show();
    QApplication::processEvents();
    const QRect vp = grid->viewport()->geometry();
    // The footer is found as the child widget a few pixels below the viewport's bottom edge.
    QWidget* footer = grid->childAt(vp.left() + 5, vp.bottom() + 4);
    ASSERT_NE(footer, nullptr);
    ASSERT_NE(footer, grid->viewport());
    auto under = [&](int column) {
        // sectionViewportPosition follows the horizontal scroll, so the point stays 40 pixels into
        // the same column after scrolling.
        return QPoint(grid->header()->sectionViewportPosition(column) + 40, footer->height() / 2);
    };
    sink.calls.clear();
    input::mouseClick(footer, Qt::LeftButton, {}, under(1));
    ASSERT_EQ(sink.handlers(), QStringList{QStringLiteral("OnGridFooterClick")});
    EXPECT_EQ(sink.calls[0].sender, grid);
    EXPECT_EQ(sink.calls[0].args, (kestro::VariantArray{kestro::Variant(1)}));

    // scrolled sideways, the footer still names the column under the pointer
    grid->resize(120, 150);
    QApplication::processEvents();
    grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
    QApplication::processEvents();
    sink.calls.clear();
    input::mouseClick(footer, Qt::LeftButton, {}, under(2));
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].args, (kestro::VariantArray{kestro::Variant(2)}));

    sink.calls.clear();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(under(2)), footer->mapToGlobal(QPointF(under(2))),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(footer, &press);
    // Moving 80 pixels left, one column's width, puts the release over column 1, so the press and
    // the release fall on different columns and make no click.
    const QPoint other(under(2).x() - 80, under(2).y());
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(other), footer->mapToGlobal(QPointF(other)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(footer, &release);
    EXPECT_TRUE(sink.calls.isEmpty());
}
