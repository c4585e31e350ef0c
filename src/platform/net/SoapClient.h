#pragma once
// SOAP 1.1 document calls to one fixed endpoint: the request names the
// operation in the service's namespace with its parameters as child
// elements (text escaped), SOAPAction "<namespace>/<operation>". No service
// description is fetched.

#include "platform/net/HttpClient.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace kestro::net {

// The answer's result element: its text, and the texts of its child
// elements in order (an array written inline).
struct SoapResult {
    QString text;
    QStringList items;
};

// A fault answer; its message is the fault string.
struct SoapFault {
    QString message;
};

// An answer that is no SOAP envelope of the expected shape.
struct SoapAnswerError {
    QString message;
};

class SoapClient {
public:
    SoapClient(const QString& endpoint, const QString& serviceNamespace);

    HttpOptions& options() { return http_.options; }

    // NetError for the connection and HTTP errors, SoapFault, SoapAnswerError.
    SoapResult call(const QString& operation, const QList<QPair<QString, QString>>& parameters);

    // The request body as sent (for the tests of its shape).
    QByteArray envelope(const QString& operation, const QList<QPair<QString, QString>>& parameters) const;

private:
    HttpClient http_;
    QString endpoint_, namespace_;
};

} // namespace kestro::net
