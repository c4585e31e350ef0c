#pragma once
// PENDING: the controls' narrow view of the database layer and the shell
// (process-wide values, the schema model, queries, messages, script calls).
// The database layer's own headers had not landed when the controls were
// written; this adapter is the one place to switch over to them. The shell
// (or a test) installs an implementation with setDatabase(); until then the
// default answers as an empty SQLite project without a connection.

#include "platform/core/Variant.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <stdexcept>

class QObject;

namespace kestro::controls {

// The rows of one query, read completely.
struct QueryRows {
    QStringList columns;
    QVector<VariantArray> rows;
    int columnIndex(const QString& name) const; // letters in any case; -1 when missing
};

// A failed statement: the database's message.
class QueryError : public std::runtime_error {
public:
    explicit QueryError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }
private:
    QString message_;
};

class Database {
public:
    virtual ~Database() = default;

    virtual bool isMySQL() const { return false; }
    virtual QString identifierQuote() const { return isMySQL() ? QStringLiteral("`") : QStringLiteral("\""); }
    virtual QString escape(const QString& value) const;

    // The logged-in user as far as role data filters need it.
    virtual bool rolesInForce() const { return false; }
    virtual QString currentRole() const { return {}; }

    // Schema model.
    virtual QString fieldType(const QString& table, const QString& field) const;
    virtual QString fieldNumberFormat(const QString& table, const QString& field) const;
    virtual QString fieldOption(const QString& table, const QString& field, int index) const;
    virtual QString expandCalcFields(const QString& columns) const { return columns; }
    virtual QString replaceCalcPlaceholders(const QString& table, const QString& condition) const;

    // Runs a query on the project connection; throws QueryError.
    virtual QueryRows query(const QString& sql);

    // A message of the message table by key.
    virtual QString text(const QString& key) const { return QString(key).replace(u'_', u' '); }

    // Calls a project-script procedure with the sender (as the script's
    // object argument) followed by `args`; false when scripts cannot be called.
    virtual bool callScript(const QString& procedure, QObject* sender, VariantArray& args);
};

Database& database();
void setDatabase(Database* db); // nullptr restores the default

} // namespace kestro::controls
