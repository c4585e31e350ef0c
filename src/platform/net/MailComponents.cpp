/*
 * Turns the TId-named mailbox lists, message parts and message object into a net::MailMessage and
 * sends it through the net SMTP functions. Address items keep a name and an address. The lists and
 * the part collection hold guarded pointers, and their null entries are skipped or pruned, so
 * objects deleted elsewhere drop out. TIdMessage::toMail flattens the sender, recipients, subject,
 * body, multipart kind and parts, while TIdSMTP turns its fields into SmtpOptions on each call.
 * connectToServer must succeed before send, which adds Bcc mailboxes to the envelope only.
 */
#include "platform/net/MailComponents.h"

#include "platform/net/HttpComponents.h"
#include "platform/net/NetError.h"
#include "platform/net/SmtpSender.h"

#include <QFile>

namespace kestro {

QString TIdEMailAddressItem::text() const
{
    // Example: Name "Ann" and Address "a@b" give "Ann <a@b>"; with no name the result is just
    // "a@b".
    return Name.isEmpty() ? Address : QStringLiteral("%1 <%2>").arg(Name, Address);
}

void TIdEMailAddressItem::setText(const QString& mailbox)
{
    Address = net::MailMessage::address(mailbox);
    const qsizetype lt = mailbox.lastIndexOf(u'<');
    // The name is the text before the last '<', trimmed and stripped of quotes. Because lt must be
    // above 0, a mailbox starting with '<' gets no name. Example: "\"Ann B\" <a@b>" gives Name
    // "Ann B" and Address "a@b".
    Name = lt > 0 ? mailbox.left(lt).trimmed().remove(u'"') : QString();
}

TIdEMailAddressItem* TIdEMailAddressList::add()
{
    auto* item = new TIdEMailAddressItem(this);
    items_ << item;
    return item;
}

int TIdEMailAddressList::count() const
{
    // Counts only live items. Entries whose object was deleted elsewhere stay in items_ as nulls
    // until clear().
    return int(std::count_if(items_.begin(), items_.end(), [](const auto& i) { return !i.isNull(); }));
}

QStringList TIdEMailAddressList::mailboxes() const
{
    QStringList out;
    // Null items and items with a blank address are left out, even when they carry a name.
    for (const auto& i : items_)
        if (i && !i->Address.trimmed().isEmpty()) out << i->text();
    return out;
}

QString TIdEMailAddressList::emailAddresses() const { return mailboxes().join(QStringLiteral(", ")); }

void TIdEMailAddressList::setEmailAddresses(const QString& text)
{
    // Replaces the whole list. It splits on every comma, and blank pieces add nothing.
    clear();
    for (const QString& one : text.split(u',', Qt::SkipEmptyParts))
        if (!one.trimmed().isEmpty()) add()->setText(one.trimmed());
}

void TIdEMailAddressList::clear()
{
    // Deletes every item still alive; deleting a null entry does nothing.
    for (const auto& i : items_) delete i.data();
    items_.clear();
}

void TIdMessagePart::assign(const TIdMessagePart& other)
{
    ContentType = other.ContentType;
    CharSet = other.CharSet;
}

void TIdText::assign(const TIdMessagePart& other)
{
    TIdMessagePart::assign(other);
    // The body lines are copied only when the source is also a TIdText; otherwise only type and
    // charset come over.
    if (const auto* t = qobject_cast<const TIdText*>(&other)) body.setLines(t->body.lines());
}

QByteArray TIdAttachment::contents() const
{
    // Without a stored path the in-memory data is the contents. With one, the file is read on each
    // call, and a failed open throws LocalIoError.
    if (storedPath.isEmpty()) return data;
    QFile f(storedPath);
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

// Drops entries whose part was deleted, so count() and item() index the same live list.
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
    // The collection takes ownership only of a part that has no parent yet, and clear() deletes
    // only the parts it owns.
    if (!part->parent()) part->setParent(this);
    parts_ << part;
}

void TIdMessageParts::clear()
{
    prune();
    // Parts owned by another object are only removed from the list, not deleted.
    for (const auto& p : parts_)
        if (p->parent() == this) delete p.data();
    parts_.clear();
}

TIdMessage::TIdMessage(QObject* parent)
    : QObject(parent), from_(new TIdEMailAddressItem(this)), to_(new TIdEMailAddressList(this)),
      cc_(new TIdEMailAddressList(this)), bcc_(new TIdEMailAddressList(this)), parts_(new TIdMessageParts(this))
{
}

// Empties every field but keeps the sub-objects made in the constructor, so pointers to them stay
// valid.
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

net::MailMessage TIdMessage::toMail() const
{
    net::MailMessage m;
    m.from = from_->text();
    m.to = to_->mailboxes();
    m.cc = cc_->mailboxes();
    m.subject = Subject;
    m.body = body_.lines().join(QStringLiteral("\r\n"));
    // An invalid Date leaves the MailMessage default, which is the current time.
    if (Date.isValid()) m.date = Date;
    const QString type = ContentType.trimmed().toLower();
    // Example: "multipart/alternative; boundary=x" gives "alternative".
    if (type.startsWith(QStringLiteral("multipart/"))) m.multipartKind = type.mid(10).section(u';', 0, 0).trimmed().toLatin1();
    // Parts that are neither TIdText nor TIdAttachment are skipped. Bcc is never copied into the
    // message.
    for (int i = 0; i < parts_->count(); ++i) {
        TIdMessagePart* p = parts_->item(i);
        if (const auto* t = qobject_cast<const TIdText*>(p)) {
            m.texts << net::MailText{t->ContentType.toLatin1(), t->body.lines().join(QStringLiteral("\r\n"))};
        } else if (const auto* a = qobject_cast<const TIdAttachment*>(p)) {
            net::MailAttachment att;
            // Falls back to the stored path for the name; build() later keeps only its base name.
            att.name = a->FileName.isEmpty() ? a->storedPath : a->FileName;
            // Reads the contents now, so the attachment travels as data and may throw LocalIoError
            // here.
            att.data = a->contents();
            att.contentType = a->ContentType.toLatin1();
            m.attachments << att;
        }
    }
    return m;
}

namespace {

// Timeouts are copied only when positive; otherwise the SmtpOptions defaults stay. TLS settings
// come from the handler when it is a TIdSSLIOHandlerSocketOpenSSL, otherwise from a default built
// with the configured CA file.
net::SmtpOptions options(const TIdSMTP& s)
{
    net::SmtpOptions o;
    o.host = s.Host;
    o.port = s.Port;
    o.userName = s.Username;
    o.password = s.Password;
    if (s.ConnectTimeout > 0) o.connectTimeoutMs = s.ConnectTimeout;
    if (s.ReadTimeout > 0) o.readTimeoutMs = s.ReadTimeout;
    const auto* tls = qobject_cast<TIdSSLIOHandlerSocketOpenSSL*>(s.ioHandler());
    o.tls = tls ? tls->tlsOptions() : net::TlsOptions{true, TIdSSLIOHandlerSocketOpenSSL::configuredCaFile(), {}};
    switch (s.UseTLS) {
    case TIdSMTP::NoTls: o.tlsMode = net::SmtpTls::None; break;
    case TIdSMTP::ImplicitTls: o.tlsMode = net::SmtpTls::Implicit; break;
    case TIdSMTP::RequireTls: o.tlsMode = net::SmtpTls::Required; break;
    // Any UseTLS value not listed above, explicit TLS included, maps to explicit TLS.
    default: o.tlsMode = net::SmtpTls::Explicit; break;
    }
    return o;
}

} // namespace

void TIdSMTP::connectToServer()
{
    // Only checks the server with the current options. connected_ is set only when the check does
    // not throw, and send passes the options again to sendMail.
    net::checkSmtpServer(options(*this));
    connected_ = true;
}

void TIdSMTP::send(const TIdMessage& message)
{
    if (!connected_) throw net::NetError{QStringLiteral("Not connected")};
    const net::MailMessage m = message.toMail();
    // Bcc mailboxes join the envelope recipients but never appear in a header, because toMail
    // leaves them out.
    QStringList recipients = m.to + m.cc + message.bccList()->mailboxes();
    if (recipients.isEmpty()) throw net::NetError{QStringLiteral("No recipients")};
    net::sendMail(options(*this), m.from, recipients, m.build());
}

} // namespace kestro
