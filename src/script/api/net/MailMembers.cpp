// The mail classes' script members, each with the code that serves it: the
// SMTP and POP3 clients, the message with its address lists and parts.

#include "script/api/net/NetClients.h"

#include "script/api/net/MailComponents.h"
#include "platform/pascal/stdlib/LibraryUtil.h"
#include "platform/pascal/stdlib/StringList.h"
#include "script/api/Members.h"
#include "script/api/net/ComponentMembers.h"

#include <QFile>

namespace kestro::api {

namespace {

using namespace component;

void connect(ApiCall& c) { transfer([&] { self<TIdSMTP>(c)->connectToServer(); }); }
// Unlike the other network calls, SMTP Disconnect calls the client directly, outside transfer.
void disconnect(ApiCall& c) { self<TIdSMTP>(c)->disconnectFromServer(); }
void send(ApiCall& c)
{
    // The message argument is resolved before transfer runs.
    TIdMessage* m = argument<TIdMessage>(c, 0, "TIdMessage");
    transfer([&] { self<TIdSMTP>(c)->send(*m); });
}

void popConnect(ApiCall& c) { transfer([&] { self<TIdPOP3>(c)->connectToServer(); }); }
void popDisconnect(ApiCall& c) { transfer([&] { self<TIdPOP3>(c)->disconnectFromServer(); }); }
void popConnected(ApiCall& c) { c.result = Variant(self<TIdPOP3>(c)->connected()); }
void checkMessages(ApiCall& c) { transfer([&] { c.result = Variant(self<TIdPOP3>(c)->checkMessages()); }); }
// The 64-bit size is narrowed to int for the script's Integer result.
void retrieveMsgSize(ApiCall& c) { transfer([&] { c.result = Variant(int(self<TIdPOP3>(c)->messageSize(c.arg(0).toInt()))); }); }
void deleteMessage(ApiCall& c)
{
    transfer([&] { self<TIdPOP3>(c)->flagDeleted(c.arg(0).toInt()); });
    // Delete only flags the message; the server removes it at Disconnect. True is set only once
    // transfer has returned normally.
    c.result = Variant(true);
}
// headersOnly is a template parameter, so Retrieve and RetrieveHeader share this body. Argument 0
// is the message number and argument 1 is the message to fill.
template <bool headersOnly> void retrieve(ApiCall& c)
{
    TIdMessage* m = argument<TIdMessage>(c, 1, "TIdMessage");
    transfer([&] { self<TIdPOP3>(c)->retrieve(c.arg(0).toInt(), *m, headersOnly); });
    c.result = Variant(true);
}

void addAddress(ApiCall& c) { c.result = objectOf(self<TIdEMailAddressList>(c)->add()); }

void clearMessage(ApiCall& c) { self<TIdMessage>(c)->clear(); }
void messageParts(ApiCall& c) { c.result = objectOf(self<TIdMessage>(c)->parts()); }

void partCount(ApiCall& c) { c.result = Variant(self<TIdMessageParts>(c)->count()); }
// Shared by the Items getter and setter, so both check bounds. item() gives null outside the list,
// so Items[3] on two parts fails with "List index out of bounds (3)".
TIdMessagePart* partAt(ApiCall& c)
{
    TIdMessageParts* parts = self<TIdMessageParts>(c);
    const int i = c.arg(0).toInt();
    TIdMessagePart* p = parts->item(i);
    if (!p) fail(QStringLiteral("List index out of bounds (%1)").arg(i));
    return p;
}
void getItem(ApiCall& c) { c.result = objectOf(partAt(c)); }
// Assigning Items[i] does not replace the list entry; it copies the given part's contents into the
// part already at i.
void setItem(ApiCall& c)
{
    TIdMessagePart* target = partAt(c);
    const Handle h = c.arg(1).toHandle();
    auto* given = qobject_cast<TIdMessagePart*>(HandleTable::instance().object(h, QStringLiteral("TIdMessagePart")));
    // A handle that is not a TIdMessagePart fails with the handle table's own lookup error.
    if (!given) fail(HandleTable::instance().lookupError(h, QStringLiteral("TIdMessagePart")));
    // Assigning a part to itself is skipped.
    if (given != target) target->assign(*given);
}

void saveToFile(ApiCall& c)
{
    TIdAttachment* a = self<TIdAttachment>(c);
    transfer([&] {
        // contents() gives the held data, or reads storedPath for a part made from a file, and
        // raises LocalIoError when that file cannot be read.
        const QByteArray bytes = a->contents();
        QFile f(text(c, 0));
        // A failed open, a short write or a failed flush all report the file name together with
        // Qt's error text.
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush())
            fail(QStringLiteral("Cannot write file \"%1\". %2").arg(text(c, 0), f.errorString()));
    });
}

// Returns the handle of the part's own string list, not a copy of its lines.
void getTextBody(ApiCall& c) { c.result = Variant::object(self<TIdText>(c)->body.ref().handle); }
void setTextBody(ApiCall& c)
{
    // The lines of the given TStrings are copied into the part's list; the given object is not
    // kept.
    const QStringList lines = pascal::lib::object<pascal::lib::StringList>(c.arg(0).toHandle(), QStringLiteral("TStrings"))->lines;
    self<TIdText>(c)->body.setLines(lines);
}

void createAttachmentFile(ApiCall& c)
{
    TIdMessageParts* parts = argument<TIdMessageParts>(c, 0, "TIdMessageParts");
    auto* a = new TIdAttachmentFile;
    a->storedPath = text(c, 1);
    // FileName is the last "/" segment, so "C:/mail/report.pdf" gives "report.pdf". A path without
    // "/" is used whole.
    a->FileName = a->storedPath.section(u'/', -1);
    // The new part joins the given collection at once. If the script frees it, it leaves the list.
    parts->append(a);
    c.result = objectOf(a);
}

} // namespace

void smtpMembers(Members& c)
{
    c.constructor("constructor Create(AOwner:TComponent)", create<TIdSMTP>);
    c.method("procedure Free", freeObject);
    c.method("procedure Connect", connect);
    c.method("procedure Disconnect", disconnect);
    c.method("procedure Send(AMsg: TIdMessage)", send);
    // Both timeouts are fields of ClientComponent, so any client built on it can register them the
    // same way.
    c.property("ConnectTimeout", "Integer", getInt<ClientComponent, &ClientComponent::ConnectTimeout>,
               setInt<ClientComponent, &ClientComponent::ConnectTimeout>);
    c.property("ReadTimeout", "Integer", getInt<ClientComponent, &ClientComponent::ReadTimeout>,
               setInt<ClientComponent, &ClientComponent::ReadTimeout>);
}

void pop3Members(Members& c)
{
    c.constructor("constructor Create(AOwner:TComponent)", create<TIdPOP3>);
    c.method("procedure Free", freeObject);
    c.method("procedure Connect", popConnect);
    c.method("procedure Disconnect", popDisconnect);
    c.method("function Connected: boolean", popConnected);
    c.method("function CheckMessages: longint", checkMessages);
    c.method("function Retrieve(const MsgNum: Integer; AMsg: TIdMessage): boolean", retrieve<false>);
    c.method("function RetrieveHeader(const MsgNum: Integer; AMsg: TIdMessage): boolean", retrieve<true>);
    c.method("function Delete(const MsgNum: Integer): boolean", deleteMessage);
    c.method("function RetrieveMsgSize(const MsgNum: Integer): Integer", retrieveMsgSize);
}

void emailAddressListMembers(Members& c) { c.method("function Add: TIdEMailAddressItem", addAddress); }

void messageMembers(Members& c)
{
    c.constructor("constructor Create(AOwner:TComponent)", create<TIdMessage>);
    c.method("procedure Free", freeObject);
    c.method("procedure Clear", clearMessage);
    c.readOnly("MessageParts", "TIdMessageParts", messageParts);
    // UID has no Q_PROPERTY, so it is registered here as a script member.
    c.property("UID", "String", getText<TIdMessage, &TIdMessage::UID>, setText<TIdMessage, &TIdMessage::UID>);
}

void messagePartsMembers(Members& c)
{
    c.readOnly("Count", "Integer", partCount);
    c.indexProperty("Items", "Integer", "TIdMessagePart", getItem, setItem);
}

void attachmentMembers(Members& c) { c.method("procedure SaveToFile(const FileName: string)", saveToFile); }

void textMembers(Members& c) { c.property("Body", "TStrings", getTextBody, setTextBody); }

void attachmentFileMembers(Members& c)
{
    // AFileName defaults to empty, which leaves both storedPath and FileName empty.
    c.constructor("constructor Create(Collection: TIdMessageParts; const AFileName: String = '')", createAttachmentFile);
    c.method("procedure Free", freeObject);
}

} // namespace kestro::api
