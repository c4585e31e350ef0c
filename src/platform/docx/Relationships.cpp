/*
 * Reads, edits and writes back the relationship list of one package part, held as a pugixml tree
 * from construction until store. Lookups walk the Relationship children on every call. resolve
 * turns a target into a package part name relative to the owning part's folder. add and removeType
 * set changed_, which store checks, so a list nobody edited is never rewritten.
 */
#include "platform/docx/Relationships.h"

#include "platform/docx/Package.h"
#include "platform/docx/Xml.h"

#include <QDir>

namespace kestro::docx {

namespace {
const char* kNs = "http://schemas.openxmlformats.org/package/2006/relationships";

// The folder with its trailing slash, e.g. "word/" for "word/document.xml"; empty for a part at
// the package root.
QString folderOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash + 1);
}
} // namespace

// Example: "word/document.xml" gives "word/_rels/document.xml.rels". With no slash, lastIndexOf
// gives -1 and left(0) is empty, so "x.xml" gives "_rels/x.xml.rels".
QString Relationships::relsNameOf(const QString& partName)
{
    const qsizetype slash = partName.lastIndexOf(u'/');
    return partName.left(slash + 1) + QStringLiteral("_rels/") + partName.mid(slash + 1) + QStringLiteral(".rels");
}

Relationships::Relationships(const Package& p, const QString& partName) : partName_(partName)
{
    const QString rels = relsNameOf(partName);
    if (p.has(rels)) parseXml(xml_, p.part(rels), rels, QStringLiteral("package"));
    // parseXml throws on malformed XML before this point. A missing rels part, or one whose root
    // is not Relationships, becomes an empty list with a declaration. changed_ stays false, so
    // store writes nothing until something is added.
    if (!xml_.child("Relationships")) {
        xml_.reset();
        xml_.append_child(pugi::node_declaration).append_attribute("version") = "1.0";
        xml_.first_child().append_attribute("encoding") = "UTF-8";
        xml_.first_child().append_attribute("standalone") = "yes";
        xml_.append_child("Relationships").append_attribute("xmlns") = kNs;
    }
}

bool Relationships::find(const QString& id, Rel* out) const
{
    const std::string key = id.toStdString();
    for (pugi::xml_node r : xml_.child("Relationships").children("Relationship")) {
        // Ids compare exactly, byte for byte. The first match wins, and out is left untouched when
        // none matches.
        if (key != r.attribute("Id").value()) continue;
        *out = Rel{id, QString::fromUtf8(r.attribute("Type").value()), QString::fromUtf8(r.attribute("Target").value()),
                   QString::fromUtf8(r.attribute("TargetMode").value()) == QLatin1String("External")};
        return true;
    }
    return false;
}

QString Relationships::resolve(const QString& target) const
{
    // targets are relative to the part's folder, or absolute from the package root
    const QString path = target.startsWith(u'/') ? target.mid(1) : folderOf(partName_) + target;
    // Example for "word/document.xml": "media/image1.png" gives "word/media/image1.png",
    // "../customXml/item1.xml" gives "customXml/item1.xml" once cleanPath folds the "..", and
    // "/word/styles.xml" gives "word/styles.xml".
    return QDir::cleanPath(path);
}

QString Relationships::partOfType(const char* type) const
{
    // External relationships are skipped, since their targets are not package parts.
    for (pugi::xml_node r : xml_.child("Relationships").children("Relationship"))
        if (qstrcmp(r.attribute("Type").value(), type) == 0 && qstrcmp(r.attribute("TargetMode").value(), "External") != 0)
            return resolve(QString::fromUtf8(r.attribute("Target").value()));
    return {};
}

QString Relationships::add(const QString& type, const QString& target, bool external)
{
    pugi::xml_node root = xml_.child("Relationships");
    // Takes the lowest unused number: with rId1 and rId3 present, the new id is rId2.
    int n = 1;
    for (;; ++n) {
        const std::string id = "rId" + std::to_string(n);
        if (!root.find_child_by_attribute("Relationship", "Id", id.c_str())) break;
    }
    const QString id = QStringLiteral("rId%1").arg(n);
    pugi::xml_node r = root.append_child("Relationship");
    r.append_attribute("Id") = id.toUtf8().constData();
    r.append_attribute("Type") = type.toUtf8().constData();
    r.append_attribute("Target") = target.toUtf8().constData();
    if (external) r.append_attribute("TargetMode") = "External";
    changed_ = true;
    return id;
}

QStringList Relationships::targets() const
{
    QStringList out;
    for (pugi::xml_node r : xml_.child("Relationships").children("Relationship"))
        if (qstrcmp(r.attribute("TargetMode").value(), "External") != 0)
            out << resolve(QString::fromUtf8(r.attribute("Target").value()));
    return out;
}

QStringList Relationships::removeType(const char* type)
{
    QStringList targets;
    pugi::xml_node root = xml_.child("Relationships");
    for (pugi::xml_node r = root.child("Relationship"); r;) {
        // The next sibling is taken before the removal, because remove_child leaves r unusable.
        pugi::xml_node next = r.next_sibling("Relationship");
        if (qstrcmp(r.attribute("Type").value(), type) == 0) {
            targets << resolve(QString::fromUtf8(r.attribute("Target").value()));
            root.remove_child(r);
            changed_ = true;
        }
        r = next;
    }
    return targets;
}

void Relationships::store(Package& p) const
{
    if (changed_) p.setPart(relsNameOf(partName_), writeXml(xml_));
}

} // namespace kestro::docx
