#pragma once
// What an RTF document carries beyond QTextDocument's own model: the page
// set-up, the code page, the style sheet, and the extra format properties the
// reader sets and the writer reads back (hidden text, kept picture bytes,
// footnotes, paragraph borders and style names).

#include <QList>
#include <QObject>
#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>

class QTextDocument;

namespace kestro::rtf {

// Format properties of ours (QTextFormat::UserProperty + n).
enum Property : int {
    HiddenText = 0x100000 + 1,       // bool, char format
    Overline = 0x100000 + 2,         // bool, char format (Qt's own overline is kept too)
    CharStyleName = 0x100000 + 3,    // QString, char format
    ParaStyleName = 0x100000 + 4,    // QString, block format
    PictureData = 0x100000 + 5,      // QByteArray, image format: the picture's bytes as read
    PictureKind = 0x100000 + 6,      // QString, image format: "pngblip", "wmetafile8", ...
    PictureGoalW = 0x100000 + 7,     // int twips, image format
    PictureGoalH = 0x100000 + 8,     // int twips
    PictureNativeW = 0x100000 + 9,   // int, \picw
    PictureNativeH = 0x100000 + 10,  // int, \pich
    FootnoteBody = 0x100000 + 11,    // QString (HTML of the note), char format of the mark
    BorderSides = 0x100000 + 12,     // int bit set (1 top, 2 bottom, 4 left, 8 right), block format
    BorderWidth = 0x100000 + 13,     // int twips
    BorderColor = 0x100000 + 14,     // QColor
    KeepWithNext = 0x100000 + 15,    // bool, block format
    TextStyleNo = 0x100000 + 16,     // int, char format: the text style a run was added in
    PictureName = 0x100000 + 17,     // QString, image format: the name a picture was added under
};

enum BorderSide { BorderTop = 1, BorderBottom = 2, BorderLeft = 4, BorderRight = 8 };

struct PageSetup {
    int paperWidth = 11906;  // twips (A4)
    int paperHeight = 16838;
    int marginLeft = 1134, marginRight = 1134, marginTop = 1134, marginBottom = 1134;
    bool landscape = false;
    bool operator==(const PageSetup&) const = default;
};

// A named style of the style sheet: the formats it gives, and whether it is
// a paragraph or a character style.
struct Style {
    QString name;
    bool character = false;
    QTextCharFormat charFormat;
    QTextBlockFormat blockFormat;
    int outlineLevel = -1; // 0-based, -1 for body text
    bool keepWithNext = false;
};

// Per-document data, kept in a child object of the document so it lives and
// dies with it.
class DocumentInfo : public QObject {
    Q_OBJECT
public:
    explicit DocumentInfo(QTextDocument* doc);
    static DocumentInfo* of(QTextDocument* doc); // creates it on first use
    static const DocumentInfo* find(const QTextDocument* doc); // may be null

    PageSetup page;
    bool pageSet = false;        // the document named its page set-up
    int codePage = 1252;         // for the 8-bit fall-back of \uN
    QList<Style> styles;
    int imageSeq = 0;            // for unique image resource names

    int styleIndex(const QString& name) const;
};

// Windows code pages.
int codePageOfCharset(int charset);   // 0 when the charset names none (ANSI, default)
int charsetOfCodePage(int codePage);
bool isDoubleByteCodePage(int codePage);
bool isLeadByte(int codePage, unsigned char b);

} // namespace kestro::rtf
