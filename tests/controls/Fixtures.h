#pragma once
// Shared fixtures of the control tests: a sink that records which handler
// each event reached, the statement trace of the sql layer, the boxes shown
// (logged and answered), and a project database on real SQLite or MariaDB
// with the schema model loaded.

#include "controls/Events.h"
#include "platform/core/Ui.h"
#include "platform/sql/Connection.h"
#include "support/BoxLog.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>
#include <memory>

struct RecordingSink : kestro::EventSink {
    struct Call { QString handler; QObject* sender; kestro::VariantArray args; };
    QVector<Call> calls;
    // Answers written back into var arguments, by index.
    QHash<int, kestro::Variant> answers;
    void handle(const QString& handler, QObject* sender, kestro::VariantArray& args) override
    {
        for (auto it = answers.constBegin(); it != answers.constEnd(); ++it)
            if (it.key() < args.size())
                args[it.key()] = it.value();
        calls.append({handler, sender, args});
    }
    QStringList handlers() const
    {
        QStringList out;
        for (const Call& c : calls)
            out << c.handler;
        return out;
    }
};

// Every statement the sql layer runs while it lives.
using kestro::test::BoxLog;

struct SqlTrace {
    QStringList statements;
    SqlTrace();
    ~SqlTrace();
};

// The project database of a test: the schema model from a tables.ini text,
// the process-wide values set for the database kind, the connection
// installed as the main window's.
class TestProject {
public:
    enum class Db { SQLite, MySQL };
    TestProject(Db kind, const QString& tablesIni);
    ~TestProject();
    void exec(const QString& sql);
    kestro::sql::Connection& connection() { return *conn_; }
    bool isMySQL() const { return kind_ == Db::MySQL; }
    QString quote() const { return isMySQL() ? QStringLiteral("`") : QStringLiteral("\""); }

private:
    struct MySqlPart;
    Db kind_;
    QTemporaryDir dir_;
    std::unique_ptr<MySqlPart> mysql_;
    std::unique_ptr<kestro::sql::Connection> conn_;
};
