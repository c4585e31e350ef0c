#pragma once
// XML parts in and out. A part with a document type declaration is refused:
// entity definitions there are how hostile files expand or reach outside.

#include <QByteArray>
#include <QString>

#include <pugixml.hpp>

namespace kestro::docx {

// Parses `data` into `doc`; throws DocxError naming `part` and `what` (the file).
void parseXml(pugi::xml_document& doc, const QByteArray& data, const QString& part, const QString& what);
QByteArray writeXml(const pugi::xml_document& doc);

} // namespace kestro::docx
