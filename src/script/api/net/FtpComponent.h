#pragma once
// The FTP client scripts reach by its published settings (TIdFTP). An
// "anonymous" login counts as none: TLS is then used when offered.

#include "script/api/net/ClientComponent.h"
#include "platform/net/FtpClient.h"

#include <memory>

namespace kestro {

class TIdFTP : public ClientComponent {
    Q_OBJECT
    Q_PROPERTY(bool Passive MEMBER Passive)
public:
    explicit TIdFTP(QObject* parent = nullptr);
    ~TIdFTP() override;

    bool Passive = true; // works behind the usual firewalls
    bool connected() const { return bool(connection_); }
    void connectToServer();
    void disconnectFromServer() { connection_.reset(); }
    // NetError "Not connected" before Connect.
    net::FtpConnection& connection();

private:
    std::unique_ptr<net::FtpConnection> connection_;
};

} // namespace kestro
