/*
 * Builds the shared test fixtures. One is a form with a single grid whose data-change events are
 * recorded as reloads. Another is a trace that collects statements through the connection's hook.
 * The last is a project database on SQLite or MySQL whose connection is set in the process-wide
 * globals and cleared again in reverse order.
 */
#include "Fixtures.h"

#include "controls/grid/TdbStringGridEx.h"
#include "database/Globals.h"
#include "database/Schema.h"
#include "mysql/MySqlTestServer.h"
#include "platform/sql/SqliteConnection.h"

#include <QFile>

RefreshedLists::RefreshedLists(const QString& table, const QString& field) : form_(std::make_unique<TAForm>())
{
    form_->setObjectName(QStringLiteral("frmRefreshedLists"));
    grid_ = new TdbStringGridEx(form_.get());
    grid_->setObjectName(QStringLiteral("grdRefreshed"));
    grid_->setdbGeneralTable(table);
    grid_->setdbListFields(table + u'.' + field);
    // The grid's OnDataChange reaches this object's handle under the name OnGridChange.
    grid_->wireEvent(QStringLiteral("OnDataChange"), QStringLiteral("OnGridChange"), this);
    form_->show();
}

RefreshedLists::~RefreshedLists() = default;

void RefreshedLists::handle(const QString& handler, QObject* sender, kestro::VariantArray&)
{
    // Only this grid's events count; table t with selected id 5 is noted as "t:5".
    if (handler == u"OnGridChange" && sender == grid_)
        reloads << grid_->dbGeneralTable() + u':' + QString::number(grid_->dbItemID());
}

SqlTrace::SqlTrace()
{
    kestro::sql::Connection::setTraceHook(
        [this](const kestro::sql::Connection&, const QString& sql) { statements << sql; });
}

SqlTrace::~SqlTrace()
{
    kestro::sql::Connection::setTraceHook({});
}

struct TestProject::MySqlPart {
    kestro::test::FreshMySqlDatabase db;
};

TestProject::TestProject(Db kind, const QString& tablesIni) : kind_(kind)
{
    const QString ini = dir_.filePath(QStringLiteral("tables.ini"));
    QFile f(ini);
    f.open(QIODevice::WriteOnly);
    f.write(tablesIni.toUtf8());
    f.close();
    kestro::LoadTablesIni(ini);
    // The database kind is set before any connection exists.
    kestro::IsMySQL = kind == Db::MySQL;
    if (kind == Db::MySQL) {
        mysql_ = std::make_unique<MySqlPart>();
        conn_ = mysql_->db.connect();
        kestro::MySQLConnection = conn_.get();
    } else {
        auto c = std::make_unique<kestro::sql::SqliteConnection>();
        c->open(dir_.filePath(QStringLiteral("sqlite.db")));
        conn_ = std::move(c);
        kestro::SQLConnection = conn_.get();
    }
}

TestProject::~TestProject()
{
    // The globals are cleared first, so none still points at a connection that has been freed.
    kestro::SQLConnection = nullptr;
    kestro::MySQLConnection = nullptr;
    kestro::IsMySQL = false;
    // The connection closes before the MySQL database it was opened on goes.
    conn_.reset();
    mysql_.reset();
    kestro::FreeSchema();
}

void TestProject::exec(const QString& sql)
{
    conn_->execute(sql);
}
