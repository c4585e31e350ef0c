/*
 * A connection dialog for a MariaDB server, with server, port, user, password and database fields
 * and a save-password check, built only when first needed. loadSettings fills the fields from the
 * stored settings, and values and setValues move them to and from MySQLSettings; the SSL CA
 * travels in sslCa_, which has no widget. Connect runs the dialog modally. The Connect button
 * opens the connection, lists the server's databases (offering to create one when there are none),
 * selects the chosen one, accepts and saves the settings. Opening the database list reconnects and
 * refills it, and Cancel closes the connection.
 */
#include "shell/MySQLLogin.h"

#include "database/Globals.h"
#include "database/ShellServices.h"
#include "platform/ui/Ui.h"
#include "platform/sql/MariaDbConnection.h"

#include "ui_frmMySQLLogin.h"

#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QTimer>

namespace kestro {

void TDropDownComboBox::showPopup()
{
    // Emitted before the list opens, so cbDatabaseDropDown can refill the items that the popup
    // then shows.
    emit dropDown();
    QComboBox::showPopup();
}

TfrmMySQLLogin::TfrmMySQLLogin(QWidget* parent) : DeferredWindow(parent)
{
    setObjectName(QStringLiteral("frmMySQLLogin"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
}

void TfrmMySQLLogin::makeContents()
{
    if (ui_)
        return;
    ui_ = std::make_unique<::Ui::frmMySQLLogin>();
    ui_->setupUi(this);
    setFixedSize(size());
    // Digits only, and empty is allowed: the 0–65535 range is checked when connecting.
    ui_->edPort->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), this));
    connect(ui_->bConnect, &QPushButton::clicked, this, &TfrmMySQLLogin::bConnectClick);
    connect(ui_->bCancel, &QPushButton::clicked, this, &TfrmMySQLLogin::bCancelClick);
    connect(ui_->cbDatabase, &TDropDownComboBox::dropDown, this, &TfrmMySQLLogin::cbDatabaseDropDown);
}

::Ui::frmMySQLLogin& TfrmMySQLLogin::ui() const { return made(ui_); }

TfrmMySQLLogin::~TfrmMySQLLogin() = default;

QLineEdit* TfrmMySQLLogin::edServer() const { return ui().edServer; }
QLineEdit* TfrmMySQLLogin::edPort() const { return ui().edPort; }
QLineEdit* TfrmMySQLLogin::edUser() const { return ui().edUser; }
QLineEdit* TfrmMySQLLogin::edPassword() const { return ui().edPassword; }
TDropDownComboBox* TfrmMySQLLogin::cbDatabase() const { return ui().cbDatabase; }
QCheckBox* TfrmMySQLLogin::chbSavePassword() const { return ui().chbSavePassword; }
QPushButton* TfrmMySQLLogin::bConnect() const { return ui().bConnect; }
QPushButton* TfrmMySQLLogin::bCancel() const { return ui().bCancel; }

sql::MariaDbConnection* TfrmMySQLLogin::connection() const
{
    // Falls back to the global connection. The cast gives null when that connection is not a
    // MariaDbConnection, and the calls at 692 and 772 check for it.
    return connection_ ? connection_ : dynamic_cast<sql::MariaDbConnection*>(MySQLConnection);
}

MySQLSettings TfrmMySQLLogin::values() const
{
    MySQLSettings v;
    v.server = ui().edServer->text();
    v.port = ui().edPort->text();
    v.user = ui().edUser->text();
    v.password = ui().edPassword->text();
    v.database = ui().cbDatabase->currentText();
    v.savePassword = ui().chbSavePassword->isChecked();
    // sslCa_ is copied through, so saving the settings keeps the CA the loaded settings gave.
    v.sslCa = sslCa_;
    return v;
}

void TfrmMySQLLogin::setValues(const MySQLSettings& v)
{
    ui().edServer->setText(v.server);
    ui().edPort->setText(v.port);
    ui().edUser->setText(v.user);
    ui().edPassword->setText(v.password);
    // Set as edit text rather than selected: the list may still be empty before any connection.
    ui().cbDatabase->setEditText(v.database);
    ui().chbSavePassword->setChecked(v.savePassword);
    sslCa_ = v.sslCa;
}

void TfrmMySQLLogin::loadSettings()
{
    // An SQLite project leaves the fields as the form made them, so fields
    // not made yet need not be made for it.
    if (!ui_) {
        // The settings are loaded into a throwaway value first. The fields are built only when
        // IsMySQL then holds, through the widget reads in values() below.
        MySQLSettings unused;
        LoadDBMSSettings(unused);
        if (!IsMySQL)
            return;
    }
    // The current field values serve as defaults that the loaded settings override, and the result
    // is written back.
    MySQLSettings v = values();
    LoadDBMSSettings(v);
    setValues(v);
}

bool TfrmMySQLLogin::Connect()
{
    // True only through accept, which bConnectClick calls once a database is selected.
    return exec() == QDialog::Accepted;
}

void TfrmMySQLLogin::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Each empty field takes the focus in turn, so the topmost one keeps it.
    const bool empty[] = {ui().cbDatabase->currentText().isEmpty(), ui().edPassword->text().isEmpty(),
                          ui().edUser->text().isEmpty(), ui().edPort->text().isEmpty(),
                          ui().edServer->text().isEmpty()};
    QWidget* fields[] = {ui().cbDatabase, ui().edPassword, ui().edUser, ui().edPort, ui().edServer};
    // The order runs from the database to the server, so the last empty field set wins the focus.
    // With both user and database empty, the user field ends up with it.
    for (int i = 0; i < 5; ++i) {
        if (empty[i])
            fields[i]->setFocus(Qt::OtherFocusReason);
    }
}

// Esc is the Cancel button, which also closes the connection.
void TfrmMySQLLogin::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Goes through bCancelClick, so Esc also closes the connection instead of just rejecting
        // the dialog.
        ui().bCancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

// A failed connection is the global handler's to show; the dialog stays
// open for another try.
bool TfrmMySQLLogin::reportFailure(const std::exception& e)
{
    const auto* sqlError = dynamic_cast<const sql::Error*>(&e);
    shellServices().AppException(sqlError ? sqlError->message() : QString::fromUtf8(e.what()));
    // Always false, so callers can return its result directly.
    return false;
}

bool TfrmMySQLLogin::openWithEnteredValues()
{
    sql::MariaDbConnection* c = connection();
    if (!c) {
        Ui::message(QStringLiteral("Error"), QStringLiteral("No MySQL connection"), MsgIcon::Error, MsgOk, this);
        return false;
    }
    try {
        sql::MySqlConnectParams p;
        p.host = ui().edServer->text();
        bool ok = false;
        // "3306" passes. An empty field fails toUInt, and "70000" fails the range check. Both
        // throw into the same catch as a failed open.
        p.port = ui().edPort->text().toUInt(&ok);
        if (!ok || p.port > 65535)
            throw sql::Error(sql::Error::LayerError,
                             QStringLiteral("'%1' is not a valid port number").arg(ui().edPort->text()));
        p.user = ui().edUser->text();
        p.password = ui().edPassword->text();
        p.sslCa = sslCa_;
        c->open(p);
    } catch (const std::exception& e) {
        return reportFailure(e);
    }
    // An open that returns without throwing yet leaves the connection closed gives false with no
    // message.
    return c->isOpen();
}

void TfrmMySQLLogin::fillDatabaseList()
{
    // clear() also wipes the edit text, so the typed text is saved first and put back once the
    // items are in. Index -1 keeps any entry from being chosen automatically. The server's system
    // schemas are never offered.
    const QString typed = ui().cbDatabase->currentText();
    QStringList names = connection()->databaseNames();
    for (const char* hidden : {"information_schema", "mysql", "performance_schema"})
        names.removeAll(QString::fromLatin1(hidden));
    ui().cbDatabase->clear();
    ui().cbDatabase->addItems(names);
    ui().cbDatabase->setCurrentIndex(-1);
    ui().cbDatabase->setEditText(typed);
}

void TfrmMySQLLogin::bConnectClick()
{
    if (!openWithEnteredValues())
        return;
    try {
        fillDatabaseList();
        // The question is asked only when no user database remains after the system schemas are
        // filtered out.
        if (ui().cbDatabase->count() == 0
            && Ui::message(QStringLiteral("Error"),
                           QStringLiteral("On the server has not yet created a database. Create it now?"),
                           MsgIcon::Question, MsgYes | MsgNo, this)
                   == MsgYes) {
            QString name = QStringLiteral("pxn");
            // Cancelling the input box still creates the database, under the default name.
            if (!Ui::inputQuery(QStringLiteral("Create database"), QStringLiteral("Enter name of database"), name,
                                this))
                name = QStringLiteral("pxn");
            // The typed name is an identifier: quoted, never pasted raw.
            connection()->execute(QStringLiteral("CREATE DATABASE ") + connection()->dialect().quoteIdentifier(name)
                                  + QStringLiteral(" DEFAULT CHARACTER SET utf8;"));
            fillDatabaseList();
            ui().cbDatabase->setCurrentIndex(ui().cbDatabase->findText(name, Qt::MatchExactly));
            // When the new name is not found in the refilled list, the text is cleared so the
            // check below asks for a selection.
            if (ui().cbDatabase->currentIndex() < 0)
                ui().cbDatabase->setEditText(QString());
        }
        const QString text = ui().cbDatabase->currentText();
        // The text must match an entry exactly. Empty text gets a prompt and the list opened on
        // the next event-loop turn, except while boxes are logged.
        if (ui().cbDatabase->findText(text, Qt::MatchExactly) < 0) {
            if (!text.isEmpty()) {
                Ui::message(QString(), QStringLiteral("Database ") + text + QStringLiteral(" not found."),
                            MsgIcon::None, MsgOk, this);
            } else {
                Ui::message(QString(), QStringLiteral("Please select a database."), MsgIcon::None, MsgOk, this);
                if (!Ui::isLogged())
                    QTimer::singleShot(0, ui().cbDatabase, &QComboBox::showPopup);
            }
            return;
        }
        connection()->selectDatabase(text);
    } catch (const std::exception& e) {
        // The dialog stays open and the connection stays as it was.
        reportFailure(e);
        return;
    }
    accept();
    // The settings are saved only after a successful selection, from the widgets, which still
    // exist after accept.
    SaveDBMSSettings(values());
}

void TfrmMySQLLogin::bCancelClick()
{
    if (sql::MariaDbConnection* c = connection())
        c->close();
    reject();
}

void TfrmMySQLLogin::cbDatabaseDropDown()
{
    // Each drop-down reconnects with the entered values, so edits made since the last connect take
    // effect.
    if (!openWithEnteredValues())
        return;
    try {
        fillDatabaseList();
    } catch (const std::exception& e) {
        reportFailure(e);
    }
}

} // namespace kestro
