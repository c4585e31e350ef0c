#pragma once
// What a record-bound control exchanges with the record actions of its
// form: its value in SQL form, its part of a save statement, whether it
// holds what a required field needs, and the row of a record it shows.

#include "platform/sql/Params.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QByteArray;
class QObject;
class TdbComboBox;

namespace kestro {

namespace sql {
class ResultSet;
}

// The three places values go into statements. The modes differ on purpose:
//  - Save: a complete literal for INSERT/UPDATE (NULL, a number, or a quoted
//    and escaped text).
//  - SqlAction: the text that replaces "{Name}" in a button's SQL; the
//    statement supplies any quotes, so texts are escaped but not quoted.
//  - Report: the same for a report button's query; an edit's REAL or
//    CURRENCY text is read as a number, trees give their selected id, and a
//    date picker counts as set only when ticked.
enum class SqlValueMode { Save, SqlAction, Report };

// Why a value could not be formed (a save, a report placeholder).
enum class SqlValueError { None, NotANumber };

struct SqlValue {
    // Empty optional: the control takes no part in this mode.
    std::optional<QString> text;
    SqlValueError error = SqlValueError::None;
    // The text that could not be formed.
    QString refused;
};

// One INSERT or UPDATE as the listed controls add their columns to it.
struct RecordSave {
    bool insert = true;
    // The record's table and id (for an INSERT, the new id once it ran).
    QString table;
    int id = -1;
    // The save closes its form afterwards.
    bool closesForm = false;
    QStringList columns;
    QStringList values;
    sql::Params params;
    // Run once the INSERT succeeded, never before (pictures cleared).
    std::vector<std::function<void()>> afterInsert;

    void add(const QString& column, const QString& value)
    {
        columns << column;
        values << value;
    }
    // The column of a lookup: quoted in the INSERT, bare in the UPDATE.
    QString keyColumn(const QString& name) const;

    // Stored pictures and files: the blob as a parameter named after the
    // field, the name in the field's "_filename" column as a quoted text.
    void addStoredBlob(const QString& field, const QByteArray& bytes, const QString& fileName);
    void addStoredNulls(const QString& field);
    // A linked file: its name only; an INSERT without one stores NULL in both.
    void addLinkedName(const QString& field, const QString& fileName);
};

// A linked file after the control's copy rule: copied into its storage
// folder when it names one, answering the name the database keeps.
QString applyCopyRule(const QString& fileName, const QString& copyTo, const QString& controlName);

// The file a stored linked path names: "\" read as "/", a leading single
// "\" taken from the folder of `databaseFile` (when given) and kept inside
// it. Empty when it would leave that folder, and for drive-letter and UNC
// names, which name nothing here.
QString LinkedFilePath(const QString& stored, const QString& databaseFile);

// What a control answers when a save asks for the required fields.
enum class RequiredValue {
    Given,
    Missing,  // its field is NOT NULL and it holds no value
    Refused,  // it can never supply a saved value
};

// A new record about to be entered on a form.
struct NewRecord {
    QString parentTable;
    int parentTableId = -1;
    // The table of the form's first save button; none without one.
    std::optional<QString> saveTable;
};

// One stored record shown on its form: the first row of the SELECT.
struct RecordRow {
    // The record's table and id; `generalTable` is the table the showing
    // button names for the form's save buttons.
    QString table;
    QString generalTable;
    int id = -1;
    // The parent record of the button that shows the record.
    QString parentTable;
    int parentTableId = -1;
    sql::ResultSet* rs = nullptr;
    QStringList names;
    // Selects an id in a combo box that depends on another one.
    void (*selectLinked)(TdbComboBox*, int) = nullptr;

    bool isNull(int i) const;
    Variant value(int i) const;
    // A date column read into a control: a stored number as days, a text
    // through the control's SQL text form.
    static bool isDayCount(const Variant& v)
    {
        return v.type() == Variant::Type::DateTime || v.type() == Variant::Type::Double;
    }
    // The column as text, empty for NULL.
    QString text(int i) const;
    // The column as an id, -1 for NULL or a text that is no whole number.
    int idValue(int i) const;
    // The control's table is `table` and its field the column, or
    // table.field is the column; letter case ignored.
    bool matches(const QString& controlTable, const QString& field, int i) const;
};

} // namespace kestro
