/*
 * Edits one row of _user in a modal dialog: Tag -1 creates a user, and any other Tag loads that
 * row's name, role, flags and names on every show. OK sends the fields to TUser::current() through
 * Create_user or Edit_user and calls accept only when that call returns true, so the caller can
 * tell that a row was saved. The role combo box is built on the first show rather than in the
 * constructor. For an existing user, the password fields are checked and passed as changed only
 * after Change password was clicked.
 */
#include "shell/UserFormDialog.h"

#include "controls/TdbComboBox.h"
#include "database/Lang.h"
#include "database/SqlExec.h"
#include "database/SqlText.h"
#include "platform/ui/Ui.h"
#include "platform/sql/ResultSet.h"
#include "shell/User.h"
#include "shell/UsersDialog.h"
#include "ui_frmKestroUserForm.h"

namespace kestro {

namespace {

// "1"/"True" checks, "0"/"False" and anything else leave it unchecked.
bool checkedBy(const sql::ResultSet& r, int column)
{
    // A NULL column counts as unchecked before any text is read.
    if (r.isNull(column))
        return false;
    const QString t = r.value(column).toString();
    // The comparison is exact, so "true" or "TRUE" leave the box unchecked.
    return t == QStringLiteral("1") || t == QStringLiteral("True");
}

// A NULL column yields an empty QString, so the edit shows nothing.
QString textOf(const sql::ResultSet& r, int column) { return r.isNull(column) ? QString() : r.value(column).toString(); }

} // namespace

TfrmKestroUserForm::TfrmKestroUserForm(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<::Ui::frmKestroUserForm>())
{
    ui_->setupUi(this);
    setObjectName(QStringLiteral("frmKestroUserForm"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    // Freezes the designer size; the role box added on the first show is placed inside it by
    // explicit geometry.
    setFixedSize(size());
    connect(ui_->bChangePassword, &QPushButton::clicked, this, &TfrmKestroUserForm::bChangePasswordClick);
    // Indexes 3 and 4 of the button image list; setDialogButtonIcon skips an index at or past the
    // list's size.
    setDialogButtonIcon(ui_->bOK, 3);
    setDialogButtonIcon(ui_->bCancel, 4);
    connect(ui_->bOK, &QPushButton::clicked, this, &TfrmKestroUserForm::bOKClick);
    connect(ui_->bCancel, &QPushButton::clicked, this, &TfrmKestroUserForm::bCancelClick);
}

TfrmKestroUserForm::~TfrmKestroUserForm() = default;

void TfrmKestroUserForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormShow();
}

void TfrmKestroUserForm::done(int r)
{
    // Passwords do not stay in a hidden window.
    ui_->edPassword->clear();
    ui_->edPassword2->clear();
    QDialog::done(r);
}

void TfrmKestroUserForm::FormShow()
{
    // The box is made once, on the first show, and belongs to the dialog as its parent; later
    // shows reuse it.
    if (!cbRole_) {
        cbRole_ = new TdbComboBox(this);
        cbRole_->setObjectName(QStringLiteral("cbRole"));
        // The box lists role names, and its item id is the _role id, as the id__role value given
        // to setdbItemID below shows.
        cbRole_->setdbForeignKey(QStringLiteral("_user.id__role"));
        cbRole_->setdbField(QStringLiteral("name"));
        const int h = cbRole_->sizeHint().height();
        // The box takes the left edge and width of the username edit and is centred on the lbRole
        // label: for a label at y 100 and 20 high, and a box 24 high, the top is 100+10-12=98.
        cbRole_->setGeometry(ui_->edUsername->x(), ui_->lbRole->y() + ui_->lbRole->height() / 2 - h / 2,
                             ui_->edUsername->width(), h);
        // Places the box between the second password edit and the last name edit in tab order.
        setTabOrder(ui_->edPassword2, cbRole_);
        setTabOrder(cbRole_, ui_->edLastname);
        // Fills the list before the first setdbItemID below.
        cbRole_->dbUpdate();
        cbRole_->show();
    }
    // Each show starts with no pending password change, and the button is offered only for an
    // existing user.
    FChangePassword = false;
    ui_->bChangePassword->setVisible(tag_ != -1);
    ui_->edUsername->clear();
    ui_->edPassword->clear();
    ui_->edPassword2->clear();
    // -1 leaves no role selected, which stays so for a new user or a row whose id__role is NULL.
    cbRole_->setdbItemID(-1);
    ui_->edLastname->clear();
    ui_->edFirstname->clear();
    ui_->edEmail->clear();
    ui_->chbAdmin->setChecked(false);
    // A new user defaults to active and not administrator.
    ui_->chbActive->setChecked(true);
    if (tag_ != -1) {
        std::unique_ptr<sql::ResultSet> r;
        // If the query fails or finds no row, the cleared fields stay and the dialog opens empty.
        if (OpenSql(QStringLiteral("SELECT username,id__role,is_admin,is_active,first_name,last_name,email FROM ") +
                        QuoteIdentifier(QStringLiteral("_user")) + QStringLiteral(" WHERE id=") +
                        QString::number(tag_),
                    nullptr, nullptr, r)
            && r && r->onRow()) {
            ui_->edUsername->setText(textOf(*r, 0));
            // A NULL role keeps the -1 set above.
            if (!r->isNull(1))
                cbRole_->setdbItemID(r->value(1).toInt());
            ui_->chbAdmin->setChecked(checkedBy(*r, 2));
            ui_->chbActive->setChecked(checkedBy(*r, 3));
            ui_->edFirstname->setText(textOf(*r, 4));
            ui_->edLastname->setText(textOf(*r, 5));
            ui_->edEmail->setText(textOf(*r, 6));
        }
    }
    ui_->edUsername->setFocus();
}

void TfrmKestroUserForm::bChangePasswordClick()
{
    // A new user always sends its password, so there is nothing to switch on.
    if (tag_ == -1)
        return;
    // From here on OK validates the password fields, and Edit_user receives IsPasswordChanged as
    // true.
    FChangePassword = true;
    ui_->bChangePassword->setVisible(false);
    ui_->edPassword->setFocus();
}

bool TfrmKestroUserForm::passwordsUsable()
{
    QString text;
    // Emptiness is tested first, so when empty passwords are not allowed, an empty password with a
    // different confirmation reports only the empty message.
    if (!TUser::current().AllowEmptyPassword() && ui_->edPassword->text().isEmpty())
        text = Lang.Password_cannot_be_empty;
    else if (ui_->edPassword->text() != ui_->edPassword2->text())
        text = Lang.The_password_and_confirmation_password_do_not_match;
    if (text.isEmpty())
        return true;
    // Shows the error and puts focus back on the first password field; the caller leaves the
    // dialog open.
    Ui::message(Lang.Error, text, MsgIcon::Error, MsgOk, this);
    ui_->edPassword->setFocus();
    return false;
}

void TfrmKestroUserForm::bOKClick()
{
    TUser& user = TUser::current();
    // -1 means no role was chosen.
    const int role = cbRole_ ? cbRole_->dbItemID() : -1;
    if (tag_ == -1) {
        // A new user always has its password checked.
        if (!passwordsUsable())
            return;
        // On false the dialog stays open with the entered values, so they can be corrected; the
        // last argument is isDeveloper.
        if (user.Create_user(ui_->edUsername->text(), ui_->edPassword->text(), ui_->edEmail->text(),
                             ui_->edFirstname->text(), ui_->edLastname->text(), ui_->chbAdmin->isChecked(),
                             ui_->chbActive->isChecked(), role, this, false))
            accept();
        return;
    }
    // Without a password change, the password text is still passed, but IsPasswordChanged is
    // false.
    if (FChangePassword && !passwordsUsable())
        return;
    if (user.Edit_user(tag_, ui_->edUsername->text(), ui_->edPassword->text(), ui_->edEmail->text(),
                       ui_->edFirstname->text(), ui_->edLastname->text(), ui_->chbAdmin->isChecked(),
                       ui_->chbActive->isChecked(), role, FChangePassword, this))
        accept();
}

void TfrmKestroUserForm::bCancelClick() { reject(); }

} // namespace kestro
