#pragma once
// The search statement of a data grid, built from the grid's settings and
// the values of its search controls alone (plus the schema model), so that
// it can be checked without forms. It returns the statement together with
// what the search does to the controls (a box, an emptied edit, adjusted
// picker values); the grid applies those afterwards.

#include "platform/sql/Dialect.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

namespace kestro {

// The value of one search control, as the statement needs it.
struct SearchControl {
    enum Kind { Edit, Memo, EditCount, CheckBox, ComboBox, TreeView, Grid, DateTimePicker, MonthCalendar };
    Kind kind = Edit;
    QString name;
    QString dbTable, dbField;
    QString op; // dbFilter of edits, pickers and calendars

    // Edit, memo, counter edit.
    QString text;
    bool isEmpty = true;
    bool hasEditMask = false;
    double value = 0;          // the edit's Value
    bool valueIsNumber = false; // its text reads as a number
    bool numbersOnly = false, currency = false;

    // Check box: 0 unchecked, 1 checked, 2 grayed.
    int state = 2;

    // Combo box, tree, grid: the selected record and, for several, every
    // checked item's or selected row's record id in order.
    int itemId = -1;
    bool multiSelect = false;
    QVector<int> selectedIds;
    QString foreignKey;   // dbForeignKey
    QString tableName;    // dbGetTableName
    QString generalTable; // a grid's dbGeneralTable
    QString displayText;  // the combo box's shown text, the tree's first column

    // Date-time picker (kind 0 date, 1 time, 2 date and time) and calendar.
    int pickerKind = 0;
    QString dbKind;
    bool showCheckbox = false, checked = true;
    double dateTime = 0;
    // The date of the control named by dbCalendarControl, when it is a
    // picker or a calendar.
    bool hasCalendarDate = false;
    double calendarDate = 0;
};

// What a grid and a tree alike read from their properties for their
// statement, and the dialect of the connection it runs on.
struct ListSettings {
    QString dbListFields, dbFilter, dbCustomOrderBy;
    int dbLimit = 0;
    const sql::Dialect* dialect = &sql::Dialect::of(sql::Kind::SQLite);
};

struct SearchSettings : ListSettings {
    QString dbGeneralTable, dbParentTable;
    int dbParentTableId = -1;
    int dbOffSet = 0;
    QStringList roleDataFilter; // role=condition lines
    bool rolesApply = false; // users on and the user is not an administrator
    QString role;
};

// What building the statement does to a control.
struct SearchChange {
    enum Kind { NotANumberBox, ClearText, SetDateTime };
    Kind kind;
    QString control;
    QString text;   // box text
    double value = 0;
};

struct SearchStatement {
    QString sql; // empty: no table or no fields, nothing happens
    QString mainTable;
    QStringList items; // dbListFields items
    QStringList types; // their schema types ("#", "#checkbox" kept)
    int foreignKeyColumns = 0;
    QList<SearchChange> changes;
};

SearchStatement BuildSearchStatement(const SearchSettings& settings, const QVector<SearchControl>& controls);

// The conditions of the search controls alone (" WHERE " the first,
// " AND " the next), the "table.field," entries whose tables the statement
// must join for them, and what they do to the controls. They differ by
// whom they are for: a grid compares a month calendar through Date() and
// starts a month or a year picker's period at its date; a report query
// compares the calendar's column and starts the period at midnight, the
// whole date-time written out.
enum class ConditionsFor { Grid, Report };
struct SearchConditions {
    QString joinFields;
    QString text;
    bool any = false;
    QList<SearchChange> changes;
};
SearchConditions BuildSearchConditions(const QString& mainTable, const QVector<SearchControl>& controls,
                                       const sql::Dialect& dialect, ConditionsFor caller);

// Pieces shared with the tree and the result fill.
QStringList SplitListItems(const QString& list);

// The select list of dbListFields items (calculated fields expanded) and
// each item's schema type.
QString SearchSelectList(const QStringList& items, const sql::Dialect& dialect, QStringList& types);

// The joins of mainTable to the other tables named in fieldText: the join
// text and the foreign-key select columns (without separators).
struct SearchJoins {
    QString text;
    QStringList columns;
};
SearchJoins BuildSearchJoins(const QString& mainTable, const QString& fieldText, const sql::Dialect& dialect);

} // namespace kestro
