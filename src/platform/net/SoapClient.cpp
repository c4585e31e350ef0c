/*
 * Builds SOAP 1.1 request envelopes with QXmlStreamWriter, posts them through HttpClient and reads
 * the answer with pugixml. Elements of the answer are found by local name, so any namespace prefix
 * matches; call picks Envelope, then Body, then either a Fault or the first response element,
 * whose first child is the result.
 */
#include "platform/net/SoapClient.h"

#include "platform/net/NetError.h"

#include <pugixml.hpp>

#include <cstring>

#include <QXmlStreamWriter>

namespace kestro::net {

namespace {

const char* const kEnvelopeNs = "http://schemas.xmlsoap.org/soap/envelope/";

// Element names compare without their prefix.
bool isNamed(const pugi::xml_node& n, const char* local)
{
    const char* name = n.name();
    const char* colon = std::strchr(name, ':');
    return std::strcmp(colon ? colon + 1 : name, local) == 0;
}

pugi::xml_node childNamed(const pugi::xml_node& parent, const char* local)
{
    // A null parent has no children, so a chain of lookups through a missing element ends in a
    // null node instead of failing.
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && isNamed(c, local)) return c;
    return {};
}

pugi::xml_node firstElement(const pugi::xml_node& parent)
{
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element) return c;
    return {};
}

// Only direct text and CDATA children are joined; text inside nested elements is left out.
QString textOf(const pugi::xml_node& n)
{
    QString out;
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) out += QString::fromUtf8(c.value());
    return out;
}

} // namespace

SoapClient::SoapClient(const QString& endpoint, const QString& serviceNamespace)
    : endpoint_(endpoint), namespace_(serviceNamespace)
{
    // a fault comes with an error status and its explanation in the body
    http_.options.keepErrorAnswers = true;
}

QByteArray SoapClient::envelope(const QString& operation, const QList<QPair<QString, QString>>& parameters) const
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    w.writeNamespace(QString::fromLatin1(kEnvelopeNs), QStringLiteral("soap"));
    w.writeStartElement(QString::fromLatin1(kEnvelopeNs), QStringLiteral("Envelope"));
    w.writeStartElement(QString::fromLatin1(kEnvelopeNs), QStringLiteral("Body"));
    w.writeStartElement(operation);
    // The operation element takes the service namespace as its default, and the parameter elements
    // written inside it inherit it; the writer escapes their text.
    w.writeDefaultNamespace(namespace_);
    for (const auto& [name, value] : parameters) w.writeTextElement(name, value);
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

SoapResult SoapClient::call(const QString& operation, const QList<QPair<QString, QString>>& parameters)
{
    QString ns = namespace_;
    while (ns.endsWith(u'/')) ns.chop(1);
    const QByteArray action = "SOAPAction: \"" + (ns + u'/' + operation).toUtf8() + '"';
    const HttpResponse r = http_.send("POST", endpoint_, envelope(operation, parameters),
                                      {"Content-Type: text/xml; charset=utf-8", action});
    pugi::xml_document doc;
    // no DOCTYPE, no entities beyond the five predefined ones
    const pugi::xml_parse_result parsed = doc.load_buffer(r.body.constData(), size_t(r.body.size()), pugi::parse_default & ~pugi::parse_doctype);
    const pugi::xml_node body = parsed ? childNamed(childNamed(doc, "Envelope"), "Body") : pugi::xml_node();
    // A fault is checked before the status, so an error answer that holds a fault becomes a
    // SoapFault, not a NetError.
    if (const pugi::xml_node fault = childNamed(body, "Fault"))
        throw SoapFault{textOf(childNamed(fault, "faultstring")).trimmed()};
    if (r.status >= 400) throw NetError{QString::fromLatin1(r.statusLine), r.status};
    // An unparsable body also lands here, since body is then null.
    if (!body) throw SoapAnswerError{QStringLiteral("The answer is not a SOAP envelope")};
    const pugi::xml_node response = firstElement(body);
    if (!response) throw SoapAnswerError{QStringLiteral("The answer holds no response to %1").arg(operation)};
    SoapResult result;
    // From <AddResponse><AddResult>5</AddResult></AddResponse> the text is "5" and items is empty;
    // a response with no element child gives an empty result.
    if (const pugi::xml_node value = firstElement(response)) {
        result.text = textOf(value);
        for (pugi::xml_node item = value.first_child(); item; item = item.next_sibling())
            if (item.type() == pugi::node_element) result.items.append(textOf(item));
    }
    return result;
}

} // namespace kestro::net
