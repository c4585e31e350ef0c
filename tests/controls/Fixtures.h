#pragma once
// Shared fixtures of the control tests: a sink that records which handler
// each event reached, the statement trace of the sql layer, the boxes shown
// (logged and answered), and a project database on real SQLite or MariaDB
// with the schema model loaded.

#include "controls/Events.h"
#include "controls/TAForm.h"
#include "database/CurrentUser.h"
#include "database/Lang.h"
#include "database/ShellServices.h"
#include "platform/ui/Ui.h"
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
#include <gtest/gtest.h>
#include <memory>
#include <type_traits>

class TdbStringGridEx;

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

// The lists a refresh after a data change reloaded: a grid over one column
// of `table` on a form on screen, as such a refresh reloads. Each reload is
// noted as "table:selected id"; a refresh that selects no new record keeps
// the selection, here none (-1).
class RefreshedLists : public kestro::EventSink {
public:
    RefreshedLists(const QString& table, const QString& field);
    ~RefreshedLists() override;
    QStringList reloads;
    void handle(const QString& handler, QObject* sender, kestro::VariantArray& args) override;

private:
    std::unique_ptr<TAForm> form_;
    TdbStringGridEx* grid_ = nullptr;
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
    // The type of an id column that numbers inserted rows.
    QString primaryKey() const
    {
        return isMySQL() ? QStringLiteral("INTEGER PRIMARY KEY AUTO_INCREMENT") : QStringLiteral("INTEGER PRIMARY KEY");
    }

private:
    struct MySqlPart;
    Db kind_;
    QTemporaryDir dir_;
    std::unique_ptr<MySqlPart> mysql_;
    std::unique_ptr<kestro::sql::Connection> conn_;
};

// An empty form on a project database, with the test's shell services and
// event sink installed (whichever `Shell` is) and a user without roles, as a
// control meets them at run time.
template <class Shell, class Base = ::testing::Test>
class FormOnDatabase : public Base {
protected:
    void openProject(TestProject::Db db, const char* tablesIni, const char* formName)
    {
        kestro::LoadLanguage(false);
        project = std::make_unique<TestProject>(db, QString::fromLatin1(tablesIni));
        kestro::CurrentUser() = kestro::TUserState{};
        if constexpr (std::is_base_of_v<kestro::ShellServices, Shell>)
            kestro::setShellServices(&shell);
        if constexpr (std::is_base_of_v<kestro::EventSink, Shell>)
            kestro::setEventSink(&shell);
        form = std::make_unique<TAForm>();
        form->setObjectName(QString::fromLatin1(formName));
    }
    void TearDown() override
    {
        form.reset();
        kestro::setShellServices(nullptr);
        kestro::setEventSink(nullptr);
        kestro::CurrentUser() = kestro::TUserState{};
        project.reset();
    }

    std::unique_ptr<TestProject> project;
    Shell shell;
    std::unique_ptr<TAForm> form;
};
