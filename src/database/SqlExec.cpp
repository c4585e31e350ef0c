#include "database/SqlExec.h"
#include "platform/core/WaitCursor.h"

#include "database/Globals.h"
#include "database/Lang.h"
#include "database/ScriptHook.h"
#include "database/ShellServices.h"
#include "platform/core/Ui.h"
#include "platform/sql/Connection.h"
#include "platform/sql/MariaDbConnection.h"

#include <QGuiApplication>
#include <QWidget>

namespace kestro {

namespace {

constexpr QChar CR = u'\r';

enum class Routine { Exec, Open, Report };

struct Call {
    Routine routine;
    const QString& sql;
    QObject* form;
    QObject* control;
};

QString nameOf(QObject* o)
{
    return o ? o->objectName() : QString();
}

// The window of the form that holds `o` (the object's own window for a widget).
QWidget* windowOf(QObject* o)
{
    for (; o; o = o->parent())
        if (auto* w = qobject_cast<QWidget*>(o))
            return w->window();
    return nullptr;
}

QWidget* boxOwner(const Call& c)
{
    if (c.routine == Routine::Open) {
        if (c.control)
            return windowOf(c.control);
        if (c.form)
            return windowOf(c.form);
        return shellServices().mainWindow();
    }
    QWidget* owner = windowOf(c.control);
    return owner ? owner : shellServices().mainWindow();
}

constexpr int kServerGoneAway = 2006;

sql::Connection& connection()
{
    sql::Connection* c = currentConnection();
    if (!c)
        throw sql::Error(sql::Error::LayerError, QStringLiteral("The database is not connected."));
    // A MySQL connection closed by an earlier failed reconnect gets another try.
    if (!c->isOpen())
        throw sql::Error(IsMySQL ? kServerGoneAway : sql::Error::LayerError,
                         QStringLiteral("The database is not connected."));
    return *c;
}

void reconnectMySQL()
{
    auto* mysql = dynamic_cast<sql::MariaDbConnection*>(MySQLConnection);
    if (!mysql)
        throw sql::Error(sql::Error::LayerError, QStringLiteral("The database is not connected."));
    mysql->reconnect();
}

void showErrorBox(const Call& c, const QString& message)
{
    QString component;
    if (c.routine != Routine::Open || (c.form && c.control))
        component = Lang.Component + QStringLiteral(": ") + CR + nameOf(c.form) + u'.' + nameOf(c.control);
    const QString text = Lang.Error_message + QStringLiteral(": ") + CR + message + CR + CR + component + CR + CR +
                         Lang.Display_the_SQL_query_for_debugging;
    QWidget* owner = boxOwner(c);
    if (Ui::message(Lang.Error, text, MsgIcon::Error, MsgYes | MsgNo, owner, MsgYes) == MsgYes)
        Ui::message(QGuiApplication::applicationDisplayName(), c.sql, MsgIcon::None, MsgOk, owner);
}

void showReconnectFailure(const Call& c, const QString& firstMessage)
{
    Ui::message(Lang.Error,
                QStringLiteral("Application can not reconnect to MySQL server.") + CR + CR + Lang.Error_message +
                    QStringLiteral(": ") + CR + firstMessage,
                MsgIcon::Error, MsgOk, boxOwner(c));
}

// Runs `run` and, when it raises a database error, takes the failure path.
template <class Run>
bool runStatement(const Call& c, QString* errorText, Run&& run)
{
    if (errorText)
        errorText->clear();
    sql::Error first;
    try {
        run();
        return true;
    } catch (const sql::Error& e) {
        first = e;
    }

    if (CallOnSQLException(c.control, first.message(), c.sql))
        return false;

    if (IsMySQL && sql::Error::isConnectionLostCode(first.code())) {
        try {
            reconnectMySQL();
            // A statement that may have changed data before the connection
            // broke is not run again; it is reported as failed below.
            if (IsRetryableStatement(c.sql)) {
                run();
                return true;
            }
        } catch (const sql::Error&) {
            if (c.routine != Routine::Exec || c.control)
                showReconnectFailure(c, first.message());
            return false;
        }
    }

    if (c.routine == Routine::Exec) {
        if (errorText)
            *errorText = first.message() + QStringLiteral("   SQL: ") + c.sql;
        if (c.form && c.control)
            showErrorBox(c, first.message());
    } else {
        showErrorBox(c, first.message());
    }
    return false;
}

using kestro::WaitCursor;

} // namespace

bool IsRetryableStatement(const QString& SQL)
{
    // The first word, after blanks, comments and opening parentheses.
    qsizetype i = 0;
    const qsizetype n = SQL.size();
    for (;;) {
        while (i < n && (SQL[i].isSpace() || SQL[i] == u'('))
            ++i;
        if (SQL.mid(i, 2) == QStringLiteral("--") || (i < n && SQL[i] == u'#')) {
            while (i < n && SQL[i] != u'\n')
                ++i;
        } else if (SQL.mid(i, 2) == QStringLiteral("/*")) {
            const qsizetype end = SQL.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else {
            break;
        }
    }
    qsizetype j = i;
    while (j < n && SQL[j].isLetter())
        ++j;
    const QString word = SQL.mid(i, j - i).toUpper();
    return word == QStringLiteral("SELECT") || word == QStringLiteral("SHOW") || word == QStringLiteral("SET");
}

bool ExecSql(const QString& SQL, QObject* Form, QObject* Control, QString& ErrorText, const sql::Params* Params)
{
    const Call c{Routine::Exec, SQL, Form, Control};
    return runStatement(c, &ErrorText, [&] {
        if (Params && !Params->isEmpty())
            connection().execute(SQL, *Params);
        else
            connection().execute(SQL);
    });
}

bool ExecSql(const QString& SQL, QObject* Form, QObject* Control)
{
    QString ignored;
    return ExecSql(SQL, Form, Control, ignored);
}

bool OpenSql(const QString& SQL, QObject* Form, QObject* Control, std::unique_ptr<sql::ResultSet>& DataSet)
{
    DataSet.reset();
    const Call c{Routine::Open, SQL, Form, Control};
    return runStatement(c, nullptr, [&] {
        auto rs = std::make_unique<sql::ResultSet>(connection().query(SQL));
        rs->next();
        DataSet = std::move(rs);
    });
}

bool OpenReportQuery(const QString& SQL, QObject* Form, QObject* Control)
{
    const Call c{Routine::Report, SQL, Form, Control};
    return runStatement(c, nullptr, [&] {
        if (IsMySQL) {
            auto rs = std::make_shared<sql::ResultSet>(connection().query(SQL));
            rs->next();
            ReportQueryMySQL = std::move(rs);
        } else {
            WaitCursor wait;
            auto rs = std::make_shared<sql::ResultSet>(connection().query(SQL));
            rs->next();
            ReportDataSetSQLite = std::move(rs);
        }
    });
}

} // namespace kestro
