#pragma once
// What the database layer, the controls and the loader use of the shell's
// main window: its windows, dialogs, image lists, menus and hints, and
// whether forms may act yet. The shell implements this interface and
// installs it at start-up; until then (and in tests that install nothing) a
// null implementation answers: no windows, dialogs cancelled, forms act.
// Script calls go through ScriptCalls (platform/core), boxes through Ui
// (platform/ui), control events through the controls' event sink.

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QString>

class QPoint;
class QRect;
class QWidget;

namespace kestro {

// Main-menu items that the settings code shows or hides and the Russian
// captions rename.
enum class MainMenuItem {
    mniFile, mniClose, mniOptions, mniSettings, mniUsers, mniChangePassword,
    mniReport, mniExportData, mniImportData, mniAbout
};

// The main window's image lists, in the order the controls index them.
enum class ImageListKind {
    ImageListButtonIcons,   // button icons 0 "new" .. 11 "database"
    ImageListButtonEdit,    // file control: 0-3 menu button, 4-6 choose button
    ImageListImageDataBase  // picture hover bar, 24x24: 0 open, 1 save, 2 delete
};

// The main window's four file dialogs.
enum class FileDialogKind { OpenDialog, SaveDialog, OpenPictureDialog, SavePictureDialog };

// The fixed windows the shell creates after the main window and keeps until exit.
enum class FixedWindow {
    frmKestroImageViewer, frmOptionsKestro, frmMySQLLogin, frmKestroExport, frmKestroImport,
    frmKestroImportProgress, frmKestroUsers, frmKestroUserForm, frmKestroLogin,
    frmKestroUserChangePassword
};

class ShellServices {
public:
    virtual ~ShellServices() = default;

    // The main window: owner of boxes that have no other owner; null before
    // the shell exists.
    virtual QWidget* mainWindow() { return nullptr; }
    virtual QWidget* fixedWindow(FixedWindow) { return nullptr; }

    // Whether the project's forms may act now (run an action, a relay, a
    // list refresh): a login the project requires has succeeded, asked for
    // first when a connection is open and nobody has logged in yet.
    virtual bool mayAct() { return true; }

    // TAForm behaviour that the shell adds: reset its data controls for a
    // new record. (Showing a record goes through the controls' EventSink.)
    virtual void NewRecordPrepare(QWidget* /*Form*/, const QString& /*ParentTable*/, int /*ParentTableID*/) {}

    virtual QList<QPixmap> imageList(ImageListKind) { return {}; }
    // The list as icons; a window may make each picture only when drawn.
    virtual QList<QIcon> imageIcons(ImageListKind kind);

    // Runs one of the main window's file dialogs; FileName holds the proposed
    // name and receives the chosen one. False when cancelled.
    virtual bool runFileDialog(FileDialogKind, QString& /*FileName*/, const QString& /*InitialDir*/,
                               const QString& /*DefaultExt*/) { return false; }
    virtual void setFileDialogTitle(FileDialogKind, const QString& /*Title*/) {}

    // The main window's balloon hint, at a screen point or pointing at a rectangle.
    virtual void showBalloonHint(const QString& /*Description*/, int /*HideAfterMs*/, const QPoint& /*At*/) {}
    virtual void showBalloonHint(const QString& /*Description*/, int /*HideAfterMs*/, const QRect& /*Around*/) {}

    // The application's global error handler: an error no operation handles
    // (a failed connection in the connection dialog) is shown there.
    virtual void AppException(const QString& message);

    virtual void setMenuItemVisible(MainMenuItem, bool /*Visible*/) {}
    virtual void setMenuItemCaption(MainMenuItem, const QString& /*Caption*/) {}
};

// The installed implementation (the null one when none is installed). The
// caller keeps ownership; installing null restores the null implementation.
ShellServices& shellServices();
void setShellServices(ShellServices* services);

} // namespace kestro
