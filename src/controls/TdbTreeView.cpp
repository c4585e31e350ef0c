/*
 * Adds tree decoration and an OnExpand event to the grid, and derives table names from
 * dbForeignKey.
 */
#include "controls/TdbTreeView.h"

TdbTreeView::TdbTreeView(QWidget* parent) : TdbStringGridEx(parent)
{
    setRootIsDecorated(true);
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& i) {
        kestro::VariantArray args{i.row()};
        fire(QStringLiteral("OnExpand"), args);
    });
}

// "table.id" names the table itself; "other.id_table" a foreign key to it.
QString TdbTreeView::dbGetTableName() const
{
    const QString fk = dbForeignKey();
    const int dot = fk.indexOf(u'.');
    if (dot < 0)
        return fk;
    // "city.id" gives "city".
    if (fk.endsWith(QLatin1String(".id"), Qt::CaseInsensitive))
        return fk.left(fk.size() - 3);
    // "client.id_city" gives "id_city", then three characters are dropped to leave "city".
    return fk.mid(dot + 1).mid(3);
}

QString TdbTreeView::dbForeignKeyShort() const
{
    const QString fk = dbForeignKey();
    const int dot = fk.indexOf(u'.');
    // "client.id_city" gives "id_city".
    return dot < 0 ? fk : fk.mid(dot + 1);
}
