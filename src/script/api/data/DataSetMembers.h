#pragma once
// The data sets scripts read (TDataSet, TFields, TField): the rows of one
// query, fetched as the script moves and kept, so First, Prior, Last,
// RecordCount and a second reading work on a forward-only result. Read
// only: scripts change data through SQL.

#include "platform/handles/HandleTable.h"
#include "platform/core/Variant.h"
#include "platform/sql/Params.h"
#include "platform/sql/ResultSet.h"
#include "script/api/data/DataSetRows.h"

#include <QHash>
#include <QString>
#include <QVector>

#include <memory>
#include <optional>
#include <vector>

namespace kestro::sql {
class Connection;
}

namespace kestro::api {

class Members;

class ScriptDataSet {
public:
    // Runs `sql` on `connection` with `params` bound (sql::Error when it
    // fails) and stands on the first row.
    ScriptDataSet(sql::Connection& connection, const QString& sql, const sql::Params& params = {});
    ~ScriptDataSet();
    ScriptDataSet(const ScriptDataSet&) = delete;
    ScriptDataSet& operator=(const ScriptDataSet&) = delete;

    bool active() const { return active_; }
    void open();    // runs the statement again when closed
    void close();

    void first();
    void next();
    void prior();
    void last();
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    bool isEmpty();
    int recordCount();

    int columnCount() const { return int(names_.size()); }
    const QString& columnName(int i) const { return names_[i]; }
    const QString& declaredType(int i) const { return types_[i]; }
    int columnIndex(const QString& name) const;   // -1 when none; letter case ignored
    // The current row's cell; Null when there is no current row.
    Variant value(int column) const;
    // Every row, fetched to the end.
    int fetchAll();
    Variant cell(int row, int column) const { return rows_.cell(row, column); }

    // The script objects of its fields and field list, made on first use.
    Handle fieldHandle(int column);
    Handle fieldsHandle();

private:
    bool fetch();   // one more row kept; false at the end
    void requireActive() const;

    sql::Connection* connection_;
    QString sql_;
    sql::Params params_;
    std::optional<sql::ResultSet> rs_;
    QVector<QString> names_, types_;
    mutable QHash<QString, int> lookups_;   // names asked for, as written
    // the last names asked for, held so that the same text (a loop passes
    // its constant again and again) is known by its address
    static constexpr int kRecent = 8;
    mutable QString recentNames_[kRecent];
    mutable int recentIndex_[kRecent] = {};
    mutable int recentNext_ = 0;
    DataSetRows rows_;   // kept as fetched
    int cur_ = -1;
    bool active_ = false, bof_ = true, eof_ = true;
    std::vector<Handle> fieldHandles_;
    std::uint64_t fieldsCheckedAt_ = 0; // the handle table's deaths() when they were last known alive
    Handle fieldsHandle_ = 0;
};

// The data set behind a handle of any data set class; a script error for
// nil, freed or other objects.
ScriptDataSet* dataSetOf(Handle h);
// A new data set handed to the script as `className` (TCustomSQLDataSet on
// SQLite, TMyQuery on MySQL).
Handle adoptDataSet(std::unique_ptr<ScriptDataSet> dataSet, const QString& className);

// The library module of the data set classes. Idempotent.
void installDataSetModule();

// The members the script API adds to the library's classes.
void dataSetMembers(Members& c);
void fieldMembers(Members& c);
void fieldsMembers(Members& c);

} // namespace kestro::api
