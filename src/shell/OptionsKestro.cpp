/*
 * Runs the Options dialog. On show it fills the radio buttons and the file field from the stored
 * options. On OK it writes them back, carries the settings over if the chosen place of
 * settings.ini moved the settings folder, and saves the MySQL values with them. The contents are
 * built lazily by makeContents, and every member reaches the widgets through ui(). The file field
 * and its browse button are enabled only while the chosen-file option is checked.
 */
#include "shell/OptionsKestro.h"

#include "shell/MySQLLogin.h"
#include "database/Globals.h"
#include "database/Settings.h"
#include "platform/ui/Ui.h"

#include "ui_frmOptionsKestro.h"

#include <QFileInfo>

namespace kestro {

namespace {

// How the captions name the per-user folder, in either language.
const QString perUserPlaceholder = QStringLiteral("%appdata%\\Zenthra Configurations\\%projectname%");

} // namespace

TfrmOptionsKestro::TfrmOptionsKestro(QWidget* parent) : DeferredWindow(parent)
{
    setObjectName(QStringLiteral("frmOptionsKestro"));
    // Keeps the dialog above other windows while it is open.
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
}

void TfrmOptionsKestro::makeContents()
{
    // Makes repeated calls harmless, since the contents may be asked for on first show and on
    // first member access alike.
    if (ui_)
        return;
    ui_ = std::make_unique<::Ui::frmOptionsKestro>();
    ui_->setupUi(this);
    connect(ui_->bOK, &QPushButton::clicked, this, &TfrmOptionsKestro::bOKClick);
    connect(ui_->bCancel, &QPushButton::clicked, this, &TfrmOptionsKestro::bCancelClick);
    connect(ui_->bOpenFile, &QToolButton::clicked, this, &TfrmOptionsKestro::bOpenFileClick);
    // Checked from code or by a click alike, as the form's layout wires it.
    connect(ui_->rbAppFolder, &QRadioButton::toggled, this, [this](bool on) {
        // In an exclusive pair, toggling fires for both buttons, once with false; acting only on
        // true keeps one handler from undoing the other.
        if (on)
            rbAppFolderClick();
    });
    connect(ui_->rbDBFilename, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            rbDBFilenameClick();
    });
}

::Ui::frmOptionsKestro& TfrmOptionsKestro::ui() const { return made(ui_); }

TfrmOptionsKestro::~TfrmOptionsKestro() = default;

QTabWidget* TfrmOptionsKestro::PageControl1() const { return ui().PageControl1; }
QWidget* TfrmOptionsKestro::TabDatabaseLoc() const { return ui().TabDatabaseLoc; }
QRadioButton* TfrmOptionsKestro::rbAppFolder() const { return ui().rbAppFolder; }
QRadioButton* TfrmOptionsKestro::rbDBFilename() const { return ui().rbDBFilename; }
QLineEdit* TfrmOptionsKestro::edFileName() const { return ui().edFileName; }
QToolButton* TfrmOptionsKestro::bOpenFile() const { return ui().bOpenFile; }
QRadioButton* TfrmOptionsKestro::rbSettingsIniApp() const { return ui().rbSettingsIniApp; }
QRadioButton* TfrmOptionsKestro::rbSettingsIniAppData() const { return ui().rbSettingsIniAppData; }
QPushButton* TfrmOptionsKestro::bOK() const { return ui().bOK; }
QPushButton* TfrmOptionsKestro::bCancel() const { return ui().bCancel; }

void TfrmOptionsKestro::hideDatabaseLocationPage()
{
    // The page is hidden by its index, so it stays in the tab widget and its widgets keep working.
    ui().PageControl1->setTabVisible(ui().PageControl1->indexOf(ui().TabDatabaseLoc), false);
}

void TfrmOptionsKestro::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Starts from the application-folder state; a non-empty stored path below switches to the file
    // option and enables the field again.
    ui().edFileName->setEnabled(false);
    ui().bOpenFile->setEnabled(false);
    QString path;
    LoadOptions(path);
    if (!path.isEmpty()) {
        ui().edFileName->setEnabled(true);
        ui().bOpenFile->setEnabled(true);
        ui().rbDBFilename->setChecked(true);
        ui().edFileName->setText(path);
    } else {
        ui().rbAppFolder->setChecked(true);
    }
    // The folder the file really goes to on this system, not the
    // placeholder of the caption.
    QString perUser = PerUserSettingsDir();
    // Drops the last character of the per-user folder before it goes into the caption. After the
    // first show the placeholder is already replaced, so later shows leave the caption as it is.
    perUser.chop(1);
    ui().rbSettingsIniAppData->setText(ui().rbSettingsIniAppData->text().replace(perUserPlaceholder, perUser));
    if (ReadSettingsInAppData())
        ui().rbSettingsIniAppData->setChecked(true);
    else
        ui().rbSettingsIniApp->setChecked(true);
}

void TfrmOptionsKestro::rbAppFolderClick()
{
    ui().edFileName->setEnabled(false);
    ui().bOpenFile->setEnabled(false);
}

void TfrmOptionsKestro::rbDBFilenameClick()
{
    ui().edFileName->setEnabled(true);
    ui().bOpenFile->setEnabled(true);
}

void TfrmOptionsKestro::bOpenFileClick()
{
    const QString file = Ui::openFileName(QString(), QString(), QString(), this);
    // Only an existing file is taken, and it is stored as an absolute path; a cancelled dialog
    // leaves the field unchanged.
    if (!file.isEmpty() && QFileInfo::exists(file))
        ui().edFileName->setText(QFileInfo(file).absoluteFilePath());
}

void TfrmOptionsKestro::bOKClick()
{
    // An empty name would be dropped silently and the old location kept.
    if (ui().rbDBFilename->isChecked() && ui().edFileName->text().trimmed().isEmpty()) {
        Ui::message(QStringLiteral("Error"),
                    QStringLiteral("Enter the file name of the database, or choose to save it in the folder with "
                                   "the application."),
                    MsgIcon::Warning, MsgOk, this);
        ui().edFileName->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Snapshot of the settings folder, compared with the folder ChooseSettingsDir picks after the
    // new choice is written.
    const QString before = SettingsDir;
    SaveOptions(ui().rbAppFolder->isChecked(), ui().rbDBFilename->isChecked(), ui().edFileName->text(), this);
    WriteSettingsInAppData(ui().rbSettingsIniAppData->isChecked());
    // Recomputes SettingsDir from the choice just written, so the comparison below sees the new
    // location.
    ChooseSettingsDir(QStringLiteral("Error"), this, false);
    // Left behind, the database file chosen and the grid layouts would be
    // lost at the next start.
    const bool carried = SettingsDir == before || CarrySettings(before, SettingsDir);
    // Without a linked MySQL dialog, default-constructed values are saved.
    MySQLSettings values;
    if (mysqlLogin_)
        values = mysqlLogin_->values();
    // Either failure gives one message naming the settings file; the dialog still closes with
    // accept.
    if (!SaveDBMSSettings(values) || !carried)
        Ui::message(QStringLiteral("Error"), QStringLiteral("Can't write ") + SettingsFile(), MsgIcon::Error, MsgOk,
                    this);
    accept();
}

void TfrmOptionsKestro::bCancelClick()
{
    reject();
}

} // namespace kestro
