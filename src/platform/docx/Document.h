#pragma once
// A word-processing document held as its package and the XML tree of its
// main part, with a map from text positions to the nodes that hold them.
//
// The text is what a reader sees: every paragraph of the body (tables'
// cells included, headers and notes not) followed by CR, the last one too;
// a tab is #9, a line break #11, a cell's end CR then #7. Deleted text,
// field codes, proofing marks and bookmarks are no text; inserted text,
// links, content controls and field results are. Positions index that text.
// Everything not edited stays as it was, unknown XML included.

#include "platform/docx/ContentTypes.h"
#include "platform/docx/Package.h"
#include "platform/docx/Relationships.h"

#include <QString>

#include <pugixml.hpp>

#include <memory>
#include <vector>

namespace kestro::docx {

// A picture to place, its size in points (-1: not given).
struct Picture {
    QByteArray bytes;      // as read from the file
    double width = -1, height = -1;
    QString what;          // the file name, for errors
};

class Document {
public:
    static std::unique_ptr<Document> open(const QString& path, const PackageLimits& limits = {});
    static std::unique_ptr<Document> fromPackage(Package p, const QString& what);
    static std::unique_ptr<Document> blank();

    const QString& text() const;
    int length() const { return length_; }

    // The first match of `needle` at or after `from` inside one paragraph,
    // letter case ignored; -1 when none.
    int find(const QString& needle, int from) const;
    // Puts `text` at `pos` (0..length; the end means before the last CR) in
    // the format of the run it lands in; CR, CR LF or LF start a paragraph.
    // Returns the position after the inserted text.
    int insert(int pos, const QString& text);
    // Replaces the `length` characters at `pos` (inside one paragraph) by
    // `text`, which takes the format of the run where they start; returns
    // the position after it.
    int replace(int pos, int length, const QString& text);
    // Removes the `length` characters at `pos` (inside one paragraph), ends
    // the paragraph there and anchors the picture at the start of the next.
    void replaceByPicture(int pos, int length, const Picture& picture);
    // Puts the body of `other` at `pos`: its paragraphs and tables, the
    // pictures they show and the styles missing here. Returns the position
    // after it.
    int insertDocument(int pos, const Document& other);

    // The package as it is to be written under a name with `extension`
    // ("docx", "docm", "dotx", "dotm"; any other as "docx"): the main part's
    // type follows the extension, and macros go unless it keeps them.
    QByteArray toBytes(const QString& extension);
    void save(const QString& path);

    const Package& package() const { return package_; }
    // Switches a template's content to a document's.
    void makeDocument();

private:
    Document(Package p, const QString& what);
    struct Segment {
        int at;            // in the paragraph's text
        int length;
        pugi::xml_node node;
        bool isText;       // a w:t; else one character (tab, break)
    };
    struct Paragraph {
        pugi::xml_node node;
        int start = 0;
        int content = 0;   // characters before the terminators
        int terminators = 1;
        QString text;      // terminators included
        std::vector<Segment> segments;
    };
    void rebuild();
    void collectBlocks(pugi::xml_node container);
    void fillParagraph(Paragraph& p) const;
    void refreshParagraph(size_t i);
    size_t paragraphAt(int pos) const;
    void checkPosition(int pos) const;
    // The paragraph and the place in its text of a position; the end and a
    // paragraph's terminators stand for the end of its text.
    std::pair<size_t, int> place(int pos) const;
    void insertPlain(size_t i, int at, const QString& text);
    void removeRange(size_t i, int at, int length);
    // Ends paragraph i at `at`; the rest becomes a new paragraph after it.
    pugi::xml_node splitParagraph(size_t i, int at);
    void storeParts();
    QString relationTo(const Package& from, const QString& fromPart, const QString& id);

    Package package_;
    QString what_;
    QString mainPart_;
    ContentTypes types_;
    Relationships rels_;
    pugi::xml_document xml_;
    std::vector<Paragraph> paragraphs_;
    int length_ = 0;
    mutable QString text_;   // made on demand
    mutable bool textStale_ = true;
    bool changed_ = false;   // the main part differs from its bytes in the package
};

} // namespace kestro::docx
