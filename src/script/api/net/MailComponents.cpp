/*
 * Models a mail message for scripts and converts it to and from the transport's forms. Address
 * items live in lists that track them by guarded pointer, and message parts are held the same way,
 * so objects deleted elsewhere drop out of counts and indexes. fill clears a message and rebuilds
 * it from a parsed mail: one plain leaf goes into the body, and anything else becomes text or
 * attachment parts. toMail runs the other way for sending. The SMTP and POP3 clients hold one
 * connection each and throw NetError "Not connected" before Connect.
 */
#include "script/api/net/MailComponents.h"

#include "platform/net/NetError.h"

#include <QFile>

namespace kestro {

QString TIdEMailAddressItem::text() const
{
    // With Name N and Address A this gives "N <A>"; with no name, just A.
    return Name.isEmpty() ? Address : QStringLiteral("%1 <%2>").arg(Name, Address);
}

void TIdEMailAddressItem::setText(const QString& mailbox)
{
    Address = net::MailMessage::address(mailbox);
    const qsizetype lt = mailbox.lastIndexOf(u'<');
    // The name is everything before the last '<', trimmed and with its quotes removed; a '<' at
    // position 0 or none at all leaves the name empty.
    Name = lt > 0 ? mailbox.left(lt).trimmed().remove(u'"') : QString();
}

TIdEMailAddressItem* TIdEMailAddressList::add()
{
    // Each item is a child of the list; items_ only tracks it, so one deleted elsewhere reads as
    // null.
    auto* item = new TIdEMailAddressItem(this);
    items_ << item;
    return item;
}

int TIdEMailAddressList::count() const
{
    // Only live items count, so an item deleted by a script is not counted.
    return int(std::count_if(items_.begin(), items_.end(), [](const auto& i) { return !i.isNull(); }));
}

QStringList TIdEMailAddressList::mailboxes() const
{
    QStringList out;
    for (const auto& i : items_)
        if (i && !i->Address.trimmed().isEmpty()) out << i->text();
    return out;
}

QString TIdEMailAddressList::emailAddresses() const { return mailboxes().join(QStringLiteral(", ")); }

void TIdEMailAddressList::setEmailAddresses(const QString& text)
{
    clear();
    // Splitting on commas turns "a, b,,c" into three items, and blank pieces add none.
    for (const QString& one : text.split(u',', Qt::SkipEmptyParts))
        if (!one.trimmed().isEmpty()) add()->setText(one.trimmed());
}

void TIdEMailAddressList::clear()
{
    // Each live item is deleted here; null entries hold nothing to delete.
    for (const auto& i : items_) delete i.data();
    items_.clear();
}

void TIdMessagePart::assign(const TIdMessagePart& other)
{
    // The base copies only the type and character set; the subclasses add their own fields.
    ContentType = other.ContentType;
    CharSet = other.CharSet;
}

void TIdText::assign(const TIdMessagePart& other)
{
    TIdMessagePart::assign(other);
    // The body lines are copied only when the source part is text too.
    if (const auto* t = qobject_cast<const TIdText*>(&other)) body.setLines(t->body.lines());
}

QByteArray TIdAttachment::contents() const
{
    // A part with a stored path is read from that file each time it is called; otherwise the data
    // held in memory is used.
    if (storedPath.isEmpty()) return data;
    QFile f(storedPath);
    // An unreadable file throws LocalIoError, which transfer turns into a script error.
    if (!f.open(QIODevice::ReadOnly)) throw net::LocalIoError{QStringLiteral("Cannot read %1: %2").arg(storedPath, f.errorString())};
    return f.readAll();
}

void TIdAttachment::assign(const TIdMessagePart& other)
{
    TIdMessagePart::assign(other);
    if (const auto* a = qobject_cast<const TIdAttachment*>(&other)) {
        FileName = a->FileName;
        data = a->data;
        storedPath = a->storedPath;
    }
}

// Called from const methods, it drops parts deleted elsewhere so that count and item indexes
// agree.
void TIdMessageParts::prune() const { parts_.removeIf([](const auto& p) { return p.isNull(); }); }

int TIdMessageParts::count() const
{
    prune();
    return int(parts_.size());
}

TIdMessagePart* TIdMessageParts::item(int index) const
{
    prune();
    return index >= 0 && index < parts_.size() ? parts_[index].data() : nullptr;
}

void TIdMessageParts::append(TIdMessagePart* part)
{
    // Only a part without a parent is adopted; a part with another parent is listed but not owned.
    if (!part->parent()) part->setParent(this);
    parts_ << part;
}

void TIdMessageParts::clear()
{
    prune();
    // Only owned parts are deleted; those owned elsewhere are just unlisted.
    for (const auto& p : parts_)
        if (p->parent() == this) delete p.data();
    parts_.clear();
}

TIdMessage::TIdMessage(QObject* parent)
    : QObject(parent), from_(new TIdEMailAddressItem(this)), to_(new TIdEMailAddressList(this)),
      cc_(new TIdEMailAddressList(this)), bcc_(new TIdEMailAddressList(this)), parts_(new TIdMessageParts(this))
{
}

// The from item is kept and emptied, so any handle a script holds to it stays valid.
void TIdMessage::clear()
{
    from_->Address.clear();
    from_->Name.clear();
    to_->clear();
    cc_->clear();
    bcc_->clear();
    parts_->clear();
    body_.setLines({});
    Subject.clear();
    ContentType.clear();
    CharSet.clear();
    UID.clear();
    Date = QDateTime();
}

namespace {

QStringList linesOf(const QString& text)
{
    // CRLF becomes LF and one trailing empty line is dropped: "a\r\nb\r\n" gives a and b, while ""
    // stays a single empty line.
    QStringList lines = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n');
    if (lines.size() > 1 && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

} // namespace

void TIdMessage::fill(const net::ParsedMail& mail, bool headersOnly)
{
    // Clearing first resets UID too, which is why retrieve sets UID only after fill.
    clear();
    from_->setText(mail.from);
    for (const auto& [list, mailboxes] : {std::pair{to_, &mail.to}, {cc_, &mail.cc}, {bcc_, &mail.bcc}})
        for (const QString& one : *mailboxes) list->add()->setText(one);
    Subject = mail.subject;
    Date = mail.date;
    ContentType = QString::fromLatin1(mail.contentType);
    CharSet = mail.charset;
    if (headersOnly) return;
    // A single non-attachment leaf that is not multipart goes straight into the body, with no
    // parts.
    if (!mail.contentType.startsWith("multipart/") && mail.leaves.size() == 1 && !mail.leaves[0].attachment) {
        body_.setLines(linesOf(mail.leaves[0].text()));
        return;
    }
    int attachments = 0;
    for (const net::MimeLeaf& leaf : mail.leaves) {
        if (!leaf.attachment) {
            auto* t = new TIdText;
            t->ContentType = QString::fromLatin1(leaf.contentType);
            t->CharSet = leaf.charset;
            t->body.setLines(linesOf(leaf.text()));
            parts_->append(t);
            continue;
        }
        auto* a = new TIdAttachment;
        a->ContentType = QString::fromLatin1(leaf.contentType);
        a->CharSet = leaf.charset;
        // a received name never leads out of the folder it is saved in
        a->FileName = net::safeFileName(leaf.fileName, QStringLiteral("attachment-%1").arg(++attachments));
        a->data = leaf.data;
        parts_->append(a);
    }
}

net::MailMessage TIdMessage::toMail() const
{
    net::MailMessage m;
    m.charset = CharSet.trimmed().toLatin1();
    m.from = from_->text();
    m.to = to_->mailboxes();
    m.cc = cc_->mailboxes();
    m.subject = Subject;
    m.body = body_.lines().join(QStringLiteral("\r\n"));
    // An invalid Date leaves the message's own default in place.
    if (Date.isValid()) m.date = Date;
    const QString type = ContentType.trimmed().toLower();
    // "multipart/" is ten characters, so "multipart/mixed; boundary=x" gives the kind "mixed".
    if (type.startsWith(QStringLiteral("multipart/"))) m.multipartKind = type.mid(10).section(u';', 0, 0).trimmed().toLatin1();
    // Bcc is not written into the message; send adds those boxes only as recipients.
    for (int i = 0; i < parts_->count(); ++i) {
        TIdMessagePart* p = parts_->item(i);
        if (const auto* t = qobject_cast<const TIdText*>(p)) {
            m.texts << net::MailText{t->ContentType.toLatin1(), t->body.lines().join(QStringLiteral("\r\n"))};
        } else if (const auto* a = qobject_cast<const TIdAttachment*>(p)) {
            net::MailAttachment att;
            // An attachment without a file name is named by its stored path.
            att.name = a->FileName.isEmpty() ? a->storedPath : a->FileName;
            att.data = a->contents();
            att.contentType = a->ContentType.toLatin1();
            m.attachments << att;
        }
    }
    return m;
}

TIdSMTP::TIdSMTP(QObject* parent) : ClientComponent(25, parent) {}
TIdSMTP::~TIdSMTP() = default;

void TIdSMTP::connectToServer()
{
    auto connection = std::make_unique<net::SmtpConnection>(serverOptions());
    // check() runs before the connection is kept, so a failed Connect leaves the client
    // unconnected.
    connection->check();
    connection_ = std::move(connection);
}

void TIdSMTP::disconnectFromServer() { connection_.reset(); }

void TIdSMTP::send(const TIdMessage& message)
{
    if (!connection_) throw net::NetError{QStringLiteral("Not connected")};
    const net::MailMessage m = message.toMail();
    // The envelope takes To, Cc and Bcc, while the built message carries only To and Cc.
    QStringList recipients = m.to + m.cc + message.bccList()->mailboxes();
    // A message with no recipient at all is refused before anything is sent.
    if (recipients.isEmpty()) throw net::NetError{QStringLiteral("No recipients")};
    connection_->send(m.from, recipients, m.build());
}

TIdPOP3::TIdPOP3(QObject* parent) : ClientComponent(110, parent) {}
TIdPOP3::~TIdPOP3() = default;

net::Pop3Connection& TIdPOP3::connection()
{
    if (!connection_) throw net::NetError{QStringLiteral("Not connected")};
    return *connection_;
}

void TIdPOP3::connectToServer()
{
    auto connection = std::make_unique<net::Pop3Connection>(serverOptions());
    connection->connect();
    connection_ = std::move(connection);
}

void TIdPOP3::disconnectFromServer()
{
    if (!connection_) return;
    // gone in every case; an error still reaches the script
    const std::unique_ptr<net::Pop3Connection> ending = std::move(connection_);
    ending->quit();
}

// Each of these calls throws NetError "Not connected" before Connect.
int TIdPOP3::checkMessages() { return connection().messageCount(); }
qint64 TIdPOP3::messageSize(int number) { return connection().messageSize(number); }
void TIdPOP3::flagDeleted(int number) { connection().flagDeleted(number); }

void TIdPOP3::retrieve(int number, TIdMessage& message, bool headersOnly)
{
    net::Pop3Connection& c = connection();
    const QByteArray raw = headersOnly ? c.retrieveHeader(number) : c.retrieve(number);
    // The UID is fetched before fill, whose clear() would otherwise reset it.
    const QString uid = c.uid(number);
    message.fill(net::parseMail(raw, headersOnly), headersOnly);
    message.UID = uid;
}

} // namespace kestro
