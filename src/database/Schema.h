#pragma once
// The schema model read from tables.ini, and the questions the other layers
// ask of it. Names are compared without regard to letter case unless a
// routine says otherwise.
//
// tables.ini: one section per table; each key's first character gives its
// kind ("_" nullable field, "-" required field, ">" "+" "^" "~" foreign keys,
// "*" counter, "%" calculated field, "@" options); the section _pxn_roles
// lists the project's roles and is not a table.

#include <QString>
#include <QStringList>
#include <QStringView>

namespace kestro {

// The kinds of field tables.ini declares, plus the two the schema derives
// (a table's counter and calculated fields).
enum class FieldType { Unknown, Integer, Real, Currency, Boolean, Date, Time, DateTime, Text, Image, File, Counter, Calc };

struct FieldTypeTraits {
    FieldType type;
    const char* name;          // as tables.ini writes it
    const char* sqliteColumn;  // column type of CREATE TABLE; null: none of its own
    const char* mysqlColumn;
    bool number;               // its values go into statements as numbers
    bool temporal;             // date, time or both
    bool quotedDefault;        // a default value is written as a text
};

// One row per type, in the enumeration's order.
const FieldTypeTraits& fieldTypeTraits(FieldType type);
// The type of a name as tables.ini writes it (exact case); Unknown otherwise.
FieldType fieldTypeNamed(QStringView name);
inline bool isNumberType(FieldType t) { return fieldTypeTraits(t).number; }
inline bool isTemporalType(FieldType t) { return fieldTypeTraits(t).temporal; }

// Table names in file order (without the roles section).
extern QStringList slTables;
// "table=field=type" per field key, in file order.
extern QStringList slFields;
// "table.field=expression" per calculated field, the expression as stored.
extern QStringList slCalcFields;

// Fills the three lists from the file (UTF-8); a missing file leaves them
// empty. The file is also the one the routines below re-read.
void LoadTablesIni(const QString& FileName);
// Empties the lists (shutdown).
void FreeSchema();
// The file LoadTablesIni read last (ProjectDir + "tables.ini" before that).
QString TablesIniFileName();

// These four re-read tables.ini at every call.
bool IsDictionaryTable(const QString& Table);
QString GetFieldNumberFormat(const QString& Table, const QString& Field);
bool IsFieldNotNull(const QString& Table, const QString& Field);
QString ReadFieldOption(const QString& Table, const QString& Field, int Index);

// Strips the builder's quoted form "(text)" of prefix and suffix texts.
QString UnquoteIniValue(const QString& Text);

bool FieldExists(const QString& Table, const QString& Field);
// Q table Q . Q field Q for every field (and its _filename companion);
// Quote empty means the project's (currentDialect, Globals.h).
QString GetQuotedFieldList(const QString& Table, const QString& Quote = QString());
// Field names joined by CR LF; pictures and files give their _filename column.
QString GetTableFieldNames(const QString& Table, bool WithoutCalc);
// INTEGER, REAL, ..., COUNTER, CALC, or "" when unknown; "id" is INTEGER.
QString GetTableFieldType(const QString& Table, const QString& Field);
FieldType GetFieldType(const QString& Table, const QString& Field);
int GetCounterStartValue(const QString& Table);
void SplitTableField(const QString& TableField, QString& Table, QString& Field);

QString ExpandCalcFields(const QString& FieldList, bool WithTable, const QString& Quote = QString());
// "(" + expression + ")", or "" for no calculated field.
QString GetCalcFieldExpression(const QString& Table, const QString& Field);
// Case-sensitive.
bool IsCalcField(const QString& TableField);
QStringList GetPlaceholderNames(const QString& Text);
QString ReplaceCalcPlaceholders(const QString& Table, const QString& Text);
QString ReplaceQualifiedCalcPlaceholders(const QString& Text);
// Tables other than MainTable named by the "table.field" items, alphabetical,
// dictionary tables moved towards the end.
QStringList GetJoinedTables(const QString& MainTable, const QString& FieldList);

} // namespace kestro
