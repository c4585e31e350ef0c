/*
 * Lets the current user replace their password. OK checks the new entry and its confirmation
 * first, then verifies the current password, and only then stores the new one. The three password
 * edits are emptied on every close, whichever way the dialog ends.
 */
#include "shell/ChangePasswordDialog.h"

#include "database/Lang.h"
#include "platform/ui/Ui.h"
#include "shell/User.h"
#include "shell/UsersDialog.h"
#include "ui_frmKestroUserChangePassword.h"

namespace kestro {

TfrmKestroUserChangePassword::TfrmKestroUserChangePassword(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<::Ui::frmKestroUserChangePassword>())
{
    ui_->setupUi(this);
    setObjectName(QStringLiteral("frmKestroUserChangePassword"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    // Fixes the window at the size the generated form gave it, so it cannot be resized.
    setFixedSize(size());
    setDialogButtonIcon(ui_->bOK, 3);
    setDialogButtonIcon(ui_->bCancel, 4);
    connect(ui_->bOK, &QPushButton::clicked, this, &TfrmKestroUserChangePassword::bOKClick);
    connect(ui_->bCancel, &QPushButton::clicked, this, &TfrmKestroUserChangePassword::bCancelClick);
}

TfrmKestroUserChangePassword::~TfrmKestroUserChangePassword() = default;

void TfrmKestroUserChangePassword::done(int r)
{
    // Passwords are masked and never kept for the next opening.
    ui_->edCurrentPassword->clear();
    ui_->edNewPassword->clear();
    ui_->edConfirmPassword->clear();
    QDialog::done(r);
}

void TfrmKestroUserChangePassword::bOKClick()
{
    TUser& user = TUser::current();
    const QString fresh = ui_->edNewPassword->text();
    QString refusal;
    // The new pair is checked before the current password, so a mismatch is reported even when the
    // current password is also wrong. An empty new password passes only when the user allows it.
    if (!user.AllowEmptyPassword() && fresh.isEmpty())
        refusal = Lang.Password_cannot_be_empty;
    else if (fresh != ui_->edConfirmPassword->text())
        refusal = Lang.The_password_and_confirmation_password_do_not_match;
    if (!refusal.isEmpty()) {
        Ui::message(Lang.Error, refusal, MsgIcon::Error, MsgOk, this);
        ui_->edNewPassword->setFocus();
        return;
    }
    if (user.Check_password(ui_->edCurrentPassword->text())) {
        // When Set_password returns false, the dialog stays open with no message from here.
        if (user.Set_password(fresh)) {
            Ui::message(Lang.Info, Lang.Your_password_has_been_changed_successfully, MsgIcon::Information, MsgOk,
                        this);
            accept();
        }
        return;
    }
    Ui::message(Lang.Error, Lang.Wrong_password, MsgIcon::Warning, MsgOk, this);
    ui_->edCurrentPassword->selectAll();
    ui_->edCurrentPassword->setFocus();
}

void TfrmKestroUserChangePassword::bCancelClick() { reject(); }

} // namespace kestro
