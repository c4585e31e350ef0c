/*
 * The login dialog builds its widgets only when first needed, then on each show puts the user name
 * either in a line edit or in a users' combo box that is made on first need, prefilling the first
 * administrator's name and password when `_FirstAdminCreated` is set. bLoginClick passes the
 * chosen user (the list entry's ID, or the typed name) and the password to TUser::Login and
 * accepts on success. runModal either runs the dialog with exec or, while Ui::isLogged() holds,
 * feeds the same fields from input boxes. Every close through done, and the end of runLogged,
 * re-masks the password through FormClose.
 */
#include "shell/LoginDialog.h"

#include "controls/TdbComboBox.h"
#include "platform/ui/Ui.h"
#include "shell/User.h"
#include "ui_frmKestroLogin.h"

#include <QLineEdit>
#include <QPixmap>
#include <QRegion>

// The shell's pictures are compiled into its static library: registered on first use.
static void initShellResources() { Q_INIT_RESOURCE(shell); }

namespace kestro {

// No widgets are built here. The flags give a fixed-size dialog whose only title-bar button is
// Close.
TfrmKestroLogin::TfrmKestroLogin(QWidget* parent) : DeferredWindow(parent)
{
    setObjectName(QStringLiteral("frmKestroLogin"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
}

void TfrmKestroLogin::makeContents()
{
    if (ui_)
        return;
    ui_ = std::make_unique<::Ui::frmKestroLogin>();
    ui_->setupUi(this);
    // Freezes the dialog at the size that setupUi gave it.
    setFixedSize(size());
    // Both panels paint with the Base role, the background colour of an edit field.
    for (QWidget* panel : {static_cast<QWidget*>(ui_->pnLogin), static_cast<QWidget*>(ui_->pnPassword)})
        panel->setBackgroundRole(QPalette::Base);
    connect(ui_->bLogin, &QPushButton::clicked, this, &TfrmKestroLogin::bLoginClick);
}

::Ui::frmKestroLogin& TfrmKestroLogin::ui() const { return made(ui_); }

TfrmKestroLogin::~TfrmKestroLogin() = default;

QLineEdit* TfrmKestroLogin::edLogin() const { return ui().edLogin; }
QLineEdit* TfrmKestroLogin::edPassword() const { return ui().edPassword; }

void TfrmKestroLogin::FormShow()
{
    TUser& user = TUser::current();
    // The password stays masked, also when the first administrator's is
    // offered: the information box has already named it.
    ui().edPassword->setEchoMode(QLineEdit::Password);
    // The text-field method returns here, so the combo box is never made in that mode.
    if (user.MethodInputUsername() == TUser::miuTextField) {
        ui().edLogin->setVisible(true);
        if (user._FirstAdminCreated) {
            ui().edLogin->setText(TUser::FirstAdminUsername());
            ui().edPassword->setText(TUser::FirstAdminPassword());
        }
        ui().edLogin->setFocus();
        return;
    }
    // Made once, as a child of pnLogin, and laid over the line edit: the same width, placed 2
    // pixels higher.
    if (!cbLogin_) {
        cbLogin_ = new TdbComboBox(ui().pnLogin);
        cbLogin_->setObjectName(QStringLiteral("cbLogin"));
        cbLogin_->setdbForeignKey(QStringLiteral("_user"));
        cbLogin_->setdbField(QStringLiteral("username"));
        cbLogin_->setEditable(true);
        cbLogin_->setFont(ui().edPassword->font());
        cbLogin_->setPlaceholderText(ui().edLogin->placeholderText());
        cbLogin_->setGeometry(6, ui().edLogin->y() - 2, ui().edLogin->width(), cbLogin_->sizeHint().height());
        // Its one-pixel frame is cut off, so the box blends into the borderless panel.
        cbLogin_->setMask(QRegion(1, 1, cbLogin_->width() - 2, cbLogin_->height() - 2));
    }
    ui().edLogin->setVisible(false);
    cbLogin_->setVisible(true);
    // Runs on every show, not only when the box is first made.
    cbLogin_->dbUpdate();
    if (user._FirstAdminCreated) {
        // When the name is not in the list, findText gives -1 and the current entry is left as it
        // was.
        const int i = cbLogin_->findText(TUser::FirstAdminUsername(), Qt::MatchExactly);
        if (i >= 0)
            cbLogin_->setCurrentIndex(i);
        ui().edPassword->setText(TUser::FirstAdminPassword());
    }
    cbLogin_->setFocus();
}

void TfrmKestroLogin::FormClose() { ui().edPassword->setEchoMode(QLineEdit::Password); }

void TfrmKestroLogin::bLoginClick()
{
    TUser& user = TUser::current();
    // From the list the user is the entry's ID, or -1 when the box was never made. Any other
    // method uses the typed text.
    const Variant who = user.MethodInputUsername() == TUser::miuDropDownList
                            ? Variant(cbLogin_ ? cbLogin_->dbItemID() : -1)
                            : Variant(ui().edLogin->text());
    // On false the dialog stays open for another try.
    if (user.Login(who, ui().edPassword->text(), this))
        accept();
}

void TfrmKestroLogin::showEvent(QShowEvent* e)
{
    // Drawn when first shown: most runs never show the login.
    if (ui().Image1->pixmap().isNull()) {
        initShellResources();
        ui().Image1->setPixmap(QPixmap(QStringLiteral(":/shell/login.png")));
    }
    QDialog::showEvent(e);
    // The fields are filled after the base show handling, on every show.
    FormShow();
}

void TfrmKestroLogin::done(int r)
{
    // accept and reject both pass through done, so the password is re-masked on every close.
    FormClose();
    QDialog::done(r);
}

bool TfrmKestroLogin::runModal()
{
    if (Ui::isLogged())
        return runLogged();
    // Starts from Rejected, so a result left over from an earlier run is not read as a success.
    setResult(QDialog::Rejected);
    return exec() == QDialog::Accepted;
}

bool TfrmKestroLogin::runLogged()
{
    // Also creates cbLogin_ in list mode, so the loop below can use it without a null check.
    FormShow();
    setResult(QDialog::Rejected);
    const bool fromList = TUser::current().MethodInputUsername() == TUser::miuDropDownList;
    // At most three attempts. accept inside bLoginClick sets Accepted and ends the loop;
    // cancelling either input box ends it at once.
    for (int attempt = 0; attempt < 3 && result() != QDialog::Accepted; ++attempt) {
        QString name = fromList ? cbLogin_->currentText() : ui().edLogin->text();
        QString password = ui().edPassword->text();
        if (!Ui::inputQuery(windowTitle(), ui().edLogin->placeholderText(), name, this)
            || !Ui::inputQuery(windowTitle(), ui().edPassword->placeholderText(), password, this, true))
            break;
        if (fromList)
            cbLogin_->setCurrentIndex(cbLogin_->findText(name, Qt::MatchExactly));
        else
            ui().edLogin->setText(name);
        ui().edPassword->setText(password);
        bLoginClick();
    }
    FormClose();
    return result() == QDialog::Accepted;
}

} // namespace kestro
