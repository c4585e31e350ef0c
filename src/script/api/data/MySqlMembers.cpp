/*
 * Implements TMyQuery and registers the script members of the MySQL connection and query classes.
 * A query keeps its statement lines in its own string list, handed to scripts as a TStringList
 * handle, its parameters in a child TParams, and a guarded pointer to its connection; Execute
 * builds a ScriptDataSet from all three. The First, Next, Last, Eof and FieldByName members read
 * rows through dataSetOf, so they also serve data sets that SQLQuery registers under TMyQuery.
 * Members find their object with self<T>, which fails the script call with the handle table's
 * lookup error, and objects made by Create are held until the engine is cleared.
 */
#include "script/api/data/MySqlMembers.h"

#include "database/DataComponents.h"
#include "platform/pascal/Held.h"
#include "platform/pascal/stdlib/LibraryUtil.h"
#include "platform/sql/Error.h"
#include "script/api/Members.h"
#include "script/api/data/DataSetMembers.h"

#include <QWidget>

using namespace kestro;

// The parameter list is a child of the query, so it is deleted with the query, and its script Free
// leaves it alone because it has a parent.
TMyQuery::TMyQuery(QObject* owner) : QObject(owner), params_(new TParams(this)) {}

TMyQuery::~TMyQuery()
{
    // The lines' handle points at a member of this object, so it is released here.
    if (linesHandle_) HandleTable::instance().release(linesHandle_);
}

// The QPointer turns null once the connection object is deleted.
QObject* TMyQuery::Connection() const { return connection_.data(); }

// An object that is not a TMyConnection leaves the query without a connection.
void TMyQuery::setConnection(QObject* connection) { connection_ = qobject_cast<TMyConnection*>(connection); }

qint64 TMyQuery::sqlHandle()
{
    // A handle that is missing or no longer alive is registered anew; otherwise the same handle is
    // handed out again.
    if (!linesHandle_ || !HandleTable::instance().isAlive(linesHandle_))
        linesHandle_ = HandleTable::instance().add(&lines_, QStringLiteral("TStringList"));
    return linesHandle_;
}

void TMyQuery::assignSql(qint64 list)
{
    const QString cls = QStringLiteral("TStrings");
    auto* from = pascal::lib::object<pascal::lib::StringList>(Handle(list), cls);
    // Assigning the query's own list skips the copy; the objects are then reset to one zero handle
    // per line, so 3 lines give 3 zeros.
    if (from != &lines_) lines_.lines = from->lines;
    lines_.objects = QVector<Handle>(lines_.lines.size(), 0);
}

QObject* TMyQuery::Params() { return params_; }

void TMyQuery::Execute()
{
    if (!connection_) pascal::lib::fail(QStringLiteral("EDatabaseError"), QStringLiteral("Connection is not defined"));
    rows_.reset();   // its fields go before the new ones come
    try {
        // Binds the parameters and runs the joined lines on the connection's sql::Connection.
        rows_ = std::make_unique<api::ScriptDataSet>(connection_->connection(), sqlText(), params_->binds());
    } catch (const sql::Error& e) {
        // After a failure rows_ stays empty, so dataSet() then reports a closed dataset.
        pascal::lib::fail(QStringLiteral("EDatabaseError"), e.message());
    }
}

api::ScriptDataSet* TMyQuery::dataSet()
{
    if (!rows_) pascal::lib::fail(QStringLiteral("EDatabaseError"), QStringLiteral("Cannot perform this operation on a closed dataset"));
    return rows_.get();
}

namespace kestro::api {

namespace {

[[noreturn]] void databaseError(const sql::Error& e) { pascal::lib::fail(QStringLiteral("EDatabaseError"), e.message()); }

template <class T>
T* self(const ApiCall& c)
{
    // Matches on the call's object; when the lookup gives no reason, a fixed text naming the
    // expected class is used.
    if (auto* o = qobject_cast<T*>(c.object)) return o;
    const QString cls = QString::fromLatin1(T::staticMetaObject.className());
    const QString why = HandleTable::instance().lookupError(c.instance, cls);
    pascal::lib::fail(QStringLiteral("Exception"), why.isEmpty() ? QStringLiteral("The object is no %1 component").arg(cls) : why);
}

// The owner may be null when argument 0 names no object.
QObject* ownerArg(const ApiCall& c) { return HandleTable::instance().object(c.arg(0).toHandle()); }

void release(ApiCall& c) { delete c.object; }

// what the script never frees is closed when its engine is cleared
Variant heldObject(QObject* o) { return Variant::object(pascal::holdUntilCleared(HandleTable::instance().add(o))); }

// The owner becomes the connection's QObject parent.
void connectionCreate(ApiCall& c) { c.result = heldObject(new TMyConnection(ownerArg(c))); }
template <void (TMyConnection::*F)()>
void connectionDo(ApiCall& c)
{
    // Database errors from Connect and Disconnect reach the script as EDatabaseError.
    try {
        (self<TMyConnection>(c)->*F)();
    } catch (const sql::Error& e) {
        databaseError(e);
    }
}
void execSql(ApiCall& c)
{
    try {
        self<TMyConnection>(c)->ExecSQL(c.arg(0).toString());
    } catch (const sql::Error& e) {
        databaseError(e);
    }
}
void connected(ApiCall& c) { c.result = Variant(self<TMyConnection>(c)->Connected()); }
void setConnected(ApiCall& c)
{
    try {
        self<TMyConnection>(c)->setConnected(c.arg(0).toBool());
    } catch (const sql::Error& e) {
        databaseError(e);
    }
}
void loginPrompt(ApiCall& c) { c.result = Variant(self<TMyConnection>(c)->LoginPrompt); }
void setLoginPrompt(ApiCall& c) { self<TMyConnection>(c)->LoginPrompt = c.arg(0).toBool(); }

void queryCreate(ApiCall& c) { c.result = heldObject(new TMyQuery(ownerArg(c))); }
void execute(ApiCall& c) { self<TMyQuery>(c)->Execute(); }
// also the data sets the database functions hand out under this class
void first(ApiCall& c) { dataSetOf(c.instance)->first(); }
void next(ApiCall& c) { dataSetOf(c.instance)->next(); }
void last(ApiCall& c) { dataSetOf(c.instance)->last(); }
void eof(ApiCall& c) { c.result = Variant(dataSetOf(c.instance)->eof()); }
void fieldByName(ApiCall& c)
{
    ScriptDataSet* ds = dataSetOf(c.instance);
    const QString name = c.arg(0).toString();
    // An unknown field name fails with EDatabaseError; a known one returns the data set's handle
    // for that column.
    const int i = ds->columnIndex(name);
    if (i < 0) pascal::lib::fail(QStringLiteral("EDatabaseError"), QStringLiteral("Field '%1' not found").arg(name));
    c.result = Variant::object(ds->fieldHandle(i));
}
// Each read registers the connection in the table and returns its handle.
void queryConnection(ApiCall& c) { c.result = Variant::object(HandleTable::instance().add(self<TMyQuery>(c)->Connection())); }
// An argument that is not a TMyConnection leaves the query without a connection.
void setQueryConnection(ApiCall& c) { self<TMyQuery>(c)->setConnection(HandleTable::instance().object(c.arg(0).toHandle())); }
void sql(ApiCall& c) { c.result = Variant::object(Handle(self<TMyQuery>(c)->sqlHandle())); }

} // namespace

void myConnectionMembers(Members& c)
{
    c.constructor("constructor Create(AOwner:TComponent)", connectionCreate);
    c.method("procedure Free", release);
    c.method("procedure Connect", connectionDo<&TMyConnection::Connect>);
    c.method("procedure Disconnect", connectionDo<&TMyConnection::Disconnect>);
    c.method("procedure ExecSQL(const SQL: string)", execSql);
    c.property("Connected", "boolean", connected, setConnected);
    c.property("LoginPromt", "boolean", loginPrompt, setLoginPrompt);
}

void myQueryMembers(Members& c)
{
    c.constructor("constructor Create(AOwner:TComponent)", queryCreate);
    c.method("procedure Free", release);
    c.method("procedure Execute", execute);
    c.method("procedure Next", next);
    c.method("procedure First", first);
    c.method("procedure Last", last);
    c.method("function FieldByName(const FielName: string): TField", fieldByName);
    c.readOnly("Eof", "boolean", eof);
    c.property("Connection", "TCustomMyConnection", queryConnection, setQueryConnection);
    c.readOnly("SQL", "TStrings", sql);
}

void addMainWindowQuery(QWidget* mainWindow)
{
    const QString name = QStringLiteral("MySQLQuery");
    // Does nothing without a window or when a direct child named MySQLQuery already exists.
    if (!mainWindow || mainWindow->findChild<TMyQuery*>(name, Qt::FindDirectChildrenOnly)) return;
    auto* q = new TMyQuery(mainWindow);
    q->setObjectName(name);
    // The connection is looked up among direct children named MySQLConnection; when there is none,
    // the query has no connection.
    q->setConnection(mainWindow->findChild<TMyConnection*>(QStringLiteral("MySQLConnection"), Qt::FindDirectChildrenOnly));
}

} // namespace kestro::api
