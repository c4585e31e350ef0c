#pragma once
// The data access components scripts work with: a MySQL connection, the
// SQLite connection and statement parameter lists. QObjects, so scripts
// reach their settings as published properties and the main window owns
// its own ones as named children.

#include "platform/core/Variant.h"
#include "platform/sql/MariaDbConnection.h"
#include "platform/sql/Params.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace kestro::sql {
class Connection;
}

// One statement parameter: a name, a value and the declared field and
// parameter kinds (ordinals of the script's TFieldType and TParamType).
class TParam : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Name MEMBER Name)
    Q_PROPERTY(int DataType MEMBER DataType)
    Q_PROPERTY(int ParamType MEMBER ParamType)
public:
    explicit TParam(QObject* list) : QObject(list) {}
    QString Name;
    int DataType = 0;
    int ParamType = 0;
    kestro::Variant Value = kestro::Variant::null();
};

class TParams : public QObject {
    Q_OBJECT
public:
    explicit TParams(QObject* owner = nullptr) : QObject(owner) {}
    int Count() const { return int(items_.size()); }
    TParam* Item(int i) const { return i >= 0 && i < Count() ? items_[i] : nullptr; }
    TParam* CreateParam(int fieldType, const QString& name, int paramType);
    TParam* FindParam(const QString& name) const;   // letter case ignored; null when none
    void Clear();
    // The values as binds of a statement's ":name" placeholders, or of its
    // "?" placeholders in the list's order.
    kestro::sql::Params binds() const;

private:
    QList<TParam*> items_;
};

class TMyConnectionOptions : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Protocol MEMBER Protocol)
public:
    using QObject::QObject;
    enum { mpDefault, mpTCP, mpPipe, mpMemory, mpSSL, mpHttp };
    int Protocol = mpDefault;
};

class TMyConnectionSSLOptions : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString CACert MEMBER CACert)
    Q_PROPERTY(QString Cert MEMBER Cert)
    Q_PROPERTY(QString Key MEMBER Key)
    Q_PROPERTY(QString CipherList MEMBER CipherList)
    Q_PROPERTY(bool VerifyServerCert MEMBER VerifyServerCert)
public:
    using QObject::QObject;
    QString CACert, Cert, Key, CipherList;
    bool VerifyServerCert = true;
};

class TMyConnection : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Connected READ Connected WRITE setConnected)
    Q_PROPERTY(bool LoginPrompt MEMBER LoginPrompt)
    Q_PROPERTY(QString Server MEMBER Server)
    Q_PROPERTY(int Port MEMBER Port)
    Q_PROPERTY(QString Username MEMBER Username)
    Q_PROPERTY(QString Password MEMBER Password)
    Q_PROPERTY(QString Database MEMBER Database)
    Q_PROPERTY(QObject* Options READ options)
    Q_PROPERTY(QObject* SSLOptions READ sslOptions)
public:
    // With its own connection.
    explicit TMyConnection(QObject* owner = nullptr);
    // Over a connection someone else owns and may open (the runtime's).
    TMyConnection(kestro::sql::MariaDbConnection* shared, QObject* owner);
    ~TMyConnection() override;

    bool Connected() const { return connection_->isOpen(); }
    void setConnected(bool on) { on ? Connect() : Disconnect(); }
    // Opens with the published settings; nothing when open already.
    void Connect();
    void Disconnect();
    // One statement, no parameters, rows discarded.
    void ExecSQL(const QString& sql);

    kestro::sql::MariaDbConnection& connection() { return *connection_; }
    kestro::sql::MySqlConnectParams connectParams() const;
    QObject* options() { return &options_; }
    QObject* sslOptions() { return &ssl_; }

    // Runs after each opening by Connect (the main window's login).
    std::function<void()> afterConnect;

    bool LoginPrompt = false;
    QString Server = QStringLiteral("localhost");
    int Port = 3306;
    QString Username, Password, Database;

private:
    std::unique_ptr<kestro::sql::MariaDbConnection> own_;
    kestro::sql::MariaDbConnection* connection_;
    TMyConnectionOptions options_;
    TMyConnectionSSLOptions ssl_;
};

// The runtime's SQLite connection as scripts see it.
class TSQLConnection : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Connected READ Connected)
public:
    using QObject::QObject;
    bool Connected() const;
    // Rows changed by one statement with the list's values bound (list may be null).
    int Execute(const QString& sql, const TParams* params);
};
