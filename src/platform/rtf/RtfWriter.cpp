#include "RtfWriter.h"
#include "CodePages.h"
#include "RtfDocument.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <cctype>
#include <cmath>

namespace kestro::rtf {

void appendRtfText(QByteArray& o, QStringView s, int codePage, CodePages& codePages)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c == '\\' || c == '{' || c == '}') {
            o += '\\';
            o += char(c);
        } else if (c == '\t') {
            o += "\\tab ";
        } else if (c == 0x2028 || c == '\n') {
            o += "\\line ";
        } else if (c == 0x00A0) {
            o += "\\~";
        } else if (c == 0x00AD) {
            o += "\\-";
        } else if (c == 0x2011) {
            o += "\\_";
        } else if (c < 0x20 || c == 0xFFFC || c == 0xFDD0 || c == 0xFDD1 || c == 0x2029) {
            continue;
        } else if (c < 0x80) {
            o += char(c);
        } else {
            o += "\\u";
            o += QByteArray::number(c > 32767 ? int(c) - 65536 : int(c));
            QByteArray fb;
            if (!QChar::isSurrogate(c))
                fb = codePages.encode(codePage, c);
            // The fall-back goes as an escape even when it is plain ASCII:
            // a reader then skips exactly it and nothing of the next text.
            const uchar b = fb.size() == 1 && uchar(fb[0]) >= 0x20 ? uchar(fb[0]) : uchar('?');
            o += "\\'";
            // The byte is at least 0x20, so it already has two hex digits; the padding only keeps
            // the escape's fixed two-digit form.
            o += QByteArray::number(b, 16).rightJustified(2, '0');
        }
    }
}

// Writes a \pict group. kind is the picture-type control word without its backslash (for example
// "pngblip"), and a size word is left out when its value is zero or negative. The data follows as
// lowercase hex.
void appendRtfPicture(QByteArray& out, const QByteArray& kind, const QByteArray& data, int nativeW, int nativeH,
                      int goalW, int goalH)
{
    auto word = [&](const char* w, int v) {
        out += w;
        out += QByteArray::number(v);
    };
    out += "{\\pict\\";
    out += kind;
    if (nativeW > 0)
        word("\\picw", nativeW);
    if (nativeH > 0)
        word("\\pich", nativeH);
    if (goalW > 0)
        word("\\picwgoal", goalW);
    if (goalH > 0)
        word("\\pichgoal", goalH);
    out += '\n';
    static const char hex[] = "0123456789abcdef";
    // Two hex digits per byte plus one newline per 64 bytes, so the loop does not reallocate.
    out.reserve(out.size() + data.size() * 2 + data.size() / 64 + 2);
    for (qsizetype i = 0; i < data.size(); ++i) {
        const uchar b = uchar(data[i]);
        out += hex[b >> 4];
        out += hex[b & 15];
        // A newline after every 64 bytes keeps hex lines at 128 characters; readers ignore the
        // newlines inside picture data.
        if (i % 64 == 63)
            out += '\n';
    }
    out += "}";
}

namespace {

// An inch is 1440 twips, so at 96 pixels per inch one pixel is 15 twips.
constexpr int kTwipsPerPixel = 15;

// Rounds to the nearest twip: 10.4 px gives 156.
int twips(double px) { return int(std::lround(px * kTwipsPerPixel)); }

// Holds the state of one conversion. run() is meant to be called once, since the font, colour,
// style and list tables grow while the body is written and are not reset.
class Writer {
public:
    explicit Writer(const QTextDocument* doc) : doc_(doc)
    {
        // Without DocumentInfo the page set-up, code page 1252 and an empty style list keep their
        // defaults.
        if (const DocumentInfo* info = DocumentInfo::find(doc)) {
            page_ = info->page;
            codePage_ = info->codePage;
            styles_ = info->styles;
        }
        const QString def = doc->defaultFont().family();
        // Font 0 is the document's default family, which \deff0 in the header makes the default
        // font; Arial stands in when the family is empty.
        fonts_.append(def.isEmpty() ? QStringLiteral("Arial") : def);
    }

    QByteArray run();

private:
    void frame(QTextFrame* f, bool inCell);
    void table(QTextTable* t);
    void block(const QTextBlock& b, bool inCell, const char* terminator);
    void blockProps(const QTextBlockFormat& bf);
    void charProps(const QTextCharFormat& f);
    void text(const QString& s);
    void picture(const QTextImageFormat& f);
    void footnote(const QTextCharFormat& f, const QString& mark);
    int font(const QString& family);
    int color(const QColor& c);
    int styleNumber(const QString& name, bool character);
    int listNumber(QTextList* list);
    // "Normal" is style 0, the default of every paragraph.
    int paraStyleNumber(int index) const
    {
        // Maps a style index to its \s number: a style named Normal (any case) gets 0, every other
        // gets index + 1 so none collides with 0. With styles [Heading, Normal], Heading is \s1
        // and Normal \s0.
        return styles_[index].name.compare(QLatin1String("Normal"), Qt::CaseInsensitive) == 0 ? 0 : index + 1;
    }
    void word(const char* w) { out_ += w; }
    void word(const char* w, int v)
    {
        out_ += w;
        out_ += QByteArray::number(v);
    }
    QByteArray escapedText(const QString& s);

    const QTextDocument* doc_;
    QByteArray out_;
    PageSetup page_;
    int codePage_ = 1252;
    QList<Style> styles_;
    QStringList fonts_;
    QList<QColor> colors_;
    QList<QTextList*> lists_;
    CodePages codePages_;
    // Printable width in the page set-up's units, never under 1440 (one inch), so column widths
    // derived from it stay positive.
    int textWidth() const { return qMax(1440, page_.paperWidth - page_.marginLeft - page_.marginRight); }
};

// Returns the \f number of a family, appending it on first use. An empty family means font 0.
// Matching is exact and case-sensitive.
int Writer::font(const QString& family)
{
    const QString f = family.isEmpty() ? fonts_.first() : family;
    int i = fonts_.indexOf(f);
    if (i < 0) {
        fonts_.append(f);
        i = fonts_.size() - 1;
    }
    return i;
}

// Colours compare by rgb(), which ignores alpha. The result is 1-based because entry 0 of the
// colour table run() writes is the empty automatic colour.
int Writer::color(const QColor& c)
{
    const QColor rgb = c.toRgb();
    for (int i = 0; i < colors_.size(); ++i)
        if (colors_[i].rgb() == rgb.rgb())
            return i + 1;
    colors_.append(rgb);
    return colors_.size();
}

// Case-insensitive lookup; without a break the last match wins. An unknown name is added with the
// given kind so the style sheet lists it later. Returns a 0-based index that callers map to \s or
// \cs numbers.
int Writer::styleNumber(const QString& name, bool character)
{
    int i = -1;
    for (int k = 0; k < styles_.size(); ++k)
        if (styles_[k].name.compare(name, Qt::CaseInsensitive) == 0)
            i = k;
    if (i < 0) {
        Style s;
        s.name = name;
        s.character = character;
        styles_.append(s);
        i = styles_.size() - 1;
    }
    return i;
}

// 1-based, the same number run() gives to \listid and \ls in the list tables.
int Writer::listNumber(QTextList* list)
{
    int i = lists_.indexOf(list);
    if (i < 0) {
        lists_.append(list);
        i = lists_.size() - 1;
    }
    return i + 1;
}

QByteArray Writer::escapedText(const QString& s)
{
    QByteArray o;
    o.reserve(s.size() + 8);
    appendRtfText(o, s, codePage_, codePages_);
    return o;
}

void Writer::text(const QString& s)
{
    // A control word just written needs its delimiting space; a leading space
    // of the text goes as an escape, as some readers fold spaces after a word.
    QByteArray t = escapedText(s);
    if (t.startsWith(' '))
        t.replace(0, 1, "\\'20");
    // A preceding letter, digit or hyphen may belong to a control word just written: after \fs24
    // the text "5" would read as \fs245, so a space is added. A text starting with a backslash
    // delimits the word itself.
    const char last = out_.isEmpty() ? ' ' : out_.back();
    if (!t.startsWith('\\') && (std::isalnum(uchar(last)) || last == '-'))
        out_ += ' ';
    out_ += t;
}

// Writes the whole character format, as each run follows \plain in its own group. The size falls
// back to the document's default font, then 10 pt; \fs counts half-points, so 10.5 pt gives \fs21,
// held to 2..3276.
void Writer::charProps(const QTextCharFormat& f)
{
    const QStringList fam = f.fontFamilies().toStringList();
    word("\\f", font(fam.isEmpty() ? QString() : fam.first()));
    double pt = f.fontPointSize();
    if (pt <= 0)
        pt = doc_->defaultFont().pointSizeF() > 0 ? doc_->defaultFont().pointSizeF() : 10;
    word("\\fs", qBound(2, int(std::lround(pt * 2)), 3276));
    // DemiBold (600) and heavier count as bold.
    if (f.fontWeight() >= QFont::DemiBold)
        word("\\b");
    if (f.fontItalic())
        word("\\i");
    switch (f.underlineStyle()) {
    case QTextCharFormat::NoUnderline:
        if (f.fontUnderline())
            word("\\ul");
        break;
    case QTextCharFormat::DotLine: word("\\uld"); break;
    case QTextCharFormat::DashUnderline: word("\\uldash"); break;
    case QTextCharFormat::DashDotLine: word("\\uldashd"); break;
    case QTextCharFormat::DashDotDotLine: word("\\uldashdd"); break;
    case QTextCharFormat::WaveUnderline: word("\\ulwave"); break;
    default: word("\\ul"); break;
    }
    if (f.fontStrikeOut())
        word("\\strike");
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        word("\\super");
    else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        word("\\sub");
    // Colours are written only when set with a real brush, so unset runs keep the reader's
    // default.
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
        word("\\cf", color(f.foreground().color()));
    if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
        word("\\chshdng0\\chcbpat", color(f.background().color()));
    if (f.boolProperty(HiddenText))
        word("\\v");
    if (f.fontCapitalization() == QFont::AllUppercase)
        word("\\caps");
    else if (f.fontCapitalization() == QFont::SmallCaps)
        word("\\scaps");
    const QString cs = f.stringProperty(CharStyleName);
    if (!cs.isEmpty())
        word("\\cs", 10 + styleNumber(cs, true));
    if (f.fontOverline() || f.boolProperty(Overline))
        word("{\\*\\kestroovl}");
}

// Also used by run() for paragraph styles in the style sheet, so it must write only paragraph
// words apart from what styleNumber and color add to their tables.
void Writer::blockProps(const QTextBlockFormat& bf)
{
    const QString style = bf.stringProperty(ParaStyleName);
    if (!style.isEmpty())
        word("\\s", paraStyleNumber(styleNumber(style, false)));
    const Qt::Alignment a = bf.alignment() & Qt::AlignHorizontal_Mask;
    // The alignment bits are tested in this order, so the first one set wins; with none of them
    // the paragraph is left-aligned.
    if (a & Qt::AlignHCenter)
        word("\\qc");
    else if (a & Qt::AlignRight)
        word("\\qr");
    else if (a & Qt::AlignJustify)
        word("\\qj");
    else
        word("\\ql");
    if (bf.leftMargin() != 0)
        word("\\li", twips(bf.leftMargin()));
    if (bf.rightMargin() != 0)
        word("\\ri", twips(bf.rightMargin()));
    if (bf.textIndent() != 0)
        word("\\fi", twips(bf.textIndent()));
    if (bf.topMargin() != 0)
        word("\\sb", twips(bf.topMargin()));
    if (bf.bottomMargin() != 0)
        word("\\sa", twips(bf.bottomMargin()));
    switch (bf.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
        if (bf.lineHeight() != 100 && bf.lineHeight() > 0) {
            // 240 with \slmult1 means single spacing, so 150% gives \sl360.
            word("\\sl", int(std::lround(bf.lineHeight() * 240 / 100)));
            word("\\slmult1");
        }
        break;
    case QTextBlockFormat::MinimumHeight:
        // A positive \sl is a minimum, a negative one an exact height: a fixed 20 px line is
        // \sl-300.
        word("\\sl", twips(bf.lineHeight()));
        word("\\slmult0");
        break;
    case QTextBlockFormat::FixedHeight:
        word("\\sl", -twips(bf.lineHeight()));
        word("\\slmult0");
        break;
    default:
        break;
    }
    if (bf.boolProperty(KeepWithNext))
        word("\\keepn");
    for (const QTextOption::Tab& tab : bf.tabPositions()) {
        // The kind of a tab goes before its position; left tabs write only \tx.
        if (tab.type == QTextOption::RightTab)
            word("\\tqr");
        else if (tab.type == QTextOption::CenterTab)
            word("\\tqc");
        else if (tab.type == QTextOption::DelimiterTab)
            word("\\tqdec");
        word("\\tx", twips(tab.position));
    }
    if (bf.headingLevel() > 0)
        word("\\outlinelevel", bf.headingLevel() - 1);
    if (bf.hasProperty(QTextFormat::BackgroundBrush) && bf.background().style() != Qt::NoBrush)
        word("\\cbpat", color(bf.background().color()));
    int sides = bf.intProperty(BorderSides);
    // A horizontal rule (from HTML, say) is an empty paragraph with a bottom border.
    if (!sides && bf.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
        sides = BorderBottom;
    // The bits of sides are taken in the order of names: top, bottom, left, right. Each side set
    // gets a single-line border, with width and colour when given; the width goes out as stored,
    // without conversion.
    if (sides) {
        const int w = bf.intProperty(BorderWidth);
        const QColor c = bf.colorProperty(BorderColor);
        const char* names[] = {"\\brdrt", "\\brdrb", "\\brdrl", "\\brdrr"};
        for (int k = 0; k < 4; ++k) {
            if (!(sides & (1 << k)))
                continue;
            word(names[k]);
            word("\\brdrs");
            if (w)
                word("\\brdrw", w);
            if (c.isValid())
                word("\\brdrcf", color(c));
        }
    }
}

// Prefers the picture bytes and kind kept in the format. Without them it looks the name up in the
// document's resources (image, pixmap or encoded bytes), then as a file, and re-encodes as PNG
// with its pixel size; if nothing loads, nothing is written.
void Writer::picture(const QTextImageFormat& f)
{
    QByteArray data = f.property(PictureData).toByteArray();
    QString kind = f.stringProperty(PictureKind);
    int goalW = f.intProperty(PictureGoalW);
    int goalH = f.intProperty(PictureGoalH);
    int nativeW = f.intProperty(PictureNativeW);
    int nativeH = f.intProperty(PictureNativeH);
    if (data.isEmpty() || kind.isEmpty()) {
        const QVariant res = doc_->resource(QTextDocument::ImageResource, QUrl(f.name()));
        QImage img;
        if (res.canConvert<QImage>())
            img = res.value<QImage>();
        if (img.isNull() && res.canConvert<QPixmap>())
            img = res.value<QPixmap>().toImage();
        if (img.isNull() && res.typeId() == QMetaType::QByteArray)
            img.loadFromData(res.toByteArray());
        if (img.isNull())
            img.load(f.name());
        if (img.isNull())
            return;
        QBuffer buf(&data);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        kind = QStringLiteral("pngblip");
        nativeW = img.width();
        nativeH = img.height();
        // Goal sizes from the format belong to the kept picture, not to the re-encoded one.
        goalW = goalH = 0;
    }
    // The shown size wins: the user may have resized the picture.
    if (f.width() > 0)
        goalW = twips(f.width());
    if (f.height() > 0)
        goalH = twips(f.height());
    appendRtfPicture(out_, kind.toLatin1(), data, nativeW, nativeH, goalW, goalH);
}

void Writer::footnote(const QTextCharFormat& f, const QString& mark)
{
    Q_UNUSED(mark);
    out_ += "{";
    charProps(f);
    // \chftn is an automatic footnote number, both as the mark in the text and again at the start
    // of the note, so mark is not needed.
    out_ += "\\chftn}{\\footnote\\pard\\plain{\\super\\chftn}";
    QTextDocument note;
    note.setDefaultFont(doc_->defaultFont());
    // The note's body is kept as HTML in the format and rebuilt in a document of its own; only the
    // text runs of its blocks are written, one \par between blocks.
    note.setHtml(f.stringProperty(FootnoteBody));
    const QTextDocument* saved = doc_;
    // charProps reads its fall-back size from doc_, so doc_ points at the note until its runs are
    // written; it must be restored before returning.
    doc_ = &note;
    bool first = true;
    for (QTextBlock b = note.begin(); b.isValid(); b = b.next()) {
        if (!first)
            out_ += "\\par ";
        first = false;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!frag.isValid())
                continue;
            out_ += "{";
            charProps(frag.charFormat());
            text(frag.text());
            out_ += "}";
        }
    }
    doc_ = saved;
    out_ += "}";
}

// \pard\plain resets paragraph and character properties, so each paragraph carries all of its own.
// terminator is \par, or \cell for the last paragraph of a table cell.
void Writer::block(const QTextBlock& b, bool inCell, const char* terminator)
{
    const QTextBlockFormat bf = b.blockFormat();
    out_ += "\\pard\\plain";
    if (inCell)
        word("\\intbl");
    blockProps(bf);
    if (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
        word("\\page");
    if (QTextList* list = b.textList()) {
        // List indent 1 is level 0; levels are held to 0..8, the nine levels each list in the list
        // table has.
        const int level = qBound(0, list->format().indent() - 1, 8);
        word("\\ls", listNumber(list));
        word("\\ilvl", level);
        // The three bullet styles have the highest enum values (-1 to -3) and show U+2022;
        // numbered lists take the marker Qt shows, e.g. "2.". \listtext gives readers without list
        // tables the visible marker.
        const QString marker = list->format().style() >= QTextListFormat::ListSquare ? QString(QChar(0x2022))
                                                                                     : list->itemText(b);
        out_ += "{\\listtext\\pard\\plain ";
        out_ += escapedText(marker.isEmpty() ? QString(QChar(0x2022)) : marker);
        out_ += "\\tab}";
    }
    out_ += '\n';
    QString href;
    bool inField = false;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment frag = it.fragment();
        if (!frag.isValid())
            continue;
        const QTextCharFormat f = frag.charFormat();
        const QString link = f.isAnchor() ? f.anchorHref() : QString();
        // A HYPERLINK field opens when the link changes and closes before the next change; the
        // three braces close the result's inner group, \fldrslt and \field.
        if (link != href || (inField && link.isEmpty())) {
            if (inField)
                out_ += "}}}";
            inField = false;
            href = link;
            if (!link.isEmpty()) {
                QString arg = link;
                // The quote and backslash are escaped for the field instruction, then escapedText
                // escapes for RTF: a"b becomes a\"b, written a\\"b.
                arg.replace(u'\\', QLatin1String("\\\\")).replace(u'"', QLatin1String("\\\""));
                out_ += "{\\field{\\*\\fldinst{HYPERLINK \"";
                out_ += escapedText(arg);
                out_ += "\"}}{\\fldrslt{";
                inField = true;
            }
        }
        if (f.isImageFormat()) {
            const QString t = frag.text();
            // Neighbouring images with the same format merge into one fragment with one
            // replacement character each, so one picture is written per character.
            for (qsizetype k = 0; k < t.size(); ++k)
                picture(f.toImageFormat());
            continue;
        }
        if (f.hasProperty(FootnoteBody)) {
            footnote(f, frag.text());
            continue;
        }
        // Each run in its own group, so its properties end with it.
        out_ += "{";
        charProps(f);
        text(frag.text());
        out_ += "}";
    }
    if (inField)
        out_ += "}}}";
    out_ += terminator;
    out_ += '\n';
}

// \cellx gives each cell's right edge, counted from the row's start. A column with no usable width
// constraint gets an equal share: with a width of 9360 and 3 columns the edges are 3120, 6240 and
// 9360; a 25% column is 2340 wide. Each width is at least 30.
void Writer::table(QTextTable* t)
{
    const QTextTableFormat tf = t->format();
    const int cols = t->columns();
    const QList<QTextLength> widths = tf.columnWidthConstraints();
    QList<int> edges;
    int x = 0;
    for (int c = 0; c < cols; ++c) {
        int w = textWidth() / qMax(1, cols);
        if (c < widths.size()) {
            const QTextLength& l = widths[c];
            if (l.type() == QTextLength::FixedLength)
                w = twips(l.rawValue());
            else if (l.type() == QTextLength::PercentageLength)
                w = int(textWidth() * l.rawValue() / 100.0);
        }
        x += qMax(w, 30);
        edges.append(x);
    }
    const bool borders = tf.border() > 0;
    for (int r = 0; r < t->rows(); ++r) {
        // The row definition is repeated before every row; \trgaph70 is the half-gap between cells
        // in twips.
        out_ += "\\trowd\\trgaph70";
        for (int c = 0; c < cols; ++c) {
            // Any table border gives every cell a single 10-twip border on all four sides,
            // whatever the table's width.
            if (borders)
                out_ += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10";
            const QTextTableCell cell = t->cellAt(r, c);
            const QTextCharFormat cf = cell.format();
            if (cf.hasProperty(QTextFormat::BackgroundBrush) && cf.background().style() != Qt::NoBrush)
                word("\\clcbpat", color(cf.background().color()));
            // Every column gets a \cellx, spanned or not, so each row has exactly cols cells;
            // spans come out as separate cells.
            word("\\cellx", edges[c]);
        }
        out_ += '\n';
        for (int c = 0; c < cols; ++c) {
            const QTextTableCell cell = t->cellAt(r, c);
            // cellAt returns the spanning cell for a covered position, whose row or column then
            // differs; it gets an empty cell.
            if (cell.row() != r || cell.column() != c) {
                out_ += "\\pard\\plain\\intbl\\cell\n"; // covered by a span
                continue;
            }
            QList<QTextBlock> blocks;
            for (auto it = cell.begin(); !it.atEnd(); ++it) {
                if (it.currentBlock().isValid()) {
                    blocks.append(it.currentBlock());
                } else if (QTextFrame* inner = it.currentFrame()) {
                    // Tables inside cells are written flat, cell by cell.
                    for (QTextBlock b = inner->firstCursorPosition().block();
                         b.isValid() && b.position() < inner->lastPosition(); b = b.next())
                        blocks.append(b);
                }
            }
            if (blocks.isEmpty()) {
                out_ += "\\pard\\plain\\intbl\\cell\n";
                continue;
            }
            // Paragraphs within a cell end with \par, the last with \cell.
            for (int k = 0; k < blocks.size(); ++k)
                block(blocks[k], true, k + 1 < blocks.size() ? "\\par" : "\\cell");
        }
        out_ += "\\row\n";
    }
}

// Child tables go to table(); other child frames are written inline into the same stream.
void Writer::frame(QTextFrame* f, bool inCell)
{
    bool first = true;
    for (auto it = f->begin(); !it.atEnd(); ++it) {
        if (QTextFrame* child = it.currentFrame()) {
            if (auto* t = qobject_cast<QTextTable*>(child))
                table(t);
            else
                frame(child, inCell);
            first = false;
            continue;
        }
        const QTextBlock b = it.currentBlock();
        if (!b.isValid())
            continue;
        // The empty paragraph the editor keeps before a leading table is not
        // the user's: the reader makes it again.
        auto next = it;
        ++next;
        // A block of length 1 holds only its separator, i.e. it is empty; the test applies only to
        // the first item of the frame.
        if (first && b.length() <= 1 && !next.atEnd() && qobject_cast<QTextTable*>(next.currentFrame())) {
            first = false;
            continue;
        }
        first = false;
        block(b, inCell, "\\par");
    }
}

QByteArray Writer::run()
{
    // The body is written first because it is what fills the font, colour, style and list tables
    // the header needs.
    frame(doc_->rootFrame(), false);
    // Moves the body out, leaving out_ empty for building style entries.
    const QByteArray body = std::exchange(out_, QByteArray());

    // Style sheet (written before the tables so its fonts and colours count).
    QByteArray sheet;
    if (!styles_.isEmpty()) {
        sheet += "{\\stylesheet";
        for (int i = 0; i < styles_.size(); ++i) {
            const Style& s = styles_[i];
            // out_ is scratch space: each style entry is built with word(), charProps and
            // blockProps, then appended to sheet.
            out_.clear();
            if (s.character) {
                word("{\\*\\cs", 10 + i);
                word("\\additive");
            } else {
                word("{\\s", paraStyleNumber(i));
                blockProps(s.blockFormat);
                // The style's own outline level and keep-with-next are added only when blockProps
                // has not already written them.
                if (s.outlineLevel >= 0 && s.blockFormat.headingLevel() == 0)
                    word("\\outlinelevel", s.outlineLevel);
                if (s.keepWithNext && !s.blockFormat.boolProperty(KeepWithNext))
                    word("\\keepn");
            }
            charProps(s.charFormat);
            out_ += ' ';
            out_ += escapedText(s.name);
            out_ += ";}";
            sheet += out_;
        }
        sheet += "}\n";
        out_.clear();
    }
    QByteArray lists;
    if (!lists_.isEmpty()) {
        QByteArray overrides = "{\\*\\listoverridetable";
        lists += "{\\*\\listtable";
        for (int i = 0; i < lists_.size(); ++i) {
            const QTextListFormat lf = lists_[i]->format();
            // RTF number format codes: 23 bullet, 1 and 2 upper and lower Roman, 3 and 4 upper and
            // lower letters, 0 decimal.
            int nfc = 0;
            switch (lf.style()) {
            case QTextListFormat::ListDisc:
            case QTextListFormat::ListCircle:
            case QTextListFormat::ListSquare: nfc = 23; break;
            case QTextListFormat::ListUpperRoman: nfc = 1; break;
            case QTextListFormat::ListLowerRoman: nfc = 2; break;
            case QTextListFormat::ListUpperAlpha: nfc = 3; break;
            case QTextListFormat::ListLowerAlpha: nfc = 4; break;
            default: nfc = 0; break;
            }
            // \listsimple0 means the list has nine levels, which the loop writes.
            lists += "{\\list\\listtemplateid" + QByteArray::number(1000 + i) + "\\listsimple0";
            for (int lvl = 0; lvl < 9; ++lvl) {
                lists += "{\\listlevel\\levelnfc" + QByteArray::number(nfc) + "\\levelnfcn"
                        + QByteArray::number(nfc) + "\\leveljc0\\levelfollow0\\levelstartat1";
                if (nfc == 23)
                    lists += "{\\leveltext\\'01\\u8226 ?;}{\\levelnumbers;}";
                else
                    lists += "{\\leveltext\\'02\\'0" + QByteArray::number(lvl) + ".;}{\\levelnumbers\\'01;}";
                // Each level indents 720 twips more, with a 360 hanging indent: level 0 is
                // \li720\fi-360.
                lists += "\\fi-360\\li" + QByteArray::number(720 * (lvl + 1)) + "}";
            }
            // \listid and \ls i + 1 match the \ls that block() wrote through listNumber.
            lists += "\\listid" + QByteArray::number(i + 1) + "}";
            overrides += "{\\listoverride\\listid" + QByteArray::number(i + 1) + "\\listoverridecount0\\ls"
                    + QByteArray::number(i + 1) + "}";
        }
        lists += "}\n" + overrides + "}\n";
    }

    QByteArray head = "{\\rtf1\\ansi\\ansicpg" + QByteArray::number(codePage_) + "\\deff0\\uc1\n";
    head += "{\\fonttbl";
    // The charset of the document's code page is given to every font.
    const int charset = charsetOfCodePage(codePage_);
    for (int i = 0; i < fonts_.size(); ++i) {
        head += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset" + QByteArray::number(charset) + ' ';
        head += escapedText(fonts_[i]);
        head += ";}";
    }
    // The leading ';' is the empty automatic colour 0, which is why color() returns 1-based
    // numbers.
    head += "}\n{\\colortbl;";
    for (const QColor& c : std::as_const(colors_))
        head += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue"
                + QByteArray::number(c.blue()) + ';';
    head += "}\n";
    head += sheet;
    head += lists;
    // Page values are written as stored, so PageSetup holds them in twips.
    head += "\\paperw" + QByteArray::number(page_.paperWidth) + "\\paperh" + QByteArray::number(page_.paperHeight)
            + "\\margl" + QByteArray::number(page_.marginLeft) + "\\margr" + QByteArray::number(page_.marginRight)
            + "\\margt" + QByteArray::number(page_.marginTop) + "\\margb" + QByteArray::number(page_.marginBottom);
    if (page_.landscape)
        head += "\\landscape";
    head += "\\viewkind4\n";
    // The closing brace ends the \rtf1 group opened in head.
    return head + body + "}";
}

} // namespace

QByteArray writeRtf(const QTextDocument* doc)
{
    return Writer(doc).run();
}

// Without a selection the whole document is written. Otherwise the selection is copied into a
// temporary document, which is then written.
QByteArray writeRtf(const QTextCursor& selection)
{
    const QTextDocument* src = selection.document();
    if (!selection.hasSelection())
        return writeRtf(src);
    QTextDocument tmp;
    tmp.setDefaultFont(src->defaultFont());
    QTextCursor c(&tmp);
    c.insertFragment(selection.selection());
    // Pictures live in the source document's resources.
    for (QTextBlock b = tmp.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.isImageFormat()) {
                const QUrl url(f.toImageFormat().name());
                tmp.addResource(QTextDocument::ImageResource, url,
                                src->resource(QTextDocument::ImageResource, url));
            }
        }
    }
    // The copy gets the source's page set-up, code page and styles, so the RTF's header matches
    // the source document.
    if (const DocumentInfo* info = DocumentInfo::find(src)) {
        DocumentInfo* copy = DocumentInfo::of(&tmp);
        copy->page = info->page;
        copy->pageSet = info->pageSet;
        copy->codePage = info->codePage;
        copy->styles = info->styles;
    }
    return writeRtf(&tmp);
}

} // namespace kestro::rtf
