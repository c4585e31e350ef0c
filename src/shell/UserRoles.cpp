// The role rules of the forms: a control whose role list does not hold the
// user's role is disabled, hidden or made read-only by its behaviour.

#include "shell/User.h"

#include "controls/DbControl.h"
#include "controls/TdbPageControl.h"
#include "controls/TdbRichEdit.h"
#include "controls/TdbTabSheet.h"

#include <QApplication>
#include <QLocale>
#include <QWidget>

namespace kestro {

namespace {

bool roleListed(const QStringList& roles, const QString& role)
{
    // Uses the default QLocale; both sides are lower-cased by it, so "Sales" matches "sales".
    const QLocale locale;
    const QString mine = locale.toLower(role);
    for (const QString& r : roles)
        if (locale.toLower(r) == mine)
            return true;
    return false;
}

void disableRichEditBars(QWidget* richEdit)
{
    // The parts are looked up among all descendants by object name; a missing part is skipped.
    for (const char* part : {"tbToolBar1", "tbToolBar2", "tbToolBar3", "RVRuler"})
        if (auto* w = richEdit->findChild<QWidget*>(QString::fromLatin1(part)))
            w->setEnabled(false);
}

void hide(QWidget* w)
{
    // A tab sheet is hidden through its TabVisible property instead of setVisible.
    if (qobject_cast<TdbTabSheet*>(w))
        w->setProperty("TabVisible", false);
    else
        w->setVisible(false);
}

void restrict(QWidget* w, DbControl& dc)
{
    const bool rich = qobject_cast<TdbRichEdit*>(w);
    // RoleKind None leaves the control unchanged even though its role list excludes the user.
    switch (dc.roleKind()) {
    case RoleKind::None:
        break;
    case RoleKind::Button:
        if (dc.RoleBtnBehavior() == ctl::rbbDisabled)
            w->setEnabled(false);
        else if (dc.RoleBtnBehavior() == ctl::rbbHide)
            hide(w);
        // rbbShowMessage: the click refuses with the button's message.
        break;
    case RoleKind::Input:
        if (dc.RoleInputBehavior() == ctl::ribHide) {
            hide(w);
        } else if (dc.RoleInputBehavior() == ctl::ribReadOnly) {
            // ReadOnly is set as a property by name; for a rich edit, its toolbars and ruler are
            // disabled as well.
            w->setProperty("ReadOnly", true);
            if (rich)
                disableRichEditBars(w);
        } else {
            // Any other input behaviour disables the control.
            w->setEnabled(false);
            if (rich)
                disableRichEditBars(w);
        }
        break;
    case RoleKind::Std:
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
    // The role is read once; then every descendant of each top-level widget is checked.
    const QString role = Role();
    for (QWidget* form : QApplication::topLevelWidgets()) {
        for (QWidget* w : form->findChildren<QWidget*>()) {
            DbControl* dc = dbControl(w);
            // A control with an empty role list is open to every role. Nothing here re-enables or
            // shows a control, so restrictions from an earlier call stay in place.
            if (!dc || dc->Roles().isEmpty() || roleListed(dc->Roles(), role))
                continue;
            restrict(w, *dc);
        }
    }
}

} // namespace kestro
