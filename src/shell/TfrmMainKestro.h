#pragma once
// The main window: the first form of the project, owner of the database
// connections, the menu and the fixed dialog windows, and the shell's side
// of ShellServices. Init runs the start-up sequence; closing the window runs
// the shutdown.

#include "controls/TAForm.h"
#include "database/Settings.h"
#include "database/ShellServices.h"

#include <QHash>
#include <QPointer>
#include <QStyle>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QMenuBar;

namespace kestro {
enum class ConnectResult;
}

namespace kestro::sql {
class MariaDbConnection;
class SqliteConnection;
}

// How start-up ended. The program ends at once after the ones marked so;
// otherwise the main window stays open and the code is the exit status
// after it is closed.
enum class InitEnd {
    Completed,          // 0
    FormsFailed,        // forms.xml missing or unusable: program ends, 1
    DatabaseFileMissing,// the SQLite file named in settings.ini: options window shown, 3
    DatabaseUnusable,   // the SQLite file is no database, a folder or locked: options window shown, 3
    DatabaseFailed,     // the SQLite tables could not be created: 3
    MySQLFailed,        // "Can't connect to MySQL server": 3
    MySQLClosed,        // connection dialog closed without connecting: program ends, 5
    LoginRefused,       // program ends, main window never shown, 4
    Aborted,            // an error no step handles left start-up (shown): program ends, 1
};

int exitCodeOf(InitEnd end);
bool programEndsAt(InitEnd end);

class TfrmMainKestro : public TAForm, public kestro::ShellServices {
    Q_OBJECT

public:
    // `debug`: the first argument was "/debug"; the builder channel is opened.
    explicit TfrmMainKestro(bool debug = false);
    ~TfrmMainKestro() override;

    InitEnd Init();

    // One picture of the container into the TdbImage its name designates:
    // four parts "x.Form.Image.ext", form and image names exact, the last
    // match wins; bmp, png, jpg, jpeg, gif and tif load (any case), nothing
    // else does. Data that does not decode throws EPictureError.
    Q_INVOKABLE void LoadPicture(const QByteArray& PictureStream, const QString& sName);
    static void LoadPictureInto(const QByteArray& PictureStream, const QString& sName);

    // The line event of the script engine: "line:column" of the line that
    // starts to run.
    void fsScriptRunLine(const QString& unitName, const QString& sourcePos);
    // The script host hands its last statement over when asked ("line:column",
    // empty when none ran since): a call for every statement cost more than
    // the statements themselves.
    void setScriptPositionSource(std::function<QString()> source) { scriptPositionSource_ = std::move(source); }
    const QString& scriptPosition() const;
    // The global handler's box (and the builder channel under "/debug").
    void AppException(const QString& message) override;

    // Called by whoever opens the MySQL connection (the project script): the
    // login runs first when roles are on and nobody has logged in yet.
    void MySQLConnectionAfterConnect();
    // Project forms act (buttons, relays) only once a required login has
    // succeeded; mayAct() first asks for a login a connection still owes.
    bool formsMayAct() const;
    bool loggedIn() const { return loggedIn_; }
    // The login that a later connection asked for was refused.
    bool loginRefusedLater() const { return loginRefusedLater_; }

    // At the end of the process the project forms, and the controls on this
    // window, are left to it rather than freed one by one: the window was
    // closed, so everything that holds data (layouts, connections, the
    // script host) is saved and closed without them.
    void leaveProjectFormsAtExit() { leaveProjectForms_ = true; }
    // The window has been closed (the program ends with it).
    bool wasClosed() const { return closing_; }

    QAction* menuItem(kestro::MainMenuItem item) const { return menu_.value(item); }
    QMenuBar* mainMenu() const { return menuBar_; }

    // ShellServices
    QWidget* mainWindow() override { return this; }
    QWidget* fixedWindow(kestro::FixedWindow w) override;
    bool mayAct() override;
    void NewRecordPrepare(QWidget* Form, const QString& ParentTable, int ParentTableID) override;
    QList<QPixmap> imageList(kestro::ImageListKind kind) override;
    QList<QIcon> imageIcons(kestro::ImageListKind kind) override;
    bool runFileDialog(kestro::FileDialogKind kind, QString& FileName, const QString& InitialDir,
                       const QString& DefaultExt) override;
    void setFileDialogTitle(kestro::FileDialogKind kind, const QString& Title) override;
    QString fileDialogTitle(kestro::FileDialogKind kind) const { return dialogTitles_.value(kind); }
    void showBalloonHint(const QString& Description, int HideAfterMs, const QPoint& At) override;
    void showBalloonHint(const QString& Description, int HideAfterMs, const QRect& Around) override;
    void setMenuItemVisible(kestro::MainMenuItem item, bool Visible) override;
    void setMenuItemCaption(kestro::MainMenuItem item, const QString& Caption) override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void buildMenu();
    void createFixedWindows();
    void createFixedWindowsWith(const std::function<QWidget*(kestro::FixedWindow)>& create);
    void tidyOptionsMenu();
    void loadStyle();
    InitEnd openSQLite();
    InitEnd openMySQL();
    kestro::ConnectResult connectMySQL();
    bool runLogin();
    void runScriptGuarded();
    void runScript();
    bool createTablesOnNewFile(bool fresh, bool existed);
    void FormClose();
    void showAbout();
    void showSettings();
    void mniReportClick();

    bool debug_ = false;
    mutable QString ScriptPosError_;
    std::function<QString()> scriptPositionSource_;
    QMenuBar* menuBar_ = nullptr;
    QHash<kestro::MainMenuItem, QAction*> menu_;
    QHash<kestro::FixedWindow, QPointer<QWidget>> fixed_;
    QList<QPointer<QWidget>> projectForms_;
    std::unique_ptr<kestro::sql::SqliteConnection> sqlite_;
    std::unique_ptr<kestro::sql::MariaDbConnection> mysql_;
    kestro::MySQLSettings mysqlSettings_;
    QHash<kestro::FileDialogKind, QString> dialogTitles_;
    // Image lists made once per style: every dialog button asks for them.
    QHash<kestro::ImageListKind, QList<QPixmap>> imageLists_;
    QPointer<QStyle> imageListStyle_;
    bool loggedIn_ = false;
    bool optionsWanted_ = true;
    bool loginRefusedLater_ = false;
    bool closing_ = false;
    bool leaveProjectForms_ = false;
};
