// A hint pointing at a control on a hidden tab page, at a point, and
// through the shell's balloon; forms found by name.

#include "controls/FormComponents.h"
#include "controls/Hints.h"
#include "database/ShellServices.h"
#include "platform/ui/BalloonHint.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolTip>

using namespace kestro;

namespace {

// Builds a QString from a UTF-8 literal, so each expectation compares QString with QString.
QString q(const char* s) { return QString::fromUtf8(s); }

} // namespace

TEST(Hints, HintSwitchesToTheControlsPageAndFindsForms)
{
    QWidget form;
    form.setObjectName(q("frmHintTest"));
    // The edit goes on the second page while the first stays current, so ShowHint must switch the
    // tab before pointing at the control.
    auto* tabs = new QTabWidget(&form);
    auto* first = new QWidget;
    auto* second = new QWidget;
    tabs->addTab(first, q("one"));
    tabs->addTab(second, q("two"));
    auto* edit = new QLineEdit(second);
    // The sizes and show() give the widgets real geometry, which mapToGlobal and the overlap check
    // below need.
    form.resize(300, 200);
    tabs->resize(300, 200);
    form.show();
    ASSERT_EQ(tabs->currentIndex(), 0);

    ShowHint(edit, q("Fill this in"));
    EXPECT_EQ(tabs->currentIndex(), 1);
    // Focus can only be expected when the form is the active window, which a headless platform may
    // not give.
    EXPECT_TRUE(edit->hasFocus() || !form.isActiveWindow());
    // Beside the control, never over it.
    auto* hint = qobject_cast<QLabel*>(shownBalloon());
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->text(), q("Fill this in"));
    EXPECT_FALSE(hint->frameGeometry().intersects(QRect(edit->mapToGlobal(QPoint(0, 0)), edit->size())));
    // With no control, the hint is shown as a tool tip at the given point.
    ShowHint(nullptr, q("At a point"), 10, 10, 500);
    EXPECT_EQ(QToolTip::text(), q("At a point"));
    QToolTip::hideText();

    // Stands in for the shell and records the text and rectangle it is asked to show.
    struct Balloon : ShellServices {
        QWidget* main;
        QString text;
        QRect around;
        QWidget* mainWindow() override { return main; }
        void showBalloonHint(const QString& d, int, const QRect& r) override { text = d; around = r; }
    } shell;
    shell.main = &form;
    setShellServices(&shell);
    ShowHint(edit, q("Through the shell"));
    // Cleared at once, so the global no longer points at the local shell when it goes out of
    // scope.
    setShellServices(nullptr);
    EXPECT_EQ(shell.text, q("Through the shell"));
    EXPECT_EQ(shell.around, QRect(edit->mapToGlobal(QPoint(0, 0)), edit->size()));

    EXPECT_EQ(FindFormByName(q("frmHintTest")), &form);
    // The lookup is case-sensitive: the lower-case name finds no form.
    EXPECT_EQ(FindFormByName(q("frmhinttest")), nullptr);
}
