#pragma once
// The administrators' user list: a grid of _user with its role, New user,
// Edit and a Delete button that runs through the button action engine.

#include <QDialog>
#include <functional>
#include <memory>

class QAbstractButton;
class TdbButton;
class TdbStringGridEx;

namespace Ui {
class frmKestroUsers;
}

namespace kestro {

class TfrmKestroUserForm;

// Puts icon `index` of the main window's button icons on a dialog button
// (0 new, 1 edit, 2 delete, 3 OK, 4 cancel), with its small left margin.
void setDialogButtonIcon(QAbstractButton* button, int index);

class TfrmKestroUsers : public QDialog {
    Q_OBJECT
public:
    // `editor`: the user editor it opens (the fixed window frmKestroUserForm).
    explicit TfrmKestroUsers(QWidget* parent = nullptr, TfrmKestroUserForm* editor = nullptr);
    ~TfrmKestroUsers() override;

    void setEditor(TfrmKestroUserForm* editor) { editor_ = editor; }

    void FormShow();
    void bNewUserClick();
    void bEditClick();

    TdbStringGridEx* Grid() const { return grid_; }
    TdbButton* bDel() const { return bDel_; }
    ::Ui::frmKestroUsers& ui() const { return *ui_; }

    // How the editor is shown; tests answer it without a modal loop.
    std::function<int(TfrmKestroUserForm*)> showEditor;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void GridCellDblClick();
    void edit(int id);

    std::unique_ptr<::Ui::frmKestroUsers> ui_;
    TdbStringGridEx* grid_ = nullptr;
    TdbButton* bDel_ = nullptr;
    TfrmKestroUserForm* editor_ = nullptr;
};

} // namespace kestro
