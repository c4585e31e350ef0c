/*
 * Turns the grid's view signals into script events and maps two published switches onto grid
 * option flags.
 */
#include "controls/TdbStringGridEx.h"

#include <QHeaderView>

TdbStringGridEx::TdbStringGridEx(QWidget* parent) : GridView(parent), DbControl(this, true)
{
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
        // Cell events pass the column first, then the row; OnCellClick fires before OnClick.
        kestro::VariantArray args{i.column(), i.row()};
        fire(QStringLiteral("OnCellClick"), args);
        fire(QStringLiteral("OnClick"));
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
        kestro::VariantArray args{i.column(), i.row()};
        fire(QStringLiteral("OnCellDblClick"), args);
    });
    connect(header(), &QHeaderView::sectionClicked, this, [this](int col) {
        kestro::VariantArray args{col};
        fire(QStringLiteral("OnHeaderClick"), args);
    });
    // Only the column goes to the script; the old and new sizes are dropped.
    connect(header(), &QHeaderView::sectionResized, this, [this](int col) {
        kestro::VariantArray args{col};
        fire(QStringLiteral("OnColumnResize"), args);
    });
}

QString TdbStringGridEx::sqlValue() const
{
    const int id = dbItemID();
    // -1 means no item and gives NULL; item 42 gives 42.
    return id == -1 ? QStringLiteral("NULL") : QString::number(id);
}

void TdbStringGridEx::setAllowCreate(bool v)
{
    allowCreate_ = v;
    // Reads the options, changes one flag and writes them back, so the other options stay as they
    // were.
    gridpack::TGridOptions o = Options();
    o.setFlag(gridpack::goInput, v);
    setOptions(o);
}

void TdbStringGridEx::setSecondClickEdit(bool v)
{
    secondClickEdit_ = v;
    gridpack::TGridOptions o = Options();
    o.setFlag(gridpack::goSecondClickEdit, v);
    setOptions(o);
}
