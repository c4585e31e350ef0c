// SendMail: one message over SMTP, built and sent by the network layer.

#include "script/api/net/NetFunctions.h"

#include "platform/net/HttpComponents.h"
#include "platform/net/MailMessage.h"
#include "platform/net/NetError.h"
#include "platform/net/SmtpSender.h"
#include "platform/pascal/stdlib/LibraryUtil.h"
#include "script/api/files/ScriptPath.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace kestro::api {

namespace {

using pascal::lib::int32;
using pascal::lib::text;

// Cut at every ";" keeping the parts with an "@"; without a ";" the one
// recipient as given.
QStringList recipientsOf(const QString& recipient)
{
    // Without a ";" the whole string is the one recipient, even if it has no "@" or is empty.
    if (!recipient.contains(u';')) return {recipient.trimmed()};
    QStringList out;
    // For example, "a@x; b@y;" splits into "a@x", " b@y" and "". The empty last part has no "@"
    // and is dropped, giving {"a@x", "b@y"}.
    for (const QString& part : recipient.split(u';'))
        if (part.contains(u'@')) out.append(part.trimmed());
    return out;
}

} // namespace

Variant sendMail(VariantArray& a)
{
    net::MailMessage m;
    m.from = text(a, 4).trimmed();
    m.to = recipientsOf(text(a, 5));
    m.subject = text(a, 6).trimmed();
    m.body = text(a, 7);
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text(a, 8).split(lineBreak);
    // The argument holds one path per line. A trailing line break leaves an empty last entry,
    // which is removed, so "c:/a.txt\r\n" counts as one line.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    // mixed is decided by the line count before any path is checked.
    m.mixed = !lines.isEmpty();
    for (const QString& line : lines) {
        // A line with no local path, an empty path, or a path that is not an existing regular file
        // is skipped without error.
        const std::optional<QString> path = localPath(line);
        if (path && !path->isEmpty() && QFileInfo(*path).isFile()) m.attachments.append({*path, {}});
    }

    net::SmtpOptions o;
    o.host = text(a, 0).trimmed();
    o.userName = text(a, 1);
    o.password = text(a, 2);
    o.port = int32(a, 3);
    o.tls = {true, TIdSSLIOHandlerSocketOpenSSL::configuredCaFile(), {}};
    try {
        // A LocalIoError, for example an unreadable attachment while the message is being built,
        // becomes a script "Exception".
        net::sendMail(o, m.from, m.to, m.build());
    } catch (const net::NetError& e) {
        raiseNetError(e);
    } catch (const net::LocalIoError& e) {
        throw pascal::ScriptError(QStringLiteral("Exception"), e.message);
    }
    // Failures are raised, never returned as False.
    return Variant(true);
}

} // namespace kestro::api
