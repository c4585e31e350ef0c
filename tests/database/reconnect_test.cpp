// The MySQL connection lost under the routines: killed from a second
// connection, as a server restart or a network timeout would do.
#include "DbFixture.h"

#include "database/CreateTable.h"
#include "database/Lookup.h"
#include "database/SqlExec.h"
#include "database/SqlText.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

using namespace kestro;
using namespace kestro::test;

namespace {

// The runtime uses the MySQL TestDatabase connection. admin is a second connection to the same
// fresh database, used to kill the runtime's session and count rows without going through the
// runtime. The form and button names are the control the error box names.
class ReconnectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        loadEnglish();
        db = std::make_unique<TestDatabase>(true);
        admin = db->fresh().connect();
        db->connection().execute(QStringLiteral("CREATE TABLE items (id INTEGER PRIMARY KEY AUTO_INCREMENT, name TEXT)"));
        form.setObjectName(QStringLiteral("frmItems"));
        // The button is a child of the form, which owns and deletes it.
        button = new QPushButton(&form);
        button->setObjectName(QStringLiteral("bSave"));
    }

    // Ends the runtime's session from the outside.
    void killRuntimeConnection()
    {
        // The runtime asks the server for its own session id, which admin then kills.
        sql::ResultSet rs = db->connection().query(QStringLiteral("SELECT CONNECTION_ID()"));
        ASSERT_TRUE(rs.next());
        admin->execute(QStringLiteral("KILL %1").arg(rs.value(0).toInt64()));
    }

    int rows()
    {
        // Counting through admin leaves the runtime's connection untouched.
        sql::ResultSet rs = admin->query(QStringLiteral("SELECT COUNT(*) FROM items"));
        rs.next();
        return rs.value(0).toInt();
    }

    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<sql::MariaDbConnection> admin;
    QWidget form;
    QPushButton* button = nullptr;
};

// A login of its own that the test can take away.
class TemporaryUser {
public:
    TemporaryUser(sql::MariaDbConnection& admin, const QString& database, const QString& grants)
        : admin_(admin), database_(database), grants_(grants)
    {
        static int counter = 0;
        // The process id plus a static counter keeps names apart between processes and within one
        // run.
        name_ = QStringLiteral("kt_u%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
        create();
    }
    ~TemporaryUser() { drop(); }
    void create()
    {
        // Accounts are made for both host names, so a login through either one finds a matching
        // account.
        for (const char* host : {"127.0.0.1", "localhost"}) {
            admin_.execute(QStringLiteral("CREATE USER '%1'@'%2' IDENTIFIED BY 'pw'").arg(name_, QLatin1String(host)));
            admin_.execute(QStringLiteral("GRANT %1 ON `%2`.* TO '%3'@'%4'").arg(grants_, database_, name_, QLatin1String(host)));
        }
    }
    // IF EXISTS lets the destructor run after a test has already called drop().
    void drop()
    {
        for (const char* host : {"127.0.0.1", "localhost"})
            admin_.execute(QStringLiteral("DROP USER IF EXISTS '%1'@'%2'").arg(name_, QLatin1String(host)));
    }
    // The copied params keep the database and host but log in as this user.
    std::unique_ptr<sql::MariaDbConnection> connect(sql::MySqlConnectParams p)
    {
        p.user = name_;
        p.password = QStringLiteral("pw");
        auto c = std::make_unique<sql::MariaDbConnection>();
        c->open(p);
        return c;
    }

private:
    sql::MariaDbConnection& admin_;
    QString database_, grants_;
    QString name_;
};

} // namespace

TEST_F(ReconnectTest, QueryRunsAgainOnTheNewConnection)
{
    db->connection().execute(QStringLiteral("INSERT INTO items (name) VALUES ('kept')"));
    killRuntimeConnection();
    BoxLog log;
    std::unique_ptr<sql::ResultSet> rs;
    // A SELECT on the killed session reconnects and runs again without any box.
    ASSERT_TRUE(OpenSql(QStringLiteral("SELECT name FROM items"), &form, button, rs));
    ASSERT_TRUE(rs->onRow());
    EXPECT_EQ(rs->value(0).toString(), QStringLiteral("kept"));
    EXPECT_TRUE(log.boxes().isEmpty());
    // SET changes nothing either.
    killRuntimeConnection();
    QString error;
    EXPECT_TRUE(ExecSql(QStringLiteral("SET foreign_key_checks = 1;"), &form, button, error));
    EXPECT_TRUE(error.isEmpty());
}

// An INSERT is not repeated on the new connection. It fails, and the error ends with the
// statement. One box names frmItems.bSave, and the table stays empty.
TEST_F(ReconnectTest, ChangingStatementIsReportedNotRepeated)
{
    killRuntimeConnection();
    BoxLog log({QStringLiteral("no")});
    QString error;
    const QString insert = QStringLiteral("INSERT INTO items (name) VALUES ('once')");
    EXPECT_FALSE(ExecSql(insert, &form, button, error));
    EXPECT_TRUE(error.endsWith(QStringLiteral("   SQL: ") + insert)) << qPrintable(error);
    const QList<QJsonObject> boxes = log.boxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0][u"text"].toString().contains(QStringLiteral("frmItems.bSave")));
    EXPECT_EQ(rows(), 0);

    // The connection was remade: the next statement runs, exactly once.
    EXPECT_TRUE(ExecSql(insert, &form, button, error));
    EXPECT_EQ(rows(), 1);
}

TEST_F(ReconnectTest, InsertIdIsUnknownAfterTheConnectionWasRemade)
{
    ASSERT_TRUE(ExecSql(QStringLiteral("INSERT INTO items (name) VALUES ('a')")));
    EXPECT_EQ(Last_Insert_id(), 1);
    killRuntimeConnection();
    BoxLog log;
    // After the reconnect the last insert id is unknown, -1, and asking shows no box.
    EXPECT_EQ(Last_Insert_id(), -1);
    EXPECT_TRUE(log.boxes().isEmpty());
    ASSERT_TRUE(ExecSql(QStringLiteral("INSERT INTO items (name) VALUES ('b')")));
    EXPECT_EQ(Last_Insert_id(), 2);
}

TEST_F(ReconnectTest, FailedReconnect)
{
    // The runtime is pointed at a temporary login's connection, so dropping that login makes the
    // reconnect fail.
    TemporaryUser user(*admin, db->fresh().name(), QStringLiteral("SELECT, INSERT"));
    auto conn = user.connect(db->fresh().params());
    MySQLConnection = conn.get();
    const auto cut = [&] {
        sql::ResultSet rs = conn->query(QStringLiteral("SELECT CONNECTION_ID()"));
        rs.next();
        admin->execute(QStringLiteral("KILL %1").arg(rs.value(0).toInt64()));
    };
    user.drop();   // the login is gone: connecting again fails

    const QString select = QStringLiteral("SELECT name FROM items");
    cut();
    // What the first failure said, seen from a second killed session.
    QString firstMessage;
    {
        // A second killed session gives the text of the lost-connection error, which the reconnect
        // box below must quote.
        auto probe = db->fresh().connect();
        sql::ResultSet rs = probe->query(QStringLiteral("SELECT CONNECTION_ID()"));
        rs.next();
        admin->execute(QStringLiteral("KILL %1").arg(rs.value(0).toInt64()));
        try {
            probe->query(select);
        } catch (const sql::Error& e) {
            firstMessage = e.message();
        }
    }
    ASSERT_FALSE(firstMessage.isEmpty());

    {
        BoxLog log;
        std::unique_ptr<sql::ResultSet> rs;
        // The box quotes the first failure's message, not the refused login; no result set is
        // handed back.
        EXPECT_FALSE(OpenSql(select, &form, button, rs));
        EXPECT_EQ(rs, nullptr);
        const QList<QJsonObject> boxes = log.boxes();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0][u"caption"].toString(), QStringLiteral("Error"));
        EXPECT_EQ(boxes[0][u"icon"].toString(), QStringLiteral("error"));
        EXPECT_EQ(boxes[0][u"buttons"].toVariant().toStringList(), QStringList({"ok"}));
        EXPECT_EQ(boxes[0][u"text"].toString(),
                  QStringLiteral("Application can not reconnect to MySQL server.\r\rError message: \r") + firstMessage);
    }
    {
        // The connection stays closed; ExecSql without a control shows nothing
        // and leaves ErrorText empty.
        BoxLog log;
        // Preset to "stale" to prove ExecSql clears the error text.
        QString error = QStringLiteral("stale");
        EXPECT_FALSE(ExecSql(select, nullptr, nullptr, error));
        EXPECT_TRUE(error.isEmpty());
        EXPECT_TRUE(log.boxes().isEmpty());
    }
    // The global is restored while conn still exists, since conn is destroyed at the end of the
    // test.
    MySQLConnection = &db->connection();
}

// A connection that a failed reconnect left closed is connected again before
// the next statement of every road, whether it changes data or not: nothing
// ran on it. While the server stays out of reach, each statement makes one
// attempt and shows the reconnect box.
TEST_F(ReconnectTest, AConnectionAFailedReconnectLeftClosedIsConnectedBeforeTheNextStatement)
{
    TemporaryUser user(*admin, db->fresh().name(), QStringLiteral("SELECT, INSERT"));
    auto conn = user.connect(db->fresh().params());
    MySQLConnection = conn.get();
    const QString insert = QStringLiteral("INSERT INTO items (name) VALUES ('saved')");
    const QString select = QStringLiteral("SELECT name FROM items");
    // the session cut and the login gone: the reconnect of a query fails
    const auto lose = [&] {
        sql::ResultSet rs = conn->query(QStringLiteral("SELECT CONNECTION_ID()"));
        rs.next();
        admin->execute(QStringLiteral("KILL %1").arg(rs.value(0).toInt64()));
        user.drop();
        BoxLog log;
        std::unique_ptr<sql::ResultSet> none;
        EXPECT_FALSE(OpenSql(select, &form, button, none));
        ASSERT_FALSE(conn->isOpen());
    };

    lose();
    {
        BoxLog log;
        QString error = QStringLiteral("stale");
        // The save makes one reconnect attempt: the box carries the server's "Access denied" for
        // the dropped login, and the error text is cleared.
        EXPECT_FALSE(ExecSql(insert, &form, button, error));
        EXPECT_TRUE(error.isEmpty());
        const QStringList texts = log.texts();
        ASSERT_EQ(texts.size(), 1);
        EXPECT_TRUE(texts[0].startsWith(QStringLiteral("Application can not reconnect to MySQL server.\r\rError message: \r")));
        EXPECT_TRUE(texts[0].contains(QStringLiteral("Access denied"))) << texts[0].toStdString();
        EXPECT_FALSE(conn->isOpen());
    }

    // Each road is a different entry point that must reconnect the closed connection before its
    // statement.
    const struct {
        const char* road;
        std::function<bool()> run;
    } roads[] = {
        {"a save (ExecSql)", [&] { QString e; return ExecSql(insert, &form, button, e); }},
        {"OpenSql", [&] { std::unique_ptr<sql::ResultSet> rs; return OpenSql(select, &form, button, rs) && rs->onRow(); }},
        {"a report's query", [&] { return OpenReportQuery(select, &form, button) && ReportQueryMySQL->onRow(); }},
        {"a lookup list", [&] {
             LookupItems items;
             FillLookupItems(QStringLiteral("items"), QStringLiteral("name"), items, QStringLiteral("TEXT"), false);
             return items.size() == 2 && items[1].text == QStringLiteral("saved");
         }},
    };
    for (const auto& r : roads) {
        SCOPED_TRACE(r.road);
        // Restoring the login lets this road's reconnect succeed; lose() then closes the
        // connection again for the next road.
        user.create();
        {
            BoxLog log;
            EXPECT_TRUE(r.run());
            EXPECT_TRUE(log.boxes().isEmpty());
        }
        ASSERT_TRUE(conn->isOpen());
        lose();
    }
    // Only the save road inserted, so one row proves no statement ran twice.
    EXPECT_EQ(rows(), 1);
    MySQLConnection = &db->connection();
}

TEST_F(ReconnectTest, GrantsDecideTableCreation)
{
    TMySQLPrivileges p;
    // The test login holds ALL PRIVILEGES in one row: not the two rows looked for.
    EXPECT_FALSE(GetMySQLPrivileges(p));
    EXPECT_TRUE(MayCreateMySQLTables());

    TemporaryUser reader(*admin, db->fresh().name(), QStringLiteral("SELECT, INSERT"));
    auto readerConn = reader.connect(db->fresh().params());
    MySQLConnection = readerConn.get();
    // A login with SELECT and INSERT has USAGE but no CREATE, so creation is refused.
    ASSERT_TRUE(GetMySQLPrivileges(p));
    EXPECT_TRUE(p.test(mpUsage));
    EXPECT_TRUE(p.test(mpSelect));
    EXPECT_TRUE(p.test(mpInsert));
    EXPECT_FALSE(p.test(mpCreate));
    EXPECT_FALSE(MayCreateMySQLTables());

    TemporaryUser creator(*admin, db->fresh().name(), QStringLiteral("SELECT, CREATE, CREATE VIEW, ALTER ROUTINE"));
    auto creatorConn = creator.connect(db->fresh().params());
    MySQLConnection = creatorConn.get();
    // With CREATE granted creation is allowed; CREATE VIEW and ALTER ROUTINE are read as their own
    // flags and do not set ALTER.
    ASSERT_TRUE(GetMySQLPrivileges(p));
    EXPECT_TRUE(p.test(mpCreate));
    EXPECT_TRUE(p.test(mpCreateView));
    EXPECT_TRUE(p.test(mpAlterRoutine));
    EXPECT_FALSE(p.test(mpAlter));
    EXPECT_TRUE(MayCreateMySQLTables());
    MySQLConnection = &db->connection();
}
