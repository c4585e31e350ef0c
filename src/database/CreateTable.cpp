#include "database/CreateTable.h"

#include "database/Globals.h"
#include "database/Schema.h"
#include "database/SqlText.h"
#include "database/TablesIni.h"

#include <QRegularExpression>

namespace kestro {

namespace {

QString columnType(const QString& fileType, bool mysql)
{
    const FieldTypeTraits& t = fieldTypeTraits(fieldTypeNamed(fileType));
    const char* column = mysql ? t.mysqlColumn : t.sqliteColumn;
    return column ? QString::fromLatin1(column) : fileType;
}

// A number as the database reads it (optional sign, digits, "." decimals), or NULL.
bool isPlainNumber(const QString& v)
{
    static const QRegularExpression number(QStringLiteral("^[-+]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][-+]?\\d+)?$"));
    return number.match(v).hasMatch() || v.compare(QStringLiteral("NULL"), Qt::CaseInsensitive) == 0;
}

QString quotedDefault(const QString& value)
{
    return QStringLiteral(" DEFAULT ") + QuotedSqlString(value);
}

// The backquote of MySQL names, written whatever IdentifierQuote says.
QString backquoted(const QString& name)
{
    QString doubled = name;
    doubled.replace(u'`', QStringLiteral("``"));
    return u'`' + doubled + u'`';
}

QString createStatement(const TablesIni& ini, const QString& table, bool mysql)
{
    const QString nullable = mysql ? QStringLiteral(" NULL") : QString();
    QString sql = QStringLiteral("CREATE TABLE IF NOT EXISTS ") + QuoteIdentifier(table) +
                  (mysql ? QStringLiteral(" (id INTEGER NOT NULL PRIMARY KEY AUTO_INCREMENT")
                         : QStringLiteral(" (id INTEGER PRIMARY KEY ASC AUTOINCREMENT"));
    const QStringList keys = ini.keys(table);

    for (const QString& original : keys) {
        QString key = original;
        const QString value = ini.readString(table, original);
        if (key.startsWith(u'_') || key.startsWith(u'-')) {
            const bool required = key.startsWith(u'-');
            key.remove(0, 1);
            const QString type = columnType(value, mysql);
            const QString nullClause = required ? QStringLiteral(" NOT NULL") : nullable;
            const QString def = ini.readString(table, u'@' + key);
            QString defClause;
            if (!def.isEmpty() && !(mysql && (type == QStringLiteral("MEDIUMTEXT") || type == QStringLiteral("MEDIUMBLOB")))) {
                const bool quoted = fieldTypeTraits(fieldTypeNamed(value)).quotedDefault || type == QStringLiteral("BLOB");
                // A default that is not a number goes in as text, never as raw SQL.
                defClause = quoted || !isPlainNumber(def) ? quotedDefault(def) : QStringLiteral(" DEFAULT ") + def;
            }
            sql += QStringLiteral(", ") + QuoteIdentifier(key) + u' ' + type + nullClause + defClause;
            if (type == QStringLiteral("BLOB"))
                sql += QStringLiteral(", ") + QuoteIdentifier(key + QStringLiteral("_filename")) +
                       QStringLiteral(" TEXT") + nullClause + defClause;
            else if (type == QStringLiteral("MEDIUMBLOB"))
                sql += QStringLiteral(", ") + QuoteIdentifier(key + QStringLiteral("_filename")) +
                       QStringLiteral(" TEXT") + nullClause;
        }
        if (!key.isEmpty() && QStringView(u">+^~").contains(key[0])) {
            const bool required = key[0] == u'+' || key[0] == u'~';
            key.remove(0, 1);
            const QString def = ini.readString(table, u'@' + key);
            sql += QStringLiteral(", ") + QuoteIdentifier(key) + QStringLiteral(" INTEGER") +
                   (required ? QStringLiteral(" NOT NULL") : nullable) + (def.isEmpty() ? QString() : quotedDefault(def));
        }
        if (key.startsWith(u'*')) {
            key.remove(0, 1);
            sql += QStringLiteral(", ") + QuoteIdentifier(key) + QStringLiteral(" INTEGER");
        }
    }

    for (const QString& key : keys) {
        if (key.isEmpty() || !QStringView(u">+^~").contains(key[0]))
            continue;
        const QString field = key.mid(1);
        const QString referenced = ini.readString(table, key);
        const bool cascade = key[0] == u'^' || key[0] == u'~';
        const QString onDelete = cascade ? QStringLiteral(" ON DELETE CASCADE") : QString();
        if (mysql)
            sql += QStringLiteral(", CONSTRAINT ") + backquoted(table + u'_' + field) + QStringLiteral(" FOREIGN KEY(") +
                   backquoted(field) + QStringLiteral(") REFERENCES ") + backquoted(referenced) + QStringLiteral("(id)") +
                   onDelete;
        else
            sql += QStringLiteral(", FOREIGN KEY(") + QuoteIdentifier(field) + QStringLiteral(") REFERENCES ") +
                   QuoteIdentifier(referenced) + QStringLiteral("(id)") + onDelete;
    }

    sql += mysql ? QStringLiteral(") ENGINE=INNODB DEFAULT CHARACTER SET=utf8;") : QStringLiteral(");");
    return sql;
}

} // namespace

QVector<CreateStatement> BuildCreateStatements(const QString& IniFileName, const QString& OnlyTable)
{
    const TablesIni ini(IniFileName);
    QVector<CreateStatement> statements;
    for (const QString& table : ini.sections()) {
        if (table == QStringLiteral("_pxn_roles"))
            continue;
        if (!OnlyTable.isEmpty() && table.compare(OnlyTable, Qt::CaseInsensitive) != 0)
            continue;
        statements.append({table, createStatement(ini, table, IsMySQL)});
    }
    return statements;
}

QStringList BuildCreateTableSql(const QString& IniFileName, const QString& OnlyTable)
{
    QStringList statements;
    for (const CreateStatement& s : BuildCreateStatements(IniFileName, OnlyTable))
        statements << s.sql;
    return statements;
}

TMySQLPrivileges ParseMySQLGrants(const QString& Grants)
{
    TMySQLPrivileges p;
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
        if (g.contains(text)) {
            p.set(n.flag);
            g.remove(text);
        }
    }
    return p;
}

} // namespace kestro
