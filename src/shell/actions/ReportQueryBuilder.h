#pragma once
// The statement of a report whose query the runtime writes: the button's
// columns, main table, search controls, filter and order. A pure function
// of those values and the schema model; it runs nothing. Besides the
// statement it gives each search control's displayed value (the report's
// variables) and what building did to the controls (applied by the caller).

#include "controls/grid/SearchStatement.h"

#include <QList>
#include <QString>
#include <QVector>

namespace kestro {

struct ReportQuerySettings {
    QString dbListFields, dbGeneralTable, dbParentTable, dbFilter, dbCustomOrderBy, dbSortField;
    int dbGeneralTableId = -1;
    bool dbSortAsc = true;
    const sql::Dialect* dialect = &sql::Dialect::of(sql::Kind::SQLite); // of the connection it runs on
};

struct ReportVariable {
    QString name, text;
};

struct ReportQuery {
    QString sql;
    QList<ReportVariable> variables;
    QList<SearchChange> changes;
};

ReportQuery BuildReportQuery(const ReportQuerySettings& settings, const QVector<SearchControl>& controls);

} // namespace kestro
