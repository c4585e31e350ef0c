/*
 * Holds a table of Russian texts keyed by window name, control name and property, and applies them
 * to the live windows. Each row resolves to the main window or a fixed window, whose deferred
 * contents are built before the named child is looked up. The property then decides how the text
 * is set: as a file dialog title through the shell services, a hint, a combo box item, a grid
 * column header, a caption or a plain Qt property. Rows whose window or control cannot be found
 * are skipped.
 */
#include "shell/RussianCaptions.h"

#include "shell/DeferredContents.h"
#include "database/ShellServices.h"
#include "platform/ui/Ui.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/GridView.h"

#include <QComboBox>
#include <QGroupBox>
#include <QRegularExpression>
#include <QTabWidget>

namespace kestro {

const std::vector<RussianCaption>& russianCaptions()
{
    // Each row holds window, control, property and text. An empty control name addresses the
    // window itself, and "Title" rows name a file dialog of the main window rather than a child
    // widget.
    static const std::vector<RussianCaption> rows = {
        {"frmMainKestro", "mniFile", "Caption", u"Файл"},
        {"frmMainKestro", "mniClose", "Caption", u"Закрыть"},
        {"frmMainKestro", "mniOptions", "Caption", u"Инструменты"},
        {"frmMainKestro", "mniSettings", "Caption", u"Настройка"},
        {"frmMainKestro", "mniUsers", "Caption", u"Пользователи"},
        {"frmMainKestro", "mniChangePassword", "Caption", u"Изменить пароль"},
        {"frmMainKestro", "mniReport", "Caption", u"Открыть дизайнер отчетов"},
        {"frmMainKestro", "mniExportData", "Caption", u"Экспорт данных"},
        {"frmMainKestro", "mniImportData", "Caption", u"Импорт данных"},
        {"frmMainKestro", "mniAbout", "Caption", u"О программе"},
        {"frmMainKestro", "SaveDialog", "Title", u"Сохранить как"},
        {"frmMainKestro", "SavePictureDialog", "Title", u"Сохранить как"},
        {"frmMainKestro", "OpenPictureDialog", "Title", u"Открыть"},
        {"frmMainKestro", "OpenDialog", "Title", u"Открыть"},

        {"frmOptionsKestro", "", "Caption", u"Настройка"},
        {"frmOptionsKestro", "TabDatabaseLoc", "Caption", u" Файл базы данных "},
        {"frmOptionsKestro", "rbAppFolder", "Caption", u"Сохранять файл базы данных в папке с программой."},
        {"frmOptionsKestro", "rbDBFilename", "Caption", u"Выбрать местоположение файла базы данных."},
        {"frmOptionsKestro", "lbPath", "Caption",
         u"Допустимо использовать базу данных в сети (пример: \\\\PCNAME\\Folder\\sqlite.db)"},
        {"frmOptionsKestro", "bCancel", "Caption", u"Отмена"},
        {"frmOptionsKestro", "TabSettings", "Caption", u"Настройка"},
        {"frmOptionsKestro", "GroupBoxSettings", "Caption", u"Файл настроек"},
        {"frmOptionsKestro", "rbSettingsIniApp", "Caption", u"Файл настроек расположить в папке с программой"},
        {"frmOptionsKestro", "rbSettingsIniAppData", "Caption",
         u"Файл настроек расположить в папке:\r%appdata%\\Zenthra Configurations\\%projectname%"},

        {"frmKestroExport", "", "Caption", u"Экспорт"},
        {"frmKestroExport", "gridTables", "Columns[0].Header.Caption", u"Таблицы"},
        {"frmKestroExport", "gridFields", "Columns[1].Header.Caption", u"Поля"},
        {"frmKestroExport", "lbSettings", "Caption", u"Настройка"},
        {"frmKestroExport", "chbColumnNamesRow", "Caption", u"Первая строка - название полей"},
        {"frmKestroExport", "lbColumnsSeparator", "Caption", u"Разделитель полей"},
        {"frmKestroExport", "lbEndOfLine", "Caption", u"Конец строки"},
        {"frmKestroExport", "chbEnclosing", "Caption", u"Обрамлять поля двойными кавычками"},
        {"frmKestroExport", "lbSQLFilter", "Caption", u"SQL фильтр (WHERE условия)"},
        // The third letter is a Latin "c".
        {"frmKestroExport", "bExport", "Caption", u"Экcпортировать в CSV"},
        {"frmKestroExport", "mniSelectAll", "Caption", u"Выделить все"},

        {"frmKestroImport", "", "Caption", u"Импорт"},
        {"frmKestroImport", "gbFileAndSettings", "Caption", u"1. Файл и настройка"},
        {"frmKestroImport", "lbFile", "Caption", u"CSV файл"},
        {"frmKestroImport", "lbColumnsSeparator", "Caption", u"Разделитель полей"},
        {"frmKestroImport", "lbEncoding", "Caption", u"Кодировка"},
        {"frmKestroImport", "chbColumnNamesRow", "Caption", u"Первая строка - название полей"},
        {"frmKestroImport", "lbDateFormat", "Caption", u"Формат даты"},
        {"frmKestroImport", "lbTimeFormat", "Caption", u"Формат времени"},
        {"frmKestroImport", "cbDateFormat", "Items[0]", u"SQL формат"},
        {"frmKestroImport", "cbDateFormat", "Items[1]", u"Региональный формат"},
        {"frmKestroImport", "cbTimeFormat", "Items[0]", u"SQL формат"},
        {"frmKestroImport", "cbTimeFormat", "Items[1]", u"Региональный формат"},
        {"frmKestroImport", "gbData", "Caption", u"2. Данные"},
        {"frmKestroImport", "lbImportTable", "Caption", u"Таблица для импорта"},
        {"frmKestroImport", "lbFieldsAndColumns", "Caption", u"Присвойте колонкам поля базы данных"},
        {"frmKestroImport", "lbSqliteWarning", "Caption",
         u"Сделайте резервную копию базы данных.\rБаза данных может быть повреждена если компьютер будет выключен "
         u"во время импорта данных."},
        {"frmKestroImport", "bImport", "Caption", u"Импортировать"},

        {"frmKestroImportProgress", "", "Caption", u"Импорт..."},
        {"frmKestroImportProgress", "bMore", "Caption", u"Подробно"},
        {"frmKestroImportProgress", "bCancel", "Caption", u"Отмена"},

        {"frmKestroUsers", "", "Caption", u"Пользователи"},
        {"frmKestroUsers", "bNewUser", "Caption", u"Создать"},
        {"frmKestroUsers", "bEdit", "Caption", u"Правка"},
        {"frmKestroUsers", "bDel", "Caption", u"Удалить"},
        {"frmKestroUsers", "Grid", "dbListFieldsNames",
         u"Пользователь,Роль,Админ,Активен,Фамилия,Имя,Последний вход,Дата создания"},

        {"frmKestroUserForm", "", "Caption", u"Пользователь"},
        {"frmKestroUserForm", "lbUsername", "Caption", u"Имя пользователя"},
        {"frmKestroUserForm", "lbPassword", "Caption", u"Пароль"},
        {"frmKestroUserForm", "lbConfirmPassword", "Caption", u"Пароль (еще раз)"},
        {"frmKestroUserForm", "lbRole", "Caption", u"Роль"},
        {"frmKestroUserForm", "lbLastname", "Caption", u"Фамилия"},
        {"frmKestroUserForm", "lbFirstname", "Caption", u"Имя"},
        {"frmKestroUserForm", "lbAdmin", "Caption", u"Администратор"},
        {"frmKestroUserForm", "lbActive", "Caption", u"Активный"},
        {"frmKestroUserForm", "bCancel", "Caption", u"Отмена"},

        {"frmKestroLogin", "", "Caption", u"Вход"},
        {"frmKestroLogin", "edLogin", "TextHint", u"Имя пользователя"},
        {"frmKestroLogin", "edPassword", "TextHint", u"Пароль"},
        {"frmKestroLogin", "bLogin", "Caption", u"ВХОД"},

        {"frmKestroUserChangePassword", "", "Caption", u"Изменение пароля"},
        {"frmKestroUserChangePassword", "lbCurrentPassword", "Caption", u"Текущий пароль"},
        {"frmKestroUserChangePassword", "lbNewPassword", "Caption", u"Новый пароль"},
        {"frmKestroUserChangePassword", "lbConfirmPassword", "Caption", u"Подтвердите пароль"},
        {"frmKestroUserChangePassword", "bCancel", "Caption", u"Отмена"},
    };
    return rows;
}

namespace {

struct NamedWindow {
    const char* name;
    FixedWindow window;
};
// Maps the window names used in the table to the shell's fixed-window ids; "frmMainKestro" is
// handled separately as the main window.
const NamedWindow fixedWindows[] = {
    {"frmOptionsKestro", FixedWindow::frmOptionsKestro},
    {"frmKestroExport", FixedWindow::frmKestroExport},
    {"frmKestroImport", FixedWindow::frmKestroImport},
    {"frmKestroImportProgress", FixedWindow::frmKestroImportProgress},
    {"frmKestroUsers", FixedWindow::frmKestroUsers},
    {"frmKestroUserForm", FixedWindow::frmKestroUserForm},
    {"frmKestroLogin", FixedWindow::frmKestroLogin},
    {"frmKestroUserChangePassword", FixedWindow::frmKestroUserChangePassword},
};

struct NamedDialog {
    const char* name;
    FileDialogKind kind;
};
// The names a "Title" row may use; a Title row with any other name sets nothing.
const NamedDialog fileDialogs[] = {
    {"OpenDialog", FileDialogKind::OpenDialog},
    {"SaveDialog", FileDialogKind::SaveDialog},
    {"OpenPictureDialog", FileDialogKind::OpenPictureDialog},
    {"SavePictureDialog", FileDialogKind::SavePictureDialog},
};

// The n of a property written "Name[n]..." ; -1 otherwise.
int indexIn(const QString& property)
{
    // Takes the first bracketed number: "Columns[1].Header.Caption" gives 1 and "Items[0]" gives
    // 0. The pattern is static, so it is compiled once.
    static const QRegularExpression re(QStringLiteral("\\[(\\d+)\\]"));
    const QRegularExpressionMatch m = re.match(property);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

void setCaption(QObject* target, const QString& text)
{
    // A top-level window, such as a form itself, takes the text as its title.
    if (auto* w = qobject_cast<QWidget*>(target); w && w->isWindow()) {
        w->setWindowTitle(text);
        return;
    }
    // A tab page sits in the tab widget's internal stack, so its grandparent is the QTabWidget,
    // and the page's index there gets the text. A widget that is not one of the tabs falls
    // through.
    if (auto* tabs = target->parent() ? qobject_cast<QTabWidget*>(target->parent()->parent()) : nullptr) {
        const int i = tabs->indexOf(static_cast<QWidget*>(target));
        if (i >= 0) {
            tabs->setTabText(i, text);
            return;
        }
    }
    // Otherwise a group box takes the text as its title, and anything else through the "text"
    // property, which labels, buttons and check boxes have.
    if (auto* group = qobject_cast<QGroupBox*>(target))
        group->setTitle(text);
    else
        target->setProperty("text", text);
}

} // namespace

QObject* russianCaptionWindow(const RussianCaption& row)
{
    // The main window is matched by name here because it is not in fixedWindows.
    if (qstrcmp(row.window, "frmMainKestro") == 0)
        return shellServices().mainWindow();
    for (const NamedWindow& w : fixedWindows) {
        if (qstrcmp(row.window, w.name) == 0)
            return shellServices().fixedWindow(w.window);
    }
    // Unknown window names give null, and the caller skips the row.
    return nullptr;
}

QObject* russianCaptionTarget(const RussianCaption& row)
{
    QObject* window = russianCaptionWindow(row);
    // Builds the deferred contents first, so the named children exist for findChild; a null window
    // or one without deferred contents skips this step.
    if (auto* deferred = dynamic_cast<DeferredContents*>(window))
        deferred->makeContents();
    if (!window || !*row.object)
        return window;
    // Title rows are applied through the shell services, so only the window has to exist.
    if (qstrcmp(row.property, "Title") == 0)
        return window;
    // Searches all descendants by object name; null when none matches, which skips the row.
    return window->findChild<QObject*>(QString::fromLatin1(row.object));
}

void ApplyRussianCaptions()
{
    // Rows are applied in table order, so a later row for the same target and property overwrites
    // an earlier one.
    for (const RussianCaption& row : russianCaptions()) {
        QObject* target = russianCaptionTarget(row);
        if (!target)
            continue;
        const QString property = QString::fromLatin1(row.property);
        const QString text = Ui::displayText(QString::fromUtf16(row.text));
        if (property == u"Title") {
            for (const NamedDialog& d : fileDialogs) {
                if (qstrcmp(row.object, d.name) == 0)
                    shellServices().setFileDialogTitle(d.kind, text);
            }
        } else if (property == u"TextHint") {
            // Line edit hints are Qt's placeholderText property.
            target->setProperty("placeholderText", text);
        } else if (property.startsWith(u"Items[")) {
            // Only combo boxes take Items rows; the item index comes from the brackets.
            if (auto* box = qobject_cast<QComboBox*>(target))
                box->setItemText(indexIn(property), text);
        } else if (property.startsWith(u"Columns[")) {
            if (auto* grid = qobject_cast<grid::GridView*>(target)) {
                const int c = indexIn(property);
                // Columns outside the model's count are skipped; columnChanged lets the view show
                // the new header caption.
                if (c >= 0 && c < grid->gridModel()->ColumnCount()) {
                    grid->gridModel()->column(c).caption = text;
                    grid->gridModel()->columnChanged(c);
                }
            }
        } else if (property == u"Caption") {
            setCaption(target, text);
        } else {
            // Any other property, such as "dbListFieldsNames" on the users grid, is set by its
            // name as written in the table.
            target->setProperty(row.property, text);
        }
    }
}

} // namespace kestro
