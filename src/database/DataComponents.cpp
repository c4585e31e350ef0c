/*
 * Implements the script-facing parameter lists and connection wrappers. TParams owns its TParam
 * objects and turns them into statement binds. TMyConnection opens a MariaDB connection, either
 * its own or a shared one, from its published settings. TSQLConnection runs statements on the
 * global SQLConnection.
 */
#include "database/DataComponents.h"

#include "database/Globals.h"
#include "database/Lang.h"
#include "platform/sql/Error.h"

using namespace kestro;

TParam* TParams::CreateParam(int fieldType, const QString& name, int paramType)
{
    // Parented to the list, so destroying the list deletes it too. Names are not checked for
    // duplicates, and FindParam returns the first match.
    auto* p = new TParam(this);
    p->Name = name;
    p->DataType = fieldType;
    p->ParamType = paramType;
    items_ << p;
    return p;
}

TParam* TParams::FindParam(const QString& name) const
{
    for (TParam* p : items_)
        if (p->Name.compare(name, Qt::CaseInsensitive) == 0) return p;
    return nullptr;
}

void TParams::Clear()
{
    // Deletes the params as well, so any pointers from CreateParam or Item are invalid afterwards.
    qDeleteAll(items_);
    items_.clear();
}

sql::Params TParams::binds() const
{
    // by name for ":name" markers, and in list order for "?" markers
    sql::Params out;
    for (const TParam* p : items_) {
        out.set(p->Name, p->Value);
        // Each value goes in twice. For example, A=1 and B=2 bind :A and :B, and also the first
        // and second "?".
        out.add(p->Value);
    }
    return out;
}

TMyConnection::TMyConnection(QObject* owner)
    : QObject(owner), own_(std::make_unique<sql::MariaDbConnection>()), connection_(own_.get()),
      options_(this), ssl_(this)
{
}

TMyConnection::TMyConnection(sql::MariaDbConnection* shared, QObject* owner)
    : QObject(owner), connection_(shared), options_(this), ssl_(this)
{
}

TMyConnection::~TMyConnection()
{
    // the children are members: they must not be deleted a second time
    options_.setParent(nullptr);
    ssl_.setParent(nullptr);
}

sql::MySqlConnectParams TMyConnection::connectParams() const
{
    sql::MySqlConnectParams p;
    p.host = Server;
    p.port = unsigned(Port);
    p.user = Username;
    p.password = Password;
    p.database = Database;
    p.sslCa = ssl_.CACert;
    p.sslCert = ssl_.Cert;
    p.sslKey = ssl_.Key;
    p.sslCipher = ssl_.CipherList;
    // TLS is required only for Protocol mpSSL; every other protocol value leaves it off.
    p.requireTls = options_.Protocol == TMyConnectionOptions::mpSSL;
    p.verifyServerCert = ssl_.VerifyServerCert;
    return p;
}

void TMyConnection::Connect()
{
    if (connection_->isOpen()) return;
    connection_->open(connectParams());
    // Runs only when this call opened the connection; if open throws, the hook is skipped.
    if (afterConnect) afterConnect();
}

void TMyConnection::Disconnect()
{
    if (connection_->isOpen()) connection_->close();
}

void TMyConnection::ExecSQL(const QString& sql)
{
    if (!connection_->isOpen()) throw sql::Error(sql::Error::LayerError, FixedText::NotConnected());
    connection_->execute(sql);
}

bool TSQLConnection::Connected() const { return SQLConnection && SQLConnection->isOpen(); }

int TSQLConnection::Execute(const QString& sql, const TParams* params)
{
    if (!Connected()) throw sql::Error(sql::Error::LayerError, FixedText::NotConnected());
    return int(SQLConnection->execute(sql, params ? params->binds() : sql::Params()));
}
