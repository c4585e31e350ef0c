#pragma once
// A word-processing package: the ZIP archive of XML parts and media that
// makes a document. Parts are read into memory with caps on their number and
// size (a hostile archive cannot exhaust memory), and written back in the
// order they came, unchanged bytes as they were. Entry names are only keys
// here; nothing is ever written to a path taken from the archive.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

namespace kestro::docx {

// Every failure of this layer: a message for the user naming the file.
struct DocxError : std::runtime_error {
    explicit DocxError(const QString& message) : std::runtime_error(message.toStdString()), text(message) {}
    QString text;
};

struct PackageLimits {
    qint64 maxEntries = 10000;
    qint64 maxTotalBytes = qint64(512) * 1024 * 1024;   // uncompressed, all parts together
};

class Package {
public:
    // `what` names the source in errors (usually the file name).
    static Package fromFile(const QString& path, const PackageLimits& limits = {});
    static Package fromBytes(const QByteArray& zip, const QString& what, const PackageLimits& limits = {});

    bool has(const QString& name) const;
    // The part's bytes; empty when missing.
    QByteArray part(const QString& name) const;
    // Replaces or appends a part.
    void setPart(const QString& name, const QByteArray& data);
    void removePart(const QString& name);
    QStringList names() const;
    // A part name not yet used, from `stem` + number + `suffix` ("word/media/image", ".png").
    QString freeName(const QString& stem, const QString& suffix) const;

    QByteArray toBytes() const;
    // Writes the archive beside `path` and renames it over.
    void save(const QString& path) const;

private:
    struct Entry {
        QString name;
        QByteArray data;
    };
    std::vector<Entry> entries_;
};

} // namespace kestro::docx
