#pragma once
// What the mail and file transfer clients publish alike: the server, the
// login, TLS use and handler, the time-outs. With a user name TLS is
// required unless the script chose clear text (UseTLS := utNoTLSSupport).

#include "platform/net/CurlSession.h"

#include <QObject>
#include <QPointer>

namespace kestro {

class ClientComponent : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Host MEMBER Host)
    Q_PROPERTY(int Port MEMBER Port)
    Q_PROPERTY(QString Username MEMBER Username)
    Q_PROPERTY(QString Password MEMBER Password)
    Q_PROPERTY(int UseTLS MEMBER UseTLS) // TIdUseTLS
    Q_PROPERTY(QObject* IOHandler READ ioHandler WRITE setIOHandler)
public:
    // TIdUseTLS in its order
    enum { NoTls, ImplicitTls, RequireTls, ExplicitTls };
    ClientComponent(int port, QObject* parent) : QObject(parent), Port(port) {}

    QString Host, Username, Password;
    int Port;
    int UseTLS = ExplicitTls;
    int ConnectTimeout = 0, ReadTimeout = 0;
    QObject* ioHandler() const { return ioHandler_; }
    void setIOHandler(QObject* h) { ioHandler_ = h; }

    // The settings as the transport takes them.
    net::ServerOptions serverOptions() const;

private:
    QPointer<QObject> ioHandler_;
};

} // namespace kestro
