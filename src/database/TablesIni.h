#pragma once
// Read-only view of tables.ini: sections and keys in file order, names found
// without regard to case, values after the first "=", both sides trimmed.
// Lines starting with ";" and lines without "=" carry no key. A section that
// appears twice is one section (the first spelling is kept). Each section
// and key knows its line, so messages can point at it.

#include <QString>
#include <QStringList>
#include <QVector>
#include <utility>

namespace kestro {

class TablesIni {
public:
    TablesIni() = default;
    // Reads a UTF-8 file (with or without BOM); a missing file is empty.
    explicit TablesIni(const QString& fileName);
    static TablesIni fromText(const QString& text);

    QStringList sections() const;
    bool hasSection(const QString& section) const { return find(section) != nullptr; }
    // The line (from 1) of the section's first header, and of the headers
    // that open it again; 0 and none for a section not in the file.
    int sectionLine(const QString& section) const;
    QList<int> repeatedHeaderLines(const QString& section) const;
    // The line and the value of the i-th key of keys(section); 0 and empty
    // when there is none.
    int keyLine(const QString& section, int i) const;
    QString keyValue(const QString& section, int i) const;
    // Keys of a section in file order (duplicates kept, as written).
    QStringList keys(const QString& section) const;
    QString readString(const QString& section, const QString& key, const QString& def = QString()) const;
    // The integer reader of project files: decimal, or hexadecimal with "$" or
    // "0x"; anything else gives def.
    int readInteger(const QString& section, const QString& key, int def) const;
    // Non-zero integer is True.
    bool readBool(const QString& section, const QString& key, bool def) const;

private:
    struct Section {
        QString name;
        int line = 0;
        QList<int> repeatedAt;
        QVector<std::pair<QString, QString>> entries;
        QVector<int> lines; // of the entries
    };
    const Section* find(const QString& section) const;
    void parse(const QString& text);

    QVector<Section> sections_;
};

// StrToIntDef for 32-bit integers: optional blanks and sign, decimal
// digits or "$"/"0x"/"x" followed by hexadecimal digits.
bool strToIntStrict(const QString& text, int& out);
int strToIntDef(const QString& text, int def);

} // namespace kestro
