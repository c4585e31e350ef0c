#pragma once
// The tree's statement and the placing of its records, apart from the
// widget so both can be checked without a window.

#include "controls/grid/SearchStatement.h"
#include "platform/memory/LargeBuffer.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <vector>

namespace kestro {

struct TreeSettings : ListSettings {
    QString dbForeignKey, dbFieldParentID;
};

struct TreeStatement {
    QString sql; // empty: no table or no fields
    QString table;
    QStringList items, types;
};

// Columns of the result: record id, parent id, one per dbListFields item,
// then the join columns.
TreeStatement BuildTreeStatement(const TreeSettings& s);

struct TreeRecord {
    qint64 id = -1;
    bool parentNull = true;
    qint64 parent = 0;
};

struct TreePlacement {
    int record; // index into the records; -1 for the empty first row
    int parent; // index into the placements; -1 at the top
};

// Places the records as the repeated passes over the result would: top-level
// records in the first pass, then each record under the first row carrying
// its parent id as soon as a pass reaches it after its parent was placed.
// A record id already placed is skipped; records whose parents are missing
// or loop are left out. With emptyRow a first row carrying -1 stands at the
// top. Returns the rows in display order (each parent before its children).
// Time is n log n in the number of records, not n per pass.
QVector<TreePlacement> NestTreeRecords(const TreeRecord* records, qsizetype n, bool emptyRow);
inline QVector<TreePlacement> NestTreeRecords(const QVector<TreeRecord>& records, bool emptyRow)
{
    return NestTreeRecords(records.constData(), records.size(), emptyRow);
}

// The records of one read. A tree of many records is read into huge pages
// (LargeAllocator, grown as the grid's cells are): growing a list of them
// on small pages cost a page fault every few hundred records.
using TreeRecords = std::vector<TreeRecord, LargeAllocator<TreeRecord>>;

} // namespace kestro
