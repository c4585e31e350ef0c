/*
 * Turns a tables ini description into CREATE TABLE IF NOT EXISTS statements for the MySQL or
 * SQLite dialect, one per section. The first character of a key picks the column kind. '_' and '-'
 * make typed columns (optional and NOT NULL), with types mapped through the field type traits.
 * '>', '+', '^' and '~' make INTEGER columns referencing the id of the table named by the key's
 * value. '*' makes a plain INTEGER column. Defaults come from keys prefixed with '@'. Foreign key
 * constraints are added after all the columns, and ParseMySQLGrants separately turns grant text
 * into a privilege set.
 */
#include "database/CreateTable.h"

#include "database/Globals.h"
#include "database/Schema.h"
#include "database/TablesIni.h"

#include <QRegularExpression>

namespace kestro {

namespace {

QString columnType(const QString& fileType, const sql::Dialect& d)
{
    const FieldTypeTraits& t = fieldTypeTraits(fieldTypeNamed(fileType));
    const char* column = d.isMySQL() ? t.mysqlColumn : t.sqliteColumn;
    // When the dialect has no column name for the type, the ini type text is used as given.
    return column ? QString::fromLatin1(column) : fileType;
}

// A number as the database reads it (optional sign, digits, "." decimals), or NULL.
bool isPlainNumber(const QString& v)
{
    // Also accepts forms such as -3., .5 and 1e5, plus NULL in any letter case. The static regex
    // is compiled once.
    static const QRegularExpression number(QStringLiteral("^[-+]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][-+]?\\d+)?$"));
    return number.match(v).hasMatch() || v.compare(QStringLiteral("NULL"), Qt::CaseInsensitive) == 0;
}

QString createStatement(const TablesIni& ini, const QString& table, const sql::Dialect& d)
{
    const bool mysql = d.isMySQL();
    const auto quotedDefault = [&](const QString& value) { return QStringLiteral(" DEFAULT ") + d.quotedString(value); };
    const auto Q = [&](const QString& name) { return d.quoteIdentifier(name); };
    // MySQL gets an explicit NULL for optional columns; SQLite gets nothing.
    const QString nullable = mysql ? QStringLiteral(" NULL") : QString();
    // autoIncrementKey opens the column list, so each following column starts with ", ".
    QString sql = QStringLiteral("CREATE TABLE IF NOT EXISTS ") + Q(table) + QStringLiteral(" (") + d.autoIncrementKey();
    const QStringList keys = ini.keys(table);

    for (const QString& original : keys) {
        QString key = original;
        const QString value = ini.readString(table, original);
        if (key.startsWith(u'_') || key.startsWith(u'-')) {
            const bool required = key.startsWith(u'-');
            key.remove(0, 1);
            const QString type = columnType(value, d);
            const QString nullClause = required ? QStringLiteral(" NOT NULL") : nullable;
            // Looked up by the name without its prefix; for example, the default of _price comes
            // from the key @price.
            const QString def = ini.readString(table, u'@' + key);
            QString defClause;
            // In MySQL, MEDIUMTEXT and MEDIUMBLOB columns never get a default.
            if (!def.isEmpty() && !(mysql && (type == QStringLiteral("MEDIUMTEXT") || type == QStringLiteral("MEDIUMBLOB")))) {
                // Quoted when the type traits ask for it or the column type is BLOB.
                const bool quoted = fieldTypeTraits(fieldTypeNamed(value)).quotedDefault || type == QStringLiteral("BLOB");
                // A default that is not a number goes in as text, never as raw SQL.
                defClause = quoted || !isPlainNumber(def) ? quotedDefault(def) : QStringLiteral(" DEFAULT ") + def;
            }
            sql += QStringLiteral(", ") + Q(key) + u' ' + type + nullClause + defClause;
            // A BLOB column gets a companion name_filename TEXT column with the same null clause
            // and default. A MEDIUMBLOB companion gets no default.
            if (type == QStringLiteral("BLOB"))
                sql += QStringLiteral(", ") + Q(key + QStringLiteral("_filename")) +
                       QStringLiteral(" TEXT") + nullClause + defClause;
            else if (type == QStringLiteral("MEDIUMBLOB"))
                sql += QStringLiteral(", ") + Q(key + QStringLiteral("_filename")) +
                       QStringLiteral(" TEXT") + nullClause;
        }
        // The empty check keeps key[0] in range. '+' and '~' make the column NOT NULL. Here a
        // default is always quoted as text.
        if (!key.isEmpty() && QStringView(u">+^~").contains(key[0])) {
            const bool required = key[0] == u'+' || key[0] == u'~';
            key.remove(0, 1);
            const QString def = ini.readString(table, u'@' + key);
            sql += QStringLiteral(", ") + Q(key) + QStringLiteral(" INTEGER") +
                   (required ? QStringLiteral(" NOT NULL") : nullable) + (def.isEmpty() ? QString() : quotedDefault(def));
        }
        // A '*' column has no null clause, no default and no constraint.
        if (key.startsWith(u'*')) {
            key.remove(0, 1);
            sql += QStringLiteral(", ") + Q(key) + QStringLiteral(" INTEGER");
        }
    }

    // A second pass over the original keys, so every constraint follows all column definitions.
    // For example, ^owner=users gives FOREIGN KEY(owner) REFERENCES users(id) ON DELETE CASCADE.
    for (const QString& key : keys) {
        if (key.isEmpty() || !QStringView(u">+^~").contains(key[0]))
            continue;
        const QString field = key.mid(1);
        const QString referenced = ini.readString(table, key);
        const bool cascade = key[0] == u'^' || key[0] == u'~';
        const QString onDelete = cascade ? QStringLiteral(" ON DELETE CASCADE") : QString();
        // MySQL names the constraint, SQLite takes none.
        sql += QStringLiteral(", ") +
               (mysql ? QStringLiteral("CONSTRAINT ") + Q(table + u'_' + field) + u' ' : QString()) +
               QStringLiteral("FOREIGN KEY(") + Q(field) + QStringLiteral(") REFERENCES ") + Q(referenced) +
               QStringLiteral("(id)") + onDelete;
    }

    // Closed with the dialect's table options and a semicolon.
    sql += u')' + d.tableOptions() + u';';
    return sql;
}

} // namespace

QVector<CreateStatement> BuildCreateStatements(const QString& IniFileName, const QString& OnlyTable,
                                               const sql::Dialect& Dialect)
{
    const TablesIni ini(IniFileName);
    QVector<CreateStatement> statements;
    for (const QString& table : ini.sections()) {
        // The _pxn_roles section never gets a statement.
        if (table == QStringLiteral("_pxn_roles"))
            continue;
        // An empty OnlyTable keeps every section; otherwise only sections whose names match it
        // ignoring case are kept, in ini order.
        if (!OnlyTable.isEmpty() && table.compare(OnlyTable, Qt::CaseInsensitive) != 0)
            continue;
        statements.append({table, createStatement(ini, table, Dialect)});
    }
    return statements;
}

QStringList BuildCreateTableSql(const QString& IniFileName, const QString& OnlyTable)
{
    QStringList statements;
    // Uses the current connection's dialect and keeps only the SQL text.
    for (const CreateStatement& s : BuildCreateStatements(IniFileName, OnlyTable, currentDialect()))
        statements << s.sql;
    return statements;
}

TMySQLPrivileges ParseMySQLGrants(const QString& Grants)
{
    TMySQLPrivileges p;
    // ALL PRIVILEGES returns p after set() with no argument, without looking at the single names.
    if (Grants.contains(QStringLiteral("ALL PRIVILEGES"))) {
        p.set();
        return p;
    }
    // Longer names first, and each found name removed, so ALTER is not found
    // again inside ALTER ROUTINE (nor CREATE inside CREATE VIEW, DROP inside DROP ROLE).
    struct Name { const char* text; TMySQLPrivilege flag; };
    static const Name names[] = {
        {"ALTER ROUTINE", mpAlterRoutine}, {"ALTER", mpAlter}, {"CREATE ROLE", mpCreateRole},
        {"CREATE ROUTINE", mpCreateRoutine}, {"CREATE TABLESPACE", mpCreateTablespace},
        {"CREATE TEMPORARY TABLES", mpCreateTemporaryTables}, {"CREATE USER", mpCreateUser},
        {"CREATE VIEW", mpCreateView}, {"CREATE", mpCreate}, {"DELETE", mpDelete},
        {"DROP ROLE", mpDropRole}, {"DROP", mpDrop}, {"EVENT", mpEvent}, {"EXECUTE", mpExecute},
        {"FILE", mpFile}, {"GRANT OPTION", mpGrantOption}, {"INDEX", mpIndex}, {"INSERT", mpInsert},
        {"LOCK TABLES", mpLockTables}, {"PROCESS", mpProcess}, {"PROXY", mpProxy},
        {"REFERENCES", mpReferences}, {"RELOAD", mpReload}, {"REPLICATION CLIENT", mpReplicationClient},
        {"REPLICATION SLAVE", mpReplicationSlave}, {"SELECT", mpSelect}, {"SHOW DATABASES", mpShowDatabases},
        {"SHOW VIEW", mpShowView}, {"SHUTDOWN", mpShutdown}, {"SUPER", mpSuper}, {"TRIGGER", mpTrigger},
        {"UPDATE", mpUpdate}, {"USAGE", mpUsage},
    };
    QString g = Grants;
    for (const Name& n : names) {
        const QString text = QString::fromLatin1(n.text);
        // The match is case-sensitive, and remove drops every occurrence of the name.
        if (g.contains(text)) {
            p.set(n.flag);
            g.remove(text);
        }
    }
    return p;
}

} // namespace kestro
