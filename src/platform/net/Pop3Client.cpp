/*
 * Drives a POP3 session through CurlSession, each call one curl request whose verb and message
 * number go into the request options and URL. Single-line replies are read with lastReply and
 * split into fields; RETR and TOP bodies are gathered by a write callback that stops at the memory
 * bound. A DELE sets a flag that every later request checks against a reconnection, so deletions
 * lost with an old connection surface as a NetError.
 */
#include "platform/net/Pop3Client.h"

#include "platform/net/Curl.h"
#include "platform/net/ExchangeLimits.h"
#include "platform/net/NetError.h"

#include <exception>

namespace kestro::net {

namespace {

struct Body {
    QByteArray* bytes;
    std::exception_ptr refused; // larger than the bound of memory
};

// Returning 0 instead of n makes curl abort the transfer; the reason kept in `refused` is rethrown
// by command.
size_t collect(char* data, size_t size, size_t count, void* p)
{
    auto* body = static_cast<Body*>(p);
    const size_t n = size * count;
    if (!ExchangeWatch::fits(body->bytes->size() + qint64(n), false, body->refused)) return 0;
    body->bytes->append(data, qsizetype(n));
    return n;
}

void checkNumber(int number)
{
    if (number < 1) throw NetError{QStringLiteral("Invalid message number %1").arg(number)};
}

// "+OK a b ..." → the field at `index` (0: the first after +OK).
QByteArray field(const QByteArray& reply, int index)
{
    // "+OK 3 1205" splits into +OK, 3 and 1205, so index 1 gives "1205"; a missing field gives an
    // empty array, which converts to 0.
    const QList<QByteArray> parts = reply.simplified().split(' ');
    return index + 1 < parts.size() ? parts[index + 1] : QByteArray();
}

} // namespace

Pop3Connection::~Pop3Connection() = default;

QList<QByteArray> Pop3Connection::command(const QByteArray& verb, int number, bool withBody, QByteArray* body)
{
    // the number travels in the URL ("/3"): curl appends it to the verb
    CURL* h = session_.request(number > 0 ? '/' + QByteArray::number(number) : QByteArray("/"));
    const Curl& c = curl();
    if (!verb.isEmpty()) c.setopt(h, CURLOPT_CUSTOMREQUEST, verb.constData());
    Body collected{body};
    if (withBody) {
        c.setopt(h, CURLOPT_WRITEFUNCTION, &collect);
        c.setopt(h, CURLOPT_WRITEDATA, &collected);
    } else {
        c.setopt(h, CURLOPT_NOBODY, 1L);
    }
    QList<QByteArray> lines;
    try {
        lines = session_.perform();
    } catch (const NetError&) {
        // When the write callback refused the body, curl's own failure is replaced by the
        // exception it kept.
        if (collected.refused) std::rethrow_exception(collected.refused);
        throw;
    }
    if (session_.reconnected() && flagged_) {
        // The flag is cleared before throwing, so the loss is reported once.
        flagged_ = false;
        // the old session ended without our QUIT, or with one we did not check
        throw NetError{QStringLiteral("The connection to the mail server was renewed; the messages marked for deletion may not have been deleted")};
    }
    return lines;
}

void Pop3Connection::connect() { command("NOOP", 0, false); }

int Pop3Connection::messageCount() { return field(lastReply(command("STAT", 0, false), "+OK"), 0).toInt(); }

qint64 Pop3Connection::messageSize(int number)
{
    checkNumber(number);
    return field(lastReply(command("LIST", number, false), "+OK"), 1).toLongLong();
}

QByteArray Pop3Connection::retrieve(int number)
{
    checkNumber(number);
    QByteArray body;
    // An empty verb with a number in the URL leaves curl's default, which retrieves that message
    // (RETR).
    command({}, number, true, &body);
    return body;
}

QByteArray Pop3Connection::retrieveHeader(int number)
{
    checkNumber(number);
    QByteArray body;
    // The number and the line count ride in the verb with the URL left at "/", since a number in
    // the URL would be appended after "0".
    command("TOP " + QByteArray::number(number) + " 0", 0, true, &body);
    return body;
}

QString Pop3Connection::uid(int number)
{
    checkNumber(number);
    return QString::fromLatin1(field(lastReply(command("UIDL", number, false), "+OK"), 1));
}

void Pop3Connection::flagDeleted(int number)
{
    checkNumber(number);
    command("DELE", number, false);
    flagged_ = true;
}

void Pop3Connection::quit()
{
    // still the same connection? then curl's QUIT on clean-up commits
    if (flagged_) command("NOOP", 0, false);
    flagged_ = false;
}

} // namespace kestro::net
