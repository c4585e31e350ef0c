/*
 * Plugs the user dialogs and login steps into the shell's start-up hooks. installUsers fills the
 * login pieces with lambdas that call TUser::current(). It also wraps the existing
 * CreateFixedWindow, so the four user windows are made here and every other kind falls through to
 * the earlier factory. The list window wires the Users and Change password menu actions, and the
 * editor attaches itself to the list, so the list has to exist first.
 */
#include "shell/UserInstall.h"

#include "database/ShellServices.h"
#include "shell/ChangePasswordDialog.h"
#include "shell/LoginDialog.h"
#include "shell/ShellPieces.h"
#include "shell/TfrmMainKestro.h"
#include "shell/User.h"
#include "shell/UserFormDialog.h"
#include "shell/UsersDialog.h"

#include <QAction>

namespace kestro {

namespace {

QWidget* createUsersWindow(FixedWindow w)
{
    QWidget* main = shellServices().mainWindow();
    switch (w) {
    case FixedWindow::frmKestroLogin:
        // A new main window starts with nobody logged in.
        TUser::current().reset();
        return new TfrmKestroLogin(main);
    case FixedWindow::frmKestroUsers: {
        auto* list = new TfrmKestroUsers(main);
        // Menu wiring happens only when the main window is a TfrmMainKestro; otherwise the list is
        // made without menu actions.
        if (auto* mw = qobject_cast<TfrmMainKestro*>(main)) {
            QObject::connect(mw->menuItem(MainMenuItem::mniUsers), &QAction::triggered, list, &showUsersList);
            QObject::connect(mw->menuItem(MainMenuItem::mniChangePassword), &QAction::triggered, list,
                             &showChangePassword);
        }
        return list;
    }
    case FixedWindow::frmKestroUserForm: {
        auto* editor = new TfrmKestroUserForm(main);
        // The list is made first; it opens this editor.
        if (auto* list = qobject_cast<TfrmKestroUsers*>(shellServices().fixedWindow(FixedWindow::frmKestroUsers)))
            list->setEditor(editor);
        return editor;
    }
    case FixedWindow::frmKestroUserChangePassword:
        return new TfrmKestroUserChangePassword(main);
    // nullptr lets the wrapper in installUsers pass the kind on to the earlier factory.
    default:
        return nullptr;
    }
}

} // namespace

void showUsersList()
{
    // A menu click by a user who is not an administrator does nothing.
    if (!TUser::current().is_admin())
        return;
    if (auto* list = qobject_cast<QDialog*>(shellServices().fixedWindow(FixedWindow::frmKestroUsers)))
        list->exec();
}

void showChangePassword()
{
    // Does nothing while Enabled is false.
    if (!TUser::current().Enabled())
        return;
    if (auto* d = qobject_cast<QDialog*>(shellServices().fixedWindow(FixedWindow::frmKestroUserChangePassword)))
        d->exec();
}

void installUsers()
{
    ShellPieces& p = shellPieces();
    p.login.CheckAdminUser = [] {
        TUser& user = TUser::current();
        const bool exists = user.CheckAdminUser();
        // A false result means CheckAdminUser has just created the first administrator, which the
        // login dialog then offers.
        user._FirstAdminCreated = !exists;
        return exists;
    };
    p.login.CheckGroupsExists = [] { TUser::current().CheckGroupsExists(); };
    p.login.LoginShowDialog = [] { return TUser::current().LoginShowDialog(); };
    p.login.isAdmin = [] { return TUser::current().is_admin(); };
    p.login.ApplyRolesForms = [] { TUser::current().ApplyRolesForms(); };
    // The old factory is copied before it is replaced, so the new lambda can still call it.
    std::function<QWidget*(FixedWindow)> others = p.CreateFixedWindow;
    p.CreateFixedWindow = [others](FixedWindow w) -> QWidget* {
        if (QWidget* made = createUsersWindow(w))
            return made;
        // An empty earlier factory yields nullptr.
        return others ? others(w) : nullptr;
    };
}

} // namespace kestro
