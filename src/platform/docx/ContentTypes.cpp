/*
 * Keeps the package's [Content_Types].xml parsed in memory, answers a part's media type and edits
 * its Override and Default entries. The constructor throws DocxError when the part is missing or
 * has no Types root; every later call works on that Types node. Part names are passed without a
 * leading slash, which is added to match PartName. Edits only mark changed_; store must be called
 * for them to reach the package.
 */
#include "platform/docx/ContentTypes.h"

#include "platform/docx/Package.h"
#include "platform/docx/Xml.h"

namespace kestro::docx {

namespace {
const QString kPart = QStringLiteral("[Content_Types].xml");
std::string utf8(const QString& s) { return s.toStdString(); }
} // namespace

ContentTypes::ContentTypes(const Package& p, const QString& what)
{
    if (!p.has(kPart)) throw DocxError(QStringLiteral("\"%1\" is not a readable document: it has no \"%2\"").arg(what, kPart));
    parseXml(xml_, p.part(kPart), kPart, what);
    if (!xml_.child("Types")) throw DocxError(QStringLiteral("\"%1\" is not a readable document: \"%2\" lists no types").arg(what, kPart));
}

QString ContentTypes::typeOf(const QString& partName) const
{
    pugi::xml_node types = xml_.child("Types");
    // An Override for the exact name wins over any Default, and PartName is compared with its
    // case; "word/document.xml" is looked up as "/word/document.xml" and, failing that, by
    // extension "xml".
    const std::string name = '/' + utf8(partName);
    if (pugi::xml_node o = types.find_child_by_attribute("Override", "PartName", name.c_str()))
        return QString::fromUtf8(o.attribute("ContentType").value());
    // lastIndexOf gives -1 for a name without a dot, so the whole lowercased name is used as the
    // extension.
    const QString ext = partName.mid(partName.lastIndexOf(u'.') + 1).toLower();
    for (pugi::xml_node d : types.children("Default"))
        if (QString::fromUtf8(d.attribute("Extension").value()).toLower() == ext) return QString::fromUtf8(d.attribute("ContentType").value());
    return {};
}

void ContentTypes::setOverride(const QString& partName, const QString& type)
{
    pugi::xml_node types = xml_.child("Types");
    const std::string name = '/' + utf8(partName);
    pugi::xml_node o = types.find_child_by_attribute("Override", "PartName", name.c_str());
    // A missing override is created with an empty ContentType, which the next lines fill.
    if (!o) {
        o = types.append_child("Override");
        o.append_attribute("PartName") = name.c_str();
        o.append_attribute("ContentType");
    }
    // Setting the type it already has leaves changed_ alone, so store writes nothing.
    if (QString::fromUtf8(o.attribute("ContentType").value()) == type) return;
    o.attribute("ContentType") = utf8(type).c_str();
    changed_ = true;
}

void ContentTypes::removeOverride(const QString& partName)
{
    const std::string name = '/' + utf8(partName);
    pugi::xml_node types = xml_.child("Types");
    if (pugi::xml_node o = types.find_child_by_attribute("Override", "PartName", name.c_str())) {
        types.remove_child(o);
        changed_ = true;
    }
}

void ContentTypes::ensureDefault(const QString& extension, const QString& type)
{
    pugi::xml_node types = xml_.child("Types");
    // The extension match ignores case, so an existing "PNG" default keeps ensureDefault("png",
    // ...) from adding another, even with a different type.
    for (pugi::xml_node d : types.children("Default"))
        if (QString::fromUtf8(d.attribute("Extension").value()).toLower() == extension.toLower()) return;
    // defaults come before the overrides
    pugi::xml_node d = types.child("Override") ? types.insert_child_before("Default", types.child("Override")) : types.append_child("Default");
    d.append_attribute("Extension") = utf8(extension).c_str();
    d.append_attribute("ContentType") = utf8(type).c_str();
    changed_ = true;
}

void ContentTypes::removeDefaultsOf(const QString& type)
{
    pugi::xml_node types = xml_.child("Types");
    // next is taken before the current node may be removed, since a removed node has no siblings
    // left to follow.
    for (pugi::xml_node d = types.child("Default"); d;) {
        const pugi::xml_node next = d.next_sibling("Default");
        if (QString::fromUtf8(d.attribute("ContentType").value()).compare(type, Qt::CaseInsensitive) == 0) {
            types.remove_child(d);
            changed_ = true;
        }
        d = next;
    }
}

void ContentTypes::store(Package& p) const
{
    // Without a change, the package's part stays as it was.
    if (changed_) p.setPart(kPart, writeXml(xml_));
}

} // namespace kestro::docx
