#pragma once
// An ini file kept line by line, so that a write changes only the lines it
// must: comments, unknown keys, blank lines and order survive. Sections and
// keys are found without regard to letter case; the first of duplicates wins.
// A line "key = value" splits at its first "="; blanks around key and value
// are not part of them. Lines starting with ";" are comments. UTF-8 with or
// without a byte order mark (kept on save when read).

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace kestro {

class IniDocument {
public:
    IniDocument() = default;

    // Reads a file; a missing file is an empty document that save() creates.
    // False (with errorString()) when the file exists but cannot be read.
    bool load(const QString& path);
    // Writes the document back to the loaded path atomically (see AtomicFile.h).
    bool save();
    bool saveAs(const QString& path);
    const QString& path() const { return path_; }
    const QString& errorString() const { return error_; }
    bool isModified() const { return modified_; }

    void parse(const QByteArray& data);
    QByteArray toBytes() const;
    // Lines longer than this many bytes (0: no bound) are neither decoded
    // nor read, and load() passes over their bytes: a huge value would be
    // read again with every setting. A save writes them back as they were,
    // read from the file then; it fails when the file has changed since.
    // Set before load or parse.
    void setLineLimit(qsizetype bytes) { lineLimit_ = bytes; }
    // The numbers (from 1) of the lines the limit left out.
    const QList<int>& overlongLines() const { return overlong_; }

    QStringList sections() const;
    QStringList keys(const QString& section) const;
    // Every key of the section (case-folded) with its value, the first of
    // duplicates winning: many keys of one section read in one pass.
    QHash<QString, QString> entries(const QString& section) const;
    bool hasSection(const QString& section) const;
    bool hasKey(const QString& section, const QString& key) const;

    QString readString(const QString& section, const QString& key, const QString& def = QString()) const;
    // Decimal, or hexadecimal after "$" or "0x"; anything else gives `def`.
    int readInteger(const QString& section, const QString& key, int def) const;
    // "1"/"0", "True"/"False", or any integer (non-zero is true).
    bool readBool(const QString& section, const QString& key, bool def) const;
    // Always with "." as the decimal separator.
    double readFloat(const QString& section, const QString& key, double def) const;

    // False when the key cannot be written to an ini line: empty, or holding
    // "=", a line break, or starting with "[" or ";". Line breaks in values
    // become blanks, since a value is one line.
    bool writeString(const QString& section, const QString& key, const QString& value);
    // An empty section at the end unless there is one of that name; false
    // when the name cannot be written to a header line.
    bool addSection(const QString& section);
    bool writeInteger(const QString& section, const QString& key, int value);
    bool writeBool(const QString& section, const QString& key, bool value); // "1" / "0"
    bool writeFloat(const QString& section, const QString& key, double value);

    // Remove every occurrence; false when there was none.
    bool eraseKey(const QString& section, const QString& key);
    bool eraseSection(const QString& section);

private:
    struct Line {
        enum Kind { Other, Header, Entry } kind = Other;
        QByteArray raw;    // as read; empty once the line is changed
        QString text;      // the line as text
        QString name;      // section name (Header) or key (Entry)
        QString value;     // Entry only
        std::pair<qint64, qint64> inFile{-1, 0}; // a line passed over: its offset and length in the file
    };
    bool fetchPassedOver();

    int findSection(const QString& section) const; // index of the header, or -1
    int sectionEnd(int header) const;                // index after the section's last line
    int findKey(int header, const QString& key) const;
    static Line entryLine(const QString& key, const QString& value);

    // Lines before the first section header belong to no section.
    std::vector<Line> lines_;
    QString path_;
    QString error_;
    QByteArray eol_ = "\n";
    bool bom_ = false;
    bool finalEol_ = true;
    bool modified_ = false;
    qsizetype lineLimit_ = 0;
    QList<int> overlong_;
    QByteArray source_; // the bytes parsed, which overlong lines refer to
    qint64 loadedSize_ = 0;
    QDateTime loadedTime_;
};

} // namespace kestro
