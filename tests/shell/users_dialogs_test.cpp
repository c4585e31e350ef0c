// The login, user list, user editor and own-password dialogs, offscreen,
// with their boxes answered through the log.

#include "UsersFixture.h"

#include "controls/TdbButton.h"
#include "controls/TdbComboBox.h"
#include "controls/grid/TdbStringGridEx.h"
#include "database/Lang.h"
#include "shell/ChangePasswordDialog.h"
#include "shell/LoginDialog.h"
#include "shell/UserFormDialog.h"
#include "shell/UsersDialog.h"
#include "ui_frmKestroUserChangePassword.h"
#include "ui_frmKestroUserForm.h"
#include "ui_frmKestroUsers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace kestro;
using namespace kestro::test;

namespace {

class UsersDialogs : public ::testing::Test {
protected:
    UsersDb u{false};
    TUser& user = TUser::current();
    int manager = u.addRole("Manager");

    // The two "1" flags make root an administrator and active, the third and fourth insertUser
    // arguments as the login tests use them.
    void loginAdmin()
    {
        u.insertUser("root", SaltedPasswordHash("r"), "1", "1");
        ASSERT_TRUE(user.Login(QStringLiteral("root"), "r", nullptr));
    }
};

} // namespace

TEST_F(UsersDialogs, LoginFromTheList)
{
    u.insertUser("sleepy", SaltedPasswordHash("s"), "0", "0");
    BoxLog log;
    // CheckAdminUser creates the first administrator and logs one box; setting _FirstAdminCreated
    // makes the dialog offer that account with its password filled in.
    user.CheckAdminUser();
    user._FirstAdminCreated = true;
    TfrmKestroLogin d;
    d.show();
    ASSERT_NE(d.cbLogin(), nullptr);
    // The first administrator is offered, its password masked.
    EXPECT_EQ(d.cbLogin()->currentText(), "qorvu");
    EXPECT_FALSE(d.edLogin()->isVisible());
    EXPECT_EQ(d.edPassword()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(d.edPassword()->text(), "qorvu");
    // Inactive users are offered; choosing one is refused.
    EXPECT_GE(d.cbLogin()->findText("sleepy"), 0);
    d.cbLogin()->setCurrentIndex(d.cbLogin()->findText("sleepy"));
    d.edPassword()->setText("s");
    // A refused login keeps the dialog open.
    d.bLoginClick();
    EXPECT_TRUE(d.isVisible());
    // Nothing chosen logs in by id -1.
    d.cbLogin()->setCurrentIndex(-1);
    d.bLoginClick();
    EXPECT_TRUE(d.isVisible());
    // mid(1) skips the first box, the one CheckAdminUser logged about the first administrator.
    EXPECT_EQ(log.texts().mid(1), (QStringList{"This user isn't active.", Lang.Wrong_username_password}));
    d.cbLogin()->setCurrentIndex(d.cbLogin()->findText("qorvu"));
    d.edPassword()->setText("qorvu");
    d.bLoginClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_FALSE(d.isVisible());
    // After a successful login the password field is still masked.
    EXPECT_EQ(d.edPassword()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(user.is_admin());
}

// The dialog shows its own picture; the user list blends into its panel:
// the box's one-pixel frame is cut away, the panel shows through.
TEST_F(UsersDialogs, LoginPictureAndListLook)
{
    user.CheckAdminUser();
    TfrmKestroLogin d;
    d.show();
    auto* picture = d.findChild<QLabel*>("Image1");
    ASSERT_NE(picture, nullptr);
    const QImage shown = picture->pixmap().toImage();
    EXPECT_EQ(shown.size(), QSize(128, 128));
    EXPECT_EQ(shown, QPixmap(":/shell/login.png").toImage());
    ASSERT_NE(d.cbLogin(), nullptr);
    QWidget* list = d.cbLogin();
    // The mask leaves a one-pixel border on every side, e.g. a 100x20 list keeps only the 98x18
    // rectangle starting at (1,1).
    EXPECT_EQ(list->mask(), QRegion(1, 1, list->width() - 2, list->height() - 2));
    auto* panel = d.findChild<QWidget*>("pnLogin");
    const QImage drawn = panel->grab().toImage();
    const QColor base = panel->palette().color(QPalette::Base);
    for (const QPoint corner : {list->geometry().topLeft(), list->geometry().bottomRight()})
        EXPECT_EQ(drawn.pixelColor(corner * drawn.devicePixelRatio()), base) << corner.x() << "," << corner.y();
}

TEST_F(UsersDialogs, LoginByTypedName)
{
    // With text-field input there is no list, and the name edit is shown empty.
    CurrentUser().MethodInputUsername = kestro::TMethodInputUsername::miuTextField;
    u.insertUser("anna", SaltedPasswordHash("a"));
    BoxLog log;
    TfrmKestroLogin d;
    d.show();
    EXPECT_EQ(d.cbLogin(), nullptr);
    EXPECT_TRUE(d.edLogin()->isVisible());
    EXPECT_TRUE(d.edLogin()->text().isEmpty());
    d.edLogin()->setText("anna");
    d.edPassword()->setText("a");
    d.bLoginClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(user.Username(), "anna");
}

TEST_F(UsersDialogs, UserEditorRefusesUnusablePasswordsAndCreatesUsers)
{
    loginAdmin();
    BoxLog log;
    TfrmKestroUserForm f;
    // Tag -1 makes the editor create a new user; the user list sets the same value for its New
    // button.
    f.setTag(-1);
    f.show();
    auto& ui = f.ui();
    EXPECT_FALSE(ui.bChangePassword->isVisible());
    EXPECT_EQ(ui.edPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(ui.edPassword2->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(ui.chbActive->isChecked());
    ui.edUsername->setText("nina");
    // The first click fails on the empty password, the second because the comparison of the two
    // fields tells case apart; both boxes are checked together below.
    f.bOKClick(); // empty password
    ui.edPassword->setText("Secret");
    ui.edPassword2->setText("secret");
    f.bOKClick(); // differs in case only
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(log.texts(), (QStringList{Lang.Password_cannot_be_empty,
                                         Lang.The_password_and_confirmation_password_do_not_match}));
    ui.edPassword2->setText("Secret");
    // The role is chosen by its id, not by its text.
    f.cbRole()->setdbItemID(manager);
    ui.edEmail->setText("n@x.org");
    f.bOKClick();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    // Closing clears the password fields.
    EXPECT_TRUE(ui.edPassword->text().isEmpty());
    EXPECT_TRUE(user.Authenticate("nina", "Secret"));
    EXPECT_EQ(u.scalar("SELECT id__role FROM \"_user\" WHERE username='nina'").toInt(), manager);
    EXPECT_EQ(u.scalar("SELECT email FROM \"_user\" WHERE username='nina'").toString(), "n@x.org");
}

TEST_F(UsersDialogs, UserEditorKeepsThePasswordUnlessChangeIsPressed)
{
    loginAdmin();
    // The row is a non-administrator who is active and has the manager role; insertUser returns
    // its id.
    const int nina = u.insertUser("nina", SaltedPasswordHash("old"), "0", "1", QString::number(manager));
    BoxLog log;
    TfrmKestroUserForm f;
    f.setTag(nina);
    f.show();
    auto& ui = f.ui();
    EXPECT_EQ(ui.edUsername->text(), "nina");
    EXPECT_EQ(f.cbRole()->dbItemID(), manager);
    EXPECT_TRUE(ui.chbActive->isChecked());
    EXPECT_FALSE(ui.chbAdmin->isChecked());
    EXPECT_TRUE(ui.bChangePassword->isVisible());
    ui.edPassword->setText("typed but not meant");
    ui.edPassword2->setText("typed but not meant");
    ui.edUsername->setText("nina2");
    // The change-password button was not pressed, so the typed text is dropped and only the rename
    // is saved.
    f.bOKClick();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_TRUE(user.Authenticate("nina2", "old"));

    // Showing the editor again starts with empty password fields; pressing the button hides it and
    // switches to changing the password.
    f.show();
    EXPECT_TRUE(ui.edPassword->text().isEmpty());
    f.bChangePasswordClick();
    EXPECT_FALSE(ui.bChangePassword->isVisible());
    EXPECT_TRUE(f.changingPassword());
    ui.edPassword->setText("new");
    ui.edPassword2->setText("new");
    f.bOKClick();
    EXPECT_TRUE(user.Authenticate("nina2", "new"));
    // No box was shown through the whole sequence.
    EXPECT_TRUE(log.boxes().isEmpty());
}

TEST_F(UsersDialogs, UserListForAdministratorsOnly)
{
    u.insertUser("carl", SaltedPasswordHash("c"));
    // The user inserted with default flags can log in but is not an administrator, so the list
    // stays empty and New and Edit never call showEditor.
    ASSERT_TRUE(user.Login(QStringLiteral("carl"), "c", nullptr));
    TfrmKestroUserForm editor;
    TfrmKestroUsers list(nullptr, &editor);
    int editorShown = 0;
    // showEditor is replaced so that no modal editor runs; it only counts the calls.
    list.showEditor = [&](TfrmKestroUserForm*) { ++editorShown; return int(QDialog::Rejected); };
    list.show();
    EXPECT_EQ(list.Grid()->model()->rowCount(), 0);
    list.bNewUserClick();
    list.bEditClick();
    EXPECT_EQ(editorShown, 0);
    EXPECT_EQ(list.bDel()->objectName(), "bDel");
    EXPECT_EQ(list.bDel()->dbActionType(), ctl::adbDelete);
    list.hide();

    loginAdmin();
    list.show();
    // After logging in as administrator, the list shows both users, the one from before and root.
    EXPECT_EQ(list.Grid()->model()->rowCount(), 2);
    list.showEditor = [&](TfrmKestroUserForm* e) {
        ++editorShown;
        e->show();
        e->ui().edUsername->setText("dora");
        e->ui().edPassword->setText("d");
        e->ui().edPassword2->setText("d");
        e->bOKClick();
        return e->result();
    };
    list.bNewUserClick();
    EXPECT_EQ(editorShown, 1);
    // New passes Tag -1 to the editor, the value that creates a user.
    EXPECT_EQ(editor.Tag(), -1);
    EXPECT_EQ(list.Grid()->model()->rowCount(), 3);
    list.Grid()->setdbItemID(u.idOf("carl"));
    // Edit passes the id of the selected grid row as the editor's Tag.
    list.showEditor = [&](TfrmKestroUserForm* e) { ++editorShown; EXPECT_EQ(e->Tag(), u.idOf("carl")); return 0; };
    list.bEditClick();
    EXPECT_EQ(editorShown, 2);
}

TEST_F(UsersDialogs, OwnPasswordDialog)
{
    // The user starts with a legacy hash, which must still verify the current password.
    u.insertUser("me", LegacyPasswordHash("one", "me"));
    ASSERT_TRUE(user.Login(QStringLiteral("me"), "one", nullptr));
    BoxLog log;
    TfrmKestroUserChangePassword d;
    d.show();
    auto& ui = d.ui();
    for (QLineEdit* e : {ui.edCurrentPassword, ui.edNewPassword, ui.edConfirmPassword})
        EXPECT_EQ(e->echoMode(), QLineEdit::Password);
    ui.edCurrentPassword->setText("wrong");
    ui.edNewPassword->setText("two");
    ui.edConfirmPassword->setText("two");
    d.bOKClick();
    EXPECT_TRUE(d.isVisible());
    // After a wrong current password, the dialog stays open and selects the wrong text so it can
    // be typed over.
    EXPECT_EQ(ui.edCurrentPassword->selectedText(), "wrong");
    ui.edCurrentPassword->setText("one");
    d.bOKClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    const auto boxes = log.boxes();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0].value("text").toString(), Lang.Wrong_password);
    EXPECT_EQ(boxes[0].value("icon").toString(), "warning");
    EXPECT_EQ(boxes[1].value("text").toString(), Lang.Your_password_has_been_changed_successfully);
    EXPECT_TRUE(user.Check_password("two"));
    // Nothing is kept for the next opening.
    for (QLineEdit* e : {ui.edCurrentPassword, ui.edNewPassword, ui.edConfirmPassword})
        EXPECT_TRUE(e->text().isEmpty());
}
