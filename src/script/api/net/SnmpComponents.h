#pragma once
// The SNMP client scripts reach by its published settings (TIdSNMP) and
// its two messages (TSNMPInfo): the query it sends and the reply.

#include "platform/net/SnmpClient.h"

#include <QObject>

namespace kestro {

class TSNMPInfo : public QObject {
    Q_OBJECT
    Q_PROPERTY(int ErrorStatus READ errorStatus)
    Q_PROPERTY(int ErrorIndex READ errorIndex)
public:
    explicit TSNMPInfo(QObject* parent = nullptr) : QObject(parent) {}
    net::SnmpMessage message;
    int errorStatus() const { return message.errorStatus; }
    int errorIndex() const { return message.errorIndex; }
    void add(const QString& oid, const QString& value, int type);
    // The value of the variable with that OID; empty when absent.
    QString value(const QString& oid) const;
};

class TIdSNMP : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Host READ host WRITE setHost)
    Q_PROPERTY(int Port READ port WRITE setPort)
    Q_PROPERTY(QString Community READ community WRITE setCommunity)
    Q_PROPERTY(int ReceiveTimeout MEMBER ReceiveTimeout)
public:
    explicit TIdSNMP(QObject* parent = nullptr);
    TSNMPInfo* query() const { return query_; }
    TSNMPInfo* reply() const { return reply_; }
    int ReceiveTimeout = 5000;
    // The client's settings are the query's.
    QString host() const { return query_->message.host; }
    void setHost(const QString& h) { query_->message.host = h; }
    int port() const { return query_->message.port; }
    void setPort(int p) { query_->message.port = p; }
    QString community() const { return query_->message.community; }
    void setCommunity(const QString& c) { query_->message.community = c; }
    // True when a reply came within ReceiveTimeout.
    bool sendQuery();

private:
    TSNMPInfo* query_;
    TSNMPInfo* reply_;
};

} // namespace kestro
