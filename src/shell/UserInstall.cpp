#include "shell/UserInstall.h"

#include "database/CurrentUser.h"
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
    default:
        return nullptr;
    }
}

} // namespace

void showUsersList()
{
    if (!TUser::current().is_admin())
        return;
    if (auto* list = qobject_cast<QDialog*>(shellServices().fixedWindow(FixedWindow::frmKestroUsers)))
        list->exec();
}

void showChangePassword()
{
    if (!TUser::current().Enabled())
        return;
    if (auto* d = qobject_cast<QDialog*>(shellServices().fixedWindow(FixedWindow::frmKestroUserChangePassword)))
        d->exec();
}

void ApplyUsersRussianCaptions()
{
    struct Caption {
        FixedWindow window;
        const char* component; // empty: the window itself
        const char* property;
        const char16_t* text;
    };
    static const Caption captions[] = {
        {FixedWindow::frmKestroUsers, "", "windowTitle", u"Пользователи"},
        {FixedWindow::frmKestroUsers, "bNewUser", "text", u"Создать"},
        {FixedWindow::frmKestroUsers, "bEdit", "text", u"Правка"},
        {FixedWindow::frmKestroUsers, "bDelete", "text", u"Удалить"},
        {FixedWindow::frmKestroUsers, "gridUsers", "dbListFieldsNames",
         u"Пользователь,Роль,Админ,Активен,Фамилия,Имя,Последний вход,Дата создания"},
        {FixedWindow::frmKestroUserForm, "", "windowTitle", u"Пользователь"},
        {FixedWindow::frmKestroUserForm, "lbUsername", "text", u"Имя пользователя"},
        {FixedWindow::frmKestroUserForm, "lbPassword", "text", u"Пароль"},
        {FixedWindow::frmKestroUserForm, "lbConfirmPassword", "text", u"Пароль (еще раз)"},
        {FixedWindow::frmKestroUserForm, "lbRole", "text", u"Роль"},
        {FixedWindow::frmKestroUserForm, "lbLastname", "text", u"Фамилия"},
        {FixedWindow::frmKestroUserForm, "lbFirstname", "text", u"Имя"},
        {FixedWindow::frmKestroUserForm, "lbAdmin", "text", u"Администратор"},
        {FixedWindow::frmKestroUserForm, "lbActive", "text", u"Активный"},
        {FixedWindow::frmKestroUserForm, "bCancel", "text", u"Отмена"},
        {FixedWindow::frmKestroLogin, "", "windowTitle", u"Вход"},
        {FixedWindow::frmKestroLogin, "edLogin", "placeholderText", u"Имя пользователя"},
        {FixedWindow::frmKestroLogin, "edPassword", "placeholderText", u"Пароль"},
        {FixedWindow::frmKestroLogin, "bLogin", "text", u"ВХОД"},
        {FixedWindow::frmKestroUserChangePassword, "", "windowTitle", u"Изменение пароля"},
        {FixedWindow::frmKestroUserChangePassword, "lbCurrentPassword", "text", u"Текущий пароль"},
        {FixedWindow::frmKestroUserChangePassword, "lbNewPassword", "text", u"Новый пароль"},
        {FixedWindow::frmKestroUserChangePassword, "lbConfirmPassword", "text", u"Подтвердите пароль"},
        {FixedWindow::frmKestroUserChangePassword, "bCancel", "text", u"Отмена"},
    };
    for (const Caption& c : captions) {
        QWidget* window = shellServices().fixedWindow(c.window);
        if (!window)
            continue;
        QObject* target = *c.component ? window->findChild<QObject*>(QString::fromLatin1(c.component)) : window;
        if (target)
            target->setProperty(c.property, QString::fromUtf16(c.text));
    }
}

void installUsers()
{
    ShellPieces& p = shellPieces();
    p.login.CheckAdminUser = [] {
        TUser& user = TUser::current();
        const bool exists = user.CheckAdminUser();
        user._FirstAdminCreated = !exists;
        return exists;
    };
    p.login.CheckGroupsExists = [] { TUser::current().CheckGroupsExists(); };
    p.login.LoginShowDialog = [] { return TUser::current().LoginShowDialog(); };
    p.login.isAdmin = [] { return TUser::current().is_admin(); };
    p.login.ApplyRolesForms = [] { TUser::current().ApplyRolesForms(); };
    std::function<QWidget*(FixedWindow)> others = p.CreateFixedWindow;
    p.CreateFixedWindow = [others](FixedWindow w) -> QWidget* {
        if (QWidget* made = createUsersWindow(w))
            return made;
        return others ? others(w) : nullptr;
    };
}

} // namespace kestro
