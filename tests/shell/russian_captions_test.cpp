// The Russian captions of the runtime's windows: every object the table
// names exists, takes its text exactly when the language is Russian, and
// the English layouts stay as they are otherwise.

#include "CsvFixture.h"

#include "database/Lang.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/GridView.h"
#include "shell/RussianCaptions.h"
#include "shell/TfrmMainKestro.h"
#include "shell/UserInstall.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>

using namespace kestro;
using namespace kestro::test;

namespace {

// CaptionsProject starts a project with the users and CSV dialogs installed, so the lookups in the
// tests can reach those windows. Its destructor calls LoadLanguage(false), so a test that switched
// to Russian does not leave that language on for the next test.
class CaptionsProject : public ProjectFolder {
public:
    CaptionsProject()
    {
        installUsers();
        installCsvDialogs();
        // EXPECT rather than ASSERT: a start that does not complete is reported, but the fixture
        // is still built and the test goes on.
        EXPECT_EQ(start().end(), InitEnd::Completed);
    }
    ~CaptionsProject() { LoadLanguage(false); }
    // Scans the caption table for the row whose window and object both match exactly, and returns
    // that row's resolved target, or nullptr when no row matches. An empty object name selects the
    // row for the window itself; that is how windowTitle is read below.
    QObject* find(const char* window, const char* object)
    {
        for (const RussianCaption& row : russianCaptions()) {
            if (qstrcmp(row.window, window) == 0 && qstrcmp(row.object, object) == 0)
                return russianCaptionTarget(row);
        }
        return nullptr;
    }
};

// A page of a QTabWidget is parented to the tab widget's internal stack, so the page's grandparent
// is the tab widget. The tab text is then read at the page's index.
QString tabText(QObject* page)
{
    auto* tabs = qobject_cast<QTabWidget*>(page->parent()->parent());
    return tabs->tabText(tabs->indexOf(static_cast<QWidget*>(page)));
}

} // namespace

// Resolves every row of the table, not just the rows checked below. A failure names the row as
// window.object.
TEST(RussianCaptions, EveryListedObjectExists)
{
    CaptionsProject p;
    for (const RussianCaption& row : russianCaptions())
        EXPECT_NE(russianCaptionTarget(row), nullptr) << row.window << "." << row.object;
}

// Compares exact strings after LoadLanguage(true), including leading and trailing spaces, line
// breaks and backslashes.
TEST(RussianCaptions, RussianTextsByteForByte)
{
    CaptionsProject p;
    LoadLanguage(true);
    // Reads the generic "text" property, so one helper serves menu items, labels, buttons and
    // radio buttons alike.
    auto text = [&](const char* w, const char* o) { return p.find(w, o)->property("text").toString(); };
    EXPECT_EQ(text("frmMainKestro", "mniExportData"), QString::fromUtf16(u"Экспорт данных"));
    EXPECT_EQ(p.find("frmOptionsKestro", "")->property("windowTitle").toString(), QString::fromUtf16(u"Настройка"));
    // The expected tab caption keeps a space on each side.
    EXPECT_EQ(tabText(p.find("frmOptionsKestro", "TabDatabaseLoc")), QString::fromUtf16(u" Файл базы данных "));
    EXPECT_EQ(text("frmOptionsKestro", "lbPath"),
              QString::fromUtf16(u"Допустимо использовать базу данных в сети (пример: \\\\PCNAME\\Folder\\sqlite.db)"));
    EXPECT_EQ(text("frmOptionsKestro", "rbSettingsIniAppData"),
              QString::fromUtf16(u"Файл настроек расположить в папке:\n%appdata%\\Zenthra Configurations\\%projectname%"));
    const QString exportCaption = text("frmKestroExport", "bExport");
    // Index 2 of the caption is the Latin letter c, not the Cyrillic one. It is checked on its
    // own, so a caption that uses the Cyrillic letter there is reported with this message.
    EXPECT_EQ(exportCaption.at(2), QChar(u'c')) << "the Latin letter";
    EXPECT_EQ(exportCaption, QString::fromUtf16(u"Экcпортировать в CSV"));
    EXPECT_EQ(text("frmKestroExport", "mniSelectAll"), QString::fromUtf16(u"Выделить все"));
    // Grid headers are read from the grid's model. For the tables grid that is column 0; for the
    // fields grid the expected header sits in column 1.
    auto* tables = qobject_cast<grid::GridView*>(p.find("frmKestroExport", "gridTables"));
    EXPECT_EQ(tables->gridModel()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QString::fromUtf16(u"Таблицы"));
    auto* fields = qobject_cast<grid::GridView*>(p.find("frmKestroExport", "gridFields"));
    EXPECT_EQ(fields->gridModel()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QString::fromUtf16(u"Поля"));
    // The date-format items are checked by position, 0 and 1.
    auto* dates = qobject_cast<QComboBox*>(p.find("frmKestroImport", "cbDateFormat"));
    EXPECT_EQ(dates->itemText(0), QString::fromUtf16(u"SQL формат"));
    EXPECT_EQ(dates->itemText(1), QString::fromUtf16(u"Региональный формат"));
    EXPECT_EQ(p.find("frmKestroImport", "gbData")->property("title").toString(), QString::fromUtf16(u"2. Данные"));
    EXPECT_EQ(text("frmKestroImport", "lbSqliteWarning"),
              QString::fromUtf16(u"Сделайте резервную копию базы данных.\nБаза данных может быть повреждена если "
                                 u"компьютер будет выключен во время импорта данных."));
    EXPECT_EQ(text("frmKestroImportProgress", "bMore"), QString::fromUtf16(u"Подробно"));
    EXPECT_EQ(text("frmKestroUsers", "bDel"), QString::fromUtf16(u"Удалить"));
    // dbListFieldsNames is one comma-separated property, and all eight column names are compared
    // as a single string.
    EXPECT_EQ(p.find("frmKestroUsers", "Grid")->property("dbListFieldsNames").toString(),
              QString::fromUtf16(u"Пользователь,Роль,Админ,Активен,Фамилия,Имя,Последний вход,Дата создания"));
    EXPECT_EQ(p.find("frmKestroLogin", "edLogin")->property("placeholderText").toString(),
              QString::fromUtf16(u"Имя пользователя"));
    // The file-dialog titles are not table rows; the main window answers them for each
    // FileDialogKind.
    auto* mw = qobject_cast<TfrmMainKestro*>(p.startup->mainWindow());
    EXPECT_EQ(mw->fileDialogTitle(FileDialogKind::SavePictureDialog), QString::fromUtf16(u"Сохранить как"));
    EXPECT_EQ(mw->fileDialogTitle(FileDialogKind::OpenDialog), QString::fromUtf16(u"Открыть"));
    // Messages are Russian too, and Translate leaves the captions alone.
    Translate("Cancel", "Abbrechen");
    EXPECT_EQ(text("frmKestroImportProgress", "bCancel"), QString::fromUtf16(u"Отмена"));
}

// Switches language off explicitly, then checks that windows, buttons, combo items and menu items
// keep their English texts.
TEST(RussianCaptions, EnglishLayoutsUntouched)
{
    CaptionsProject p;
    LoadLanguage(false);
    EXPECT_EQ(p.find("frmKestroExport", "")->property("windowTitle").toString(), "Export");
    EXPECT_EQ(p.find("frmKestroExport", "bExport")->property("text").toString(), "Export to CSV");
    // The time-format combo is checked at index 1, the same position the Russian test uses on the
    // date-format combo.
    EXPECT_EQ(qobject_cast<QComboBox*>(p.find("frmKestroImport", "cbTimeFormat"))->itemText(1), "Regional format");
    EXPECT_EQ(p.find("frmKestroUsers", "bDel")->property("text").toString(), "Delete");
    EXPECT_EQ(p.find("frmMainKestro", "mniImportData")->property("text").toString(), "Import data");
}
