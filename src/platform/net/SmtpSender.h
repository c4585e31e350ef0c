#pragma once
// Sends one message over SMTP. The connection starts plain and switches to
// TLS with STARTTLS when the server offers it; with a user name TLS is
// required (a server without STARTTLS is an error), so credentials never
// travel in clear. Every failure is a NetError.

#include "platform/net/CurlSession.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kestro::net {

using SmtpTls = TlsUse;

struct SmtpOptions : ServerOptions {
    SmtpOptions() { port = 25; }
};

// One SMTP session: greeted (with STARTTLS and AUTH as the options say) on
// the first request, every later one on the same connection.
class SmtpConnection {
public:
    explicit SmtpConnection(const ServerOptions& options) : session_({"smtp", "smtps"}, options) {}
    // A NOOP: whether sending would get that far.
    void check();
    void send(const QString& from, const QStringList& recipients, const QByteArray& message);

private:
    CurlSession session_;
};

// One-off forms: a connection of their own.
void checkSmtpServer(const SmtpOptions& options);
void sendMail(const SmtpOptions& options, const QString& from, const QStringList& recipients, const QByteArray& message);

} // namespace kestro::net
