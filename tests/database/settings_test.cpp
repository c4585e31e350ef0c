/*
 * Checks the settings layer against a settings.ini in the temporary project folder that
 * ProjectFolderTest provides. The tests cover the choice of settings folder, the per-user store
 * for the scrambled password, the database-system and options keys, grid column widths, the ANSI
 * code page and overlong lines. Several tests rewrite the file between two calls and expect the
 * second call to see the change. BoxLog collects the message boxes shown, and MenuRecorder the
 * menu visibility set through ShellServices. FakeGrid implements GridLayout over a plain list of
 * widths, so widths can be saved and loaded without a real grid.
 */
#include "platform/csv/Csv.h"
#include "database/Globals.h"
#include "database/Lang.h"
#include "database/Settings.h"
#include "database/ShellServices.h"
#include "platform/files/IniDocument.h"

#include "ProjectFolderTest.h"
#include "test_helpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>
#include <sys/stat.h>

using namespace kestro;
using kestro::test::EnvVar;
using kestro::test::writeFile;
using kestro::test::BoxLog;

namespace {

QString q(const char* s) { return QString::fromUtf8(s); }

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Only the permission bits are returned. The stat result is not checked, so a missing file yields
// 0 from the zeroed struct.
unsigned modeOf(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}

using SettingsTest = kestro::test::ProjectFolderTest;

// Being a QObject lets it be parented to widgets, which is how AllGridLayouts finds it. updates
// goes up on begin and down on end, so balanced calls leave it at 0.
struct FakeGrid : QObject, GridLayout {
    QString form, name;
    bool used = false;
    QList<int> widths;
    int updates = 0;
    QString layoutFormName() const override { return form; }
    QString layoutGridName() const override { return name; }
    bool layoutUsed() const override { return used; }
    int layoutColumnCount() const override { return int(widths.size()); }
    void layoutAddTextColumns(int count, int width) override { widths += QList<int>(count, width); }
    int layoutColumnWidth(int c) const override { return widths[c]; }
    void layoutSetColumnWidth(int c, int w) override { widths[c] = w; }
    void layoutBeginUpdate() override { ++updates; }
    void layoutEndUpdate() override { --updates; }
};

// Keeps the last value set for each menu item, so the map's size counts the items touched.
struct MenuRecorder : ShellServices {
    std::map<MainMenuItem, bool> visible;
    void setMenuItemVisible(MainMenuItem item, bool v) override { visible[item] = v; }
};

} // namespace

TEST_F(SettingsTest, ProjectKeys)
{
    const QString exe = project + QStringLiteral("orders");
    // An executable inside the project folder gives its own file name as the key.
    EXPECT_EQ(ProjectKeyFor(project, exe), q("orders"));
    const QString other = root_.filePath(QStringLiteral("elsewhere/shop"));
    QDir().mkpath(other);
    // Otherwise the key is the folder name, a dash and a part that differs between folders of the
    // same name. A path through '..' to the same folder gives the same key.
    const QString k1 = ProjectKeyFor(project, QStringLiteral("/usr/bin/kestro"));
    const QString k2 = ProjectKeyFor(other, QStringLiteral("/usr/bin/kestro"));
    EXPECT_TRUE(k1.startsWith(q("shop-"))) << k1.toStdString();
    EXPECT_TRUE(k2.startsWith(q("shop-"))) << k2.toStdString();
    EXPECT_NE(k1, k2);
    EXPECT_EQ(k1, ProjectKeyFor(project + q("../shop"), QStringLiteral("/usr/bin/kestro")));
}

TEST_F(SettingsTest, SettingsFolderFollowsThePerUserSwitch)
{
    writeFile(project + q("settings.ini"), "[Options]\nDBMS=sqlite\n");
    // With the switch off, SettingsDir is the project folder.
    EXPECT_FALSE(ReadSettingsInAppData());
    ASSERT_TRUE(ChooseSettingsDir(Lang.Error));
    EXPECT_EQ(SettingsDir, project);

    ASSERT_TRUE(WriteSettingsInAppData(true));
    // WriteSettingsInAppData records the switch in a per-project file named after ProjectKey in
    // the user's configuration folder, readable and writable only by its owner.
    const QString store = configDir() + q("/ZenthraConfigs/") + ProjectKey() + q(".ini");
    EXPECT_EQ(PerUserStoreFile(), store);
    EXPECT_EQ(modeOf(store), 0600u);
    EXPECT_TRUE(ReadSettingsInAppData());
    // With the switch on, the project's settings.ini is copied into a per-user folder named after
    // ProjectKey, and that folder becomes SettingsDir.
    ASSERT_TRUE(ChooseSettingsDir(Lang.Error));
    const QString perUser = configDir() + q("/Zenthra/Configs/") + ProjectKey() + u'/';
    EXPECT_EQ(SettingsDir, perUser);
    EXPECT_EQ(readFile(perUser + q("settings.ini")), QByteArray("[Options]\nDBMS=sqlite\n"));

    // An existing per-user file is never overwritten by the copy.
    writeFile(project + q("settings.ini"), "[Options]\nDBMS=mysql\n");
    ASSERT_TRUE(ChooseSettingsDir(Lang.Error));
    EXPECT_EQ(readFile(perUser + q("settings.ini")), QByteArray("[Options]\nDBMS=sqlite\n"));

    // Another project in the same account starts with its own values.
    const QString other = root_.filePath(QStringLiteral("elsewhere/shop")) + u'/';
    QDir().mkpath(other);
    // ProjectDir is global, so ProjectKey now names the other project, whose switch was never set.
    ProjectDir = other;
    EXPECT_FALSE(ReadSettingsInAppData());
    ASSERT_TRUE(ChooseSettingsDir(Lang.Error));
    EXPECT_EQ(SettingsDir, other);

    ProjectDir = project;
    ASSERT_TRUE(WriteSettingsInAppData(false));
    ASSERT_TRUE(ChooseSettingsDir(Lang.Error));
    EXPECT_EQ(SettingsDir, project);
}

TEST_F(SettingsTest, PerUserFolderThatCannotBeCreated)
{
    ASSERT_TRUE(WriteSettingsInAppData(true));
    // A plain file where the parent folder must be created makes ChooseSettingsDir fail. It keeps
    // the previous SettingsDir and shows one error box.
    writeFile(configDir() + q("/Zenthra"), "a file where the folder should be");
    SettingsDir = project;
    BoxLog log;
    EXPECT_FALSE(ChooseSettingsDir(Lang.Error));
    EXPECT_EQ(SettingsDir, project);
    ASSERT_EQ(log.boxes().size(), 1);
    EXPECT_EQ(log.boxes()[0].value(q("text")).toString(), q("Can't create directory for settings.ini"));
    EXPECT_EQ(log.boxes()[0].value(q("caption")).toString(), Lang.Error);
}

TEST_F(SettingsTest, PasswordIsStoredScrambledAndLossless)
{
    // U+FF8F plus the key's second unit ('q') wraps to NUL; a lone surrogate
    // and 30 characters (the key repeats) must come back as well.
    const QString password = QString(QChar(0xFF8F)) + QChar(0xD800) + q("pässwörd-123456789012345678901");
    // With false, the password is scrambled into the per-user store. With true, the stored value
    // is unscrambled and returned, and the first argument is ignored.
    ScrambleMySQLPassword(password, false);
    const QString store = PerUserStoreFile();
    EXPECT_EQ(modeOf(store), 0600u);
    EXPECT_FALSE(readFile(store).contains("pässwörd"));
    EXPECT_EQ(ScrambleMySQLPassword(QString(), true), password);

    const QString key = q("Tq7WmZk3pLx8RbNc5vYe2GjHd");
    const QString scrambled = ScrambleText(password, key, false);
    EXPECT_EQ(scrambled[0].unicode(), 0);
    // Each unit is the password unit plus key[(i + 1) mod 25] in 16-bit arithmetic. For i = 0 that
    // is 0xFF8F + 0x71 = 0x10000, which wraps to 0.
    for (int i = 0; i < password.size(); ++i)
        EXPECT_EQ(scrambled[i].unicode(), char16_t(password[i].unicode() + key[(i + 1) % 25].unicode())) << i;

    ScrambleMySQLPassword(QString(), false);
    EXPECT_EQ(ScrambleMySQLPassword(QString(), true), QString());
}

TEST_F(SettingsTest, ScrambleKeyIsASetting)
{
    writeFile(project + q("settings.ini"), "[mysql]\nScrambleKey=abc\n");
    // ScrambleKey is read from [mysql] ScrambleKey at each call, so changing the key afterwards
    // changes what the stored password unscrambles to.
    EXPECT_EQ(ScrambleKey(), q("abc"));
    ScrambleMySQLPassword(q("secret"), false);
    EXPECT_EQ(ScrambleMySQLPassword(QString(), true), q("secret"));
    writeFile(project + q("settings.ini"), "[mysql]\nScrambleKey=other\n");
    EXPECT_NE(ScrambleMySQLPassword(QString(), true), q("secret"));
}

TEST_F(SettingsTest, DatabaseSystemChoice)
{
    const struct {
        const char* file;
        bool mysql;
    } cases[] = {
        {nullptr, false},
        {"[Options]\nserver=x\n", false},
        {"[Options]\nDBMS=mysql\n", true},
        {"[Options]\nDBMS=MySQL\n", false},
        {"[options]\ndbms = mysql\n", true},
        {"[Options]\nDBMS=sqlite\n", false},
    };
    // Section and key names match in any case and spaces around '=' are trimmed, but only the
    // value mysql in lowercase sets IsMySQL. A missing file or key leaves it false.
    for (const auto& c : cases) {
        QFile::remove(project + q("settings.ini"));
        if (c.file)
            writeFile(project + q("settings.ini"), c.file);
        MySQLSettings dialog;
        dialog.server = q("untouched");
        // IsMySQL starts as the opposite of the expected value, so each case shows that
        // LoadDBMSSettings sets it.
        IsMySQL = !c.mysql;
        LoadDBMSSettings(dialog);
        EXPECT_EQ(IsMySQL, c.mysql) << (c.file ? c.file : "(no file)");
        // The [mysql] fields are loaded only for MySQL. With no [mysql] section this clears
        // server; otherwise the dialog is left as it was.
        EXPECT_EQ(dialog.server, c.mysql ? QString() : q("untouched"));
    }
}

TEST_F(SettingsTest, MySQLValuesRoundTripKeepingCommentsAndUnknownKeys)
{
    writeFile(project + q("settings.ini"),
              "; written by hand\n[Options]\nDBMS=mysql\nTheme=dark ; keep me\n\n[mysql]\nhost=db.local\n"
              "port=3307\nusername=anna\ndatabase=shop\nsavepassword=1\nSSLCA=/etc/ca.pem\n[Custom]\nx=1\n");
    // The password is kept in the per-user store, not in settings.ini, and is loaded into the
    // dialog here with savepassword=1.
    ScrambleMySQLPassword(q("pw"), false);
    MySQLSettings dialog;
    LoadDBMSSettings(dialog);
    ASSERT_TRUE(IsMySQL);
    EXPECT_EQ(dialog.server, q("db.local"));
    EXPECT_EQ(dialog.port, q("3307"));
    EXPECT_EQ(dialog.user, q("anna"));
    EXPECT_EQ(dialog.database, q("shop"));
    EXPECT_TRUE(dialog.savePassword);
    EXPECT_EQ(dialog.password, q("pw"));
    EXPECT_EQ(dialog.sslCa, q("/etc/ca.pem"));

    // A port that is no number is written as 3306, the same value an empty port gets in the next
    // test.
    dialog.port = q("33o6");
    dialog.server = q("db2");
    dialog.password = q("new");
    ASSERT_TRUE(SaveDBMSSettings(dialog));
    const QByteArray text = readFile(project + q("settings.ini"));
    // The file is edited in place: the leading comment, the inline comment and the unknown
    // [Custom] section all survive the save.
    EXPECT_TRUE(text.startsWith("; written by hand\n")) << text.constData();
    EXPECT_TRUE(text.contains("Theme=dark ; keep me")) << text.constData();
    EXPECT_TRUE(text.contains("[Custom]\nx=1")) << text.constData();
    EXPECT_TRUE(text.contains("port=3306")) << text.constData();
    EXPECT_TRUE(text.contains("host=db2")) << text.constData();
    EXPECT_EQ(ScrambleMySQLPassword(QString(), true), q("new"));
}

TEST_F(SettingsTest, SQLiteProjectWritesTheMySQLSectionButNoDBMS)
{
    IsMySQL = false;
    MySQLSettings dialog;
    dialog.port = QString();
    ScrambleMySQLPassword(q("kept"), false);
    ASSERT_TRUE(SaveDBMSSettings(dialog));
    IniDocument ini;
    ini.load(project + q("settings.ini"));
    // For SQLite no DBMS key is added, but [mysql] is still written, with savepassword 0.
    EXPECT_FALSE(ini.hasKey(q("Options"), q("DBMS")));
    EXPECT_EQ(ini.readString(q("mysql"), q("port")), q("3306"));
    EXPECT_EQ(ini.readString(q("mysql"), q("savepassword")), q("0"));
    EXPECT_EQ(ScrambleMySQLPassword(QString(), true), q("kept")); // not saved: left alone
}

TEST_F(SettingsTest, OptionsPathAndMenuSwitches)
{
    MenuRecorder menu;
    setShellServices(&menu);
    writeFile(project + q("settings.ini"), "[Options]\nserver=/data/shop.db\nVisibleOptions=0\nVisibleDBLocation=5\n");
    QString dbFile = q("old");
    // LoadOptions takes the path from [Options] server and sets exactly two menu items.
    // VisibleOptions=0 hides mniOptions, while the other switch, 5 here, leaves mniSettings
    // visible.
    LoadOptions(dbFile);
    EXPECT_EQ(dbFile, q("/data/shop.db"));
    EXPECT_EQ(menu.visible.size(), 2u);
    EXPECT_FALSE(menu.visible[MainMenuItem::mniOptions]);
    EXPECT_TRUE(menu.visible[MainMenuItem::mniSettings]);
    setShellServices(nullptr);

    BoxLog log;
    // An empty path leaves the stored one, and a new path replaces it. The call with true first
    // and an empty path clears it. Each save shows one box, three in all, and the first is the
    // restart notice.
    ASSERT_TRUE(SaveOptions(false, true, QString(), nullptr)); // empty name: unchanged
    LoadOptions(dbFile);
    EXPECT_EQ(dbFile, q("/data/shop.db"));
    ASSERT_TRUE(SaveOptions(false, true, q("/data/other.db"), nullptr));
    LoadOptions(dbFile);
    EXPECT_EQ(dbFile, q("/data/other.db"));
    ASSERT_TRUE(SaveOptions(true, false, QString(), nullptr));
    LoadOptions(dbFile);
    EXPECT_EQ(dbFile, QString());
    ASSERT_EQ(log.boxes().size(), 3);
    EXPECT_EQ(log.boxes()[0].value(q("text")).toString(), Lang.Restart_the_program_to_apply_the_settings);
    EXPECT_EQ(log.boxes()[0].value(q("caption")).toString(), Lang.Info);
}

TEST_F(SettingsTest, GridLayoutsRoundTrip)
{
    FakeGrid items, unused, fresh;
    items.form = unused.form = fresh.form = q("frmOrders");
    items.name = q("gridItems");
    items.used = true;
    items.widths = {120, 80, 100, 60};
    unused.name = q("gridOld");
    fresh.name = q("gridNew");
    writeFile(project + q("settings.ini"),
              "[Grids]\nfrmOrders.gridOld.ColCount=2\nfrmOrders.gridOld.0=33\nfrmOrders.gridOld.1=abc\n");
    // Only grids with layoutUsed true are written. gridItems gets its count and four widths,
    // gridOld's keys stay as they were, and gridNew gets none.
    ASSERT_TRUE(SaveGridSettings({&items, &unused, &fresh}));
    IniDocument ini;
    ini.load(project + q("settings.ini"));
    EXPECT_EQ(ini.readString(q("Grids"), q("frmOrders.gridItems.ColCount")), q("4"));
    EXPECT_EQ(ini.readString(q("Grids"), q("frmOrders.gridItems.3")), q("60"));
    EXPECT_EQ(ini.readString(q("Grids"), q("frmOrders.gridOld.0")), q("33"));
    EXPECT_FALSE(ini.hasKey(q("Grids"), q("frmOrders.gridNew.ColCount")));
    EXPECT_FALSE(ini.hasSection(q("check")));

    FakeGrid items2, old2, new2;
    items2.form = old2.form = new2.form = q("frmOrders");
    items2.name = q("gridItems");
    old2.name = q("gridOld");
    new2.name = q("gridNew");
    new2.widths = {50};
    // Loading adds columns up to the stored count: old2 gets 33 and, for the unreadable abc, 100.
    // new2 has no keys and keeps its own column. items2's zero updates show that each begin was
    // matched by an end.
    LoadGridSettings({&items2, &old2, &new2});
    EXPECT_EQ(items2.widths, (QList<int>{120, 80, 100, 60}));
    EXPECT_EQ(old2.widths, (QList<int>{33, 100}));
    EXPECT_EQ(new2.widths, (QList<int>{50}));
    EXPECT_EQ(items2.updates, 0);
}

// The count is written by the program; a damaged one (hand-edited, cut,
// a bit flipped) adds nothing rather than columns without end.
TEST_F(SettingsTest, AColumnCountOutOfRangeIsIgnored)
{
    const struct {
        const char* options;
        const char* count;
        int columns;
    } cases[] = {
        {"", "3", 3},
        {"", "2147483647", 0},
        {"", "-4", 0},
        {"", "10000", 10000},
        {"", "10001", 0},
        {"GridColumnLimit=5\n", "5", 5},
        {"GridColumnLimit=5\n", "6", 0},
    };
    // A count is used up to 10000, or up to [Options] GridColumnLimit when that is set; a larger
    // or negative count adds no column. Traced for 3: columns 0 and 2 have no key and get 10, and
    // column 1 gets 70.
    for (const auto& c : cases) {
        writeFile(project + q("settings.ini"), QByteArray("[Options]\n") + c.options + "[Grids]\nfrmA.g.ColCount=" +
                                                   c.count + "\nfrmA.g.1=70\n");
        FakeGrid g;
        g.form = q("frmA");
        g.name = q("g");
        LoadGridSettings({&g});
        EXPECT_EQ(g.widths.size(), c.columns) << c.options << c.count;
        if (c.columns > 1)
            EXPECT_EQ(g.widths.mid(0, 3), (QList<int>{10, 70, 10}).mid(0, c.columns)) << c.count;
    }
}

TEST_F(SettingsTest, AllGridLayoutsFindsTheGridsOfEveryWindowWhileTheyLive)
{
    QWidget window;
    QWidget panel(&window);
    auto* nested = new FakeGrid;
    nested->setParent(&panel);
    auto* other = new FakeGrid;
    other->setParent(&window);
    FakeGrid loose; // in no window
    // Grids are found below any QWidget at any depth, in child order. A FakeGrid with no parent
    // widget is not found, and a deleted grid drops out of the next result.
    EXPECT_EQ(AllGridLayouts(), (QList<GridLayout*>{nested, other}));
    delete nested;
    EXPECT_EQ(AllGridLayouts(), (QList<GridLayout*>{other}));
    delete other;
    EXPECT_TRUE(AllGridLayouts().isEmpty());
}

TEST_F(SettingsTest, GridLayoutsAreNotSavedIntoAFileThatCannotBeWritten)
{
    writeFile(project + q("settings.ini"), "[Grids]\nfrmA.g.ColCount=1\n");
    ::chmod(QFile::encodeName(project + q("settings.ini")).constData(), 0444);
    FakeGrid g;
    g.form = q("frmA");
    g.name = q("g");
    g.used = true;
    g.widths = {10, 20};
    BoxLog log;
    EXPECT_FALSE(SaveGridSettings({&g}));
    ASSERT_EQ(log.boxes().size(), 1);
    EXPECT_EQ(log.boxes()[0].value(q("caption")).toString(), q("Error"));
    EXPECT_EQ(log.boxes()[0].value(q("icon")).toString(), q("error"));
    EXPECT_TRUE(log.boxes()[0].value(q("text")).toString().startsWith(q("EIniFileException\r")));
    EXPECT_EQ(readFile(project + q("settings.ini")), QByteArray("[Grids]\nfrmA.g.ColCount=1\n"));
}

TEST_F(SettingsTest, AnsiCodePageSetting)
{
    EXPECT_EQ(AnsiCodePage(), IsRussianLocale() ? QByteArray("windows-1251") : QByteArray("windows-1252"));
    writeFile(project + q("settings.ini"), "[Options]\nAnsiCodePage=windows-1251\n");
    EXPECT_EQ(AnsiCodePage(), QByteArray("windows-1251"));
    TCsv csv;
    // LoadAnsiString decodes the bytes with the code page from settings.ini, giving the two fields
    // expected below.
    csv.LoadAnsiString(QByteArray("\xC4\xE0,\xCD\xE5\xF2"), AnsiCodePage());
    EXPECT_EQ(csv.GetField(0, 0), q("Да"));
    EXPECT_EQ(csv.GetField(0, 1), q("Нет"));
    // A changed file is read again, also when rewritten at once in place.
    writeFile(project + q("settings.ini"), "[Options]\nAnsiCodePage=windows-1252\n");
    EXPECT_EQ(AnsiCodePage(), QByteArray("windows-1252"));
    QFile::remove(project + q("settings.ini"));
    // With the file gone the locale default returns, so no value read earlier is kept.
    EXPECT_EQ(AnsiCodePage(), IsRussianLocale() ? QByteArray("windows-1251") : QByteArray("windows-1252"));
}

// A value of many megabytes was read again with every setting, and start-up
// took minutes: such a line is left unread (said once on standard error),
// the other settings still count, and a save keeps it as it was.
TEST_F(SettingsTest, AHugeLineIsNotReadButKept)
{
    // 1 << 20 digits make a line of over a megabyte, far past the limit.
    const QByteArray huge = "NetTimeLimit=" + QByteArray(1 << 20, '7');
    const QByteArray file = "[Options]\n" + huge + "\nDBMS=mysql\nNetFileLimit=5\n[mysql]\nhost=db\n";
    writeFile(project + q("settings.ini"), file);
    testing::internal::CaptureStderr();
    MySQLSettings dialog;
    LoadDBMSSettings(dialog);
    const qint64 time = ReadLimit(Limit::NetTime);
    const qint64 fileBytes = ReadLimit(Limit::NetFile);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(IsMySQL);
    EXPECT_EQ(dialog.server, q("db"));
    EXPECT_EQ(time, 600) << "the huge value is not read: the default holds";
    EXPECT_EQ(fileBytes, 5);
    EXPECT_EQ(said, "kestro: " + (project + q("settings.ini")).toStdString() +
                        ":2: the line is longer than the 65536 bytes a setting may have; it is not read\n");
    // a line of the limit itself is read
    writeFile(project + q("settings.ini"), "[Options]\nNetTimeLimit=" + QByteArray(65536 - 13 - 2, '0') + "42\n");
    EXPECT_EQ(ReadLimit(Limit::NetTime), 42);
    // written back with the rest, untouched
    writeFile(project + q("settings.ini"), file);
    dialog.database = q("shop");
    // A save that changes another key writes the huge line back unchanged.
    ASSERT_TRUE(SaveDBMSSettings(dialog));
    const QByteArray saved = readFile(project + q("settings.ini"));
    EXPECT_TRUE(saved.startsWith("[Options]\n" + huge + "\n"));
    EXPECT_TRUE(saved.contains("database=shop"));
}
