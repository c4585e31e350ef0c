// The role rules of the forms: a control whose role list does not hold the
// user's role is disabled, hidden or made read-only by its behaviour.

#include "shell/User.h"

#include "controls/DbControl.h"

#include <QApplication>
#include <QLocale>
#include <QWidget>

namespace kestro {

namespace {

enum class Behaviour { Button, Input, Std };

struct RoleClass {
    const char* name;
    Behaviour behaviour;
};

// Tested in this order, so the tree is found before the grid it derives from.
const RoleClass kRoleClasses[] = {
    {"TdbButton", Behaviour::Button},          {"TdbLabel", Behaviour::Std},
    {"TdbEdit", Behaviour::Input},             {"TdbMemo", Behaviour::Input},
    {"TdbRichEdit", Behaviour::Input},         {"TdbComboBox", Behaviour::Std},
    {"TdbCheckBox", Behaviour::Std},           {"TdbDateTimePicker", Behaviour::Std},
    {"TdbImageDataBase", Behaviour::Std},      {"TdbFileToDatabase", Behaviour::Std},
    {"TdbMonthCalendar", Behaviour::Std},      {"TdbTreeView", Behaviour::Std},
    {"TdbStringGridEx", Behaviour::Std},       {"TdbEditCount", Behaviour::Input},
    {"TdbPanel", Behaviour::Std},              {"TdbGroupBox", Behaviour::Std},
    {"TdbPageControl", Behaviour::Std},        {"TdbTabSheet", Behaviour::Std},
    {"TdbImage", Behaviour::Std},              {"TdbMap", Behaviour::Std},
};

const RoleClass* roleClassOf(QObject* o)
{
    for (const RoleClass& c : kRoleClasses)
        if (o->inherits(c.name))
            return &c;
    return nullptr;
}

bool roleListed(const QStringList& roles, const QString& role)
{
    const QLocale locale;
    const QString mine = locale.toLower(role);
    for (const QString& r : roles)
        if (locale.toLower(r) == mine)
            return true;
    return false;
}

void disableRichEditBars(QWidget* richEdit)
{
    for (const char* part : {"tbToolBar1", "tbToolBar2", "tbToolBar3", "RVRuler"})
        if (auto* w = richEdit->findChild<QWidget*>(QString::fromLatin1(part)))
            w->setEnabled(false);
}

void hide(QWidget* w)
{
    if (w->inherits("TdbTabSheet"))
        w->setProperty("TabVisible", false);
    else
        w->setVisible(false);
}

void restrict(QWidget* w, DbControl& dc, const RoleClass& c)
{
    const bool rich = w->inherits("TdbRichEdit");
    switch (c.behaviour) {
    case Behaviour::Button:
        if (dc.RoleBtnBehavior() == ctl::rbbDisabled)
            w->setEnabled(false);
        else if (dc.RoleBtnBehavior() == ctl::rbbHide)
            hide(w);
        // rbbShowMessage: the click refuses with the button's message.
        break;
    case Behaviour::Input:
        if (dc.RoleInputBehavior() == ctl::ribHide) {
            hide(w);
        } else if (dc.RoleInputBehavior() == ctl::ribReadOnly) {
            w->setProperty("ReadOnly", true);
            if (rich)
                disableRichEditBars(w);
        } else {
            w->setEnabled(false);
            if (rich)
                disableRichEditBars(w);
        }
        break;
    case Behaviour::Std:
        if (dc.RoleStdBehavior() == ctl::rsbHide)
            hide(w);
        else
            w->setEnabled(false);
        break;
    }
}

} // namespace

void TUser::ApplyRolesForms()
{
    const QString role = Role();
    for (QWidget* form : QApplication::topLevelWidgets()) {
        for (QWidget* w : form->findChildren<QWidget*>()) {
            DbControl* dc = dbControl(w);
            const RoleClass* c = dc ? roleClassOf(w) : nullptr;
            if (!c || dc->Roles().isEmpty() || roleListed(dc->Roles(), role))
                continue;
            restrict(w, *dc, *c);
        }
    }
}

} // namespace kestro
