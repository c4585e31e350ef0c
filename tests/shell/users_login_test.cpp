// Logins, password storage and user maintenance on both databases.

#include "UsersFixture.h"

#include "database/Lang.h"
#include "platform/lazy/LazyLibrary.h"

#include <functional>

using namespace kestro;
using namespace kestro::test;

namespace {

class UsersLogin : public ::testing::TestWithParam<bool> {
protected:
    UsersDb u{GetParam()};
    TUser& user = TUser::current();
};

// Every stored hash in the salted format starts with this prefix.
const QString kSalted = QStringLiteral("$pbkdf2-sha256$");

} // namespace

TEST_P(UsersLogin, LoginCases)
{
    const int manager = u.addRole("Manager");
    // Empty passwords are allowed only while the users are created; logging in with an empty
    // password later still works for the row created that way.
    CurrentUser().AllowEmptyPassword = true;
    ASSERT_TRUE(user.Create_user("anna", "secret", "a@x.org", "Anna", "Berg", false, true, manager, nullptr, true));
    // Both flags false: this user is neither administrator nor active.
    ASSERT_TRUE(user.Create_user("bob", "pw", "", "", "", false, false, -1, nullptr, true));
    ASSERT_TRUE(user.Create_user(u8"Élodie", u8"pässwörd", "", "", "", false, true, -1, nullptr, true));
    ASSERT_TRUE(user.Create_user("open", "", "", "", "", false, true, -1, nullptr, true));
    CurrentUser().AllowEmptyPassword = false;
    // Legacy rows are written directly; their hash takes the username as a second input.
    u.insertUser("legacy", LegacyPasswordHash("old", "legacy"));
    // Legacy hashes took one "?" for every character above 127.
    u.insertUser("zoe", LegacyPasswordHash(QString::fromUtf8(u8"grüß"), "zoe"));
    const int anna = u.idOf("anna");

    const QString wrong = Lang.Wrong_username_password;
    const QString inactive = QStringLiteral("This user isn't active.");
    struct Case {
        const char* what;
        Variant who;
        QString password;
        bool ok;
        QString box;
    };
    const Case cases[] = {
        {"right", QStringLiteral("anna"), "secret", true, {}},
        {"wrong password", QStringLiteral("anna"), "Secret", false, wrong},
        {"name in another case", QStringLiteral("Anna"), "secret", false, wrong},
        {"name with a trailing blank", QStringLiteral("anna "), "secret", false, wrong},
        {"by id", anna, "secret", true, {}},
        {"nothing chosen", -1, "", false, wrong},
        {"not active", QStringLiteral("bob"), "pw", false, inactive},
        {"non-ASCII", QString::fromUtf8(u8"Élodie"), QString::fromUtf8(u8"pässwörd"), true, {}},
        {"non-ASCII differing above 127", QString::fromUtf8(u8"Élodie"), QString::fromUtf8(u8"pÄsswörd"), false,
         wrong},
        {"empty password where allowed when created", QStringLiteral("open"), "", true, {}},
        {"legacy hash", QStringLiteral("legacy"), "old", true, {}},
        {"legacy hash, upgraded", QStringLiteral("legacy"), "old", true, {}},
        {"legacy hash, wrong", QStringLiteral("legacy"), "OLD", false, wrong},
        {"legacy non-ASCII", QStringLiteral("zoe"), QString::fromUtf8(u8"grüß"), true, {}},
        {"upgraded non-ASCII tells characters apart", QStringLiteral("zoe"), QString::fromUtf8(u8"grüö"), false,
         wrong},
        {"upgraded non-ASCII", QStringLiteral("zoe"), QString::fromUtf8(u8"grüß"), true, {}},
        {"neither text nor number", Variant(1.5), "secret", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Logging out first makes is_logged reflect only this case, and a new BoxLog collects only
        // this case's boxes.
        user.Logout();
        BoxLog log;
        EXPECT_EQ(user.Login(c.who, c.password, nullptr), c.ok);
        EXPECT_EQ(user.is_logged(), c.ok);
        const auto boxes = log.boxes();
        if (c.box.isEmpty()) {
            EXPECT_TRUE(boxes.isEmpty());
        } else {
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_EQ(boxes[0].value("text").toString(), c.box);
        }
    }

    // The legacy row now holds a salted hash; no stored value is the password.
    EXPECT_TRUE(u.storedPassword(u.idOf("legacy")).startsWith(kSalted));
    // The identifier quote of the current dialect wraps the table name, so the same query works on
    // both databases; every row is checked, the empty-password one included.
    for (const QString& stored : u.column(QStringLiteral("SELECT password FROM %1_user%1").arg(currentDialect().identifierQuote())))
        EXPECT_TRUE(stored.startsWith(kSalted)) << stored.toStdString();

    // A successful login fills the object and stamps last_login.
    ASSERT_TRUE(user.Login(QStringLiteral("anna"), "secret", nullptr));
    // The fields below are read after a successful login.
    EXPECT_EQ(user.Id(), anna);
    EXPECT_EQ(user.Username(), "anna");
    EXPECT_EQ(user.Email(), "a@x.org");
    EXPECT_EQ(user.Role(), "Manager");
    EXPECT_EQ(CurrentUser().Role, "Manager");
    EXPECT_EQ(user.RoleId(), manager);
    EXPECT_GT(user.Date_joined(), 40000.0);
    EXPECT_GT(user.Last_login(), 40000.0);
    EXPECT_FALSE(u.scalar(QStringLiteral("SELECT last_login FROM %1_user%1 WHERE id=%2").arg(currentDialect().identifierQuote()).arg(anna))
                     .isNullOrEmpty());
}

TEST_P(UsersLogin, ALoginLoadsTheUserAfresh)
{
    const int manager = u.addRole("Manager");
    u.insertUser("boss", SaltedPasswordHash("b"), "1", "1", QString::number(manager), "'2020-05-01 10:00:00'");
    // NULL role, flags and date; then a role id that names no role.
    u.insertUser("plain", SaltedPasswordHash("p"), "NULL", "1");
    // A role id that names no role (the row outlived its role) and a flag
    // that is neither 0 nor 1.
    u.db.connection().execute(GetParam() ? QStringLiteral("SET foreign_key_checks = 0")
                                         : QStringLiteral("PRAGMA foreign_keys=OFF"));
    u.insertUser("ghost", SaltedPasswordHash("g"), "2", "1", "9999");
    BoxLog log;
    ASSERT_TRUE(user.Login(QStringLiteral("boss"), "b", nullptr));
    ASSERT_TRUE(user.is_admin());
    ASSERT_EQ(user.Role(), "Manager");
    ASSERT_NE(user.Date_joined(), 0.0);
    for (const char* next : {"plain", "ghost"}) {
        SCOPED_TRACE(next);
        // Each password is the first letter of the username. Each login must reset admin, role and
        // join date, not keep those of the boss logged in before.
        ASSERT_TRUE(user.Login(QString::fromLatin1(next), QString::fromLatin1(next).left(1), nullptr));
        EXPECT_FALSE(user.is_admin());
        EXPECT_FALSE(CurrentUser().is_admin);
        EXPECT_EQ(user.Role(), "");
        EXPECT_EQ(user.RoleId(), -1);
        EXPECT_EQ(user.Date_joined(), 0.0);
        ASSERT_TRUE(user.Login(QStringLiteral("boss"), "b", nullptr));
    }
    // A refused login changes nothing: the earlier user stays, without the
    // refused row's rights.
    u.insertUser("former", SaltedPasswordHash("f"), "1", "0");
    ASSERT_TRUE(user.Login(QStringLiteral("plain"), "p", nullptr));
    // The refused login leaves the earlier user logged in, still without administrator rights.
    EXPECT_FALSE(user.Login(QStringLiteral("former"), "f", nullptr));
    EXPECT_TRUE(user.is_logged());
    EXPECT_EQ(user.Username(), "plain");
    EXPECT_FALSE(user.is_admin());
    EXPECT_FALSE(CurrentUser().is_admin);
    EXPECT_TRUE(user.is_active());
    user.Logout();
    EXPECT_FALSE(user.Login(QStringLiteral("former"), "f", nullptr));
    EXPECT_FALSE(user.is_logged());
    EXPECT_FALSE(user.is_admin());
}

TEST_P(UsersLogin, RenamingKeepsTheLogin)
{
    u.insertUser("admin", SaltedPasswordHash("a"), "1");
    const int oldRow = u.insertUser("olga", LegacyPasswordHash("pw", "olga"));
    const int newRow = u.insertUser("nina", SaltedPasswordHash("pw2"));
    BoxLog log;
    ASSERT_TRUE(user.Login(QStringLiteral("admin"), "a", nullptr));
    // The password argument of Edit_user is not applied here, so the stored hashes stay as they
    // were.
    ASSERT_TRUE(user.Edit_user(oldRow, "olga2", "ignored", "", "", "", false, true, -1, false, nullptr));
    ASSERT_TRUE(user.Edit_user(newRow, "nina2", "ignored", "", "", "", false, true, -1, false, nullptr));
    // Renamed twice before its first login: the hash keeps the first name.
    ASSERT_TRUE(user.Edit_user(oldRow, "olga3", "ignored", "", "", "", false, true, -1, false, nullptr));
    EXPECT_TRUE(user.Authenticate("olga3", "pw"));
    EXPECT_FALSE(user.Authenticate("olga3", "ignored"));
    // The first login upgrades the legacy hash to the salted format; the second login checks
    // against the upgraded hash.
    EXPECT_TRUE(user.Login(QStringLiteral("olga3"), "pw", nullptr));
    EXPECT_TRUE(u.storedPassword(oldRow).startsWith(kSalted));
    EXPECT_TRUE(user.Login(QStringLiteral("olga3"), "pw", nullptr));
    EXPECT_TRUE(user.Login(QStringLiteral("nina2"), "pw2", nullptr));
    EXPECT_TRUE(log.boxes().isEmpty());
}

// Names are compared as exact, case-sensitive strings with no LIKE-style wildcard.
TEST_P(UsersLogin, UserNamesAreComparedExactly)
{
    u.insertUser("admin", SaltedPasswordHash("a"), "1");
    u.insertUser("axb", SaltedPasswordHash("x"));
    BoxLog log;
    ASSERT_TRUE(user.Login(QStringLiteral("admin"), "a", nullptr));
    // No pattern: "_" is a character like any other.
    EXPECT_TRUE(user.Create_user("a_b", "p", "", "", "", false, true, -1, nullptr, false));
    EXPECT_TRUE(user.Create_user("AXB", "p", "", "", "", false, true, -1, nullptr, false));
    EXPECT_TRUE(log.boxes().isEmpty());
    // A duplicate name is refused both when creating and when renaming another row, while a row
    // may be given its own name again; that makes exactly the two boxes below.
    EXPECT_FALSE(user.Create_user("axb", "p", "", "", "", false, true, -1, nullptr, false));
    EXPECT_FALSE(user.Edit_user(u.idOf("a_b"), "axb", "", "", "", "", false, true, -1, false, nullptr));
    EXPECT_TRUE(user.Edit_user(u.idOf("a_b"), "a_b", "", "", "", "", false, true, -1, false, nullptr));
    const auto boxes = log.boxes();
    ASSERT_EQ(boxes.size(), 2);
    for (const auto& b : boxes)
        EXPECT_EQ(b.value("text").toString(), "A user with this username already exists.");
}

// Each refused call shows one box naming the function, and the administrator row still exists
// afterwards.
TEST_P(UsersLogin, OnlyAdministratorsMaintainUsers)
{
    u.insertUser("admin", SaltedPasswordHash("a"), "1");
    const int clerk = u.insertUser("clerk", SaltedPasswordHash("c"));
    BoxLog log;
    ASSERT_TRUE(user.Login(QStringLiteral("clerk"), "c", nullptr));
    EXPECT_FALSE(user.Create_user("x", "x", "", "", "", true, true, -1, nullptr, false));
    EXPECT_FALSE(user.Edit_user(clerk, "clerk", "", "", "", "", true, true, -1, false, nullptr));
    EXPECT_FALSE(user.Delete_user(u.idOf("admin")));
    QStringList texts;
    for (const auto& b : log.boxes())
        texts << b.value("text").toString();
    EXPECT_EQ(texts, (QStringList{"You must be an administrator to use function \"User.Create_user\"",
                                  "You must be an administrator to use function \"User.Edit_user\"",
                                  "You must be an administrator to use function \"User.Delete_user\""}));
    EXPECT_NE(u.idOf("admin"), -1);
    ASSERT_TRUE(user.Login(QStringLiteral("admin"), "a", nullptr));
    EXPECT_TRUE(user.Delete_user(clerk));
    EXPECT_EQ(u.idOf("clerk"), -1);
}

// An empty password, unless allowed, and an empty username are both refused without showing a box.
TEST_P(UsersLogin, EmptyPasswordsFollowTheProjectSetting)
{
    BoxLog log;
    EXPECT_FALSE(user.Create_user("e", "", "", "", "", false, true, -1, nullptr, true));
    EXPECT_EQ(u.idOf("e"), -1);
    CurrentUser().AllowEmptyPassword = true;
    EXPECT_TRUE(user.Create_user("e", "", "", "", "", false, true, -1, nullptr, true));
    EXPECT_TRUE(user.Login(QStringLiteral("e"), "", nullptr));
    EXPECT_FALSE(user.Create_user("", "x", "", "", "", false, true, -1, nullptr, true));
    EXPECT_TRUE(log.boxes().isEmpty());
}

TEST_P(UsersLogin, OwnPassword)
{
    u.insertUser("me", LegacyPasswordHash("one", "me"));
    BoxLog log;
    // Checking and setting the password fail while nobody is logged in.
    EXPECT_FALSE(user.Check_password("one")); // not logged in
    EXPECT_FALSE(user.Set_password("two"));
    ASSERT_TRUE(user.Login(QStringLiteral("me"), "one", nullptr));
    EXPECT_TRUE(user.Check_password("one"));
    EXPECT_FALSE(user.Check_password("One"));
    // A non-ASCII password set this way checks and logs in, and the old one no longer works.
    EXPECT_TRUE(user.Set_password(u8"twö"));
    EXPECT_TRUE(user.Check_password(u8"twö"));
    EXPECT_FALSE(user.Check_password("one"));
    EXPECT_TRUE(user.Login(QStringLiteral("me"), u8"twö", nullptr));
    // An empty username throws and leaves the name unchanged.
    EXPECT_THROW(user.setUsername(QString()), std::exception);
    EXPECT_EQ(user.Username(), "me");
}

TEST_P(UsersLogin, FirstAdministrator)
{
    BoxLog log;
    // The first call creates the default administrator, returns false and shows the login in one
    // box whose lines are separated by "\r". The second call finds an administrator, returns true
    // and shows no new box.
    EXPECT_FALSE(user.CheckAdminUser());
    const auto boxes = log.boxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].value("caption").toString(), Lang.Info);
    EXPECT_TRUE(boxes[0].value("text").toString().endsWith("\r\rusername: qorvu\rpassword: qorvu"));
    EXPECT_TRUE(u.storedPassword(u.idOf("qorvu")).startsWith(kSalted));
    EXPECT_TRUE(user.Authenticate("qorvu", "qorvu"));
    EXPECT_TRUE(user.CheckAdminUser());
    EXPECT_EQ(log.boxes().size(), 1);
}

TEST_P(UsersLogin, FirstAdministratorFromSettingsAndInactiveAdministrators)
{
    // Settings give the first administrator's name and password, so the default account is not
    // created.
    u.writeFile("settings.ini", "[Options]\nFirstAdminUsername=root\nFirstAdminPassword=s3cret\n");
    BoxLog log;
    EXPECT_FALSE(user.CheckAdminUser());
    EXPECT_TRUE(log.boxes().at(0).value("text").toString().endsWith("username: root\rpassword: s3cret"));
    EXPECT_TRUE(user.Authenticate("root", "s3cret"));
    EXPECT_FALSE(user.Authenticate("qorvu", "qorvu"));

    // A second UsersDb holds only an inactive administrator; that is enough for CheckAdminUser,
    // which adds no default account to it.
    UsersDb other(GetParam());
    other.insertUser("sleeping", SaltedPasswordHash("z"), "1", "0");
    EXPECT_TRUE(user.CheckAdminUser());
    EXPECT_EQ(other.idOf("qorvu"), -1);
}

TEST_P(UsersLogin, RolesOfTheProjectAreAddedOnce)
{
    // "manager" stands in _role already; "Clerk" and "clerk" are one role.
    u.addRole("manager");
    BoxLog log;
    // It is called twice: roles are matched case-insensitively to existing names, and each missing
    // one is added only once, so only Clerk is added, after manager.
    user.CheckGroupsExists();
    user.CheckGroupsExists();
    EXPECT_EQ(u.column(QStringLiteral("SELECT name FROM %1_role%1 ORDER BY id").arg(currentDialect().identifierQuote())),
              (QStringList{"manager", "Clerk"}));
    EXPECT_TRUE(log.boxes().isEmpty());
}

// dbName names each instance after its database.
INSTANTIATE_TEST_SUITE_P(Db, UsersLogin, ::testing::Bool(), dbName);

// libcrypto is opened by the first password hash, not at start-up: without
// it hashing and checking a password fail with the reason, never with a
// wrong answer, and work once it is back.
TEST(UsersPasswordHashes, WithoutTheCryptoLibraryTheyFailWithTheReason)
{
    // These hashes are made while the library still loads normally, for the checks after the swap
    // and at the end.
    const QString stored = SaltedPasswordHash(QStringLiteral("pw"));
    const QString legacy = LegacyPasswordHash(QStringLiteral("pw"), QStringLiteral("ann"));
    const struct {
        const char* what;
        std::function<void()> call;
    } ways[] = {
        {"salted", [] { SaltedPasswordHash(QStringLiteral("pw")); }},
        {"legacy", [] { LegacyPasswordHash(QStringLiteral("pw"), QStringLiteral("ann")); }},
        {"verify salted", [&] { VerifyPassword(stored, QStringLiteral("pw"), QStringLiteral("ann")); }},
        {"verify legacy", [&] { VerifyPassword(legacy, QStringLiteral("pw"), QStringLiteral("ann")); }},
    };
    // One library file does not exist; the other is a real library without the crypto functions.
    // Both must give the same error, starting with the fixed prefix and the library name.
    for (const char* soname : {"libkestro-missing.so.0", "libc.so.6"}) {
        kestro::LazyLibrary::setSonameForTests("crypto", soname);
        for (const auto& way : ways) {
            SCOPED_TRACE(std::string(soname) + " " + way.what);
            try {
                way.call();
                ADD_FAILURE() << "no error";
            } catch (const std::runtime_error& e) {
                EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("Passwords need the crypto library: ") + QString::fromLatin1(soname)))
                    << e.what();
            }
        }
    }
    // An empty name restores the normal library; checking then works again and still refuses a
    // wrong password.
    kestro::LazyLibrary::setSonameForTests("crypto", {});
    EXPECT_TRUE(VerifyPassword(stored, QStringLiteral("pw"), QStringLiteral("ann")));
    EXPECT_TRUE(VerifyPassword(legacy, QStringLiteral("pw"), QStringLiteral("ann")));
    EXPECT_FALSE(VerifyPassword(stored, QStringLiteral("px"), QStringLiteral("ann")));
}

