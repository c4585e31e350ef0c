#pragma once
// The login dialog: a user name (typed, or chosen from the users' list) and
// a password; LOGIN runs TUser::Login and closes the dialog on success.

#include "shell/DeferredContents.h"

#include <QDialog>
#include <memory>

class QLineEdit;
class TdbComboBox;

namespace Ui {
class frmKestroLogin;
}

namespace kestro {

class TfrmKestroLogin : public DeferredWindow<QDialog> {
    Q_OBJECT
public:
    explicit TfrmKestroLogin(QWidget* parent = nullptr);
    ~TfrmKestroLogin() override;

    // The fields, made on first show or first read of a member: most runs
    // never show the login.
    void makeContents() override;

    // Shows the dialog modally; true when a login succeeded. While boxes are
    // logged (tests, outside checks) the user name and the password are
    // asked through input boxes instead, for at most three attempts.
    bool runModal();

    void FormShow();
    void FormClose();
    void bLoginClick();

    QLineEdit* edLogin() const;
    QLineEdit* edPassword() const;
    TdbComboBox* cbLogin() const { return cbLogin_; }

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    bool runLogged();
    ::Ui::frmKestroLogin& ui() const;

    std::unique_ptr<::Ui::frmKestroLogin> ui_;
    TdbComboBox* cbLogin_ = nullptr;
};

} // namespace kestro
