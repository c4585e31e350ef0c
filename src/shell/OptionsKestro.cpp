#include "shell/OptionsKestro.h"

#include "shell/MySQLLogin.h"
#include "database/Settings.h"
#include "platform/core/Ui.h"

#include "ui_frmOptionsKestro.h"

#include <QFileInfo>

namespace kestro {

TfrmOptionsKestro::TfrmOptionsKestro(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<::Ui::frmOptionsKestro>())
{
    ui_->setupUi(this);
    setObjectName(QStringLiteral("frmOptionsKestro"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    connect(ui_->bOK, &QPushButton::clicked, this, &TfrmOptionsKestro::bOKClick);
    connect(ui_->bCancel, &QPushButton::clicked, this, &TfrmOptionsKestro::bCancelClick);
    connect(ui_->bOpenFile, &QToolButton::clicked, this, &TfrmOptionsKestro::bOpenFileClick);
    // Checked from code or by a click alike, as the form's layout wires it.
    connect(ui_->rbAppFolder, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            rbAppFolderClick();
    });
    connect(ui_->rbDBFilename, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            rbDBFilenameClick();
    });
}

TfrmOptionsKestro::~TfrmOptionsKestro() = default;

QTabWidget* TfrmOptionsKestro::PageControl1() const { return ui_->PageControl1; }
QWidget* TfrmOptionsKestro::TabDatabaseLoc() const { return ui_->TabDatabaseLoc; }
QRadioButton* TfrmOptionsKestro::rbAppFolder() const { return ui_->rbAppFolder; }
QRadioButton* TfrmOptionsKestro::rbDBFilename() const { return ui_->rbDBFilename; }
QLineEdit* TfrmOptionsKestro::edFileName() const { return ui_->edFileName; }
QToolButton* TfrmOptionsKestro::bOpenFile() const { return ui_->bOpenFile; }
QRadioButton* TfrmOptionsKestro::rbSettingsIniApp() const { return ui_->rbSettingsIniApp; }
QRadioButton* TfrmOptionsKestro::rbSettingsIniAppData() const { return ui_->rbSettingsIniAppData; }
QPushButton* TfrmOptionsKestro::bOK() const { return ui_->bOK; }
QPushButton* TfrmOptionsKestro::bCancel() const { return ui_->bCancel; }

void TfrmOptionsKestro::hideDatabaseLocationPage()
{
    ui_->PageControl1->setTabVisible(ui_->PageControl1->indexOf(ui_->TabDatabaseLoc), false);
}

void TfrmOptionsKestro::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    ui_->edFileName->setEnabled(false);
    ui_->bOpenFile->setEnabled(false);
    QString path;
    LoadOptions(path);
    if (!path.isEmpty()) {
        ui_->edFileName->setEnabled(true);
        ui_->bOpenFile->setEnabled(true);
        ui_->rbDBFilename->setChecked(true);
        ui_->edFileName->setText(path);
    } else {
        ui_->rbAppFolder->setChecked(true);
    }
    if (ReadSettingsInAppData())
        ui_->rbSettingsIniAppData->setChecked(true);
    else
        ui_->rbSettingsIniApp->setChecked(true);
}

void TfrmOptionsKestro::rbAppFolderClick()
{
    ui_->edFileName->setEnabled(false);
    ui_->bOpenFile->setEnabled(false);
}

void TfrmOptionsKestro::rbDBFilenameClick()
{
    ui_->edFileName->setEnabled(true);
    ui_->bOpenFile->setEnabled(true);
}

void TfrmOptionsKestro::bOpenFileClick()
{
    const QString file = Ui::openFileName(QString(), QString(), QString(), this);
    if (!file.isEmpty() && QFileInfo::exists(file))
        ui_->edFileName->setText(QFileInfo(file).absoluteFilePath());
}

void TfrmOptionsKestro::bOKClick()
{
    // An empty name would be dropped silently and the old location kept.
    if (ui_->rbDBFilename->isChecked() && ui_->edFileName->text().trimmed().isEmpty()) {
        Ui::message(QStringLiteral("Error"),
                    QStringLiteral("Enter the file name of the database, or choose to save it in the folder with "
                                   "the application."),
                    MsgIcon::Warning, MsgOk, this);
        ui_->edFileName->setFocus(Qt::OtherFocusReason);
        return;
    }
    SaveOptions(ui_->rbAppFolder->isChecked(), ui_->rbDBFilename->isChecked(), ui_->edFileName->text(), this);
    WriteSettingsInAppData(ui_->rbSettingsIniAppData->isChecked());
    ChooseSettingsDir(QStringLiteral("Error"), this, false);
    MySQLSettings values;
    if (mysqlLogin_)
        values = mysqlLogin_->values();
    if (!SaveDBMSSettings(values))
        Ui::message(QStringLiteral("Error"), QStringLiteral("Can't write ") + SettingsFile(), MsgIcon::Error, MsgOk,
                    this);
    accept();
}

void TfrmOptionsKestro::bCancelClick()
{
    reject();
}

} // namespace kestro
