// The helpers that read single values from the database.
#include "database/SqlText.h"

#include "database/Globals.h"
#include "database/ShellServices.h"
#include "database/SqlExec.h"
#include "platform/sql/Connection.h"
#include "platform/sql/MariaDbConnection.h"

#include <QWidget>

namespace kestro {

namespace {

// The first column of the first row of a query run through OpenSql;
// Empty when the query failed or gave no row.
Variant firstValue(const QString& SQL, QObject* Form = nullptr, QObject* Control = nullptr, bool* ran = nullptr)
{
    std::unique_ptr<sql::ResultSet> rs;
    const bool ok = OpenSql(SQL, Form, Control, rs);
    if (ran)
        *ran = ok;
    if (!ok || !rs->onRow() || rs->columnCount() < 1)
        return Variant();
    return rs->value(0);
}

} // namespace

std::int64_t Last_Insert_id()
{
    sql::Connection* c = currentConnection();
    if (auto* mysql = dynamic_cast<sql::MariaDbConnection*>(c)) {
        if (!mysql->isOpen())
            return -1;
        // No script hook and no error box: only a failed reconnect is told, over the main window.
        SqlSource source;
        source.owner = shellServices().mainWindow();
        source.askScript = false;
        source.errorBox = false;
        std::int64_t id = -1;
        const QString sql = QStringLiteral("SELECT LAST_INSERT_ID()");
        RunSql(source, sql, mysql, [&] {
            sql::ResultSet rs = mysql->query(sql);
            // A session that made no insert says 0: no id is known, which is
            // also what a remade connection answers for the old one's insert.
            if (rs.next() && !rs.isNull(0))
                id = rs.value(0).toInt64();
        });
        return id > 0 ? id : -1;
    }
    if (!c)
        return -1;
    sql::ResultSet rs = c->query(QStringLiteral("SELECT last_insert_rowid()"));
    return rs.next() ? rs.value(0).toInt64() : -1;
}

std::int64_t Total_changes(sql::Connection& Connection)
{
    sql::ResultSet rs = Connection.query(QStringLiteral("SELECT total_changes()"));
    return rs.next() ? rs.value(0).toInt64() : -1;
}

int GetNextCounterValue(const QString& Table, int StartValue, QObject* Control)
{
    bool ran = false;
    QObject* form = Control ? Control->parent() : nullptr;
    if (auto* w = qobject_cast<QWidget*>(Control))
        form = w->window();
    const Variant max = firstValue(QStringLiteral("SELECT max(record_count) FROM ") + QuoteIdentifier(Table),
                                   form, Control, &ran);
    int candidate = StartValue;
    // No counter value yet (an empty table): the counter starts at StartValue.
    if (ran && !max.isNullOrEmpty()) {
        try {
            candidate = max.toInt() + 1;
        } catch (const ConversionError&) {
            candidate = StartValue;
        }
    }
    if (candidate < StartValue && candidate != -1)
        candidate = StartValue;
    return candidate;
}

bool RecordExists(const QString& Table, const QString& Condition)
{
    const Variant count = firstValue(QStringLiteral("SELECT COUNT(id) FROM ") + QuoteIdentifier(Table) +
                                     QStringLiteral(" WHERE ") + Condition);
    try {
        return !count.isNullOrEmpty() && count.toInt64() > 0;
    } catch (const ConversionError&) {
        return false;
    }
}

QString GetSQLValueStr(const QString& SQL)
{
    const Variant v = firstValue(SQL);
    return v.isNullOrEmpty() ? QString() : v.toString();
}

Variant GetSQLValue(const QString& SQL)
{
    return firstValue(SQL);
}

} // namespace kestro
