/*
 * Implements both SMS gateway clients on top of the network layer. Auth builds the SOAP client
 * from the [SMS] settings and keeps it in service_, so SendSMS, GetBalance and GetMessageStatus
 * reuse it; before any Auth they fail with ESmsNotAuthorized. Every SOAP call runs through
 * guarded, which turns each failure kind into a message box and an empty answer. The HTTP gateway
 * instead builds a fresh client for each call, posts form fields, and lets settings and network
 * failures reach the script as script errors.
 */
#include "script/api/net/SmsGateways.h"

#include "database/Settings.h"
#include "platform/ui/Ui.h"
#include "platform/net/FormEncoding.h"
#include "platform/net/HttpComponents.h"
#include "platform/net/NetError.h"
#include "platform/net/SoapClient.h"
#include "platform/pascal/Engine.h"
#include "script/api/net/NetFunctions.h"

#include <QCoreApplication>

namespace kestro {

namespace {

// A failure of the SOAP gateway: our class name for its kind, and the message.
struct GatewayFailure {
    // className is shown ahead of the message as the failure's kind, for example ESmsSettingsError
    // or ESmsNotAuthorized.
    QString className, message;
};

// A configured address: "https://" when it names no scheme; empty names the key.
QString gatewayBase(const QString& value, const char* key)
{
    // The key goes into the text, so an empty HttpGatewayUrl gives "The setting [SMS]
    // HttpGatewayUrl is empty".
    if (value.isEmpty())
        throw GatewayFailure{QStringLiteral("ESmsSettingsError"), QStringLiteral("The setting [SMS] %1 is empty").arg(QLatin1String(key))};
    QString base = value.contains(QStringLiteral("://")) ? value : QStringLiteral("https://") + value;
    while (base.endsWith(u'/')) base.chop(1);
    return base;
}

// TLS is always required, using the CA file from the SSL handler's configuration; the third field
// keeps its default.
net::TlsOptions configuredTls() { return {true, TIdSSLIOHandlerSocketOpenSSL::configuredCaFile(), {}}; }

std::unique_ptr<net::SoapClient> soapService()
{
    // The settings are read again on every Auth, so a changed gateway address or namespace takes
    // effect at the next Auth.
    const SmsSettings s = ReadSmsSettings();
    const QString endpoint = gatewayBase(s.soapGatewayUrl, "SoapGatewayUrl") + QStringLiteral("/api/soap.html");
    if (s.soapNamespace.isEmpty())
        throw GatewayFailure{QStringLiteral("ESmsSettingsError"), QStringLiteral("The setting [SMS] SoapNamespace is empty")};
    auto client = std::make_unique<net::SoapClient>(endpoint, s.soapNamespace);
    client->options().tls = configuredTls();
    // Timeouts are fixed here at 5 s to connect and 30 s to read.
    client->options().connectTimeoutMs = 5000;
    client->options().readTimeoutMs = 30000;
    return client;
}

// Runs one operation; a failure is shown as `what` + '"' + class + ". " +
// message + '".' and the answer stays empty.
template <class F>
QString guarded(const QString& what, F&& operation)
{
    // On success the operation's answer is returned directly; detail is filled only by a handler.
    // SoapFault and SoapAnswerError are caught before NetError, so they keep their own names even
    // if they derive from it.
    QString detail;
    try {
        return operation();
    } catch (const GatewayFailure& e) {
        detail = e.className + QStringLiteral(". ") + e.message;
    } catch (const net::SoapFault& e) {
        detail = QStringLiteral("ESoapFault. ") + e.message;
    } catch (const net::SoapAnswerError& e) {
        detail = QStringLiteral("ESoapAnswerError. ") + e.message;
    } catch (const net::NetError& e) {
        detail = QStringLiteral("ESoapTransportError. ") + e.message;
    } catch (const net::LocalIoError& e) {
        detail = QStringLiteral("ESoapTransportError. ") + e.message;
    }
    // The box title falls back to "Kestro" when the application has no name. Example: GetBalance
    // before Auth shows what followed by "ESmsNotAuthorized. Auth has not been called" in quotes,
    // ending with a full stop.
    const QString title = QCoreApplication::applicationName();
    Ui::message(title.isEmpty() ? QStringLiteral("Kestro") : title, what + u'"' + detail + QStringLiteral("\"."));
    // After the message is shown, the caller gets an empty string.
    return QString();
}

} // namespace

TSoapSmsGateway::TSoapSmsGateway() = default;
TSoapSmsGateway::~TSoapSmsGateway() = default;

const QString& TSoapSmsGateway::successAnswer()
{
    static const QString text = QStringLiteral("Вы успешно авторизировались");
    return text;
}

QString TSoapSmsGateway::Auth(const QString& login, const QString& password)
{
    return guarded(QStringLiteral("Ошибка авторизации: "), [&] {
        // service_ is replaced before the call is made. Each Auth therefore drops the previous
        // client, and the new one stays even if the Auth call then throws.
        service_ = soapService();
        const QString answer = service_->call(QStringLiteral("Auth"), {{QStringLiteral("login"), login}, {QStringLiteral("password"), password}}).text;
        // connected_ is set only when the answer exactly equals successAnswer(). Any other answer
        // is still returned, and connected_ does not change.
        if (answer == successAnswer()) connected_ = true;
        return answer;
    });
}

namespace {

net::SoapClient& service(const std::unique_ptr<net::SoapClient>& s)
{
    // This guard is shared by all three calls that need a prior Auth.
    if (!s) throw GatewayFailure{QStringLiteral("ESmsNotAuthorized"), QStringLiteral("Auth has not been called")};
    return *s;
}

} // namespace

QString TSoapSmsGateway::SendSMS(const QString& sender, const QString& phoneNumber, const QString& textMessage)
{
    return guarded(QStringLiteral("Ошибка отправки SMS. "), [&] {
        const QStringList items = service(service_)
                                      .call(QStringLiteral("SendSMS"), {{QStringLiteral("sender"), sender},
                                                                        {QStringLiteral("destination"), phoneNumber},
                                                                        {QStringLiteral("text"), textMessage},
                                                                        {QStringLiteral("wappush"), QString()}})
                                      .items;
        // One item is returned as it is, and two are joined with a comma, so {"id","status"} gives
        // "id,status". Any other count gives an empty string and shows no message.
        if (items.size() == 1) return items[0];
        if (items.size() == 2) return items[0] + u',' + items[1];
        return QString();
    });
}

QString TSoapSmsGateway::GetBalance()
{
    return guarded(QStringLiteral("Ошибка получения баланса. "),
                   [&] { return service(service_).call(QStringLiteral("GetCreditBalance"), {}).text; });
}

QString TSoapSmsGateway::GetMessageStatus(const QString& messageId)
{
    return guarded(QStringLiteral("Ошибка получения статуса сообщения. "), [&] {
        return service(service_).call(QStringLiteral("GetMessageStatus"), {{QStringLiteral("MessageId"), messageId}}).text;
    });
}

namespace {

// One form post to the HTTP gateway with a client of its own; failures go on
// to the script.
QString postToHttpGateway(const char* path, const QList<QPair<QString, QString>>& fields)
{
    // A settings failure is rethrown as a ScriptError with the same class name and message, so the
    // script sees ESmsSettingsError.
    QString base;
    try {
        base = gatewayBase(ReadSmsSettings().httpGatewayUrl, "HttpGatewayUrl");
    } catch (const GatewayFailure& e) {
        throw pascal::ScriptError(e.className, e.message);
    }
    net::HttpClient client;
    // Redirects are not followed, so a redirect response's body is what gets decoded.
    client.options.followRedirects = false;
    client.options.tls = configuredTls();
    try {
        const net::HttpResponse r = client.post(base + QLatin1String(path), net::encodeForm(fields), "application/x-www-form-urlencoded");
        // The body is decoded using the response's content type, with AnsiCodePage() passed along.
        return net::decodeBody(r.body, r.contentType(), AnsiCodePage());
    } catch (const net::NetError& e) {
        // raiseNetError never returns, so a network failure always ends in a script error.
        api::raiseNetError(e);
    }
}

} // namespace

QString THttpSmsGateway::SendSMS(const QString& login, const QString& password, const QString& apiId,
                                 const QString& phoneNumber, const QString& textMessage, const QString& sender)
{
    QList<QPair<QString, QString>> fields{{QStringLiteral("user"), login},     {QStringLiteral("password"), password},
                                          {QStringLiteral("api_id"), apiId},   {QStringLiteral("to"), phoneNumber},
                                          {QStringLiteral("text"), textMessage}};
    // The "from" field is sent only for a non-empty sender; otherwise the form has just the five
    // fields above.
    if (!sender.isEmpty()) fields.append({QStringLiteral("from"), sender});
    return postToHttpGateway("/http/sendmsg", fields);
}

QString THttpSmsGateway::GetBalance(const QString& login, const QString& password, const QString& apiId)
{
    return postToHttpGateway("/http/getbalance", {{QStringLiteral("user"), login}, {QStringLiteral("password"), password},
                                                  {QStringLiteral("api_id"), apiId}});
}

QString THttpSmsGateway::GetMessageStatus(const QString& login, const QString& password, const QString& apiId,
                                          const QString& messageId)
{
    // The message id is sent under the field name "apimsgid", together with the same three
    // credential fields as GetBalance.
    return postToHttpGateway("/http/querymsg", {{QStringLiteral("user"), login}, {QStringLiteral("password"), password},
                                                {QStringLiteral("api_id"), apiId}, {QStringLiteral("apimsgid"), messageId}});
}

} // namespace kestro
