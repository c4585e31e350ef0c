#pragma once
// The mail components scripts reach by their published settings: a message
// (TIdMessage) with its address lists and parts, the SMTP client that
// sends it and the POP3 client that receives it. TLS as the client's UseTLS
// says: with a user name it is always required, so credentials never
// travel in clear.

#include "platform/handles/HandleRef.h"
#include "script/api/net/ClientComponent.h"
#include "platform/net/MailMessage.h"
#include "platform/net/MimeParser.h"
#include "platform/net/Pop3Client.h"
#include "platform/net/SmtpSender.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <memory>

namespace kestro {

class TIdEMailAddressItem : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Address MEMBER Address)
    Q_PROPERTY(QString Name MEMBER Name)
    Q_PROPERTY(QString Text READ text WRITE setText)
public:
    explicit TIdEMailAddressItem(QObject* parent = nullptr) : QObject(parent) {}
    QString Address, Name;
    // "Name <address>", or the address alone.
    QString text() const;
    void setText(const QString& mailbox);
};

class TIdEMailAddressList : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString EMailAddresses READ emailAddresses WRITE setEmailAddresses)
    Q_PROPERTY(int Count READ count)
public:
    explicit TIdEMailAddressList(QObject* parent = nullptr) : QObject(parent) {}
    TIdEMailAddressItem* add();
    int count() const;
    // Comma-separated mailboxes.
    QString emailAddresses() const;
    void setEmailAddresses(const QString& text);
    QStringList mailboxes() const; // of the entries with an address
    void clear();

private:
    QList<QPointer<TIdEMailAddressItem>> items_;
};

class TIdMessagePart : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString ContentType MEMBER ContentType)
    Q_PROPERTY(QString CharSet MEMBER CharSet)
public:
    explicit TIdMessagePart(QObject* parent = nullptr) : QObject(parent) {}
    QString ContentType, CharSet;
    // This part's contents made like the given one's.
    virtual void assign(const TIdMessagePart& other);
};

class TIdText : public TIdMessagePart {
    Q_OBJECT
public:
    explicit TIdText(QObject* parent = nullptr) : TIdMessagePart(parent) {}
    OwnedStringList body{"TStringList"};
    void assign(const TIdMessagePart& other) override;
};

class TIdAttachment : public TIdMessagePart {
    Q_OBJECT
    Q_PROPERTY(QString FileName MEMBER FileName)
public:
    explicit TIdAttachment(QObject* parent = nullptr) : TIdMessagePart(parent) {}
    QString FileName;
    QByteArray data;     // held in memory
    QString storedPath;  // read when sent (an attachment made from a file)
    QByteArray contents() const; // LocalIoError when the file cannot be read
    void assign(const TIdMessagePart& other) override;
};

class TIdAttachmentFile : public TIdAttachment {
    Q_OBJECT
    Q_PROPERTY(QString StoredPathName MEMBER storedPath)
public:
    explicit TIdAttachmentFile(QObject* parent = nullptr) : TIdAttachment(parent) {}
};

class TIdMessageParts : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Count READ count)
public:
    explicit TIdMessageParts(QObject* parent = nullptr) : QObject(parent) {}
    int count() const;
    TIdMessagePart* item(int index) const; // null outside
    // Joins the list; a part freed by the script leaves it.
    void append(TIdMessagePart* part);
    void clear();

private:
    void prune() const;
    mutable QList<QPointer<TIdMessagePart>> parts_;
};

class TIdMessage : public QObject {
    Q_OBJECT
    Q_PROPERTY(kestro::TIdEMailAddressItem* From READ from)
    Q_PROPERTY(kestro::TIdEMailAddressList* Recipients READ recipients)
    Q_PROPERTY(kestro::TIdEMailAddressList* CCList READ ccList)
    Q_PROPERTY(kestro::TIdEMailAddressList* BCCList READ bccList)
    Q_PROPERTY(QString Subject MEMBER Subject)
    Q_PROPERTY(kestro::HandleRef Body READ bodyRef)
    Q_PROPERTY(QString ContentType MEMBER ContentType)
    Q_PROPERTY(QString CharSet MEMBER CharSet)
    Q_PROPERTY(QDateTime Date MEMBER Date)
public:
    explicit TIdMessage(QObject* parent = nullptr);
    TIdEMailAddressItem* from() const { return from_; }
    TIdEMailAddressList* recipients() const { return to_; }
    TIdEMailAddressList* ccList() const { return cc_; }
    TIdEMailAddressList* bccList() const { return bcc_; }
    TIdMessageParts* parts() const { return parts_; }
    HandleRef bodyRef() { return body_.ref(); }

    QString Subject, ContentType, CharSet, UID;
    QDateTime Date;

    void clear();
    // The message as sent; LocalIoError when an attachment cannot be read.
    net::MailMessage toMail() const;
    // Filled from a received message: a single text fills Body, anything
    // else becomes parts (texts and attachments held in memory).
    void fill(const net::ParsedMail& mail, bool headersOnly);

private:
    TIdEMailAddressItem* from_;
    TIdEMailAddressList *to_, *cc_, *bcc_;
    TIdMessageParts* parts_;
    OwnedStringList body_{"TStringList"};
};

class TIdSMTP : public ClientComponent {
    Q_OBJECT
    Q_PROPERTY(bool Connected READ connected)
public:
    explicit TIdSMTP(QObject* parent = nullptr);
    ~TIdSMTP() override;
    bool connected() const { return bool(connection_); }

    // Connect opens and greets the server (NetError on failure); every
    // Send until Disconnect goes over that connection.
    void connectToServer();
    void disconnectFromServer();
    void send(const TIdMessage& message);

private:
    std::unique_ptr<net::SmtpConnection> connection_;
};

class TIdPOP3 : public ClientComponent {
    Q_OBJECT
public:
    explicit TIdPOP3(QObject* parent = nullptr);
    ~TIdPOP3() override;
    bool connected() const { return bool(connection_); }

    void connectToServer();
    // Ends the session: the server deletes the flagged messages now.
    void disconnectFromServer();
    int checkMessages();
    qint64 messageSize(int number);
    void retrieve(int number, TIdMessage& message, bool headersOnly);
    void flagDeleted(int number);

private:
    net::Pop3Connection& connection();
    std::unique_ptr<net::Pop3Connection> connection_;
};

} // namespace kestro
