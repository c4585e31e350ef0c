#include "platform/docx/Xml.h"

#include "platform/docx/Package.h"

#include <sstream>

namespace kestro::docx {

namespace {
constexpr int kMaxDepth = 256;
}

void parseXml(pugi::xml_document& doc, const QByteArray& data, const QString& part, const QString& what)
{
    // parse_doctype only to see one and refuse it; pugixml never expands entities of a DTD
    // whitespace kept: a run's text may be a lone space
    const unsigned options = pugi::parse_default | pugi::parse_declaration | pugi::parse_doctype | pugi::parse_ws_pcdata;
    const pugi::xml_parse_result r = doc.load_buffer(data.constData(), size_t(data.size()), options, pugi::encoding_auto);
    if (!r)
        throw DocxError(QStringLiteral("\"%1\" is not a readable document: part \"%2\" is not well-formed XML (%3 at byte %4)")
                            .arg(what, part, QString::fromUtf8(r.description()))
                            .arg(r.offset));
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_doctype)
            throw DocxError(QStringLiteral("\"%1\" is not a readable document: part \"%2\" declares a document type, which is refused").arg(what, part));
    // the walks over a part recurse; real documents nest a few dozen levels
    struct Depth : pugi::xml_tree_walker {
        bool for_each(pugi::xml_node&) override { return depth() < kMaxDepth; }
    } walker;
    if (!doc.traverse(walker))
        throw DocxError(QStringLiteral("\"%1\" is not a readable document: part \"%2\" nests elements more than %3 deep").arg(what, part).arg(kMaxDepth));
}

QByteArray writeXml(const pugi::xml_document& doc)
{
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    const std::string s = out.str();
    return QByteArray(s.data(), qsizetype(s.size()));
}

} // namespace kestro::docx
