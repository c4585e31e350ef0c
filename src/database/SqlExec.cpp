/*
 * Runs the statements the runtime builds itself, through one failure path. ExecSql, OpenSql and
 * OpenReportQuery each build an SqlSource that names the boxes' owner and label, then pass RunSql
 * a lambda. That lambda fetches the connection through ReadyConnection, which first reconnects a
 * MySQL connection that an earlier failed reconnect left lost. RunSql catches the sql::Error and
 * applies, in order: the script hook, the one reconnect and retry for read-only statements, then
 * ErrorText and the error box. IsRetryableStatement decides whether the retry is allowed.
 */
#include "database/SqlExec.h"
#include "platform/ui/WaitCursor.h"

#include "database/Globals.h"
#include "database/Lang.h"
#include "database/ScriptHook.h"
#include "database/ShellServices.h"
#include "platform/ui/Ui.h"
#include "platform/sql/Connection.h"
#include "platform/sql/MariaDbConnection.h"

#include <QWidget>
#include <optional>

namespace kestro {

namespace {

constexpr QChar CR = u'\r';

QString nameOf(QObject* o)
{
    return o ? o->objectName() : QString();
}

// The window of the form that holds `o` (the object's own window for a widget).
QWidget* windowOf(QObject* o)
{
    // Walks up the parent chain to the first widget and returns its top-level window, so a
    // non-widget object still finds the form that holds it.
    for (; o; o = o->parent())
        if (auto* w = qobject_cast<QWidget*>(o))
            return w->window();
    return nullptr;
}

QWidget* windowOrMain(QObject* o)
{
    QWidget* w = windowOf(o);
    // The main window itself may be null before the shell installs its services, so boxes may end
    // up without an owner.
    return w ? w : shellServices().mainWindow();
}

// A MySQL connection that a failed reconnect left closed.
bool isLost(sql::Connection* connection)
{
    // Only a MariaDB connection can be lost; a null connection or any other kind counts as not
    // lost.
    auto* mysql = dynamic_cast<sql::MariaDbConnection*>(connection);
    return mysql && mysql->isLost();
}

sql::Connection& connection()
{
    return ReadyConnection(currentConnection());
}

void reconnect(sql::Connection* connection)
{
    auto* mysql = dynamic_cast<sql::MariaDbConnection*>(connection);
    // Any other connection cannot be remade. It raises the not-connected error, which RunSql's
    // catch treats as a failed reconnect.
    if (!mysql)
        throw sql::Error(sql::Error::LayerError, FixedText::NotConnected());
    mysql->reconnect();
}

void showReconnectFailure(const SqlSource& source, const QString& firstMessage)
{
    // The box reports the original failure's message, not the message of the reconnect attempt.
    Ui::message(Lang.Error,
                FixedText::CanNotReconnectToMySQL() + CR + CR + Lang.Error_message + QStringLiteral(": ") + CR +
                    firstMessage,
                MsgIcon::Error, MsgOk, source.owner);
}

// ExecSql and OpenReportQuery: the box over the control's window, naming form and control.
SqlSource routineSource(QObject* form, QObject* control)
{
    SqlSource s;
    s.control = control;
    s.owner = windowOrMain(control);
    s.label = SqlSource::componentLabel(form, control);
    return s;
}

using kestro::WaitCursor;

} // namespace

QString SqlSource::componentLabel(QObject* form, QObject* control)
{
    // With a form named frmA and a control named btnB this gives Lang.Component, ": ", CR,
    // "frmA.btnB". A null object contributes an empty name on its side of the dot.
    return Lang.Component + QStringLiteral(": ") + CR + nameOf(form) + u'.' + nameOf(control);
}

QString SqlSource::actionLabel(const QString& prefix, QObject* form)
{
    return prefix + CR + nameOf(form);
}

SqlSource SqlSource::ofControl(QWidget* control)
{
    SqlSource s;
    s.control = control;
    // The control's top-level window serves as both the owner of the boxes and the form named in
    // the label.
    s.owner = control ? control->window() : nullptr;
    s.label = componentLabel(s.owner, control);
    return s;
}

void ShowSqlError(const SqlSource& source, const QString& message, const QString& SQL)
{
    const bool english = source.fixedEnglish;
    const QString text = (english ? QStringLiteral("Error message") : Lang.Error_message) + QStringLiteral(": ") + CR +
                         message + CR + CR + source.label + CR + CR +
                         (english ? QStringLiteral("Display the SQL query for debugging?") : Lang.Display_the_SQL_query_for_debugging);
    const QString caption = english ? QStringLiteral("Error") : Lang.Error;
    // Yes is the default button; answering Yes opens a second box holding only the SQL text, with
    // no caption.
    if (Ui::message(caption, text, MsgIcon::Error, MsgYes | MsgNo, source.owner, MsgYes) == MsgYes)
        Ui::message(QString(), SQL, MsgIcon::None, MsgOk, source.owner);
}

bool RunSql(const SqlSource& source, const QString& SQL, sql::Connection* connection,
            const std::function<void()>& run, QString* ErrorText)
{
    if (ErrorText)
        ErrorText->clear();
    // This is sampled before run because run's ReadyConnection tries to reconnect a lost
    // connection. If the connection is still lost afterwards, that attempt failed and nothing ran.
    const bool wasLost = isLost(connection);
    sql::Error first;
    try {
        run();
        return true;
    } catch (const sql::Error& e) {
        first = e;
    }
    // still lost: the connect before the statement failed, and nothing ran
    const bool notReconnected = wasLost && isLost(connection);

    // When the script reports the error handled, the path ends silently and ErrorText stays empty
    // from the clear above.
    if (source.askScript && CallOnSQLException(source.control, first.message(), SQL))
        return false;

    if (source.reconnect && notReconnected) {
        // that connect was the one attempt
        if (source.reconnectBox)
            showReconnectFailure(source, first.message());
        return false;
    }
    // After a successful reconnect, a statement that may change data falls through to the error
    // report below with the first error. A failed reconnect, or a failed retry, shows only the
    // reconnect box and leaves ErrorText empty.
    if (source.reconnect && sql::Error::isConnectionLostCode(first.code())) {
        try {
            reconnect(connection);
            // A statement that may have changed data before the connection
            // broke is not run again; it is reported as failed below.
            if (IsRetryableStatement(SQL)) {
                run();
                return true;
            }
        } catch (const sql::Error&) {
            if (source.reconnectBox)
                showReconnectFailure(source, first.message());
            return false;
        }
    }

    if (ErrorText)
        *ErrorText = first.message() + FixedText::ErrorTextSql() + SQL;
    // quietMessage suppresses only the box; ErrorText is still filled in.
    if (source.errorBox && (source.quietMessage.isEmpty() || first.message() != source.quietMessage))
        ShowSqlError(source, first.message(), SQL);
    return false;
}

bool IsRetryableStatement(const QString& SQL)
{
    // The first word, after blanks, comments and opening parentheses.
    qsizetype i = 0;
    const qsizetype n = SQL.size();
    for (;;) {
        while (i < n && (SQL[i].isSpace() || SQL[i] == u'('))
            ++i;
        // A line comment runs up to the newline; the next pass skips that newline as a blank.
        if (SQL.mid(i, 2) == QStringLiteral("--") || (i < n && SQL[i] == u'#')) {
            while (i < n && SQL[i] != u'\n')
                ++i;
        } else if (SQL.mid(i, 2) == QStringLiteral("/*")) {
            const qsizetype end = SQL.indexOf(QStringLiteral("*/"), i + 2);
            // An unclosed block comment consumes the rest of the text, so the word is empty and
            // the statement is not retried.
            i = end < 0 ? n : end + 2;
        } else {
            break;
        }
    }
    qsizetype j = i;
    while (j < n && SQL[j].isLetter())
        ++j;
    // Only letters form the word, compared without case: "Select" is retried, while "INSERT" or
    // "WITH" are not.
    const QString word = SQL.mid(i, j - i).toUpper();
    return word == QStringLiteral("SELECT") || word == QStringLiteral("SHOW") || word == QStringLiteral("SET");
}

sql::Connection& ReadyConnection(sql::Connection* connection)
{
    if (isLost(connection))
        reconnect(connection);
    // Reached after any reconnect; a null or still-closed connection raises here.
    if (!connection || !connection->isOpen())
        throw sql::Error(sql::Error::LayerError, FixedText::NotConnected());
    return *connection;
}

bool ExecSql(const QString& SQL, QObject* Form, QObject* Control, QString& ErrorText, const sql::Params* Params)
{
    SqlSource source = routineSource(Form, Control);
    // The error box needs both a form and a control; the reconnect box needs only the control.
    source.errorBox = Form && Control;
    source.reconnectBox = Control != nullptr;
    return RunSql(source, SQL, currentConnection(), [&] {
        if (Params && !Params->isEmpty())
            connection().execute(SQL, *Params);
        else
            connection().execute(SQL);
    }, &ErrorText);
}

bool ExecSql(const QString& SQL, QObject* Form, QObject* Control)
{
    QString ignored;
    return ExecSql(SQL, Form, Control, ignored);
}

bool OpenSql(const QString& SQL, QObject* Form, QObject* Control, std::unique_ptr<sql::ResultSet>& DataSet)
{
    DataSet.reset();
    SqlSource source;
    source.control = Control;
    // The owner is the control's window, else the form's window, else the main window.
    source.owner = Control ? windowOf(Control) : Form ? windowOf(Form) : shellServices().mainWindow();
    // Without both a form and a control the label stays empty.
    if (Form && Control)
        source.label = SqlSource::componentLabel(Form, Control);
    return RunSql(source, SQL, currentConnection(), [&] {
        auto rs = std::make_unique<sql::ResultSet>(connection().query(SQL));
        // The result is positioned on its first row before it is handed over. DataSet is assigned
        // only on success, so a failure leaves it null from the reset above.
        rs->next();
        DataSet = std::move(rs);
    });
}

bool OpenReportQuery(const QString& SQL, QObject* Form, QObject* Control)
{
    return RunSql(routineSource(Form, Control), SQL, currentConnection(), [&] {
        sql::Connection& c = connection();
        // Only an SQLite read shows the hourglass, as the tree's does.
        std::optional<WaitCursor> wait;
        // The optional's destructor restores the cursor when the lambda ends, including when the
        // query throws.
        if (c.kind() == sql::Kind::SQLite)
            wait.emplace();
        auto rs = std::make_shared<sql::ResultSet>(c.query(SQL));
        rs->next();
        currentReportRows() = std::move(rs);
    });
}

} // namespace kestro
