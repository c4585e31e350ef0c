#pragma once
// The MySQL connection dialog: asks for server, port, user, password and
// database, lists the server's databases, offers to create one on a server
// that has none, connects the main window's MySQL connection and saves the
// values in settings.ini.

#include "database/Settings.h"
#include "shell/DeferredContents.h"

#include <QComboBox>
#include <QDialog>
#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace Ui {
class frmMySQLLogin;
}

namespace kestro {

namespace sql {
class MariaDbConnection;
}

// A combo box that reports when its list is about to drop down.
class TDropDownComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;
signals:
    void dropDown();
};

class TfrmMySQLLogin : public DeferredWindow<QDialog> {
    Q_OBJECT
public:
    explicit TfrmMySQLLogin(QWidget* parent = nullptr);
    ~TfrmMySQLLogin() override;

    // The fields, made on first show or first read of a member.
    void makeContents() override;

    // The connection the dialog opens; by default the process-wide MySQLConnection.
    void setConnection(sql::MariaDbConnection* connection) { connection_ = connection; }
    sql::MariaDbConnection* connection() const;

    // Shows the dialog modally; true when it closed with a connection open
    // on a chosen database (the values then saved).
    bool Connect();

    // The fields as the settings read and write them, and back.
    MySQLSettings values() const;
    void setValues(const MySQLSettings& values);
    // LoadDBMSSettings into the fields (start-up).
    void loadSettings();

    // The dialog's controls, for the settings code and for tests.
    QLineEdit* edServer() const;
    QLineEdit* edPort() const;
    QLineEdit* edUser() const;
    QLineEdit* edPassword() const;
    TDropDownComboBox* cbDatabase() const;
    QCheckBox* chbSavePassword() const;
    QPushButton* bConnect() const;
    QPushButton* bCancel() const;

public slots:
    void bConnectClick();
    void bCancelClick();
    void cbDatabaseDropDown();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool openWithEnteredValues();
    void fillDatabaseList();
    bool reportFailure(const std::exception& e);

    ::Ui::frmMySQLLogin& ui() const;

    std::unique_ptr<::Ui::frmMySQLLogin> ui_;
    sql::MariaDbConnection* connection_ = nullptr;
    QString sslCa_;
};

} // namespace kestro
