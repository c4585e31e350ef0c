#pragma once
// Clients of the two SMS gateways. TSoapSmsGateway calls the first gateway's
// SOAP service (Auth first) and shows its own failures; THttpSmsGateway posts
// forms to the second gateway and lets its failures reach the script.
// Addresses and the namespace are the [SMS] settings.

#include <QObject>

#include <memory>

namespace kestro {

namespace net {
class SoapClient;
}

namespace api {
class Members;
void soapSmsGatewayMembers(Members& c);
void httpSmsGatewayMembers(Members& c);
} // namespace api

class TSoapSmsGateway : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Connected READ connected)
public:
    TSoapSmsGateway();
    ~TSoapSmsGateway() override;

    bool connected() const { return connected_; }

    QString Auth(const QString& login, const QString& password);
    QString SendSMS(const QString& sender, const QString& phoneNumber, const QString& textMessage);
    QString GetBalance();
    QString GetMessageStatus(const QString& messageId);

    // The gateway's answer to a successful login.
    static const QString& successAnswer();

private:
    std::unique_ptr<net::SoapClient> service_;
    bool connected_ = false; // stays once set
};

class THttpSmsGateway : public QObject {
    Q_OBJECT
public:
    QString SendSMS(const QString& login, const QString& password, const QString& apiId, const QString& phoneNumber,
                    const QString& textMessage, const QString& sender);
    QString GetBalance(const QString& login, const QString& password, const QString& apiId);
    QString GetMessageStatus(const QString& login, const QString& password, const QString& apiId, const QString& messageId);
};

} // namespace kestro
