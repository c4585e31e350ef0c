/*
 * Default behaviour of the Database adapter: schema lookups answer empty, queries throw, script
 * calls fail, and database() hands out the installed instance or else a process-wide default one.
 */
#include "controls/detail/PendingDatabase.h"

namespace kestro::controls {

int QueryRows::columnIndex(const QString& name) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Doubles single quotes; on MySQL also doubles backslashes and escapes
// double quotes.
QString Database::escape(const QString& value) const
{
    QString s = value;
    s.replace(u'\'', QStringLiteral("''"));
    if (isMySQL()) {
        // Backslashes are doubled before double quotes get their backslash, so that added
        // backslash is not doubled again; for example say "hi" becomes say \"hi\".
        s.replace(u'\\', QStringLiteral("\\\\"));
        s.replace(u'"', QStringLiteral("\\\""));
    }
    return s;
}

QString Database::fieldType(const QString&, const QString&) const { return {}; }
QString Database::fieldNumberFormat(const QString&, const QString&) const { return {}; }
QString Database::fieldOption(const QString&, const QString&, int) const { return {}; }
QString Database::replaceCalcPlaceholders(const QString&, const QString& condition) const { return condition; }

QueryRows Database::query(const QString&)
{
    // The default has no connection, so every query throws instead of returning empty rows.
    throw QueryError(QStringLiteral("No database connection"));
}

bool Database::callScript(const QString&, QObject*, VariantArray&) { return false; }

namespace {
Database g_default;
// Only the pointer is stored, not owned; the installed object must outlive every later call to
// database().
Database* g_db = nullptr;
}

Database& database() { return g_db ? *g_db : g_default; }
void setDatabase(Database* db) { g_db = db; }

} // namespace kestro::controls
