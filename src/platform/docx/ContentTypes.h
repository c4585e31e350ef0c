#pragma once
// "[Content_Types].xml": the media type of each part, by extension or by name.

#include <QString>

#include <pugixml.hpp>

namespace kestro::docx {

class Package;

namespace ctype {
inline constexpr const char* document = "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
inline constexpr const char* template_ = "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml";
inline constexpr const char* macroDocument = "application/vnd.ms-word.document.macroEnabled.main+xml";
inline constexpr const char* macroTemplate = "application/vnd.ms-word.template.macroEnabledTemplate.main+xml";
// The parts of a macro project: the project, its data and its signatures.
inline constexpr const char* macroParts[] = {
    "application/vnd.ms-office.vbaProject", "application/vnd.ms-word.vbaData+xml",
    "application/vnd.ms-office.vbaProjectSignature", "application/vnd.ms-office.vbaProjectSignatureAgile",
    "application/vnd.ms-office.vbaProjectSignatureV3"};
} // namespace ctype

class ContentTypes {
public:
    explicit ContentTypes(const Package& p, const QString& what);
    // The type of a part ("word/document.xml"), by its override or its extension.
    QString typeOf(const QString& partName) const;
    void setOverride(const QString& partName, const QString& type);
    void removeOverride(const QString& partName);
    // Adds a default for the extension unless there is one.
    void ensureDefault(const QString& extension, const QString& type);
    // Removes every default that gives an extension this type.
    void removeDefaultsOf(const QString& type);
    // Writes the part back when something was changed.
    void store(Package& p) const;

private:
    bool changed_ = false;
    pugi::xml_document xml_;
};

} // namespace kestro::docx
