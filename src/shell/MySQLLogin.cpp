#include "shell/MySQLLogin.h"

#include "database/Globals.h"
#include "database/ShellServices.h"
#include "platform/core/Ui.h"
#include "platform/sql/MariaDbConnection.h"

#include "ui_frmMySQLLogin.h"

#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QTimer>

namespace kestro {

void TDropDownComboBox::showPopup()
{
    emit dropDown();
    QComboBox::showPopup();
}

TfrmMySQLLogin::TfrmMySQLLogin(QWidget* parent) : QDialog(parent), ui_(std::make_unique<::Ui::frmMySQLLogin>())
{
    ui_->setupUi(this);
    setObjectName(QStringLiteral("frmMySQLLogin"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(size());
    ui_->edPort->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), this));
    connect(ui_->bConnect, &QPushButton::clicked, this, &TfrmMySQLLogin::bConnectClick);
    connect(ui_->bCancel, &QPushButton::clicked, this, &TfrmMySQLLogin::bCancelClick);
    connect(ui_->cbDatabase, &TDropDownComboBox::dropDown, this, &TfrmMySQLLogin::cbDatabaseDropDown);
}

TfrmMySQLLogin::~TfrmMySQLLogin() = default;

QLineEdit* TfrmMySQLLogin::edServer() const { return ui_->edServer; }
QLineEdit* TfrmMySQLLogin::edPort() const { return ui_->edPort; }
QLineEdit* TfrmMySQLLogin::edUser() const { return ui_->edUser; }
QLineEdit* TfrmMySQLLogin::edPassword() const { return ui_->edPassword; }
TDropDownComboBox* TfrmMySQLLogin::cbDatabase() const { return ui_->cbDatabase; }
QCheckBox* TfrmMySQLLogin::chbSavePassword() const { return ui_->chbSavePassword; }
QPushButton* TfrmMySQLLogin::bConnect() const { return ui_->bConnect; }
QPushButton* TfrmMySQLLogin::bCancel() const { return ui_->bCancel; }

sql::MariaDbConnection* TfrmMySQLLogin::connection() const
{
    return connection_ ? connection_ : dynamic_cast<sql::MariaDbConnection*>(MySQLConnection);
}

MySQLSettings TfrmMySQLLogin::values() const
{
    MySQLSettings v;
    v.server = ui_->edServer->text();
    v.port = ui_->edPort->text();
    v.user = ui_->edUser->text();
    v.password = ui_->edPassword->text();
    v.database = ui_->cbDatabase->currentText();
    v.savePassword = ui_->chbSavePassword->isChecked();
    v.sslCa = sslCa_;
    return v;
}

void TfrmMySQLLogin::setValues(const MySQLSettings& v)
{
    ui_->edServer->setText(v.server);
    ui_->edPort->setText(v.port);
    ui_->edUser->setText(v.user);
    ui_->edPassword->setText(v.password);
    ui_->cbDatabase->setEditText(v.database);
    ui_->chbSavePassword->setChecked(v.savePassword);
    sslCa_ = v.sslCa;
}

void TfrmMySQLLogin::loadSettings()
{
    MySQLSettings v = values();
    LoadDBMSSettings(v);
    setValues(v);
}

bool TfrmMySQLLogin::Connect()
{
    return exec() == QDialog::Accepted;
}

void TfrmMySQLLogin::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Each empty field takes the focus in turn, so the topmost one keeps it.
    const bool empty[] = {ui_->cbDatabase->currentText().isEmpty(), ui_->edPassword->text().isEmpty(),
                          ui_->edUser->text().isEmpty(), ui_->edPort->text().isEmpty(),
                          ui_->edServer->text().isEmpty()};
    QWidget* fields[] = {ui_->cbDatabase, ui_->edPassword, ui_->edUser, ui_->edPort, ui_->edServer};
    for (int i = 0; i < 5; ++i) {
        if (empty[i])
            fields[i]->setFocus(Qt::OtherFocusReason);
    }
}

// Esc is the Cancel button, which also closes the connection.
void TfrmMySQLLogin::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        ui_->bCancel->click();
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
        p.host = ui_->edServer->text();
        bool ok = false;
        p.port = ui_->edPort->text().toUInt(&ok);
        if (!ok || p.port > 65535)
            throw sql::Error(sql::Error::LayerError,
                             QStringLiteral("'%1' is not a valid port number").arg(ui_->edPort->text()));
        p.user = ui_->edUser->text();
        p.password = ui_->edPassword->text();
        p.sslCa = sslCa_;
        c->open(p);
    } catch (const std::exception& e) {
        return reportFailure(e);
    }
    return c->isOpen();
}

void TfrmMySQLLogin::fillDatabaseList()
{
    const QString typed = ui_->cbDatabase->currentText();
    QStringList names = connection()->databaseNames();
    for (const char* hidden : {"information_schema", "mysql", "performance_schema"})
        names.removeAll(QString::fromLatin1(hidden));
    ui_->cbDatabase->clear();
    ui_->cbDatabase->addItems(names);
    ui_->cbDatabase->setCurrentIndex(-1);
    ui_->cbDatabase->setEditText(typed);
}

void TfrmMySQLLogin::bConnectClick()
{
    if (!openWithEnteredValues())
        return;
    try {
        fillDatabaseList();
        if (ui_->cbDatabase->count() == 0
            && Ui::message(QStringLiteral("Error"),
                           QStringLiteral("On the server has not yet created a database. Create it now?"),
                           MsgIcon::Question, MsgYes | MsgNo, this)
                   == MsgYes) {
            QString name = QStringLiteral("pxn");
            if (!Ui::inputQuery(QStringLiteral("Create database"), QStringLiteral("Enter name of database"), name,
                                this))
                name = QStringLiteral("pxn");
            // The typed name is an identifier: quoted, never pasted raw.
            QString quoted = name;
            quoted.replace(u'`', QStringLiteral("``"));
            connection()->execute(QStringLiteral("CREATE DATABASE `") + quoted
                                  + QStringLiteral("` DEFAULT CHARACTER SET utf8;"));
            fillDatabaseList();
            ui_->cbDatabase->setCurrentIndex(ui_->cbDatabase->findText(name, Qt::MatchExactly));
            if (ui_->cbDatabase->currentIndex() < 0)
                ui_->cbDatabase->setEditText(QString());
        }
        const QString text = ui_->cbDatabase->currentText();
        if (ui_->cbDatabase->findText(text, Qt::MatchExactly) < 0) {
            if (!text.isEmpty()) {
                Ui::message(QString(), QStringLiteral("Database ") + text + QStringLiteral(" not found."),
                            MsgIcon::None, MsgOk, this);
            } else {
                Ui::message(QString(), QStringLiteral("Please select a database."), MsgIcon::None, MsgOk, this);
                if (!Ui::isLogged())
                    QTimer::singleShot(0, ui_->cbDatabase, &QComboBox::showPopup);
            }
            return;
        }
        connection()->selectDatabase(text);
    } catch (const std::exception& e) {
        reportFailure(e);
        return;
    }
    accept();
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
    if (!openWithEnteredValues())
        return;
    try {
        fillDatabaseList();
    } catch (const std::exception& e) {
        reportFailure(e);
    }
}

} // namespace kestro
