#include "shell/TfrmMainKestro.h"
#include "shell/NetComponents.h"
#include "controls/map/TWebGMapsGeocoding.h"
#include "database/DataComponents.h"
#include "shell/ReportComponents.h"
#include "platform/report/Export.h"
#include "platform/report/Report.h"

#include "controls/ListRefresh.h"
#include "platform/ui/BalloonHint.h"
#include "database/CreateTable.h"
#include "database/CurrentUser.h"
#include "database/Globals.h"
#include "database/Lang.h"
#include "shell/MySQLLogin.h"
#include "shell/OptionsKestro.h"
#include "database/Schema.h"
#include "database/Settings.h"
#include "loader/FormsLoader.h"
#include "platform/ui/AppTitle.h"
#include "platform/ui/DeferredIcon.h"
#include "platform/handles/HandleTable.h"
#include "platform/core/ScriptCalls.h"
#include "platform/ui/Ui.h"
#include "platform/sql/MariaDbConnection.h"
#include "platform/sql/SqliteConnection.h"
#include "shell/AboutBox.h"
#include "shell/ErrorChannel.h"
#include "shell/ExceptionHandler.h"
#include "shell/FormBase.h"
#include "shell/MenuLetters.h"
#include "shell/ShellGlobals.h"
#include "shell/ShellPieces.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QStyleFactory>
#include <QToolTip>

using namespace kestro;

int exitCodeOf(InitEnd end)
{
    switch (end) {
    case InitEnd::Completed: return 0;
    case InitEnd::FormsFailed:
    case InitEnd::Aborted: return 1;
    case InitEnd::DatabaseFileMissing:
    case InitEnd::DatabaseUnusable:
    case InitEnd::DatabaseFailed:
    case InitEnd::MySQLFailed: return 3;
    case InitEnd::LoginRefused: return 4;
    case InitEnd::MySQLClosed: return 5;
    }
    return 1;
}

bool programEndsAt(InitEnd end)
{
    return end == InitEnd::FormsFailed || end == InitEnd::MySQLClosed || end == InitEnd::LoginRefused
           || end == InitEnd::Aborted;
}

namespace {

void showPlain(const QString& text, QWidget* owner)
{
    kestro::Ui::message(kestro::applicationTitle(), text, MsgIcon::None, MsgOk, owner);
}

Variant scriptObject(QObject* o)
{
    HandleTable& t = HandleTable::instance();
    Handle h = t.find(o);
    if (h == 0)
        h = t.add(o);
    return Variant(int(h));
}

QString projectFile(const QString& name) { return ProjectDir + name; }

// A style file of the original format is binary; a text file (or an empty
// one) is no style file at all.
bool looksLikeStyleFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(512);
    if (head.isEmpty())
        return false;
    for (char c : head) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 9 || (u > 13 && u < 32))
            return true;
    }
    return false;
}

} // namespace

TfrmMainKestro::TfrmMainKestro(bool debug) : debug_(debug)
{
    setObjectName(QStringLiteral("frmMainKestro"));
    frmMainKestro = this;
    setShellServices(this);
    sqlite_ = std::make_unique<sql::SqliteConnection>();
    mysql_ = std::make_unique<sql::MariaDbConnection>();
    // The SQLite connection stays closed until start-up opens the file; the
    // MySQL one is there for the connection dialog or the script to open.
    SQLConnection = nullptr;
    MySQLConnection = mysql_.get();
    // the connections as components scripts reach by name
    auto* mysql = new TMyConnection(mysql_.get(), this);
    mysql->setObjectName(QStringLiteral("MySQLConnection"));
    mysql->afterConnect = [this] { MySQLConnectionAfterConnect(); };
    (new TSQLConnection(this))->setObjectName(QStringLiteral("SQLConnection"));
    buildMenu();
    if (debug_)
        OpenErrorChannel();
    createFixedWindows();
    createReportComponents(this);
    createNetComponents(this);
    // the geocoder scripts use as the main window's member
    (new TWebGMapsGeocoding(this))->setObjectName(QStringLiteral("WebGMapsGeocoding1"));
}

TfrmMainKestro::~TfrmMainKestro()
{
    CloseErrorChannel();
    if (!leaveProjectForms_)
        for (const QPointer<QWidget>& w : projectForms_)
            delete w.data();
    else if (QWidget* client = clientAreaOf(this); client != this)
        client->setParent(nullptr); // its controls are left like the other forms'

    for (const QPointer<QWidget>& w : fixed_)
        delete w.data();
    FreeSchema();
    CurrentUser() = TUserState{};
    // The report's rows go before the connections they were read from.
    if (auto* ds = frxDBDataset())
        ds->Close();
    ReportQueryMySQL.reset();
    ReportDataSetSQLite.reset();
    if (SQLConnection == sqlite_.get())
        SQLConnection = nullptr;
    if (MySQLConnection == mysql_.get())
        MySQLConnection = nullptr;
    if (frmMainKestro == this)
        frmMainKestro = nullptr;
    if (&shellServices() == this)
        setShellServices(nullptr);
}

// --- menu -------------------------------------------------------------------

void TfrmMainKestro::buildMenu()
{
    menuBar_ = new QMenuBar(this);
    menuBar_->setObjectName(QStringLiteral("MainMenu"));
    auto item = [this](QMenu* in, MainMenuItem id, const char* name, const QString& caption) {
        QAction* a = in ? in->addAction(caption) : menuBar_->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        menu_.insert(id, a);
        return a;
    };
    QMenu* file = menuBar_->addMenu(QStringLiteral("File"));
    file->menuAction()->setObjectName(QStringLiteral("mniFile"));
    menu_.insert(MainMenuItem::mniFile, file->menuAction());
    item(file, MainMenuItem::mniExportData, "mniExportData", QStringLiteral("Export data"));
    item(file, MainMenuItem::mniImportData, "mniImportData", QStringLiteral("Import data"));
    file->addSeparator();
    connect(item(file, MainMenuItem::mniClose, "mniClose", QStringLiteral("Close")), &QAction::triggered, this,
            &QWidget::close);

    QMenu* options = menuBar_->addMenu(QStringLiteral("Options"));
    options->menuAction()->setObjectName(QStringLiteral("mniOptions"));
    menu_.insert(MainMenuItem::mniOptions, options->menuAction());
    connect(item(options, MainMenuItem::mniSettings, "mniSettings", QStringLiteral("Settings")), &QAction::triggered,
            this, &TfrmMainKestro::showSettings);
    item(options, MainMenuItem::mniUsers, "mniUsers", QStringLiteral("Users"));
    item(options, MainMenuItem::mniChangePassword, "mniChangePassword", QStringLiteral("Change your password"));
    connect(item(options, MainMenuItem::mniReport, "mniReport", QStringLiteral("Report designer")), &QAction::triggered,
            this, &TfrmMainKestro::mniReportClick);
    connect(item(nullptr, MainMenuItem::mniAbout, "mniAbout", QStringLiteral("About")), &QAction::triggered, this,
            &TfrmMainKestro::showAbout);

    // Entries whose pieces are not in this build stay hidden; the users
    // entries appear after a login.
    for (MainMenuItem id : {MainMenuItem::mniExportData, MainMenuItem::mniImportData, MainMenuItem::mniUsers,
                            MainMenuItem::mniChangePassword, MainMenuItem::mniReport})
        menu_.value(id)->setVisible(false);
    menu_.value(MainMenuItem::mniReport)->setVisible(bool(report::designerHook()));
    setMenuBar(menuBar_);
    new kestro::MenuLetters(menuBar_, this);
}

void TfrmMainKestro::setMenuItemVisible(MainMenuItem item, bool Visible)
{
    if (item == MainMenuItem::mniOptions)
        optionsWanted_ = Visible;
    else if (QAction* a = menu_.value(item))
        a->setVisible(Visible);
    tidyOptionsMenu();
}

// The Options menu shows when the settings want it and it has an entry.
void TfrmMainKestro::tidyOptionsMenu()
{
    QAction* options = menu_.value(MainMenuItem::mniOptions);
    bool any = false;
    for (QAction* a : options->menu()->actions())
        any = any || (a->isVisible() && !a->isSeparator());
    options->setVisible(optionsWanted_ && any);
}

void TfrmMainKestro::setMenuItemCaption(MainMenuItem item, const QString& Caption)
{
    if (QAction* a = menu_.value(item))
        a->setText(Caption);
}

void TfrmMainKestro::showSettings()
{
    if (QWidget* w = fixedWindow(FixedWindow::frmOptionsKestro)) {
        if (auto* d = qobject_cast<QDialog*>(w))
            d->exec();
        else
            w->show();
    }
}

// The designer over the main report, with the last report query's columns.
void TfrmMainKestro::mniReportClick()
{
    report::TfrxReport* report = frxReport();
    report::TfrxDBDataset* data = frxDBDataset();
    if (!report || !data)
        return;
    data->setUserName(QStringLiteral("Report"));
    const std::shared_ptr<sql::ResultSet>& rows = currentReportRows();
    if (rows && data->columns().isEmpty())
        data->setResultSet(rows);
    report->addDataSet(data);
    QString dir = ProgramSettingsDir() + QStringLiteral("Report");
    if (report::TfrxDesigner* d = frxDesigner())
        d->OpenDir = d->SaveDir = dir;
    report->DesignReport(dir, dir);
    data->Close();
}

void TfrmMainKestro::showAbout()
{
    AboutBox box(this);
    box.exec();
}

// --- fixed windows ----------------------------------------------------------

void TfrmMainKestro::createFixedWindows()
{
    createFixedWindowsWith([this](FixedWindow w) -> QWidget* {
        if (w == FixedWindow::frmOptionsKestro)
            return new TfrmOptionsKestro(this);
        if (w == FixedWindow::frmMySQLLogin) {
            auto* login = new TfrmMySQLLogin(this);
            login->setConnection(mysql_.get());
            return login;
        }
        const auto& create = shellPieces().CreateFixedWindow;
        return create ? create(w) : nullptr;
    });
    if (auto* options = qobject_cast<TfrmOptionsKestro*>(fixedWindow(FixedWindow::frmOptionsKestro)))
        options->setMySQLLogin(qobject_cast<TfrmMySQLLogin*>(fixedWindow(FixedWindow::frmMySQLLogin)));
    // Settings opens the options window; without it the entry stays hidden.
    if (!fixedWindow(FixedWindow::frmOptionsKestro))
        menu_.value(MainMenuItem::mniSettings)->setVisible(false);
    tidyOptionsMenu();
}

void TfrmMainKestro::createFixedWindowsWith(const std::function<QWidget*(FixedWindow)>& create)
{
    for (FixedWindow w : {FixedWindow::frmKestroImageViewer, FixedWindow::frmOptionsKestro,
                          FixedWindow::frmMySQLLogin, FixedWindow::frmKestroExport, FixedWindow::frmKestroImport,
                          FixedWindow::frmKestroImportProgress, FixedWindow::frmKestroLogin,
                          FixedWindow::frmKestroUsers, FixedWindow::frmKestroUserForm,
                          FixedWindow::frmKestroUserChangePassword}) {
        if (QWidget* made = create(w))
            fixed_.insert(w, made);
    }
}

QWidget* TfrmMainKestro::fixedWindow(FixedWindow w) { return fixed_.value(w).data(); }

// --- start-up ---------------------------------------------------------------

void TfrmMainKestro::loadStyle()
{
    const QString path = projectFile(QStringLiteral("style.vsf"));
    if (!QFileInfo::exists(path))
        return;
    if (looksLikeStyleFile(path)) {
        // The original style format cannot be drawn here; the neutral style
        // stands in for it.
        if (QStyle* s = QStyleFactory::create(QStringLiteral("Fusion")))
            QApplication::setStyle(new kestro::DeferredIconStyle(s));
        return;
    }
    kestro::Ui::message(QStringLiteral("Error"), QStringLiteral("style.vsf is not valid style file."), MsgIcon::Error,
                        MsgOk, this);
}

InitEnd TfrmMainKestro::Init()
{
    loadStyle();
    LoadLanguage();
    CurrentUser() = TUserState{};
    loggedIn_ = false;
    DatabaseReady = false;
    ChooseSettingsDir(Lang.Error, this);
    applyNetSettings();
    applyReportSettings();

    loader::LoadOptions loading;
    loading.polishWhenShown = true;
    const loader::LoadResult loaded = loader::loadFormsXml(this, projectFile(QStringLiteral("forms.xml")), loading);
    if (!loaded.ok) {
        kestro::Ui::message(QStringLiteral("Error"), loaded.error.text(), MsgIcon::Error, MsgOk, this);
        return InitEnd::FormsFailed;
    }
    for (QWidget* f : loaded.forms)
        if (f != this)
            projectForms_.append(f);
    // Every new widget asks to be polished on the next turn of the event
    // loop; a form polishes all of its widgets when it first shows, so the
    // asks would only polish forms that may never show. The loader drops
    // them form by form; these are the ones its last steps made.
    QCoreApplication::removePostedEvents(nullptr, QEvent::PolishRequest);
    for (QWidget* f : loaded.forms)
        if (auto* form = qobject_cast<TAForm*>(f))
            installFormBehaviour(form);

    LoadGridSettings();
    const QString pictures = projectFile(QStringLiteral("graphics.dll"));
    if (QFileInfo::exists(pictures) && shellPieces().LoadPictures)
        shellPieces().LoadPictures(pictures);
    if (auto* login = qobject_cast<TfrmMySQLLogin*>(fixedWindow(FixedWindow::frmMySQLLogin)))
        login->loadSettings();
    else
        LoadDBMSSettings(mysqlSettings_);
    // The kind is known: statements are written in its dialect from here on.
    LoadTablesIni(projectFile(QStringLiteral("tables.ini")));

    const InitEnd opened = IsMySQL ? openMySQL() : openSQLite();
    if (opened != InitEnd::Completed)
        return opened;

    if (CurrentUser().Enabled && !(MySQLDisableConnectDialog && IsMySQL) && !runLogin())
        return InitEnd::LoginRefused;
    if (shellPieces().RegisterReportFunctions)
        shellPieces().RegisterReportFunctions();
    if (DatabaseReady) {
        const ListsWhenNeeded firstFill;
        if (mayAct())
            kestro::FillDictionaries(QString(), -1);
    }
    if (ScriptEnabled)
        setdbAction(QStringLiteral("Start"));
    return InitEnd::Completed;
}

void TfrmMainKestro::runScript()
{
    if (shellPieces().RunScript)
        shellPieces().RunScript();
}

void TfrmMainKestro::runScriptGuarded()
{
    try {
        runScript();
    } catch (const NamedError& e) {
        kestro::Ui::message(Lang.Error,
                            QStringLiteral("Initialization section\r") + e.className()
                                + QStringLiteral(" error raised, with message : ") + e.message(),
                            MsgIcon::Error, MsgOk, this);
    } catch (const std::exception& e) {
        kestro::Ui::message(Lang.Error,
                            QStringLiteral("Initialization section\rException error raised, with message : ")
                                + QString::fromUtf8(e.what()),
                            MsgIcon::Error, MsgOk, this);
    }
}

InitEnd TfrmMainKestro::openSQLite()
{
    SQLiteDatabaseFile = projectFile(QStringLiteral("sqlite.db"));
    QString server;
    LoadOptions(server);
    if (!server.isEmpty()) {
        // A relative path counts from the project folder.
        const QString path = QDir(ProjectDir).absoluteFilePath(server);
        if (!QFileInfo::exists(path)) {
            kestro::Ui::message(Lang.Error, Lang.The_database_file_is_not_found + QStringLiteral("\r") + server,
                                MsgIcon::Information, MsgOk, this);
            if (QWidget* options = fixedWindow(FixedWindow::frmOptionsKestro))
                options->show();
            return InitEnd::DatabaseFileMissing;
        }
        SQLiteDatabaseFile = path;
    }
    const QFileInfo before(SQLiteDatabaseFile);
    // A file of no bytes holds no database yet: it gets its tables as a new one.
    const bool existed = before.exists();
    const bool fresh = !existed || (before.isFile() && before.size() == 0);
    QString unusable;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        if (before.isDir())
            throw sql::Error(sql::Error::LayerError, QStringLiteral("it is a folder"));
        sqlite_->open(SQLiteDatabaseFile);
        sqlite_->execute(QStringLiteral("PRAGMA foreign_keys=ON;"));
        sqlite_->execute(QStringLiteral("PRAGMA busy_timeout=3000;"));
        // One read now: a file that is no database, or one another program
        // holds locked, would otherwise fail every statement of the run.
        sqlite_->query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
        SQLConnection = sqlite_.get();
    } catch (const sql::Error& e) {
        unusable = e.message();
    }
    QApplication::restoreOverrideCursor();
    if (!unusable.isEmpty()) {
        // As for a missing file: told once, in the box of any other
        // unhandled error, then the options choose another.
        sqlite_->close();
        AppException(QStringLiteral("The database file \"%1\" cannot be opened: %2").arg(SQLiteDatabaseFile, unusable));
        if (QWidget* options = fixedWindow(FixedWindow::frmOptionsKestro))
            options->show();
        return InitEnd::DatabaseUnusable;
    }
    // Opening the file is connecting, so the script runs at the same point
    // with or without "{$SQLite run_script_before_connect}".
    if (ScriptEnabled)
        runScriptGuarded();
    if (SQLConnection && !createTablesOnNewFile(fresh, existed))
        return InitEnd::DatabaseFailed;

    DatabaseReady = true;
    try {
        if (!SQLConnection)
            throw sql::Error(sql::Error::LayerError, QStringLiteral("The database is not open."));
        SQLConnection->query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
    } catch (const sql::Error& e) {
        DatabaseReady = false;
        kestro::Ui::message(Lang.Error, QStringLiteral("Exception raised with message: \r") + e.message(),
                            MsgIcon::Error, MsgOk, this);
    }
    return InitEnd::Completed;
}

// A new file gets every table or none: CREATE runs only for a new file, so a
// half-made schema would never be completed. A file this start created and
// left without tables is removed (one that had no bytes is emptied again),
// so the next start creates them again.
bool TfrmMainKestro::createTablesOnNewFile(bool fresh, bool existed)
{
    if (!fresh)
        return true;
    if (CreateDatabaseTablesSQLite())
        return true;
    bool empty = false;
    try {
        auto rs = sqlite_->query(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table'"));
        empty = rs.next() && rs.value(0).toInt() == 0;
    } catch (const sql::Error&) {
    }
    sqlite_->close();
    SQLConnection = nullptr;
    if (empty && existed)
        QFile::resize(SQLiteDatabaseFile, 0);
    else if (empty)
        QFile::remove(SQLiteDatabaseFile);
    return false;
}

InitEnd TfrmMainKestro::openMySQL()
{
    SQLiteDatabaseFile.clear();
    if (auto* options = qobject_cast<TfrmOptionsKestro*>(fixedWindow(FixedWindow::frmOptionsKestro)))
        options->hideDatabaseLocationPage();
    bool scriptRan = false;
    if (ScriptEnabled && MySQLRunScriptBeforeConnect) {
        runScriptGuarded();
        scriptRan = true;
    }
    if (MySQLDisableConnectDialog) {
        // The script connects by itself; the login follows its connection.
        // With both directives the main block runs once.
        if (ScriptEnabled && !scriptRan) {
            try {
                runScript();
            } catch (const NamedError& e) {
                AppException(e.message());
            } catch (const std::exception& e) {
                AppException(QString::fromUtf8(e.what()));
            }
        }
        return InitEnd::Completed;
    }

    try {
        if (connectMySQL() == ConnectResult::Closed) {
            close();
            return InitEnd::MySQLClosed;
        }
    } catch (const std::exception&) {
        showPlain(QStringLiteral("Can't connect to MySQL server"), this);
        return InitEnd::MySQLFailed;
    }
    if (ScriptEnabled && !MySQLRunScriptBeforeConnect)
        runScriptGuarded();
    if (!mysql_->isOpen())
        return InitEnd::Completed;
    DatabaseReady = true;
    if (MayCreateMySQLTables())
        CreateDatabaseTablesMySQL();
    return InitEnd::Completed;
}

// The connection dialog. When boxes are logged and answered (tests, outside
// checks) nobody can type into it: it connects with the saved values as
// its Connect button would, and is cancelled when that fails.
ConnectResult TfrmMainKestro::connectMySQL()
{
    if (shellPieces().ConnectMySQL)
        return shellPieces().ConnectMySQL();
    auto* login = qobject_cast<TfrmMySQLLogin*>(fixedWindow(FixedWindow::frmMySQLLogin));
    if (!login)
        return ConnectResult::Closed;
    if (!kestro::Ui::isLogged())
        return login->Connect() ? ConnectResult::Connected : ConnectResult::Closed;
    login->setResult(QDialog::Rejected);
    login->bConnectClick();
    if (login->result() != QDialog::Accepted)
        login->bCancelClick();
    return login->result() == QDialog::Accepted ? ConnectResult::Connected : ConnectResult::Closed;
}

// --- login ------------------------------------------------------------------

bool TfrmMainKestro::runLogin()
{
    const LoginPiece& login = shellPieces().login;
    if (!login.available()) {
        // Opening the project without the login would bypass its roles.
        kestro::Ui::message(Lang.Error,
                            QStringLiteral("This project requires a login, but users and roles are not available in "
                                           "this build."),
                            MsgIcon::Error, MsgOk, this);
        return false;
    }
    if (login.CheckAdminUser)
        login.CheckAdminUser();
    if (login.CheckGroupsExists)
        login.CheckGroupsExists();
    if (!login.LoginShowDialog())
        return false;
    loggedIn_ = true;
    const bool admin = login.isAdmin && login.isAdmin();
    CurrentUser().is_admin = admin;
    setMenuItemVisible(MainMenuItem::mniUsers, admin);
    setMenuItemVisible(MainMenuItem::mniChangePassword, true);
    if (!admin && login.ApplyRolesForms)
        login.ApplyRolesForms();
    return true;
}

void TfrmMainKestro::MySQLConnectionAfterConnect()
{
    if (!CurrentUser().Enabled || loggedIn_ || !IsMySQL)
        return;
    if (!runLogin()) {
        loginRefusedLater_ = true;
        close();
    }
}

bool TfrmMainKestro::formsMayAct() const { return !CurrentUser().Enabled || loggedIn_; }

// A connection the script opened without announcing it still gets its login
// before the first action of a form.
bool TfrmMainKestro::mayAct()
{
    if (formsMayAct())
        return true;
    if (IsMySQL && mysql_->isOpen() && !loginRefusedLater_)
        MySQLConnectionAfterConnect();
    return formsMayAct();
}

// --- services ---------------------------------------------------------------

void TfrmMainKestro::NewRecordPrepare(QWidget* Form, const QString& ParentTable, int ParentTableID)
{
    if (auto* form = qobject_cast<TAForm*>(Form))
        kestro::NewRecordPrepare(form, ParentTable, ParentTableID);
}

namespace {

struct ImageEntry {
    const char* theme;
    QStyle::StandardPixmap fallback;
};

// In the order of the button icon names: new, edit, delete, ok, cancel,
// search, printer, report, save, exit, excel, database.
// The edit buttons' list: the drop-down arrow in four states, then the
// open-file picture in three.
constexpr int buttonEditImageCount = 7;

const ImageEntry buttonIcons[] = {
    {"document-new", QStyle::SP_FileIcon},           {"document-edit", QStyle::SP_FileDialogDetailedView},
    {"edit-delete", QStyle::SP_TrashIcon},           {"dialog-ok", QStyle::SP_DialogOkButton},
    {"dialog-cancel", QStyle::SP_DialogCancelButton}, {"edit-find", QStyle::SP_FileDialogContentsView},
    {"document-print", QStyle::SP_FileDialogInfoView}, {"x-office-document", QStyle::SP_FileDialogDetailedView},
    {"document-save", QStyle::SP_DialogSaveButton},  {"application-exit", QStyle::SP_DialogCloseButton},
    {"x-office-spreadsheet", QStyle::SP_FileDialogListView}, {"server-database", QStyle::SP_DriveHDIcon},
};

} // namespace

// The image lists hold the desktop theme's icons where it has them, else
// the style's own.
QList<QPixmap> TfrmMainKestro::imageList(ImageListKind kind)
{
    if (imageListStyle_ != style()) {
        imageLists_.clear();
        imageListStyle_ = style();
    }
    const auto made = imageLists_.constFind(kind);
    if (made != imageLists_.cend())
        return *made;
    // The style's icon is made only when the theme has none.
    auto icon = [this](const ImageEntry& e) {
        QIcon themed = QIcon::fromTheme(QString::fromLatin1(e.theme));
        if (themed.isNull() || themed.availableSizes().isEmpty())
            return style()->standardIcon(e.fallback);
        return themed;
    };
    QList<QPixmap> out;
    switch (kind) {
    case ImageListKind::ImageListButtonIcons:
        for (const ImageEntry& e : buttonIcons)
            out << icon(e).pixmap(16, 16);
        break;
    case ImageListKind::ImageListButtonEdit: {
        const QIcon menu = icon({"go-down", QStyle::SP_ArrowDown});
        const QIcon choose = icon({"document-open", QStyle::SP_DirOpenIcon});
        out << menu.pixmap(16, 16, QIcon::Normal) << menu.pixmap(16, 16, QIcon::Active)
            << menu.pixmap(16, 16, QIcon::Selected) << menu.pixmap(16, 16, QIcon::Disabled);
        out << choose.pixmap(16, 16, QIcon::Normal) << choose.pixmap(16, 16, QIcon::Active)
            << choose.pixmap(16, 16, QIcon::Selected);
        Q_ASSERT(out.size() == buttonEditImageCount);
        break;
    }
    case ImageListKind::ImageListImageDataBase:
        for (const ImageEntry& e : {ImageEntry{"document-open", QStyle::SP_DirOpenIcon},
                                    ImageEntry{"document-save", QStyle::SP_DialogSaveButton},
                                    ImageEntry{"edit-delete", QStyle::SP_TrashIcon}})
            out << icon(e).pixmap(24, 24);
        break;
    }
    imageLists_.insert(kind, out);
    return out;
}

// Every form's buttons hold the button icons, and the dialogs made at
// start-up the edit buttons' ones; most are never drawn, so each is made
// from the list when first drawn.
QList<QIcon> TfrmMainKestro::imageIcons(ImageListKind kind)
{
    int count = 0;
    if (kind == ImageListKind::ImageListButtonIcons)
        count = int(std::size(buttonIcons));
    else if (kind == ImageListKind::ImageListButtonEdit)
        count = buttonEditImageCount;
    else
        return ShellServices::imageIcons(kind);
    QList<QIcon> icons;
    const QPointer<TfrmMainKestro> self(this);
    for (int i = 0; i < count; ++i)
        icons << deferredIcon([self, kind, i] { return self ? QIcon(self->imageList(kind).value(i)) : QIcon(); });
    return icons;
}

bool TfrmMainKestro::runFileDialog(FileDialogKind kind, QString& FileName, const QString& InitialDir,
                                   const QString& DefaultExt)
{
    static const QString pictures = QStringLiteral(
        "All (*.gif;*.png;*.jpg;*.jpeg;*.bmp)|*.gif;*.png;*.jpg;*.jpeg;*.bmp|GIF Image (*.gif)|*.gif|"
        "Portable Network Graphics (*.png)|*.png|JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|"
        "Bitmaps (*.bmp)|*.bmp");
    const QString title = dialogTitles_.value(kind);
    const QString start = FileName.isEmpty() ? InitialDir : QDir(InitialDir).filePath(FileName);
    QString chosen;
    switch (kind) {
    case FileDialogKind::OpenDialog: chosen = kestro::Ui::openFileName(title, start, QString(), this); break;
    case FileDialogKind::OpenPictureDialog: chosen = kestro::Ui::openFileName(title, start, pictures, this); break;
    case FileDialogKind::SaveDialog: chosen = kestro::Ui::saveFileName(title, start, QString(), this); break;
    case FileDialogKind::SavePictureDialog: chosen = kestro::Ui::saveFileName(title, start, pictures, this); break;
    }
    if (chosen.isEmpty())
        return false;
    if (!DefaultExt.isEmpty() && QFileInfo(chosen).suffix().isEmpty())
        chosen += QLatin1Char('.') + DefaultExt;
    FileName = chosen;
    return true;
}

void TfrmMainKestro::setFileDialogTitle(FileDialogKind kind, const QString& Title)
{
    dialogTitles_.insert(kind, Title);
}

void TfrmMainKestro::showBalloonHint(const QString& Description, int HideAfterMs, const QPoint& At)
{
    QToolTip::showText(At, Description, this, QRect(), HideAfterMs);
}

void TfrmMainKestro::showBalloonHint(const QString& Description, int HideAfterMs, const QRect& Around)
{
    kestro::showBalloonBeside(Description, HideAfterMs, Around);
}

// --- errors -----------------------------------------------------------------

void TfrmMainKestro::fsScriptRunLine(const QString&, const QString& sourcePos)
{
    if (ScriptEnabled)
        ScriptPosError_ = sourcePos;
}

const QString& TfrmMainKestro::scriptPosition() const
{
    if (ScriptEnabled && scriptPositionSource_)
        if (QString pos = scriptPositionSource_(); !pos.isEmpty())
            ScriptPosError_ = std::move(pos);
    return ScriptPosError_;
}

void TfrmMainKestro::AppException(const QString& message)
{
    if (!ScriptEnabled) {
        kestro::Ui::message(QStringLiteral("Exception"), message, MsgIcon::Error, MsgOk, this);
        return;
    }
    // an error before any script line ran has no position to show
    const QString& position = scriptPosition();
    kestro::Ui::message(QStringLiteral("Exception"),
                        position.isEmpty() ? message : message + QStringLiteral("\rScript position: ") + position,
                        MsgIcon::Error, MsgOk, this);
    if (!debug_)
        return;
    const int colon = ScriptPosError_.indexOf(u':');
    bool ok = false;
    int line = (colon < 0 ? ScriptPosError_ : ScriptPosError_.left(colon)).toInt(&ok);
    if (!ok)
        line = -1;
    int column = colon < 0 ? -1 : ScriptPosError_.mid(colon + 1).toInt(&ok);
    if (colon < 0 || !ok)
        column = -1;
    SendErrorMessage(message, line, column);
}

// --- shutdown ---------------------------------------------------------------

void TfrmMainKestro::closeEvent(QCloseEvent* e)
{
    if (!closing_) {
        closing_ = true;
        FormClose();
    }
    QWidget::closeEvent(e);
    // Closing the main window ends the program, whatever else is open.
    for (const QPointer<QWidget>& w : projectForms_)
        if (w)
            w->hide();
    for (const QPointer<QWidget>& w : fixed_)
        if (w)
            w->hide();
    // A quit before the program's event loop runs (a show procedure or a
    // dialog at start-up closing the window) is lost; the queued one waits
    // for the loop.
    QCoreApplication::quit();
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void TfrmMainKestro::FormClose()
{
    // A failing close procedure is shown; the layouts are still saved.
    if (!dbOnClose().isEmpty()) {
        GuardedNotify([this] {
            scriptCalls()->callFunction(dbOnClose(), {scriptObject(this), Variant(dbAction())});
            return true;
        });
    }
    SaveGridSettings();
    if (mysql_->isOpen())
        mysql_->close();
    stopAcceptingDroppedFiles();
}
