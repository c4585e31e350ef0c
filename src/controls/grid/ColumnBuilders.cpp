/*
 * Each builder sets the kind, sort and display members of one GridColumn in place, leaving the
 * members it does not name as the caller set them. marker looks only at the result column's name;
 * currency and lookupChoices also read the schema and the lookup data of Table.Field.
 */
#include "controls/grid/ColumnBuilders.h"

#include "database/Lang.h"
#include "database/Lookup.h"
#include "database/Schema.h"
#include "platform/sql/Error.h"

namespace kestro::columns {

using grid::ColumnKind;
using grid::GridColumn;
using grid::SortKind;

bool marker(GridColumn& col, const QString& resultName)
{
    const auto names = [&](const QString& word) {
        // A prefix test, case-sensitive: "$autoinc_id" matches too.
        return resultName.startsWith(word) || resultName.startsWith(u'"' + word + u'"');
    };
    if (names(QStringLiteral("$autoinc"))) {
        col.kind = ColumnKind::Increment;
        col.FieldType = QStringLiteral("AUTOINC");
        return true;
    }
    if (names(QStringLiteral("$checkbox"))) {
        col.kind = ColumnKind::CheckBox;
        col.FieldType = QStringLiteral("CHECKBOX");
        return true;
    }
    return false;
}

void yesNo(GridColumn& col)
{
    col.kind = ColumnKind::List;
    // All three ids are -1, so none of these items stands for a record.
    col.items = {QString(), Lang.Yes, Lang.No};
    col.itemIds = {-1, -1, -1};
}

void number(GridColumn& col)
{
    col.kind = ColumnKind::Number;
    col.sortKind = SortKind::Numeric;
    // The footer copies the alignment the column has at this moment, so alignment must be set
    // before this call to reach the footer.
    col.footerAlignment = col.alignment;
}

void currency(GridColumn& col, const QString& table, const QString& field)
{
    // number() goes first so kind and numeric sort are set; cells and footer then share the
    // field's format mask.
    number(col);
    col.formatMask = col.footerFormatMask = GetFieldNumberFormat(table, field);
    col.textBefore = ReadFieldOption(table, field, 1);
    col.textAfter = ReadFieldOption(table, field, 2);
}

void date(GridColumn& col)
{
    col.kind = ColumnKind::Date;
    col.sortKind = SortKind::Date;
    col.hideWhenEmpty = true;
}

void time(GridColumn& col)
{
    col.kind = ColumnKind::Time;
    col.sortKind = SortKind::Date;
    col.hideWhenEmpty = true;
}

void counter(GridColumn& col)
{
    col.kind = ColumnKind::Text;
    col.canInput = false;
    col.inputCaption = Lang.Counter_field;
}

void image(GridColumn& col) { col.kind = ColumnKind::Graphic; }

void text(GridColumn& col) { col.kind = ColumnKind::Text; }

void lookupChoices(GridColumn& col, const QString& table, const QString& field, const QString& fieldType,
                   QHash<qint64, int>& itemOfId)
{
    LookupItems items;
    try {
        FillLookupItems(table, field, items, fieldType, true);
    } catch (const sql::Error&) {
        // Items read before the sql::Error are dropped too, so a failed read adds no choices;
        // other exception types propagate.
        items.clear(); // the column stays, without choices
    }
    for (const LookupItem& it : items) {
        // A duplicate id keeps the index of its first item; indexes count the items already in the
        // column, so choices appended after existing ones still map right.
        if (!itemOfId.contains(it.id))
            itemOfId.insert(it.id, int(col.items.size()));
        col.items << it.text;
        col.itemIds << it.id;
    }
}

} // namespace kestro::columns
