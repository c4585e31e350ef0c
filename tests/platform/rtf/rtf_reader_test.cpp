/*
 * Loads RTF into a QTextDocument with loadRtf or insertRtf and checks what the reader builds:
 * character and paragraph formats, tables, lists, links, footnotes, pictures, the style sheet and
 * page setup kept in DocumentInfo, and error results. Places in the text are found by searching
 * plainText(), whose paragraph breaks are \r\n. They are then turned into document positions with
 * documentPosition(). The helpers let each check pick one character or block by its text instead
 * of by a hard-coded position.
 */
#include "rtf_fixtures.h"

#include "platform/rtf/PlainText.h"
#include "platform/rtf/RtfDocument.h"
#include "platform/rtf/RtfReader.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

using namespace kestro::rtf;

namespace {

// The format of the character at a position of the plain text.
QTextCharFormat formatAt(QTextDocument& doc, const QString& needle, int offset = 0)
{
    // Only the first match is used; a missing needle records a failure, but the function still
    // goes on with pos -1.
    const int pos = plainText(&doc).indexOf(needle);
    EXPECT_GE(pos, 0) << needle.toStdString();
    QTextCursor c(&doc);
    // charFormat() reports the character before the cursor, so the +1 lands on the character at
    // pos + offset itself.
    c.setPosition(documentPosition(&doc, pos + offset) + 1);
    return c.charFormat();
}

QTextBlock blockWith(QTextDocument& doc, const QString& text)
{
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        if (b.text().contains(text))
            return b;
    // On no match an invalid block is returned; its blockFormat() is a default format, so the
    // calling test goes on with failing checks.
    ADD_FAILURE() << "no block with " << text.toStdString();
    return {};
}

} // namespace

TEST(RtfReader, FixturesGiveTheirPlainText)
{
    // Every fixture must load without error and give exactly its expected plain text.
    for (const auto& f : rtf_fixtures::all()) {
        QTextDocument doc;
        const ReadResult r = loadRtf(&doc, f.rtf);
        EXPECT_TRUE(r.ok) << f.name << ": " << r.error.toStdString();
        EXPECT_EQ(plainText(&doc), f.text) << f.name;
    }
}

TEST(RtfReader, CharacterFormatsFollowGroups)
{
    QTextDocument doc;
    // The colour table starts with an empty entry, so \cf1 is red, \chcbpat2 is blue and \f1 is
    // Courier New. Bold opens in the group around b and c adds italic in a nested group; d and e
    // show each closing brace restoring the outer format.
    loadRtf(&doc, QByteArray("{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}{\\colortbl;\\red255\\green0\\blue0;"
                             "\\red0\\green0\\blue255;}\\f0\\fs20 a{\\b b{\\i c}d}e{\\ul\\strike\\cf1\\chcbpat2\\fs30"
                             "\\f1 f}{\\super g}{\\sub h}\\par}"));
    EXPECT_FALSE(formatAt(doc, "a").fontWeight() >= QFont::Bold);
    // \fs counts half points: \fs20 gives 10 points here, and \fs30 gives 15 for f.
    EXPECT_EQ(formatAt(doc, "a").fontPointSize(), 10.0);
    EXPECT_TRUE(formatAt(doc, "b").fontWeight() >= QFont::Bold);
    EXPECT_TRUE(formatAt(doc, "c").fontItalic());
    EXPECT_TRUE(formatAt(doc, "c").fontWeight() >= QFont::Bold);
    EXPECT_FALSE(formatAt(doc, "d").fontItalic());
    EXPECT_FALSE(formatAt(doc, "e").fontWeight() >= QFont::Bold);
    const QTextCharFormat f = formatAt(doc, "f");
    EXPECT_TRUE(f.fontUnderline());
    EXPECT_TRUE(f.fontStrikeOut());
    EXPECT_EQ(f.foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(f.background().color(), QColor(0, 0, 255));
    EXPECT_EQ(f.fontPointSize(), 15.0);
    EXPECT_EQ(f.fontFamilies().toStringList().value(0), QStringLiteral("Courier New"));
    EXPECT_EQ(formatAt(doc, "g").verticalAlignment(), QTextCharFormat::AlignSuperScript);
    EXPECT_EQ(formatAt(doc, "h").verticalAlignment(), QTextCharFormat::AlignSubScript);
}

TEST(RtfReader, ParagraphFormats)
{
    QTextDocument doc;
    loadRtf(&doc, QByteArray("{\\rtf1{\\colortbl;\\red255\\green255\\blue0;}\\pard\\qc\\sb240\\sa120 one\\par"
                             "\\pard\\qr\\li720\\ri360\\fi-180 two\\par\\pard\\qj\\cbpat1\\brdrb\\brdrs\\brdrw15 three\\par}"));
    const QTextBlockFormat one = blockWith(doc, "one").blockFormat();
    EXPECT_EQ(one.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // Twips become pixels by dividing by 15: \sb240 gives 16 and \sa120 gives 8; in the next
    // paragraph \li720, \ri360 and \fi-180 give 48, 24 and -12.
    EXPECT_EQ(one.topMargin(), 16.0);
    EXPECT_EQ(one.bottomMargin(), 8.0);
    const QTextBlockFormat two = blockWith(doc, "two").blockFormat();
    EXPECT_EQ(two.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(two.leftMargin(), 48.0);
    EXPECT_EQ(two.rightMargin(), 24.0);
    EXPECT_EQ(two.textIndent(), -12.0);
    const QTextBlockFormat three = blockWith(doc, "three").blockFormat();
    EXPECT_EQ(three.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
    EXPECT_EQ(three.background().color(), QColor(255, 255, 0));
    // BorderSides must equal BorderBottom alone, with no other side set.
    EXPECT_EQ(three.intProperty(BorderSides), int(BorderBottom));
}

TEST(RtfReader, CapitalsAndCellColours)
{
    QTextDocument doc;
    loadRtf(&doc, rtf_fixtures::named("capitals and cell colours"));
    EXPECT_EQ(formatAt(doc, "up").fontCapitalization(), QFont::AllUppercase);
    EXPECT_EQ(formatAt(doc, "small").fontCapitalization(), QFont::SmallCaps);
    QTextCursor c(&doc);
    // No +1 is needed here, since currentTable() only asks which cell the position lies in.
    c.setPosition(documentPosition(&doc, plainText(&doc).indexOf(u'A')));
    ASSERT_NE(c.currentTable(), nullptr);
    EXPECT_EQ(c.currentTable()->cellAt(0, 0).format().background().color(), QColor(255, 255, 0));
    // A cell without its own colour has no brush at all.
    EXPECT_EQ(c.currentTable()->cellAt(0, 1).format().background().style(), Qt::NoBrush);
}

TEST(RtfReader, TabStops)
{
    QTextDocument doc;
    loadRtf(&doc, rtf_fixtures::named("tab stops"));
    const QList<QTextOption::Tab> tabs = doc.begin().blockFormat().tabPositions();
    ASSERT_EQ(tabs.size(), 4);
    // 48 pixels is 720 twips at 15 per pixel; the four stops must keep their order and their
    // kinds.
    EXPECT_EQ(tabs[0].position, 48.0);
    EXPECT_EQ(tabs[0].type, QTextOption::LeftTab);
    EXPECT_EQ(tabs[1].type, QTextOption::RightTab);
    EXPECT_EQ(tabs[2].type, QTextOption::CenterTab);
    EXPECT_EQ(tabs[3].type, QTextOption::DelimiterTab);
}

TEST(RtfReader, LinkBecomesAnAnchor)
{
    QTextDocument doc;
    loadRtf(&doc, rtf_fixtures::named("link"));
    const QTextCharFormat f = formatAt(doc, "site");
    EXPECT_TRUE(f.isAnchor());
    EXPECT_EQ(f.anchorHref(), QStringLiteral("https://example.org/a?b=1"));
    // Text that follows the link must not carry the anchor.
    EXPECT_FALSE(formatAt(doc, "now").isAnchor());
}

TEST(RtfReader, PicturesAreDecodedAndKeepTheirBytes)
{
    for (const char* name : {"picture", "binary picture"}) {
        QTextDocument doc;
        loadRtf(&doc, rtf_fixtures::named(name));
        QTextCursor c(&doc);
        // Position 2 reads the character at position 1, where both fixtures must have the picture.
        c.setPosition(2);
        const QTextImageFormat f = c.charFormat().toImageFormat();
        ASSERT_TRUE(f.isValid()) << name;
        EXPECT_EQ(f.stringProperty(PictureKind), QStringLiteral("pngblip"));
        // Both fixtures, however they write the picture data, must keep the same raw bytes that
        // the hex constant decodes to.
        EXPECT_EQ(f.property(PictureData).toByteArray(), QByteArray::fromHex(rtf_fixtures::kPngHex));
        // The decoded picture is looked up as a document image resource under the format's name.
        const QImage img = doc.resource(QTextDocument::ImageResource, QUrl(f.name())).value<QImage>();
        EXPECT_EQ(img.size(), QSize(2, 2));
        EXPECT_EQ(img.pixelColor(0, 0), QColor(255, 0, 0));
    }
}

TEST(RtfReader, TableCellsAndWidths)
{
    QTextDocument doc;
    loadRtf(&doc, rtf_fixtures::named("table"));
    QTextCursor c(&doc);
    c.setPosition(documentPosition(&doc, plainText(&doc).indexOf(u'A')));
    QTextTable* t = c.currentTable();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rows(), 2);
    EXPECT_EQ(t->columns(), 2);
    EXPECT_EQ(t->cellAt(1, 1).firstCursorPosition().block().text(), QStringLiteral("D"));
    const auto widths = t->format().columnWidthConstraints();
    ASSERT_EQ(widths.size(), 2);
    // The expected width is 1000 twips at 15 per pixel, about 66.67.
    EXPECT_NEAR(widths[0].rawValue(), 1000.0 / 15, 0.01);
    // Text after the table must be its own block, outside the table.
    EXPECT_EQ(blockWith(doc, "after").text(), QStringLiteral("after"));
}

TEST(RtfReader, ListsByTableAndOldStyle)
{
    QTextDocument doc;
    loadRtf(&doc, rtf_fixtures::named("list"));
    QTextList* one = blockWith(doc, "one").textList();
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->format().style(), QTextListFormat::ListDisc);
    // Consecutive items share one QTextList object rather than each getting a list of its own.
    EXPECT_EQ(blockWith(doc, "two").textList(), one);
    // A paragraph outside the list must not join it.
    EXPECT_EQ(blockWith(doc, "plain").textList(), nullptr);

    QTextDocument old;
    loadRtf(&old, rtf_fixtures::named("old list"));
    ASSERT_NE(blockWith(old, "first").textList(), nullptr);
    EXPECT_EQ(blockWith(old, "first").textList()->format().style(), QTextListFormat::ListDecimal);
}

TEST(RtfReader, HiddenTextIsKeptAsAFormat)
{
    QTextDocument doc;
    loadRtf(&doc, rtf_fixtures::named("hidden text"));
    // Hidden text stays in the document, marked by the HiddenText property instead of being
    // dropped; the text after it is not marked.
    EXPECT_TRUE(formatAt(doc, "secret").boolProperty(HiddenText));
    EXPECT_FALSE(formatAt(doc, "b").boolProperty(HiddenText));
}

TEST(RtfReader, StyleSheetHeadingAndDocumentParameters)
{
    QTextDocument doc;
    // Page size and margins are in twips, and \landscape sets the last PageSetup field, as the
    // check at the end shows in field order.
    loadRtf(&doc, QByteArray("{\\rtf1\\paperw12240\\paperh15840\\margl1440\\margr1000\\margt720\\margb800\\landscape"
                             "{\\stylesheet{\\s0 Normal;}{\\s1\\outlinelevel0\\keepn\\sb320\\sa80\\b\\fs32 heading 1;}"
                             "{\\*\\cs10\\additive\\ul\\cf1 Hyperlink;}}"
                             "\\pard\\s1\\keepn\\b\\fs32 Title\\par\\pard\\s0 Body\\par}"));
    const QTextBlockFormat title = blockWith(doc, "Title").blockFormat();
    EXPECT_EQ(title.stringProperty(ParaStyleName), QStringLiteral("heading 1"));
    // \outlinelevel0 becomes heading level 1: RTF levels count from zero, Qt levels from one, and
    // a paragraph with no outline level has level 0.
    EXPECT_EQ(title.headingLevel(), 1);
    EXPECT_TRUE(title.boolProperty(KeepWithNext));
    EXPECT_EQ(blockWith(doc, "Body").blockFormat().headingLevel(), 0);
    const DocumentInfo* info = DocumentInfo::find(&doc);
    ASSERT_NE(info, nullptr);
    const int h1 = info->styleIndex(QStringLiteral("heading 1"));
    ASSERT_GE(h1, 0);
    EXPECT_EQ(info->styles[h1].outlineLevel, 0);
    EXPECT_TRUE(info->styles[h1].keepWithNext);
    // The character style must be listed as well, even though it is \additive and no text uses it.
    EXPECT_GE(info->styleIndex(QStringLiteral("Hyperlink")), 0);
    EXPECT_EQ(info->page, (PageSetup{12240, 15840, 1440, 1000, 720, 800, true}));
}

TEST(RtfReader, FootnoteIsAttachedToItsMark)
{
    QTextDocument doc;
    loadRtf(&doc, rtf_fixtures::named("footnote"));
    const QTextCharFormat mark = formatAt(doc, "1");
    EXPECT_EQ(mark.verticalAlignment(), QTextCharFormat::AlignSuperScript);
    QTextDocument note;
    // The footnote's text is stored as HTML on the mark's format, so it is read back through a
    // scratch document.
    note.setHtml(mark.stringProperty(FootnoteBody));
    EXPECT_EQ(note.toPlainText().trimmed(), QStringLiteral("The note."));
}

TEST(RtfReader, InsertsAtTheCaret)
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("abcdef"));
    QTextCursor c(&doc);
    c.setPosition(3);
    // The \par splits the block at the caret: abc gains X, and Y joins def in a new block.
    EXPECT_TRUE(insertRtf(c, QByteArray("{\\rtf1 {\\b X}\\par Y}")).ok);
    EXPECT_EQ(plainText(&doc), QStringLiteral("abcX\r\nYdef"));
    // The caret ends after Y, since abcX\r\nY is 7 plain-text characters.
    EXPECT_EQ(c.position(), documentPosition(&doc, 7));

    // A selection is replaced.
    c.setPosition(0);
    c.setPosition(3, QTextCursor::KeepAnchor);
    // The selected abc is removed before Z goes in.
    insertRtf(c, QByteArray("{\\rtf1 Z}"));
    EXPECT_EQ(plainText(&doc), QStringLiteral("ZX\r\nYdef"));
}

TEST(RtfReader, FootnoteInATableCellStaysInTheCell)
{
    QTextDocument doc;
    loadRtf(&doc, QByteArray("{\\rtf1\\trowd\\cellx1000\\cellx2000\\pard\\intbl A{\\footnote note}\\cell B\\cell\\row}"));
    QTextCursor c(&doc);
    c.setPosition(documentPosition(&doc, plainText(&doc).indexOf(u'B')));
    ASSERT_NE(c.currentTable(), nullptr);
    EXPECT_EQ(c.currentTable()->columns(), 2);
    // The footnote mark 1 stays right after A in the first cell, and the table keeps both columns.
    EXPECT_EQ(c.currentTable()->cellAt(0, 0).firstCursorPosition().block().text(), QStringLiteral("A1"));
}

TEST(RtfReader, UnicodeStringInputKeepsCharactersOutsideTheCodePage)
{
    QTextDocument doc;
    // With QString input, characters outside code page 1252 pass through unchanged, while \'e9 is
    // still decoded through that page.
    EXPECT_TRUE(loadRtf(&doc, QStringLiteral("{\\rtf1\\ansi\\ansicpg1252 Ωmega \\'e9 Привет}")).ok);
    EXPECT_EQ(plainText(&doc), QStringLiteral("Ωmega é Привет"));
}

TEST(RtfReader, NotRtfIsAnError)
{
    QTextDocument doc;
    // Input without an RTF header gives ok false and a non-empty message.
    const ReadResult r = loadRtf(&doc, QByteArray("plain words"));
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
}

TEST(RtfReader, PicturesPastThePixelBudgetKeepTheirBytes)
{
    const QByteArray pict = QByteArray("{\\pict\\pngblip ") + rtf_fixtures::kPngHex + "}";
    ReadLimits limits;
    limits.maxTotalImagePixels = 5; // room for one 2 x 2 picture
    QTextDocument doc;
    // The first 2 x 2 picture uses 4 of the 5 pixels; the second would raise the total to 8, so
    // only its bytes are kept and its shown image differs.
    EXPECT_TRUE(loadRtf(&doc, "{\\rtf1 " + pict + pict + "}", limits).ok);
    QList<QImage> shown;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextImageFormat f = it.fragment().charFormat().toImageFormat();
            // Every fragment must be a picture, so the document holds the two pictures and no
            // text.
            ASSERT_TRUE(f.isValid());
            EXPECT_EQ(f.property(PictureData).toByteArray(), QByteArray::fromHex(rtf_fixtures::kPngHex));
            shown.append(doc.resource(QTextDocument::ImageResource, QUrl(f.name())).value<QImage>());
        }
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].size(), QSize(2, 2));
    EXPECT_NE(shown[1].size(), QSize(2, 2)); // a stand-in box
}

TEST(RtfReader, DeviceIndependentBitmapIsShown)
{
    QImage img(3, 2, QImage::Format_RGB32);
    img.fill(QColor(0, 128, 255));
    QByteArray bmp;
    QBuffer buf(&bmp);
    buf.open(QIODevice::WriteOnly);
    ASSERT_TRUE(img.save(&buf, "BMP"));
    const QByteArray dib = bmp.mid(14); // a DIB is the file without its 14-byte header
    QTextDocument doc;
    // \picw3 and \pich2 match the 3 x 2 image; the data must come back byte for byte and show the
    // fill colour.
    loadRtf(&doc, "{\\rtf1 {\\pict\\dibitmap0\\picw3\\pich2 " + dib.toHex() + "}}");
    QTextCursor c(&doc);
    c.setPosition(1);
    const QTextImageFormat f = c.charFormat().toImageFormat();
    ASSERT_TRUE(f.isValid());
    EXPECT_EQ(f.property(PictureData).toByteArray(), dib);
    const QImage shown = doc.resource(QTextDocument::ImageResource, QUrl(f.name())).value<QImage>();
    EXPECT_EQ(shown.size(), QSize(3, 2));
    EXPECT_EQ(shown.pixelColor(1, 1), QColor(0, 128, 255));
}
