// The logged-in user's script members on a project with the user tables.

#include "../../HostFixture.h"

#include "database/Lang.h"
#include "shell/User.h"

#include <gtest/gtest.h>

using namespace kestro;
using namespace kestro::test;

namespace {

// Checks the logged-in user's script members, Create_user, Login and Check_password, against a
// project whose tables.ini defines the role and user tables. An administrator is made and logged
// in from C++ first, because only an administrator may add users. The script then adds "ann" and a
// user named "7". Each case logs out, logs in by number or by text, and either checks the password
// of whoever is now logged in or expects exactly one wrong-login message box.
const char* kScript = R"(
procedure Yes(B: Boolean);
begin
  Note(BoolToStr(B, True));
end;

procedure Users;
var U: TUser;
begin
  U := Application.User;
  Yes(U.Create_user('ann', 'pw1', 'a@x.org', 'Ann', 'Berg', False, True));
  Yes(U.Create_user('7', 'pw7', '', '', '', False, True, -1));
end;

procedure LoginAs(Who: Variant; Password: string);
begin
  Yes(Application.User.Login(Who, Password));
end;

procedure Check(Password: string);
begin
  Yes(Application.User.Check_password(Password));
end;

begin
end.
)";

class UserMembers : public ScriptApiTest {
protected:
    UserMembers() : ScriptApiTest(kMainWindowOnly, kScript)
    {
        // Writes the table definitions that the user members work on, before any test body runs.
        p.write("tables.ini", "[_role]\n-name=TEXT\n"
                              "[_user]\n-username=TEXT\n_password=TEXT\n_email=TEXT\n_first_name=TEXT\n_last_name=TEXT\n"
                              "_is_admin=BOOLEAN\n_is_active=BOOLEAN\n>id__role=_role\n_date_joined=DATETIME\n_last_login=DATETIME\n");
    }
    // Resets the shared current user, so a login does not carry over into another test.
    void TearDown() override { TUser::current().reset(); }
};

TEST_F(UserMembers, CreateAndLoginByIdOrByName)
{
    // only an administrator may add users
    TUser& u = TUser::current();
    // The boss is made first, then the script makes "ann" and "7". The cases below depend on ids
    // following that order, which makes 2 ann and 3 the user "7".
    ASSERT_TRUE(u.Create_user("boss", "pw0", "", "", "", true, true, -1, nullptr, true));
    ASSERT_TRUE(u.Login(Variant(QStringLiteral("boss")), "pw0", nullptr));
    EXPECT_EQ(call("Users"), "True\nTrue") << p.boxDump();
    const struct {
        const char* what;
        Variant who;
        const char* password;
        const char* result;   // the login, then the password check of whoever is logged in
        const char* check;
    } cases[] = {
        {"a whole number is the id", Variant(2), "pw1", "True", "pw1"},
        {"a text is the name", Variant(QStringLiteral("ann")), "pw1", "True", "pw1"},
        {"a text of digits is a name too", Variant(QStringLiteral("7")), "pw7", "True", "pw7"},
        {"the number 3 is the user \"7\"", Variant(3), "pw7", "True", "pw7"},
        {"no user is named \"3\"", Variant(QStringLiteral("3")), "pw7", "False", nullptr},
        {"wrong password", Variant(QStringLiteral("ann")), "PW1", "False", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts logged out, so a successful check can only come from that case's own
        // login.
        TUser::current().Logout();
        // The box count before the login lets the test tell whether this case added a message box.
        const qsizetype before = p.boxes().size();
        EXPECT_EQ(call("LoginAs", {c.who, Variant(QString::fromLatin1(c.password))}), c.result);
        if (c.check) {
            EXPECT_EQ(call("Check", {Variant(QString::fromLatin1(c.check))}), "True");
            // A successful login with a matching password check must show no message box at all.
            EXPECT_EQ(p.boxes().size(), before) << p.boxDump();
        } else {
            // A failed login shows exactly one box, and its text is the language table's
            // wrong-login message.
            ASSERT_EQ(p.boxes().size(), before + 1) << p.boxDump();
            EXPECT_EQ(p.boxes().last().text, Lang.Wrong_username_password);
        }
    }
}

} // namespace
