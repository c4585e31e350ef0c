/*
 * Checks that installIdleAccessibility keeps widgets from building accessibility interfaces while
 * no reader is active. Once QAccessible is switched on, a reader is still given the label's
 * current text and the edit's current value, including text set while it was off. Reader switches
 * QAccessible on and off and always switches it off when it goes out of scope. heard reports what
 * an interface would tell a reader, or "<nothing>". Form is a window with one label and one line
 * edit in a layout.
 */
#include "platform/ui/IdleAccessibility.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A reader for the test's length: it leaves again so the other tests run
// without one.
class Reader {
public:
    // Runs even when an assertion ends the test early, so later tests never start with a reader
    // active.
    ~Reader() { leave(); }
    static void arrive() { QAccessible::setActive(true); }
    static void leave() { QAccessible::setActive(false); }
};

// What a reader is given when it asks about the widget.
QString heard(QWidget* w)
{
    // "<nothing>" covers both cases: no interface was built, or the one found is no longer valid.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    if (!iface || !iface->isValid())
        return QStringLiteral("<nothing>");
    // A line edit gives its typed text as Value, while a label gives its text as Name, so the role
    // decides which one to read.
    return iface->role() == QAccessible::EditableText ? iface->text(QAccessible::Value) : iface->text(QAccessible::Name);
}

struct Form {
    // window is declared first so it already exists when label and edit are created as its
    // children; deleting it through unique_ptr also deletes them.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QLabel* label = new QLabel(window.get());
    QLineEdit* edit = new QLineEdit(window.get());

    Form()
    {
        auto* layout = new QVBoxLayout(window.get());
        layout->addWidget(label);
        layout->addWidget(edit);
    }
};

} // namespace

TEST(IdleAccessibility, AReaderArrivingAfterTheFormWasFilledReadsEveryTextAndWhatIsTyped)
{
    // Installed before the form is built, so the label and edit are made while no reader is
    // active.
    kestro::installIdleAccessibility();
    Reader reader;
    Form form;
    form.label->setText(QStringLiteral("Customer"));
    form.edit->setText(QStringLiteral("Ann"));
    // No reader yet: the changes built no interface.
    EXPECT_EQ(heard(form.label), QStringLiteral("<nothing>"));
    EXPECT_EQ(heard(form.edit), QStringLiteral("<nothing>"));

    Reader::arrive();
    EXPECT_EQ(heard(form.label), QStringLiteral("Customer"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(form.label)->role(), QAccessible::StaticText);
    // The window must be shown and exposed before the key clicks, or they would not reach the
    // focused edit.
    form.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.window.get()));
    form.edit->setFocus();
    // Moves the cursor to the end without selecting, so the typed " Lee" is added after "Ann" and
    // does not replace it.
    form.edit->end(false);
    QTest::keyClicks(form.edit, QStringLiteral(" Lee"));
    EXPECT_EQ(heard(form.edit), QStringLiteral("Ann Lee"));
    form.label->setText(QStringLiteral("Client"));
    EXPECT_EQ(heard(form.label), QStringLiteral("Client"));
}

TEST(IdleAccessibility, WidgetsMadeAndGoneWhileTheReaderWasAwayAreReadWhenItComesBack)
{
    kestro::installIdleAccessibility();
    Reader reader;
    // The reader arrives and leaves before the form exists, so every widget is made after a reader
    // has come and gone.
    Reader::arrive();
    Reader::leave();
    Form form;
    {
        // This label is created and destroyed while no reader is active, inside the window that is
        // later read.
        QLabel gone(form.window.get()); // its stand-in goes with it
        gone.setText(QStringLiteral("gone"));
    }
    form.label->setText(QStringLiteral("Total"));
    EXPECT_EQ(heard(form.label), QStringLiteral("<nothing>"));
    Reader::arrive();
    EXPECT_EQ(heard(form.label), QStringLiteral("Total"));
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(form.window.get());
    ASSERT_TRUE(window && window->isValid());
    // Only the label and the edit are counted, so the deleted label does not stay among the
    // window's children.
    EXPECT_EQ(window->childCount(), 2);
}
