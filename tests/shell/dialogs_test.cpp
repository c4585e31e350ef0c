/*
 * Drives the options dialog and the MySQL login dialog through their widgets, then checks what
 * they read from and write to settings.ini, the per-user folder and the server. Every test runs on
 * the project-folder fixture. Options tests show TfrmOptionsKestro, click radios and OK or Cancel,
 * and read the result back from disk with iniValue. MySQL tests share a fixture that wires a
 * TfrmMySQLLogin to its own MariaDbConnection, so each test fills the fields, presses Connect and
 * inspects the connection, the saved file and the message boxes BoxLog captured. Modal runs of
 * Connect are driven by zero-delay timers that act once its event loop is running.
 */
#include "database/Globals.h"
#include "database/Lang.h"
#include "database/Settings.h"
#include "platform/files/IniDocument.h"
#include "platform/sql/MariaDbConnection.h"
#include "shell/MySQLLogin.h"
#include "shell/OptionsKestro.h"

#include "mysql/MySqlTestServer.h"
#include "../database/ProjectFolderTest.h"
#include "../database/test_helpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace kestro;
using kestro::test::EnvVar;
using kestro::test::writeFile;
using kestro::test::BoxLog;

namespace {

// Shorthand for turning UTF-8 literals into QString; every path, key and expected text below goes
// through it.
QString q(const char* s) { return QString::fromUtf8(s); }

// Loads the file afresh on each call, so a check sees what is on disk at that moment. The tests
// compare a key that should be absent against an empty QString.
QString iniValue(const QString& file, const char* section, const char* key)
{
    IniDocument ini;
    ini.load(file);
    return ini.readString(q(section), q(key));
}

using DialogTest = kestro::test::ProjectFolderTest;

class OptionsDialogTest : public DialogTest {};

class MySQLDialogTest : public DialogTest {
public:
    // Sets the MySQL flag before anything reads it. Points the dialog at the fixture's connection,
    // so Connect opens the object the tests later inspect.
    void SetUp() override
    {
        DialogTest::SetUp();
        IsMySQL = true;
        params = test::mysqlParams();
        dialog.setConnection(&connection);
    }
    // A null password means the server's real one, and any non-null string such as "wrong"
    // replaces it. The database is set as edit text, so it need not be a listed item.
    void fillFields(const QString& database, const QString& password = QString())
    {
        dialog.edServer()->setText(params.host);
        dialog.edPort()->setText(QString::number(params.port));
        dialog.edUser()->setText(params.user);
        dialog.edPassword()->setText(password.isNull() ? params.password : password);
        dialog.cbDatabase()->setEditText(database);
    }
    // Needs the dialog closed as well as reporting Accepted, so a dialog left open for another try
    // never counts as accepted.
    bool accepted() const { return dialog.result() == QDialog::Accepted && !dialog.isVisible(); }

    sql::MySqlConnectParams params;
    sql::MariaDbConnection connection;
    TfrmMySQLLogin dialog;
};

} // namespace

TEST_F(OptionsDialogTest, ShowLoadsTheCurrentChoices)
{
    writeFile(project + q("settings.ini"), "[Options]\nserver=/data/shop.db\n");
    // Sets the per-user flag and lets ChooseSettingsDir pick the folder, so the dialog should open
    // with the per-user radio checked.
    ASSERT_TRUE(WriteSettingsInAppData(true));
    ASSERT_TRUE(ChooseSettingsDir(q("Error")));
    TfrmOptionsKestro options;
    options.show();
    EXPECT_TRUE(options.rbDBFilename()->isChecked());
    EXPECT_EQ(options.edFileName()->text(), q("/data/shop.db"));
    EXPECT_TRUE(options.edFileName()->isEnabled());
    EXPECT_TRUE(options.bOpenFile()->isEnabled());
    EXPECT_TRUE(options.rbSettingsIniAppData()->isChecked());
    options.hide();

    // The settings file now in use has no server key, so the dialog falls back to the app-folder
    // choice and disables the file name edit and its browse button.
    writeFile(SettingsFile(), "[Options]\nVisibleOptions=1\n");
    options.show();
    EXPECT_TRUE(options.rbAppFolder()->isChecked());
    EXPECT_FALSE(options.edFileName()->isEnabled());
    EXPECT_FALSE(options.bOpenFile()->isEnabled());
    EXPECT_TRUE(options.rbSettingsIniAppData()->isChecked());

    // Clicking a radio changes the enabled state at once, without reopening the dialog.
    options.rbDBFilename()->click();
    EXPECT_TRUE(options.edFileName()->isEnabled());
    options.rbAppFolder()->click();
    EXPECT_FALSE(options.bOpenFile()->isEnabled());
}

// The per-user choice names the folder settings.ini really goes to on this
// system, whatever the language of the caption.
TEST_F(OptionsDialogTest, PerUserChoiceNamesTheRealFolder)
{
    QString folder = PerUserSettingsDir();
    // PerUserSettingsDir ends with a separator, and the caption shows the folder without it.
    folder.chop(1);
    TfrmOptionsKestro options;
    options.show();
    EXPECT_EQ(options.rbSettingsIniAppData()->text(), q("Save the configuration file in the folder:\n") + folder);
    options.hide();
    // A translated caption whose second line holds placeholders; showing the dialog again must
    // keep its first line and put the same real folder on the second.
    options.rbSettingsIniAppData()->setText(
        QString::fromUtf16(u"Файл настроек расположить в папке:\n%appdata%\\Zenthra Configurations\\%projectname%"));
    options.show();
    EXPECT_EQ(options.rbSettingsIniAppData()->text(), QString::fromUtf16(u"Файл настроек расположить в папке:\n") + folder);
}

TEST_F(OptionsDialogTest, OkWritesThePathHereAndTheMySQLValuesInTheNewFolder)
{
    writeFile(project + q("settings.ini"), "; mine\n[Options]\nserver=/old.db\n");
    TfrmMySQLLogin mysql;
    mysql.edServer()->setText(q("db.example"));
    TfrmOptionsKestro options;
    // OK saves the login's field values, so the MySQL host typed here should land in the newly
    // chosen settings folder.
    options.setMySQLLogin(&mysql);
    options.show();
    options.edFileName()->setText(q("/data/new.db"));
    options.rbSettingsIniAppData()->setChecked(true);
    BoxLog log;
    options.bOK()->click();

    EXPECT_FALSE(options.isVisible());
    // The database path still goes into the project's settings.ini, while the host goes only to
    // the per-user file, as the next checks show.
    EXPECT_EQ(iniValue(project + q("settings.ini"), "Options", "server"), q("/data/new.db"));
    const QString perUser = PerUserSettingsDir();
    EXPECT_EQ(SettingsDir, perUser);
    EXPECT_EQ(iniValue(perUser + q("settings.ini"), "mysql", "host"), q("db.example"));
    EXPECT_EQ(iniValue(project + q("settings.ini"), "mysql", "host"), QString());
    EXPECT_TRUE(ReadSettingsInAppData());
    // The only box is the restart notice.
    EXPECT_EQ(log.texts(), QStringList{Lang.Restart_the_program_to_apply_the_settings});

    // Back to the project folder: the switch takes effect at once.
    options.show();
    // Moving back to the project folder takes effect without a restart: SettingsDir returns to the
    // project, the flag clears, and the per-user file gets no server key.
    options.rbSettingsIniApp()->setChecked(true);
    options.rbAppFolder()->setChecked(true);
    options.bOK()->click();
    EXPECT_EQ(SettingsDir, project);
    EXPECT_FALSE(ReadSettingsInAppData());
    EXPECT_EQ(iniValue(perUser + q("settings.ini"), "Options", "server"), QString());
}

TEST_F(OptionsDialogTest, EmptyFileNameIsRefusedAndCancelSavesNothing)
{
    writeFile(project + q("settings.ini"), "[Options]\nserver=/kept.db\n");
    TfrmOptionsKestro options;
    options.show();
    options.edFileName()->clear();
    // Cancel after clearing the name writes nothing, so the old path survives.
    options.bCancel()->click();
    EXPECT_EQ(iniValue(project + q("settings.ini"), "Options", "server"), q("/kept.db"));

    // Without a database file chosen before, the user ticks "Specify the
    // filename" and presses OK with the name still empty.
    writeFile(project + q("settings.ini"), "[Options]\n");
    options.show();
    // Clicks near the left edge, where a user would, so the real mouse path toggles the radio.
    QTest::mouseClick(options.rbDBFilename(), Qt::LeftButton, {}, QPoint(5, options.rbDBFilename()->height() / 2));
    ASSERT_TRUE(options.rbDBFilename()->isChecked());
    // Spaces only count as an empty name.
    QTest::keyClicks(options.edFileName(), q("   "));
    {
        BoxLog log;
        QTest::mouseClick(options.bOK(), Qt::LeftButton);
        // Exactly one box, naming the missing file name; the dialog stays open and nothing is
        // saved.
        ASSERT_EQ(log.boxes().size(), 1);
        EXPECT_TRUE(log.texts()[0].contains(q("file name of the database"))) << log.texts()[0].toStdString();
        EXPECT_TRUE(options.isVisible());
        EXPECT_EQ(iniValue(project + q("settings.ini"), "Options", "server"), QString());
    }
    // Selecting all first makes the typed path replace the spaces.
    options.edFileName()->selectAll();
    QTest::keyClicks(options.edFileName(), q("/data/chosen.db"));
    BoxLog log;
    QTest::mouseClick(options.bOK(), Qt::LeftButton);
    EXPECT_FALSE(options.isVisible());
    EXPECT_EQ(iniValue(project + q("settings.ini"), "Options", "server"), q("/data/chosen.db"));
}

TEST_F(OptionsDialogTest, PickingTheDatabaseFile)
{
    const QString existing = project + q("picked.db");
    writeFile(existing, "");
    TfrmOptionsKestro options;
    options.show();
    options.rbDBFilename()->setChecked(true);
    {
        // Queues answers for the file pickers in the order they ask: an existing file, then a
        // missing one. Picking the missing file leaves the field at the existing path.
        BoxLog log({existing, project + q("missing.db")});
        options.bOpenFile()->click();
        EXPECT_EQ(options.edFileName()->text(), existing);
        options.bOpenFile()->click();
        EXPECT_EQ(options.edFileName()->text(), existing);
    }
}

TEST_F(OptionsDialogTest, PerUserFolderThatCannotBeCreatedKeepsTheFolder)
{
    // A plain file where the per-user folder should be makes creating that folder fail.
    writeFile(root_.filePath(q("config/Zenthra")), "not a folder");
    TfrmOptionsKestro options;
    options.show();
    options.rbSettingsIniAppData()->setChecked(true);
    BoxLog log;
    options.bOK()->click();
    // SettingsDir stays at the project, although the per-user flag reads as set.
    EXPECT_EQ(SettingsDir, project);
    EXPECT_TRUE(ReadSettingsInAppData());
    // The error about the folder is the second of two boxes.
    ASSERT_EQ(log.boxes().size(), 2);
    EXPECT_EQ(log.boxes()[1].value(q("text")).toString(), q("Can't create directory for settings.ini"));
    EXPECT_EQ(log.boxes()[1].value(q("caption")).toString(), q("Error"));
}

// Moving settings.ini takes the user's settings along, both ways: the next
// start opens the database file chosen and restores the grid layouts.
TEST_F(OptionsDialogTest, MovingTheSettingsFolderTakesEverySettingAlong)
{
    // Seeds a database path, a visibility option and a grid layout, all of which must follow the
    // file when it moves.
    writeFile(project + q("settings.ini"), "[Options]\nserver=/data/shop.db\nVisibleReport=0\n"
                                           "[Grids]\nfrmMain.grid.ColCount=2\nfrmMain.grid.0=140\n");
    TfrmOptionsKestro options;
    const auto click = [](QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, b->height() / 2)); };
    // Simulates a new start: SettingsDir is cleared so ChooseSettingsDir picks again, and
    // LoadOptions returns the database path it reads.
    const auto restart = [] {
        SettingsDir.clear();
        EXPECT_TRUE(ChooseSettingsDir(q("Error")));
        QString db;
        LoadOptions(db);
        return db;
    };
    options.show();
    // Page 1 holds the settings-location radios and page 0 the database-location ones, as the
    // clicks below rely on.
    options.PageControl1()->setCurrentIndex(1);
    click(options.rbSettingsIniAppData());
    {
        BoxLog log;
        click(options.bOK());
    }
    EXPECT_EQ(restart(), q("/data/shop.db"));
    EXPECT_EQ(SettingsDir, PerUserSettingsDir());
    EXPECT_EQ(iniValue(SettingsFile(), "Grids", "frmMain.grid.0"), q("140"));
    EXPECT_EQ(iniValue(SettingsFile(), "Options", "VisibleReport"), q("0"));

    // A layout the user changed in the per-user folder goes back with the
    // choice of the project's own database file.
    writeFile(SettingsFile(), "[Options]\nserver=/data/shop.db\n[Grids]\nfrmMain.grid.0=200\n");
    options.show();
    options.PageControl1()->setCurrentIndex(0);
    // Choosing the app folder for the database makes the next start return an empty path.
    click(options.rbAppFolder());
    options.PageControl1()->setCurrentIndex(1);
    click(options.rbSettingsIniApp());
    {
        BoxLog log;
        click(options.bOK());
    }
    EXPECT_EQ(restart(), QString());
    EXPECT_EQ(SettingsDir, project);
    // The changed width 200 comes back from the per-user file. ColCount was not in the rewritten
    // per-user file, so it stays as the project file had it.
    EXPECT_EQ(iniValue(SettingsFile(), "Grids", "frmMain.grid.0"), q("200"));
    EXPECT_EQ(iniValue(SettingsFile(), "Grids", "frmMain.grid.ColCount"), q("2"));
}

TEST_F(OptionsDialogTest, DatabaseLocationPageHiddenForMySQL)
{
    TfrmOptionsKestro options;
    // The tab is hidden, not removed, so indexOf still finds it.
    options.hideDatabaseLocationPage();
    const int page = options.PageControl1()->indexOf(options.TabDatabaseLoc());
    EXPECT_FALSE(options.PageControl1()->isTabVisible(page));
}

// Start-up reads the database choice from settings.ini whichever it was
// before, and a MySQL project's connection values into the login fields; an
// SQLite project leaves the fields as the form has them.
TEST_F(OptionsDialogTest, StartupReadsTheDatabaseChoiceAndTheLoginFields)
{
    // Each case gives the settings.ini text or none, the flag before loading, the flag expected
    // after, and the expected field texts.
    struct Case {
        const char* settings; // nullptr: no settings.ini
        bool mysqlBefore;
        bool mysql;
        const char *server, *port, *user, *database;
    };
    // With no file, or with DBMS=sqlite, the flag ends false and the fields keep the form's
    // values: empty, with port 3306. This holds even when a [mysql] section is present.
    const Case cases[] = {
        {nullptr, true, false, "", "3306", "", ""},
        {"[Options]\nDBMS=sqlite\n[mysql]\nhost=db.local\nport=3310\n", true, false, "", "3306", "", ""},
        {"[Options]\nDBMS=mysql\n[mysql]\nhost=db.local\nport=3307\nusername=ann\ndatabase=shop\n", false, true,
         "db.local", "3307", "ann", "shop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings ? c.settings : "no settings.ini");
        // Removes the previous case's file so it cannot leak into this one.
        QFile::remove(project + q("settings.ini"));
        if (c.settings)
            writeFile(project + q("settings.ini"), c.settings);
        // Starts from the opposite of the expected flag, so loadSettings must set it itself.
        IsMySQL = c.mysqlBefore;
        TfrmMySQLLogin login;
        login.loadSettings();
        EXPECT_EQ(IsMySQL, c.mysql);
        login.show();
        EXPECT_EQ(login.edServer()->text(), q(c.server));
        EXPECT_EQ(login.edPort()->text(), q(c.port));
        EXPECT_EQ(login.edUser()->text(), q(c.user));
        EXPECT_EQ(login.cbDatabase()->currentText(), q(c.database));
        login.hide();
    }
}

TEST_F(MySQLDialogTest, FocusGoesToTheTopmostEmptyField)
{
    // With the password the only empty field, focus goes there. With the server empty as well as
    // the database, the topmost one, the server, wins.
    fillFields(q("shop"));
    dialog.edPassword()->clear();
    dialog.show();
    EXPECT_EQ(dialog.focusWidget(), dialog.edPassword());
    dialog.hide();
    fillFields(QString());
    dialog.edServer()->clear();
    dialog.show();
    EXPECT_EQ(dialog.focusWidget(), dialog.edServer());
}

TEST_F(MySQLDialogTest, ConnectsToAListedDatabaseAndSavesTheValues)
{
    test::FreshMySqlDatabase db;
    fillFields(db.name());
    dialog.chbSavePassword()->setChecked(true);
    dialog.show();
    BoxLog log;
    dialog.bConnect()->click();
    // Joins the texts of any boxes into the failure message.
    EXPECT_TRUE(log.boxes().isEmpty()) << log.texts().join(u'\n').toStdString();
    EXPECT_TRUE(accepted());
    EXPECT_TRUE(connection.isOpen());
    EXPECT_EQ(connection.database(), db.name());
    // System schemas are left out of the drop-down.
    for (const char* hidden : {"information_schema", "mysql", "performance_schema"})
        EXPECT_LT(dialog.cbDatabase()->findText(q(hidden)), 0) << hidden;
    EXPECT_GE(dialog.cbDatabase()->findText(db.name()), 0);

    const QString ini = project + q("settings.ini");
    EXPECT_EQ(iniValue(ini, "Options", "DBMS"), q("mysql"));
    EXPECT_EQ(iniValue(ini, "mysql", "host"), params.host);
    EXPECT_EQ(iniValue(ini, "mysql", "port"), QString::number(params.port));
    EXPECT_EQ(iniValue(ini, "mysql", "username"), params.user);
    EXPECT_EQ(iniValue(ini, "mysql", "database"), db.name());
    EXPECT_EQ(iniValue(ini, "mysql", "savepassword"), q("1"));
    IniDocument saved;
    saved.load(ini);
    // The [mysql] section holds these keys in this order and no password key.
    EXPECT_EQ(saved.keys(q("mysql")), (QStringList{q("host"), q("port"), q("username"), q("database"), q("savepassword")}));
    QFile store(PerUserStoreFile());
    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    // The password is kept in the per-user store, and never as its plain UTF-8 bytes.
    EXPECT_FALSE(store.readAll().contains(params.password.toUtf8()));
    // With these arguments the call returns the saved password in clear.
    EXPECT_EQ(ScrambleMySQLPassword(QString(), true), params.password);

    // A fresh dialog restores both the password and the database from what was saved.
    TfrmMySQLLogin again;
    again.loadSettings();
    EXPECT_EQ(again.edPassword()->text(), params.password);
    EXPECT_EQ(again.cbDatabase()->currentText(), db.name());
}

TEST_F(MySQLDialogTest, UnlistedOrEmptyDatabaseKeepsTheDialogOpen)
{
    fillFields(q("no_such_database_kestro"));
    dialog.show();
    BoxLog log;
    dialog.bConnect()->click();
    EXPECT_FALSE(accepted());
    dialog.cbDatabase()->setEditText(QString());
    dialog.bConnect()->click();
    EXPECT_FALSE(accepted());
    // First the unknown name, then the empty one, each with its own message, and settings.ini is
    // never created.
    EXPECT_EQ(log.texts(), (QStringList{q("Database no_such_database_kestro not found."), q("Please select a database.")}));
    EXPECT_FALSE(QFile::exists(project + q("settings.ini")));
}

TEST_F(MySQLDialogTest, RefusedConnectionsShowTheReason)
{
    const QString ca = project + q("ca.pem");
    writeFile(ca, "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n");
    const struct {
        const char* name;
        std::function<void(MySQLDialogTest&)> setup;
        // An empty reason matches any text, since every string contains the empty string.
        const char* reason; // a part of the box text, or "" for any
    } cases[] = {
        {"wrong password", [](MySQLDialogTest& t) { t.fillFields(q("x"), q("wrong")); }, "Access denied"},
        {"port not a number", [](MySQLDialogTest& t) { t.fillFields(q("x")); t.dialog.edPort()->setText(QString()); },
         "port"},
        {"CA file given", [&ca](MySQLDialogTest& t) {
             t.fillFields(q("x"));
             // Reads all current values, changes only sslCa and writes them back, so the filled
             // fields survive.
             MySQLSettings v = t.dialog.values();
             v.sslCa = ca;
             t.dialog.setValues(v);
         }, ""},
    };
    for (const auto& c : cases) {
        // The fixture dialog is reused, and each setup refills its fields.
        c.setup(*this);
        dialog.show();
        BoxLog log;
        dialog.bConnect()->click();
        EXPECT_FALSE(accepted()) << c.name;
        ASSERT_EQ(log.boxes().size(), 1) << c.name;
        const QString text = log.boxes()[0].value(q("text")).toString();
        EXPECT_FALSE(text.isEmpty()) << c.name;
        EXPECT_TRUE(text.contains(q(c.reason))) << c.name << ": " << text.toStdString();
        EXPECT_EQ(log.boxes()[0].value(q("icon")).toString(), q("error")) << c.name;
        // The global handler's box; the dialog stays for another try.
        EXPECT_EQ(log.boxes()[0].value(q("caption")).toString(), q("Exception")) << c.name;
        EXPECT_TRUE(dialog.isVisible()) << c.name;
        EXPECT_FALSE(connection.isOpen()) << c.name;
    }
}

TEST_F(MySQLDialogTest, AFailedConnectKeepsTheModalDialogForAnotherTry)
{
    test::FreshMySqlDatabase db;
    fillFields(db.name(), q("wrong"));
    BoxLog log;
    QStringList captions;
    // Runs once Connect's modal loop starts. The wrong password fails first and its captions are
    // recorded. If the dialog is still open, the right password is typed and Connect is clicked
    // again.
    QTimer::singleShot(0, &dialog, [&] {
        QTest::mouseClick(dialog.bConnect(), Qt::LeftButton);
        for (const QJsonObject& b : log.boxes())
            captions << b.value(q("caption")).toString();
        if (!dialog.isVisible())
            return;
        dialog.edPassword()->selectAll();
        QTest::keyClicks(dialog.edPassword(), params.password);
        QTest::mouseClick(dialog.bConnect(), Qt::LeftButton);
    });
    // Rejects after 20 s so a dialog that never closes cannot stall the run.
    QTimer::singleShot(20000, &dialog, &QDialog::reject); // never hang the run
    EXPECT_TRUE(dialog.Connect());
    // Exactly one box, from the failed first attempt.
    EXPECT_EQ(captions, QStringList{q("Exception")});
    EXPECT_TRUE(connection.isOpen());
}

TEST_F(MySQLDialogTest, DropDownListsTheDatabasesOfTheServerEntered)
{
    test::FreshMySqlDatabase db;
    fillFields(q("typed"));
    dialog.show();
    // Opening the popup fills the list from the server entered, while the typed text stays as the
    // current text.
    dialog.cbDatabase()->showPopup();
    dialog.cbDatabase()->hidePopup();
    EXPECT_GE(dialog.cbDatabase()->findText(db.name()), 0);
    EXPECT_EQ(dialog.cbDatabase()->currentText(), q("typed"));
}

TEST_F(MySQLDialogTest, ConnectAndCancelRunModally)
{
    test::FreshMySqlDatabase db;
    fillFields(db.name());
    // The click fires inside Connect's modal loop, so Connect returns the dialog's verdict.
    QTimer::singleShot(0, dialog.bConnect(), &QPushButton::click);
    EXPECT_TRUE(dialog.Connect());
    // Cancel makes Connect return false and leaves the connection closed, even though the previous
    // round opened it.
    QTimer::singleShot(0, dialog.bCancel(), &QPushButton::click);
    EXPECT_FALSE(dialog.Connect());
    EXPECT_FALSE(connection.isOpen());

    QTimer::singleShot(0, dialog.bConnect(), &QPushButton::click);
    ASSERT_TRUE(dialog.Connect());
    // Escape cancels the same way.
    QTimer::singleShot(0, &dialog, [this] {
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &esc);
    });
    EXPECT_FALSE(dialog.Connect());
    EXPECT_FALSE(connection.isOpen());
}

// A user who may create databases of one name pattern and sees none yet.
TEST_F(MySQLDialogTest, CreatesAQuotedDatabaseOnAServerWithNone)
{
    sql::MariaDbConnection admin;
    admin.open(params);
    // The process id keeps the user name distinct between concurrent runs.
    const QString user = QStringLiteral("kestro_nodb_%1").arg(::getpid());
    // A backtick in the name checks that the dialog quotes it when creating the database.
    const QString name = user + q("`x");
    // Drops leftover users from an earlier run first.
    admin.execute(QStringLiteral("DROP USER IF EXISTS '%1'@'127.0.0.1', '%1'@'localhost'").arg(user));
    for (const char* host : {"127.0.0.1", "localhost"}) {
        admin.execute(QStringLiteral("CREATE USER '%1'@'%2' IDENTIFIED BY 'pw'").arg(user, q(host)));
        // The % in the grant pattern lets this user create any database whose name starts with its
        // own, so the name above qualifies.
        admin.execute(QStringLiteral("GRANT CREATE, SELECT ON `%1%`.* TO '%1'@'%2'").arg(user, q(host)));
    }
    // The destructor drops the database and users even when an ASSERT ends the test early. The
    // backtick is doubled to quote the name.
    struct Cleanup {
        sql::MariaDbConnection& admin;
        QString user, name;
        ~Cleanup()
        {
            QString quoted = name;
            quoted.replace(u'`', q("``"));
            admin.execute(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(quoted));
            admin.execute(QStringLiteral("DROP USER IF EXISTS '%1'@'127.0.0.1', '%1'@'localhost'").arg(user));
        }
    } cleanup{admin, user, name};

    fillFields(QString(), q("pw"));
    dialog.edUser()->setText(user);
    dialog.show();
    {
        // Answering "no" to the create prompt leads to "Please select a database." with the dialog
        // still open.
        BoxLog log({q("no")});
        dialog.bConnect()->click();
        EXPECT_FALSE(accepted());
        EXPECT_EQ(log.texts(), (QStringList{q("On the server has not yet created a database. Create it now?"),
                                            q("Please select a database.")}));
    }
    // "yes" answers the prompt, and the name answers the input box captioned "Create database".
    BoxLog log({q("yes"), name});
    dialog.bConnect()->click();
    ASSERT_EQ(log.boxes().size(), 2) << log.texts().join(u'\n').toStdString();
    EXPECT_EQ(log.boxes()[1].value(q("caption")).toString(), q("Create database"));
    EXPECT_TRUE(accepted());
    EXPECT_EQ(connection.database(), name);
    EXPECT_EQ(iniValue(project + q("settings.ini"), "mysql", "database"), name);
    const QStringList all = admin.databaseNames();
    EXPECT_TRUE(all.contains(name));
    sql::ResultSet rs = admin.query(QStringLiteral("SELECT DEFAULT_CHARACTER_SET_NAME FROM information_schema.SCHEMATA "
                                                   "WHERE SCHEMA_NAME = '%1'").arg(name));
    ASSERT_TRUE(rs.next());
    // The utf8 prefix accepts both utf8 and utf8mb4 as the server default.
    EXPECT_TRUE(rs.value(0).toString().startsWith(q("utf8")));
}
