#pragma once
// The relationships of one part (its "_rels/NAME.rels"): ids to targets.

#include <QByteArray>
#include <QString>

#include <pugixml.hpp>

namespace kestro::docx {

namespace reltype {
inline constexpr const char* image = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
inline constexpr const char* styles = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
inline constexpr const char* officeDocument = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
inline constexpr const char* macros = "http://schemas.microsoft.com/office/2006/relationships/vbaProject";
inline constexpr const char* macroData = "http://schemas.microsoft.com/office/2006/relationships/wordVbaData";
} // namespace reltype

class Package;

class Relationships {
public:
    // The relationships of `partName` ("word/document.xml"); empty when it has none.
    Relationships(const Package& p, const QString& partName);
    static QString relsNameOf(const QString& partName);

    struct Rel {
        QString id, type, target;
        bool external = false;
    };
    bool find(const QString& id, Rel* out) const;
    // The target part's name in the package of the first relationship of `type`; empty when none.
    QString partOfType(const char* type) const;
    // The package name of a relative internal target.
    QString resolve(const QString& target) const;
    QString add(const QString& type, const QString& target, bool external = false);
    // Removes every relationship of `type`; the targets they named.
    QStringList removeType(const char* type);
    // The package names of every internal target.
    QStringList targets() const;

    // Writes the part back when something was changed.
    void store(Package& p) const;

private:
    bool changed_ = false;
    QString partName_;
    pugi::xml_document xml_;
};

} // namespace kestro::docx
