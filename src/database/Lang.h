#pragma once
// The runtime's message table: every box text, caption, menu and hint text
// by key, in English or Russian. Messages keep a lone CR as line break.

#include <QString>
#include <functional>

class QLocale;

namespace kestro {

struct TLang {
    QString Open_report_designer;
    QString Your_computer_does_not_have_Excel;
    QString Your_computer_does_not_have_LibreOffice;
    QString Your_computer_does_not_have_Excel_or_LibreOffice;
    QString Entry_to_edit_is_no_selected;
    QString Unable_to_determine_the_record_ID;
    QString Please_select_record_in_grid;
    QString Report_file_not_found;
    QString Entry_to_be_deleted_is_not_selected;
    QString Are_you_sure_you_want_to_delete_the_record;
    QString The_database_file_is_not_found;
    QString Not_a_number;
    QString Are_you_sure_you_want_to_delete_the_image_from_the_database;
    QString There_is_no_file_to_save;
    QString Do_you_really_want_to_delete_the_file_from_the_database;
    QString Restart_the_program_to_apply_the_settings;
    QString This_Field_is_required;
    QString Not_permitted_to_use_ComboBox_for_saving_record;
    QString Saving_or_opening_file_from_database;
    QString Select_file_stored_in_database;
    QString Export_image_from_database;
    QString Open_image_to_save_the_database;
    QString Delete_Image;
    QString Calculated_field;
    QString Counter_field;
    QString No_matches_found;
    QString Admin_user_not_found_A_user_with_administrator_privileges_will_be_created;
    QString Wrong_username_password;
    QString Wrong_password;
    QString Password_cannot_be_empty;
    QString The_password_and_confirmation_password_do_not_match;
    QString Your_password_has_been_changed_successfully;
    QString Open_file;
    QString Save_file;
    QString Delete_file;
    QString Open_folder_with_file;
    QString Clear;
    QString Open;
    QString Error_message;
    QString Display_the_SQL_query_for_debugging;
    QString Component;
    QString No_data_to_add;
    QString File_not_found;
    QString Confirm;
    QString Error;
    QString Info;
    QString _Export;
    QString Import;
    QString Records_exported;
    QString Records_imported;
    QString Export_is_not_configured_correctly;
    QString Import_is_not_configured_correctly;
    QString Export_completed_successfully;
    QString An_error_occurred_during_export;
    QString File_already_exists_Overwrite;
    QString Set_marker;
    QString Set_marker_at_address;
    QString Delete_marker;
    QString Address;
    QString AccessDenied;
    QString Add_child_record;
    QString Add_top_record;
    QString Edit_record;
    QString Delete_record;
    QString Find;
    QString Enter_value;
    QString Yes;
    QString No;
    QString None;
    QString Skip;
    QString Close;
    QString Cancel;
    QString Disabled;
    QString Show_record;
    QString Copy_cell;
    QString Copy_row;
    QString Copy_all;

    // The current text of Name (case-insensitive; "Export" addresses _Export).
    // Only the keys scripts may read are known; any other gives "".
    QString GetFieldByName(const QString& Name) const;
    // Replaces the text of Name; a key outside the scripts' list is ignored.
    void SetFieldByName(const QString& Name, const QString& Value);
};

// The one process-wide table; all texts are empty until LoadLanguage.
extern TLang Lang;

// Texts of the SQL failure boxes that are the same in every language and
// that scripts cannot change.
namespace FixedText {
inline QString CanNotReconnectToMySQL() { return QStringLiteral("Application can not reconnect to MySQL server."); }
// The error box's line for a statement of a form's action: the prefix, CR and the form's name.
inline QString ActionSearch() { return QStringLiteral("Action (Search): "); }
inline QString ActionShowRecord() { return QStringLiteral("Action (Show Record): "); }
// The free SQL of a grid on SQLite names its component with this prefix whatever the language.
inline QString Component() { return QStringLiteral("Component: "); }
// The line naming the script function a statement ran for: this, CR, the function's declaration.
inline QString Script() { return QStringLiteral("Script:"); }
// Between the message and the statement in ExecSql's ErrorText.
inline QString ErrorTextSql() { return QStringLiteral("   SQL: "); }
inline QString NotConnected() { return QStringLiteral("The database is not connected."); }
} // namespace FixedText

// Fills Lang: English texts, then, for a Russian-speaking user, the Russian
// window captions and the Russian texts.
void LoadLanguage();
// The same with the language decided by the caller (tests, or a fixed choice).
void LoadLanguage(bool russian);

// True for the Russian-speaking locales: ru_RU, uk_UA, be_BY, kk_KZ, hy_AM,
// az_AZ in Cyrillic script, ky_KG, tg_TJ.
bool IsRussianLocale();
bool IsRussianLocale(const QLocale& locale);

// The script procedure Translate: Lang.SetFieldByName(NameMessage, Value).
void Translate(const QString& NameMessage, const QString& Value);

// Puts the Russian captions on the runtime's own windows; LoadLanguage calls
// it in the Russian case. Whoever owns those captions installs it.
void setApplyRussianCaptions(std::function<void()> hook);

} // namespace kestro
