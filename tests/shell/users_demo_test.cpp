// The demo project with roles switched on: it asks for a login and a clerk
// meets the roles of its buttons.

#include "ShellFixture.h"

#include "database/Globals.h"
#include "platform/sql/Connection.h"
#include "shell/TfrmMainKestro.h"
#include "shell/User.h"
#include "shell/UserInstall.h"
#include "shell/UserPassword.h"
#include "shell/actions/Actions.h"

#include <QPushButton>

#include <gtest/gtest.h>

using namespace kestro;
using namespace kestro::test;

namespace {

// Appended to the demo tables.ini with a leading newline so that its first section starts on its
// own line; it adds the _role and _user tables and a _pxn_roles section naming Manager and Clerk.
const char* kUserTables =
    "\n[_role]\n-name=TEXT\n"
    "[_user]\n-username=TEXT\n_password=TEXT\n_email=TEXT\n_first_name=TEXT\n_last_name=TEXT\n"
    "_is_admin=BOOLEAN\n_is_active=BOOLEAN\n>id__role=_role\n_date_joined=DATETIME\n_last_login=DATETIME\n"
    "[_pxn_roles]\nManager=1\nClerk=1\n";

// The demo with roles on, its delete button for managers only.
void writeRolesDemo(ProjectFolder& p)
{
    const QString demo = QStringLiteral(KESTRO_SOURCE_DIR "/demo/");
    for (const char* f : {"forms.xml", "tables.ini", "settings.ini"}) {
        QFile in(demo + f);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << f;
        QByteArray text = in.readAll();
        if (QByteArray(f) == "tables.ini")
            text += kUserTables;
        if (QByteArray(f) == "forms.xml") {
            // Each attribute is inserted right after the exact element text; if the demo lacks
            // that text, replace changes nothing and no error is raised.
            text.replace("<frmMain ", "<frmMain RolesEnabled=\"True\" ");
            text.replace("<TdbButton Name=\"btnDelete\" ", "<TdbButton Name=\"btnDelete\" Roles=\"Manager\" ");
        }
        p.write(f, text);
    }
}

} // namespace

TEST(UsersDemo, RolesVariantAsksForALoginAndAppliesRoles)
{
    ProjectFolder first;
    writeRolesDemo(first);
    installActions();
    installUsers();
    // The first start gets three "ok" answers and must complete with an administrator logged in,
    // for whom the manager-only delete button is enabled.
    ASSERT_EQ(first.start({"ok", "ok", "ok"}).end(), InitEnd::Completed);
    ASSERT_TRUE(TUser::current().is_admin());
    auto* del = first.startup->mainWindow()->findChild<QPushButton*>("btnDelete");
    ASSERT_NE(del, nullptr);
    EXPECT_TRUE(del->isEnabled());
    // The clerk row is written with plain SQL, with a salted hash, and its role is looked up by
    // name so the test does not depend on role ids.
    currentConnection()->execute(
        "INSERT INTO \"_user\" (username, password, is_admin, is_active, id__role) "
        "VALUES('carl', :p, 0, 1, (SELECT id FROM \"_role\" WHERE name='Clerk'))",
        sql::Params{{QStringLiteral("p"), SaltedPasswordHash("c")}});
    // Resetting ends the first session before the second start reads the same folder.
    first.startup.reset();

    // The clerk logs in on the next start.
    installActions();
    installUsers();
    Startup& s = first.start({"carl", "c"});
    ASSERT_EQ(s.end(), InitEnd::Completed);
    EXPECT_EQ(TUser::current().Role(), "Clerk");
    del = s.mainWindow()->findChild<QPushButton*>("btnDelete");
    ASSERT_NE(del, nullptr);
    // Without the Manager role the delete button is disabled, and a non-administrator does not see
    // the users menu item.
    EXPECT_FALSE(del->isEnabled());
    EXPECT_FALSE(s.mainWindow()->menuItem(MainMenuItem::mniUsers)->isVisible());
}
