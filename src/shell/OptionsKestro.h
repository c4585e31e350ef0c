#pragma once
// The Options dialog: where the SQLite database file lies (the project
// folder or a given file) and where settings.ini lies (the project folder
// or the per-user folder).

#include "shell/DeferredContents.h"

#include <QDialog>
#include <memory>

class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace Ui {
class frmOptionsKestro;
}

namespace kestro {

class TfrmMySQLLogin;

class TfrmOptionsKestro : public DeferredWindow<QDialog> {
    Q_OBJECT
public:
    explicit TfrmOptionsKestro(QWidget* parent = nullptr);
    ~TfrmOptionsKestro() override;

    // The pages and buttons, made on first show or first read of a member.
    void makeContents() override;

    // The MySQL dialog whose values OK saves with the options.
    void setMySQLLogin(TfrmMySQLLogin* dialog) { mysqlLogin_ = dialog; }
    // MySQL projects have no database file to place.
    void hideDatabaseLocationPage();

    QTabWidget* PageControl1() const;
    QWidget* TabDatabaseLoc() const;
    QRadioButton* rbAppFolder() const;
    QRadioButton* rbDBFilename() const;
    QLineEdit* edFileName() const;
    QToolButton* bOpenFile() const;
    QRadioButton* rbSettingsIniApp() const;
    QRadioButton* rbSettingsIniAppData() const;
    QPushButton* bOK() const;
    QPushButton* bCancel() const;

public slots:
    void bOKClick();
    void bCancelClick();
    void bOpenFileClick();
    void rbAppFolderClick();
    void rbDBFilenameClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    ::Ui::frmOptionsKestro& ui() const;

    std::unique_ptr<::Ui::frmOptionsKestro> ui_;
    TfrmMySQLLogin* mysqlLogin_ = nullptr;
};

} // namespace kestro
