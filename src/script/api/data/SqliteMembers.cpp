/*
 * Serves the one script member of the SQLite connection, Execute. It checks that the call's object
 * is a TSQLConnection and that the optional Params handle is a TParams. It then forwards the SQL
 * text and parameters and returns the connection's integer result. A database error is rethrown to
 * the script as EDatabaseError.
 */
#include "script/api/data/SqliteMembers.h"

#include "database/DataComponents.h"
#include "platform/pascal/stdlib/LibraryUtil.h"
#include "platform/sql/Error.h"
#include "script/api/Members.h"

namespace kestro::api {

namespace {

void execute(ApiCall& c)
{
    auto* connection = qobject_cast<TSQLConnection*>(c.object);
    if (!connection) pascal::lib::fail(QStringLiteral("Exception"), HandleTable::instance().lookupError(c.instance, QStringLiteral("TSQLConnection")));
    const Handle list = c.arg(1).toHandle();
    const auto* params = qobject_cast<TParams*>(HandleTable::instance().object(list));
    // A zero Params handle passes null parameters. A non-zero handle must name a TParams.
    if (list && !params) pascal::lib::fail(QStringLiteral("Exception"), HandleTable::instance().lookupError(list, QStringLiteral("TParams")));
    try {
        c.result = Variant(connection->Execute(c.arg(0).toString(), params));
    } catch (const sql::Error& e) {
        pascal::lib::fail(QStringLiteral("EDatabaseError"), e.message());
    }
}

} // namespace

void sqlConnectionMembers(Members& c) { c.method("function Execute(const SQL: string; Params: TParams): Integer", execute); }

} // namespace kestro::api
