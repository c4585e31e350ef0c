#include "platform/sql/Connection.h"

#include <utility>

namespace kestro::sql {

namespace {
TraceHook& traceHook()
{
    static TraceHook hook;
    return hook;
}
} // namespace

TraceHook Connection::setTraceHook(TraceHook hook)
{
    return std::exchange(traceHook(), std::move(hook));
}

void Connection::trace(const QString& sql) const
{
    if (const auto& hook = traceHook())
        hook(*this, sql);
}

void Connection::fail(int code, const QString& message)
{
    lastError_ = Error(code, message);
    throw lastError_;
}

Transaction::~Transaction()
{
    if (done_ || !c_.isOpen())
        return;
    try {
        c_.rollback();
    } catch (const Error&) {
        // The failure that unwinds us matters more; the server drops the
        // transaction with the connection anyway.
    }
}

} // namespace kestro::sql
