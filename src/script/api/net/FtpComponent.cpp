/*
 * Holds the FTP connection of TIdFTP, which uses port 21 unless set otherwise. connectToServer
 * keeps the new connection only after connect() returns, so a failed Connect leaves the previous
 * state.
 */
#include "script/api/net/FtpComponent.h"

#include "platform/net/NetError.h"

namespace kestro {

TIdFTP::TIdFTP(QObject* parent) : ClientComponent(21, parent) {}
TIdFTP::~TIdFTP() = default;

void TIdFTP::connectToServer()
{
    auto connection = std::make_unique<net::FtpConnection>(serverOptions(), Passive);
    connection->connect();
    connection_ = std::move(connection);
}

net::FtpConnection& TIdFTP::connection()
{
    if (!connection_) throw net::NetError{QStringLiteral("Not connected")};
    return *connection_;
}

} // namespace kestro
