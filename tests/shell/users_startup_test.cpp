// A project with roles: start-up asks for a login (answered through the box
// log), shows the user menus and applies roles to the forms.

#include "ShellFixture.h"

#include "database/CurrentUser.h"
#include "database/Lang.h"
#include "platform/sql/SqliteConnection.h"
#include "shell/User.h"
#include "shell/RussianCaptions.h"
#include "shell/UserInstall.h"
#include "shell/LoginDialog.h"
#include "shell/UserPassword.h"

#include <gtest/gtest.h>

#include <QLineEdit>

using namespace kestro;
using namespace kestro::test;

namespace {

// tables.ini for the project: a role table, a user table that links to its role, and a role
// section naming Manager and Clerk.
const char* kRolesTables =
    "[_role]\n-name=TEXT\n"
    "[_user]\n-username=TEXT\n_password=TEXT\n_email=TEXT\n_first_name=TEXT\n_last_name=TEXT\n"
    "_is_admin=BOOLEAN\n_is_active=BOOLEAN\n>id__role=_role\n_date_joined=DATETIME\n_last_login=DATETIME\n"
    "[_pxn_roles]\nManager=1\nClerk=1\n";

// Roles are enabled on the main form, and bManagers is limited to Manager and hidden when denied.
struct RolesProject : ProjectFolder {
    RolesProject()
    {
        write("tables.ini", kRolesTables);
        setMainForm("RolesEnabled=\"True\" RolesMethodInputUsername=\"miuTextField\"",
                    "<TdbButton Name=\"bManagers\" Roles=\"Manager\" RoleBtnBehavior=\"rbbHide\"/>");
    }
    // Each start is preceded by installUsers; the answers feed the boxes shown during start-up, in
    // order.
    Startup& startWithUsers(const QStringList& answers)
    {
        installUsers();
        return start(answers);
    }
    // The clerk is written straight into the project's sqlite.db, which a first start has already
    // created; the role id is looked up by name, and the password is hashed with
    // SaltedPasswordHash so a later login with "c" matches.
    void addClerk()
    {
        sql::SqliteConnection c;
        c.open(dir + "sqlite.db");
        c.execute("INSERT INTO \"_user\" (username, password, is_admin, is_active, id__role) "
                  "VALUES('carl', :p, 0, 1, (SELECT id FROM \"_role\" WHERE name='Clerk'))",
                  sql::Params{{QStringLiteral("p"), SaltedPasswordHash("c")}});
    }
    // Null when the main form holds no control of that name.
    QWidget* managersButton() const
    {
        return startup->mainWindow()->findChild<QWidget*>("bManagers");
    }
};

} // namespace

TEST(UsersStartup, TheFirstStartCreatesTheAdministratorAndLogsIn)
{
    RolesProject p;
    // The information box, then the offered name and password accepted.
    Startup& s = p.startWithUsers({"ok", "ok", "ok"});
    ASSERT_EQ(s.end(), InitEnd::Completed);
    const auto boxes = p.boxes();
    ASSERT_GE(boxes.size(), 1);
    // The first box is the information box, whose text ends with the offered credentials.
    EXPECT_TRUE(boxes[0].text.endsWith("username: qorvu\rpassword: qorvu"));
    EXPECT_TRUE(TUser::current().is_logged());
    EXPECT_TRUE(TUser::current().is_admin());
    EXPECT_TRUE(s.mainWindow()->menuItem(MainMenuItem::mniUsers)->isVisible());
    EXPECT_TRUE(s.mainWindow()->menuItem(MainMenuItem::mniChangePassword)->isVisible());
    ASSERT_NE(p.managersButton(), nullptr);
    // An administrator passes the Manager list, so the button is not hidden.
    EXPECT_FALSE(p.managersButton()->isHidden());
    // The password never reaches the log.
    QFile log(p.log);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().trimmed().split('\n');
    ASSERT_GE(lines.size(), 3);
    for (qsizetype i = 1; i < lines.size(); ++i)
        EXPECT_FALSE(lines[i].contains("qorvu")) << lines[i].toStdString();
}

// A first run creates the administrator, the clerk is added to its database, and a second project
// on the same folder and log starts again. There the clerk name with a wrong password fails, the
// error box is answered with "ok", and the second try logs in.
TEST(UsersStartup, AClerkLogsInAfterAWrongPasswordAndMeetsTheRoles)
{
    RolesProject p;
    p.startWithUsers({"ok", "ok", "ok"});
    p.addClerk();
    // The first start-up is released before the second one starts on the same folder and database.
    p.startup.reset();
    RolesProject second;
    second.dir = p.dir;
    second.log = p.log;
    Startup& s = second.startWithUsers({"carl", "wrong", "ok", "carl", "c"});
    ASSERT_EQ(s.end(), InitEnd::Completed);
    const auto boxes = second.boxes();
    bool wrongShown = false;
    for (const Box& b : boxes)
        wrongShown = wrongShown || b.text == Lang.Wrong_username_password;
    EXPECT_TRUE(wrongShown);
    EXPECT_EQ(TUser::current().Username(), "carl");
    EXPECT_EQ(TUser::current().Role(), "Clerk");
    // The clerk is not an administrator: the Users menu is hidden, Change password stays, and
    // bManagers is hidden by rbbHide.
    EXPECT_FALSE(s.mainWindow()->menuItem(MainMenuItem::mniUsers)->isVisible());
    EXPECT_TRUE(s.mainWindow()->menuItem(MainMenuItem::mniChangePassword)->isVisible());
    ASSERT_NE(second.managersButton(), nullptr);
    EXPECT_TRUE(second.managersButton()->isHidden());
}

TEST(UsersStartup, ACancelledLoginEndsTheProgram)
{
    RolesProject p;
    // "ok" answers the information box and "cancel" closes the login, so start-up ends with
    // LoginRefused and nobody logged in.
    Startup& s = p.startWithUsers({"ok", "cancel"});
    EXPECT_EQ(s.end(), InitEnd::LoginRefused);
    EXPECT_FALSE(TUser::current().is_logged());
}

TEST(UsersStartup, RussianCaptionsOfTheUserWindows)
{
    RolesProject p;
    Startup& s = p.startWithUsers({"ok", "ok", "ok"});
    ASSERT_EQ(s.end(), InitEnd::Completed);
    // Captions are applied after start-up, to windows that already exist, and the checks read them
    // from there.
    ApplyRussianCaptions();
    auto* list = s.mainWindow()->fixedWindow(FixedWindow::frmKestroUsers);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->windowTitle(), QString::fromUtf8(u8"Пользователи"));
    EXPECT_EQ(list->findChild<QObject*>("bDel")->property("text").toString(), QString::fromUtf8(u8"Удалить"));
    EXPECT_TRUE(list->findChild<QObject*>("Grid")->property("dbListFieldsNames").toString().startsWith(
        QString::fromUtf8(u8"Пользователь,Роль,")));
    auto* login = s.mainWindow()->fixedWindow(FixedWindow::frmKestroLogin);
    EXPECT_EQ(login->findChild<QObject*>("edPassword")->property("placeholderText").toString(),
              QString::fromUtf8(u8"Пароль"));
}

// Without roles nobody logs in, yet the login window is there from the start
// under its name, and whatever reads it first meets it whole.
TEST(UsersStartup, TheLoginWindowOfAProjectWithoutRolesIsWholeWhenRead)
{
    // This plain project has roles off; installUsers still runs before start, so the login window
    // is built anyway.
    ProjectFolder p;
    installUsers();
    Startup& s = p.start();
    ASSERT_EQ(s.end(), InitEnd::Completed);
    auto* login = qobject_cast<TfrmKestroLogin*>(s.mainWindow()->fixedWindow(FixedWindow::frmKestroLogin));
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->objectName(), QStringLiteral("frmKestroLogin"));
    EXPECT_FALSE(login->isVisible());
    ASSERT_NE(login->edPassword(), nullptr);
    // The password field's top-level window is the login form itself, so the form has been built
    // with its children in place.
    EXPECT_EQ(login->edPassword()->window(), login);
    EXPECT_EQ(login->windowTitle(), QStringLiteral("Login"));
    EXPECT_EQ(login->size(), QSize(296, 308));
    EXPECT_EQ(login->edPassword()->echoMode(), QLineEdit::Password);
}
