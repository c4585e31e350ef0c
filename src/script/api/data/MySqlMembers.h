#pragma once
// The MySQL query component scripts use (TMyQuery) and the members of the
// MySQL connection and query classes.

#include "platform/handles/HandleTable.h"
#include "platform/pascal/stdlib/StringList.h"

#include <QObject>
#include <QPointer>

#include <memory>

class TMyConnection;
class TParams;
class QWidget;

namespace kestro::api {
class Members;
class ScriptDataSet;
void myConnectionMembers(Members& c);
void myQueryMembers(Members& c);
// The main window's query on its MySQL connection, made once.
void addMainWindowQuery(QWidget* mainWindow);
} // namespace kestro::api

// A statement on a MySQL connection; after Execute its rows are a data set.
class TMyQuery : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* Connection READ Connection WRITE setConnection)
    Q_PROPERTY(qint64 SQL READ sqlHandle WRITE assignSql)
    Q_PROPERTY(QObject* Params READ Params)
public:
    explicit TMyQuery(QObject* owner = nullptr);
    ~TMyQuery() override;

    QObject* Connection() const;
    void setConnection(QObject* connection);
    // The statement lines as the script's string list; assigning a list copies its lines.
    qint64 sqlHandle();
    void assignSql(qint64 list);
    QString sqlText() const { return lines_.text(); }
    QObject* Params();

    // Runs the statement with the parameters bound; a statement with rows
    // leaves them open as the data set.
    void Execute();
    // The rows of the last Execute; a script error when there are none.
    kestro::api::ScriptDataSet* dataSet();

private:
    QPointer<TMyConnection> connection_;
    kestro::pascal::lib::StringList lines_;
    kestro::Handle linesHandle_ = 0;
    TParams* params_;
    std::unique_ptr<kestro::api::ScriptDataSet> rows_;
};
