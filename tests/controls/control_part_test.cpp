// The control part of a widget: found for control widgets only, and only
// while the control lives.

#include "controls/DbControl.h"
#include "controls/TdbDateTimePicker.h"
#include "controls/TdbEdit.h"

#include <QLineEdit>
#include <QWidget>

#include <vector>

#include <gtest/gtest.h>

TEST(ControlPart, OnlyControlWidgetsWhileTheyLive)
{
    QWidget form;
    auto* picker = new TdbDateTimePicker(&form);
    EXPECT_EQ(kestro::dbControl(picker), static_cast<kestro::DbControl*>(picker));
    EXPECT_EQ(kestro::dbControl(&form), nullptr);
    EXPECT_EQ(kestro::dbControl(picker->findChild<QLineEdit*>()), nullptr); // an inner part
    EXPECT_EQ(kestro::dbControl(nullptr), nullptr);

    // The widget's own destructor still delivers events; by then it is no
    // control any more.
    kestro::DbControl* during = picker;
    QObject::connect(picker, &QObject::destroyed, [&during](QObject* o) { during = kestro::dbControl(o); });
    delete picker;
    EXPECT_EQ(during, nullptr);
}

// Forms made and closed again and again: every control of the newest one is
// found, also where it took the place of a closed one.
TEST(ControlPart, FoundAfterManyFormsWereClosed)
{
    for (int round = 0; round < 3; ++round) {
        QWidget form;
        std::vector<TdbEdit*> edits;
        for (int i = 0; i < 1500; ++i)
            edits.push_back(new TdbEdit(&form));
        for (TdbEdit* e : edits)
            ASSERT_EQ(kestro::dbControl(e), static_cast<kestro::DbControl*>(e)) << round;
    }
}
