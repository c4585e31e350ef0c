// The captions, alignments and role columns of the listed columns, as the
// grid and the tree read them from the properties both publish.

#include "controls/grid/TdbStringGridEx.h"

#include "controls/grid/GridCellValues.h"
#include "database/CurrentUser.h"
#include "database/Lang.h"

using kestro::grid::GridColumn;
using kestro::grid::GridModel;

namespace {

// "[roles]*[roles]..." of dbListRolesColumns, one item per column.
QStringList columnRoleItems(QString all)
{
    if (all.startsWith(u'[') && all.endsWith(u']'))
        all = all.mid(1, all.size() - 2);
    return all.split(QStringLiteral("]*["));
}

enum class ColumnAccess { Allowed, ReadOnly, Hidden };

// An item is "[mode:]role*%*role..."; mode 1 shows the column to other
// roles without taking values, any other mode hides it.
ColumnAccess columnAccess(const QString& item, const QString& role)
{
    if (item.isEmpty())
        return ColumnAccess::Allowed;
    QString mode = QStringLiteral("0");
    QString roles = item;
    if (item.size() > 1 && item[1] == u':') {
        mode = item.left(1);
        roles = item.mid(2);
    }
    for (const QString& allowed : roles.split(QStringLiteral("*%*")))
        if (allowed.toLower() == role.toLower())
            return ColumnAccess::Allowed;
    return mode == u"1" ? ColumnAccess::ReadOnly : ColumnAccess::Hidden;
}

} // namespace

void TdbStringGridEx::applyColumnSettings(QStringList captions)
{
    GridModel* m = gridModel();
    const QStringList aligns = dbListAlignment().split(u',');
    const QStringList headerAligns = dbListAlignmentHeader().split(u',');
    QStringList roleItems;
    if (kestro::CurrentUser().rolesApply() && !dbListRolesColumns().isEmpty())
        roleItems = columnRoleItems(dbListRolesColumns());
    captions << QString();
    for (int i = 0; i < m->ColumnCount(); ++i) {
        GridColumn& col = m->column(i);
        if (i < captions.size())
            col.caption = kestro::columnCaption(captions[i]);
        Qt::Alignment a;
        if (kestro::alignmentWord(aligns.value(i), a))
            col.alignment = col.footerAlignment = a;
        if (kestro::alignmentWord(headerAligns.value(i), a))
            col.headerAlignment = a;
        switch (columnAccess(roleItems.value(i), kestro::CurrentUser().Role)) {
        case ColumnAccess::Allowed:
            break;
        case ColumnAccess::ReadOnly:
            // Visible, but takes no value: neither input nor cell edits.
            col.canInput = false;
            col.editing = false;
            if (col.inputCaption.isEmpty())
                col.inputCaption = kestro::Lang.AccessDenied;
            break;
        case ColumnAccess::Hidden:
            col.visible = false;
            col.denied = true;
            setColumnHidden(i, true);
            break;
        }
        m->columnChanged(i);
    }
    setdbIfUsed(true);
}
