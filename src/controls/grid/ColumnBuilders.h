#pragma once
// The typed columns the grid's search and the tree build for the fields
// they list, one builder per kind; each caller keeps a table from the
// schema's type names to the builders it uses.

#include "platform/grid/GridModel.h"

#include <QHash>
#include <QString>

namespace kestro::columns {

// The "$autoinc" and "$checkbox" columns a list may name, quoted or not, by
// the result column's name; false for any other name.
bool marker(grid::GridColumn& col, const QString& resultName);

// Empty, Yes, No.
void yesNo(grid::GridColumn& col);
// Numbers sorted as numbers, the footer aligned like the cells.
void number(grid::GridColumn& col);
// A number with the field's format and its texts before and after.
void currency(grid::GridColumn& col, const QString& table, const QString& field);
// Dates and times, a zero value shown empty.
void date(grid::GridColumn& col);
void time(grid::GridColumn& col);
// The counter's text, which takes no input.
void counter(grid::GridColumn& col);
void image(grid::GridColumn& col);
void text(grid::GridColumn& col);

// The choices of a list column over Table.Field (the empty one first); a
// failing read leaves the column without choices. `itemOfId` takes each
// record id's first item.
void lookupChoices(grid::GridColumn& col, const QString& table, const QString& field, const QString& fieldType,
                   QHash<qint64, int>& itemOfId);

} // namespace kestro::columns
