/*
 * Keeps one easy handle per server session and reuses it across requests. Each exchange calls
 * request() to reset and configure the handle (the caller may add options to the returned handle),
 * then perform() to run it. Reply lines from the header callback are collected into lines_, and
 * the byte strings handed to the handle are kept alive in keep_ until the next request. When a
 * transfer fails, the server's last refusal line is appended to the error message.
 */
#include "platform/net/CurlSession.h"

#include "platform/net/Curl.h"
#include "platform/net/ExchangeLimits.h"
#include "platform/net/NetError.h"

#include <exception>

namespace kestro::net {

namespace {

// Returning less than n makes the library abort the transfer. The running total is checked against
// the memory bound, which records its refusal in lines->refused. Trimming removes the line ending.
size_t collectLines(char* data, size_t size, size_t count, void* p)
{
    auto* lines = static_cast<CurlSession::Lines*>(p);
    const size_t n = size * count;
    // a server that never ends its reply is held to the bound of memory
    if (!ExchangeWatch::fits(lines->bytes + qint64(n), false, lines->refused)) return 0;
    lines->bytes += qint64(n);
    lines->list.append(QByteArray(data, qsizetype(n)).trimmed());
    return n;
}

// Claims every byte, so the transfer goes on without keeping the body.
size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

// Implicit and Required modes demand TLS. Explicit mode demands it only when a named,
// non-anonymous login would be sent; otherwise it tries TLS and falls back to plain.
long sslUse(const ServerOptions& o)
{
    switch (o.tlsMode) {
    case TlsUse::None: return CURLUSESSL_NONE;
    case TlsUse::Required: case TlsUse::Implicit: return CURLUSESSL_ALL;
    case TlsUse::Explicit: break;
    }
    return o.userName.isEmpty() || o.anonymous ? CURLUSESSL_TRY : CURLUSESSL_ALL;
}

} // namespace

CurlSession::CurlSession(Scheme scheme, const ServerOptions& options) : scheme_(scheme), options_(options)
{
    if (options_.host.trimmed().isEmpty()) throw NetError{QStringLiteral("No server given")};
    handle_ = curl().init();
    if (!handle_) throw NetError{QStringLiteral("Out of memory")};
}

CurlSession::~CurlSession()
{
    if (handle_) curl().cleanup(handle_);
}

void* CurlSession::request(const QByteArray& path)
{
    const Curl& c = curl();
    CURL* h = handle_;
    // a reset keeps the open connection
    c.reset(h);
    // Cleared only after the reset, once the handle no longer points at the old strings.
    keep_.clear();
    lines_ = Lines{};
    const QString host = options_.host.trimmed();
    // an IPv6 literal needs its brackets in the URL
    const QString hostPart = host.contains(u':') && !host.startsWith(u'[') ? u'[' + host + u']' : host;
    const char* s = options_.tlsMode == TlsUse::Implicit ? scheme_.implicit : scheme_.plain;
    keep_ << QStringLiteral("%1://%2:%3").arg(QLatin1String(s), hostPart).arg(options_.port).toUtf8() + path;
    c.setopt(h, CURLOPT_URL, keep_.last().constData());
    // Limits the handle to this scheme's plain and implicit-TLS protocols.
    keep_ << QByteArray(scheme_.plain) + ',' + scheme_.implicit;
    c.setopt(h, CURLOPT_PROTOCOLS_STR, keep_.last().constData());
    c.setopt(h, CURLOPT_USE_SSL, sslUse(options_));
    options_.tls.apply(h);
    if (!options_.userName.isEmpty()) {
        keep_ << options_.userName.toUtf8() << options_.password.toUtf8();
        c.setopt(h, CURLOPT_USERNAME, keep_[keep_.size() - 2].constData());
        c.setopt(h, CURLOPT_PASSWORD, keep_.last().constData());
    }
    c.setopt(h, CURLOPT_HEADERFUNCTION, &collectLines);
    c.setopt(h, CURLOPT_HEADERDATA, &lines_);
    // a reply body is not wanted unless the request takes it
    c.setopt(h, CURLOPT_WRITEFUNCTION, &discard);
    return h;
}

// A refusal stored by collectLines replaces the library's error. A last line starting with "-ERR",
// 4 or 5 is appended, cut to 200 bytes. The bare throw rethrows e with its changed message. From
// the second perform on, any new connection marks the session as reconnected.
QList<QByteArray> CurlSession::perform()
{
    try {
        performTransfer(handle_, options_.connectTimeoutMs, options_.readTimeoutMs);
    } catch (NetError& e) {
        if (lines_.refused) std::rethrow_exception(lines_.refused);
        // the server's own word on what it refused
        const QByteArray last = lines_.list.isEmpty() ? QByteArray() : lines_.list.last();
        if (last.startsWith("-ERR") || last.startsWith('4') || last.startsWith('5'))
            e.message += QStringLiteral(" (%1)").arg(QString::fromUtf8(last.left(200)));
        throw;
    }
    long connects = 0;
    curl().getinfo(handle_, CURLINFO_NUM_CONNECTS, &connects);
    reconnected_ = performed_ && connects > 0;
    performed_ = true;
    return lines_.list;
}

// Searches from the newest line and returns the last one starting with code, or empty when none
// does.
QByteArray lastReply(const QList<QByteArray>& lines, const QByteArray& code)
{
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        if (it->startsWith(code)) return *it;
    return {};
}

} // namespace kestro::net
