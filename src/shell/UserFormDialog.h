#pragma once
// The user editor: a new user (Tag -1) or the user whose _user.id is in Tag.

#include <QDialog>
#include <memory>

class TdbComboBox;

namespace Ui {
class frmKestroUserForm;
}

namespace kestro {

class TfrmKestroUserForm : public QDialog {
    Q_OBJECT
    Q_PROPERTY(int Tag READ Tag WRITE setTag)
public:
    explicit TfrmKestroUserForm(QWidget* parent = nullptr);
    ~TfrmKestroUserForm() override;

    int Tag() const { return tag_; }
    void setTag(int v) { tag_ = v; }
    bool changingPassword() const { return FChangePassword; }

    void FormShow();
    void bChangePasswordClick();
    void bOKClick();
    void bCancelClick();

    ::Ui::frmKestroUserForm& ui() const { return *ui_; }
    TdbComboBox* cbRole() const { return cbRole_; }

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    // False (after its box) when the two password texts cannot be used.
    bool passwordsUsable();

    std::unique_ptr<::Ui::frmKestroUserForm> ui_;
    TdbComboBox* cbRole_ = nullptr;
    int tag_ = -1;
    bool FChangePassword = false;
};

} // namespace kestro
