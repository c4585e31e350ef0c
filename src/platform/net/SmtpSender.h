#pragma once
// Sends one message over SMTP. The connection starts plain and switches to
// TLS with STARTTLS when the server offers it; with a user name TLS is
// required (a server without STARTTLS is an error), so credentials never
// travel in clear. Every failure is a NetError.

#include "platform/net/TlsOptions.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kestro::net {

enum class SmtpTls {
    Explicit, // STARTTLS when offered; required with a user name
    Required, // STARTTLS always required
    None,     // clear text, the script's explicit choice
    Implicit, // TLS from the first byte
};

struct SmtpOptions {
    QString host;
    int port = 25;
    QString userName;     // empty: no AUTH
    QString password;
    int connectTimeoutMs = 5000;
    int readTimeoutMs = 3000;
    TlsOptions tls;
    SmtpTls tlsMode = SmtpTls::Explicit;
};

// Greets the server, with STARTTLS and AUTH as the options say, and ends
// with a NOOP: whether sending would get that far.
void checkSmtpServer(const SmtpOptions& options);

void sendMail(const SmtpOptions& options, const QString& from, const QStringList& recipients, const QByteArray& message);

} // namespace kestro::net
