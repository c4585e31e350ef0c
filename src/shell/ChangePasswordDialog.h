#pragma once
// The logged-in user's own password: the current one, the new one twice.

#include <QDialog>
#include <memory>

namespace Ui {
class frmKestroUserChangePassword;
}

namespace kestro {

class TfrmKestroUserChangePassword : public QDialog {
    Q_OBJECT
public:
    explicit TfrmKestroUserChangePassword(QWidget* parent = nullptr);
    ~TfrmKestroUserChangePassword() override;

    void bOKClick();
    void bCancelClick();

    ::Ui::frmKestroUserChangePassword& ui() const { return *ui_; }

protected:
    void done(int r) override;

private:
    std::unique_ptr<::Ui::frmKestroUserChangePassword> ui_;
};

} // namespace kestro
