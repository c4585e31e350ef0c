/*
 * Holds the process-wide Lang texts and fills them from one table. Each row ties a TLang field to
 * the name scripts use, its English and Russian text, and whether scripts may read or write it by
 * name. LoadLanguage writes every field from the table, English first and then Russian when asked,
 * so any text set earlier by Translate is overwritten on each load. GetFieldByName, SetFieldByName
 * and Translate reach fields only through the table, filtered by its access bits. An optional hook
 * set by setApplyRussianCaptions runs during a Russian load, before the Russian texts are written.
 */
#include "database/Lang.h"

#include "platform/text/Languages.h"

#include <algorithm>
#include <iterator>

#include <QLocale>

namespace kestro {

// The one instance that the loaders and Translate write. Its fields hold whatever the last
// LoadLanguage or SetFieldByName left in them.
TLang Lang;

namespace {

// Bits of Entry::access. Get lets GetFieldByName return the field, and Set lets SetFieldByName and
// Translate replace it. With 0, the row is hidden from both, so only LoadLanguage ever sets that
// field.
enum Access : unsigned { Get = 1, Set = 2 };

// One row per TLang field. The field is a pointer to member, so the same row reads or writes that
// field of any TLang object.
struct Entry {
    QString TLang::*field;
    const char16_t* name;   // the name scripts address it by
    const char16_t* english;
    const char16_t* russian;
    // Get, Set, both, or 0, combined from the Access bits.
    unsigned access;
};

// Order matters for lookups and loads: findEntry returns the first row whose name matches, and
// LoadLanguage writes rows top to bottom. The script name need not equal the field name; the
// _Export row answers to "Export". Rows such as Export_completed_successfully carry only Get, so
// scripts can read them but not translate them.
const Entry entries[] = {
    {&TLang::Open_report_designer, u"Open_report_designer", u"",
     u"", Get|Set},
    {&TLang::Your_computer_does_not_have_Excel, u"Your_computer_does_not_have_Excel", u"Your computer does not have Excel",
     u"На вашем компьютере не установлен Excel.", Get|Set},
    {&TLang::Your_computer_does_not_have_LibreOffice, u"Your_computer_does_not_have_LibreOffice", u"Your computer does not have LibreOffice",
     u"На вашем компьютере не установлен LibreOffice.", Get|Set},
    {&TLang::Your_computer_does_not_have_Excel_or_LibreOffice, u"Your_computer_does_not_have_Excel_or_LibreOffice", u"Your computer does not have Excel or LibreOffice",
     u"На вашем компьютере не установлен Excel или LibreOffice.", Get|Set},
    {&TLang::Entry_to_edit_is_no_selected, u"Entry_to_edit_is_no_selected", u"No record selected for editing.",
     u"Не выбрана запись для редактирования.", Get|Set},
    {&TLang::Unable_to_determine_the_record_ID, u"Unable_to_determine_the_record_ID", u"Unable to determine the record ID",
     u"Не удалось определить идентификатор записи.", Get|Set},
    {&TLang::Please_select_record_in_grid, u"Please_select_record_in_grid", u"Please, select record in grid.",
     u"Пожалуйста, выберите запись в таблице.", Get|Set},
    {&TLang::Report_file_not_found, u"Report_file_not_found", u"Report file not found",
     u"Файл отчета не найден", Get|Set},
    {&TLang::Entry_to_be_deleted_is_not_selected, u"Entry_to_be_deleted_is_not_selected", u"No record selected to delete.",
     u"Запись для удаления не выбрана.", Get|Set},
    {&TLang::Are_you_sure_you_want_to_delete_the_record, u"Are_you_sure_you_want_to_delete_the_record", u"Are you sure you want to delete the record?",
     u"Вы действительно желаете удалить запись?", Get|Set},
    {&TLang::The_database_file_is_not_found, u"The_database_file_is_not_found", u"The database file is not found.",
     u"Файл базы не найден.", Get|Set},
    {&TLang::Not_a_number, u"Not_a_number", u"Not a number.",
     u"Не является числом.", Get|Set},
    {&TLang::Are_you_sure_you_want_to_delete_the_image_from_the_database, u"Are_you_sure_you_want_to_delete_the_image_from_the_database", u"Are you sure you want to delete the image from the database?",
     u"Вы действительно желаете удалить изображение из базы данных?", Get|Set},
    {&TLang::There_is_no_file_to_save, u"There_is_no_file_to_save", u"There is no file to save.",
     u"Нет файла для сохранения.", Get|Set},
    {&TLang::Do_you_really_want_to_delete_the_file_from_the_database, u"Do_you_really_want_to_delete_the_file_from_the_database", u"Do you really want to delete the file from the database?",
     u"Вы действительно желаете удалить файл из базы данных?", Get|Set},
    {&TLang::Restart_the_program_to_apply_the_settings, u"Restart_the_program_to_apply_the_settings", u"Restart the program to apply the settings.",
     u"Для применения настроек, необходимо перезапустить приложение.", Get|Set},
    {&TLang::This_Field_is_required, u"This_Field_is_required", u"This field is required. Please enter a value for the field.",
     u"Данное поле обязательное для заполнения.", Get|Set},
    {&TLang::Not_permitted_to_use_ComboBox_for_saving_record, u"Not_permitted_to_use_ComboBox_for_saving_record", u"Not permitted to use ComboBox with the property MultiSelect=True for saving record.",
     u"Нельзя использовать ComboBox со свойством MultiSelect=True для сохранения записи.", Get|Set},
    {&TLang::Saving_or_opening_file_from_database, u"Saving_or_opening_file_from_database", u"Saving or opening a file from the database",
     u"Сохранение или открытие файла из базы данных", Get|Set},
    {&TLang::Select_file_stored_in_database, u"Select_file_stored_in_database", u"Select a file to be stored in the database",
     u"Выбрать файл для сохранения в базу данных", Get|Set},
    {&TLang::Export_image_from_database, u"Export_image_from_database", u"Export image from the database",
     u"Сохранить изображение в файл", Get|Set},
    {&TLang::Open_image_to_save_the_database, u"Open_image_to_save_the_database", u"Open an image to save in the database",
     u"Выбрать изображение для сохранения в базу данных", Get|Set},
    {&TLang::Delete_Image, u"Delete_Image", u"Delete image",
     u"Удалить изображение", Get|Set},
    {&TLang::Calculated_field, u"Calculated_field", u"Calculated field",
     u"Выч. поле", Get|Set},
    {&TLang::Counter_field, u"Counter_field", u"Counter",
     u"Счетчик", Get|Set},
    {&TLang::No_matches_found, u"No_matches_found", u"No matches found",
     u"Совпадений не найдено", Get|Set},
    {&TLang::Admin_user_not_found_A_user_with_administrator_privileges_will_be_created, u"Admin_user_not_found_A_user_with_administrator_privileges_will_be_created", u"Admin user not found.\r\rA user with administrator privileges will be created.\rPlease remember to change your password.",
     u"Пользователя с правами администратора не найдено, он будет создан автоматически.\rНе забудьте изменить пароль.", 0},
    {&TLang::Wrong_username_password, u"Wrong_username_password", u"Wrong username/password.",
     u"Неверный логин или пароль.", 0},
    {&TLang::Wrong_password, u"Wrong_password", u"Wrong password.",
     u"Неверный пароль.", 0},
    {&TLang::Password_cannot_be_empty, u"Password_cannot_be_empty", u"Password cannot be empty.",
     u"Пароль не может быть пустым.", 0},
    {&TLang::The_password_and_confirmation_password_do_not_match, u"The_password_and_confirmation_password_do_not_match", u"The password and confirmation password do not match.",
     u"Пароли не совпадают.", 0},
    {&TLang::Your_password_has_been_changed_successfully, u"Your_password_has_been_changed_successfully", u"Your password has been changed successfully.",
     u"Ваш пароль успешно изменен.", 0},
    {&TLang::Open_file, u"Open_file", u"Open file",
     u"Открыть файл", Get|Set},
    {&TLang::Save_file, u"Save_file", u"Save file",
     u"Сохранить файл", Get|Set},
    {&TLang::Delete_file, u"Delete_file", u"Delete file",
     u"Удалить файл", Get|Set},
    {&TLang::Open_folder_with_file, u"Open_folder_with_file", u"Open folder with file",
     u"Открыть папку с файлом", Get|Set},
    {&TLang::Clear, u"Clear", u"Clear",
     u"Очистить", Get|Set},
    {&TLang::Open, u"Open", u"Open",
     u"Открыть", Get|Set},
    {&TLang::Error_message, u"Error_message", u"Error message",
     u"Сообщение об ошибке", 0},
    {&TLang::Display_the_SQL_query_for_debugging, u"Display_the_SQL_query_for_debugging", u"Display the SQL query for debugging?",
     u"Показать SQL запрос, который вызвал ошибку?", 0},
    {&TLang::Component, u"Component", u"Component",
     u"Компонент", Get|Set},
    {&TLang::No_data_to_add, u"No_data_to_add", u"No data to add.",
     u"Нет данных для добавления.", Get|Set},
    {&TLang::File_not_found, u"File_not_found", u"File not found.",
     u"Файл не найден.", Get|Set},
    {&TLang::Confirm, u"Confirm", u"Confirm",
     u"Подтверждение", Get|Set},
    {&TLang::Error, u"Error", u"Error",
     u"Ошибка", Get|Set},
    {&TLang::Info, u"Info", u"Information",
     u"Информация", Get|Set},
    {&TLang::_Export, u"Export", u"Export",
     u"Экспорт", Get|Set},
    {&TLang::Import, u"Import", u"Import",
     u"Импорт", Get|Set},
    {&TLang::Records_exported, u"Records_exported", u"Records exported",
     u"Экспортировано записей", Get|Set},
    {&TLang::Records_imported, u"Records_imported", u"Records imported",
     u"Импортировано записей", Get|Set},
    {&TLang::Export_is_not_configured_correctly, u"Export_is_not_configured_correctly", u"Export is not configured correctly.",
     u"Экспорт не настроен правильно.", Get|Set},
    {&TLang::Import_is_not_configured_correctly, u"Import_is_not_configured_correctly", u"Import is not configured correctly.",
     u"Импорт не настроен правильно.", Get|Set},
    {&TLang::Export_completed_successfully, u"Export_completed_successfully", u"Export completed successfully.",
     u"Экспорт успешно завершен.", Get},
    {&TLang::An_error_occurred_during_export, u"An_error_occurred_during_export", u"An error occurred during export.",
     u"Во время экспорта возникла ошибка.", Get},
    {&TLang::File_already_exists_Overwrite, u"File_already_exists_Overwrite", u"File already exists. Overwrite?",
     u"Файл уже существует. Перезаписать?", Get},
    {&TLang::Set_marker, u"Set_marker", u"Set marker",
     u"Установить маркер", 0},
    {&TLang::Set_marker_at_address, u"Set_marker_at_address", u"Set marker at address",
     u"Установить маркер по адресу", 0},
    {&TLang::Delete_marker, u"Delete_marker", u"Delete marker",
     u"Удалить маркер", 0},
    {&TLang::Address, u"Address", u"Address",
     u"Адрес", 0},
    {&TLang::AccessDenied, u"AccessDenied", u"Access denied",
     u"Доступ запрещен", 0},
    {&TLang::Add_child_record, u"Add_child_record", u"Add child record",
     u"Новая дочерняя запись", 0},
    {&TLang::Add_top_record, u"Add_top_record", u"Add top record",
     u"Новая запись", 0},
    {&TLang::Edit_record, u"Edit_record", u"Edit record",
     u"Редактировать запись", 0},
    {&TLang::Delete_record, u"Delete_record", u"Delete record",
     u"Удалить запись", 0},
    {&TLang::Find, u"Find", u"Find",
     u"Найти", 0},
    {&TLang::Enter_value, u"Enter_value", u"Enter value",
     u"Введите значение", 0},
    {&TLang::Yes, u"Yes", u"Yes",
     u"Да", Get|Set},
    {&TLang::No, u"No", u"No",
     u"Нет", Get|Set},
    {&TLang::None, u"None", u"None",
     u"Пусто", 0},
    {&TLang::Skip, u"Skip", u"Skip",
     u"Пропустить", Get|Set},
    {&TLang::Close, u"Close", u"Close",
     u"Закрыть", Get|Set},
    {&TLang::Cancel, u"Cancel", u"Cancel",
     u"Отмена", Get|Set},
    {&TLang::Disabled, u"Disabled", u"Disabled",
     u"Отключено", 0},
    {&TLang::Show_record, u"Show_record", u"Show record",
     u"Показать запись", 0},
    {&TLang::Copy_cell, u"Copy_cell", u"Copy cell",
     u"Копировать ячейку", 0},
    {&TLang::Copy_row, u"Copy_row", u"Copy row",
     u"Копировать строку", 0},
    {&TLang::Copy_all, u"Copy_all", u"Copy all",
     u"Скопировать все", 0},
};

// A function-local static, built on its first call, so it exists whenever setApplyRussianCaptions
// or LoadLanguage first reaches it, whatever the order of static initialisation. It is empty until
// a hook is set.
std::function<void()>& russianCaptionsHook()
{
    static std::function<void()> hook;
    return hook;
}

// Scans the table in order. A row matches when it grants at least one of the requested bits and
// its script name equals name, ignoring case. For example, "not_a_number" with Get finds the
// Not_a_number row. Returns null when no row matches, or when the matching row lacks the bit.
const Entry* findEntry(const QString& name, unsigned access)
{
    for (const Entry& e : entries)
        if ((e.access & access) && name.compare(QString::fromUtf16(e.name), Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

} // namespace

QString TLang::GetFieldByName(const QString& Name) const
{
    const Entry* e = findEntry(Name, Get);
    // Unknown names and rows without Get give a default-constructed QString rather than an error.
    return e ? this->*(e->field) : QString();
}

void TLang::SetFieldByName(const QString& Name, const QString& Value)
{
    // Names that are unknown or lack the Set bit are ignored, with nothing reported to the caller.
    if (const Entry* e = findEntry(Name, Set))
        this->*(e->field) = Value;
}

void LoadLanguage(bool russian)
{
    // English is written to every field first. This means no text kept from an earlier load or
    // from Translate survives either kind of load.
    for (const Entry& e : entries)
        Lang.*(e.field) = QString::fromUtf16(e.english);
    if (!russian)
        return;
    // The hook runs after the English texts are in place and before the Russian ones, so it sees
    // Lang still in English. An empty hook is skipped.
    if (const auto& hook = russianCaptionsHook())
        hook();
    // Overwrites each field written above with the row's Russian text.
    for (const Entry& e : entries)
        Lang.*(e.field) = QString::fromUtf16(e.russian);
}

void LoadLanguage()
{
    // Chooses the language from the system locale as it is at the time of the call.
    LoadLanguage(IsRussianLocale());
}

bool IsRussianLocale(const QLocale& l)
{
    // Russia and the seven territories where Russian is read by most; one
    // table with the language identifiers, so the two never disagree.
    static const int russianSpeaking[] = {1049, 1058, 1059, 1087, 2092, 1067, 1088, 1064};
    // LanguageIdOf gives the locale's numeric language identifier. The answer is true only when
    // that identifier is one of the listed ones; any other gives false.
    const int id = LanguageIdOf(l);
    return std::find(std::begin(russianSpeaking), std::end(russianSpeaking), id) != std::end(russianSpeaking);
}

bool IsRussianLocale()
{
    return IsRussianLocale(QLocale::system());
}

void Translate(const QString& NameMessage, const QString& Value)
{
    // Goes through SetFieldByName, so only rows with the Set bit take the value, and the next
    // LoadLanguage replaces it.
    Lang.SetFieldByName(NameMessage, Value);
}

void setApplyRussianCaptions(std::function<void()> hook)
{
    russianCaptionsHook() = std::move(hook);
}

} // namespace kestro
