/*
 * Round-trip tests for writeRtf: a document is read, written, read again and compared through
 * describe(), which turns every kept paragraph and character property into one line of text per
 * block. Other tests check the written bytes directly: 7-bit output, Unicode escapes with
 * code-page fallbacks, pictures kept verbatim or written as PNG, the style sheet, page setup and
 * page breaks, and writing only a selection. The last test feeds the output to pandoc, when
 * installed, and compares the words it prints with visibleText(). Documents made by read() are
 * children of a local QObject and are freed with it.
 */
#include "rtf_fixtures.h"

#include "platform/rtf/PlainText.h"
#include "platform/rtf/RtfDocument.h"
#include "platform/rtf/RtfReader.h"
#include "platform/rtf/RtfWriter.h"

#include <gtest/gtest.h>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

using namespace kestro::rtf;

namespace {

// What the writer promises to keep, as one comparable text per document.
QString describe(const QTextDocument& doc)
{
    QString out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QTextBlockFormat bf = b.blockFormat();
        // Lengths are turned back into twips by multiplying by 15 and rounding, so 48 pixels print
        // as 720 and differences under one twip do not count.
        out += QStringLiteral("[P align=%1 l=%2 r=%3 fi=%4 t=%5 b=%6 h=%7 st=%8 keep=%9 bg=%10 brd=%11 pb=%12")
                       .arg(int(bf.alignment() & Qt::AlignHorizontal_Mask))
                       .arg(qRound(bf.leftMargin() * 15)).arg(qRound(bf.rightMargin() * 15))
                       .arg(qRound(bf.textIndent() * 15)).arg(qRound(bf.topMargin() * 15))
                       .arg(qRound(bf.bottomMargin() * 15)).arg(bf.headingLevel())
                       .arg(bf.stringProperty(ParaStyleName)).arg(bf.boolProperty(KeepWithNext))
                       .arg(bf.background().color().name()).arg(bf.intProperty(BorderSides))
                       .arg(int(bf.pageBreakPolicy()));
        for (const QTextOption::Tab& tab : bf.tabPositions())
            out += QStringLiteral(" tab%1/%2").arg(qRound(tab.position * 15)).arg(int(tab.type));
        // Only the presence of the rule property is compared, not its width.
        if (bf.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
            out += QStringLiteral(" rule");
        if (QTextList* l = b.textList())
            out += QStringLiteral(" list=%1/%2").arg(int(l->format().style())).arg(l->format().indent());
        if (QTextTable* t = QTextCursor(b).currentTable())
            out += QStringLiteral(" cell bg=") + t->cellAt(b.position()).format().background().color().name();
        out += u']';
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            const QTextCharFormat f = fr.charFormat();
            if (f.isImageFormat()) {
                const QTextImageFormat im = f.toImageFormat();
                // Pictures are compared by kind, by the first 16 hex digits of their bytes and by
                // their rounded shown size.
                out += QStringLiteral("{img %1 %2 %3x%4}")
                               .arg(im.stringProperty(PictureKind),
                                    QString::fromLatin1(im.property(PictureData).toByteArray().toHex().left(16)))
                               .arg(qRound(im.width())).arg(qRound(im.height()));
                continue;
            }
            // A missing font family or size falls back to the document default, so an unset value
            // and an explicit default compare equal. The ov field is 1 for overline, otherwise ten
            // times the capitalization value; a footnote is compared by its plain text after its
            // HTML is rendered in a scratch document.
            out += QStringLiteral("{%1|%2 %3 b%4 i%5 u%6 s%7 v%8 fg%9 bg%10 h%11 a%12 cs%13 ov%14 fn%15}")
                           .arg(fr.text(), f.fontFamilies().toStringList().value(0, doc.defaultFont().family()))
                           .arg(f.fontPointSize() > 0 ? f.fontPointSize() : doc.defaultFont().pointSizeF()).arg(f.fontWeight() >= QFont::Bold).arg(f.fontItalic())
                           .arg(int(f.underlineStyle())).arg(f.fontStrikeOut()).arg(int(f.verticalAlignment()))
                           .arg(f.foreground().color().name(), f.background().color().name())
                           .arg(f.boolProperty(HiddenText)).arg(f.anchorHref(), f.stringProperty(CharStyleName))
                           .arg(f.fontOverline() ? 1 : int(f.fontCapitalization()) * 10)
                           .arg(f.hasProperty(FootnoteBody)
                                        ? [&] { QTextDocument n; n.setHtml(f.stringProperty(FootnoteBody)); return n.toPlainText(); }()
                                        : QString());
        }
        out += u'\n';
    }
    return out;
}

QTextDocument* read(const QByteArray& rtf, QObject* parent)
{
    // The document is owned by parent; a failed read is reported with EXPECT, so the document is
    // still returned and the test goes on.
    auto* doc = new QTextDocument(parent);
    const ReadResult r = loadRtf(doc, rtf);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    return doc;
}

// The text another reader shows: no hidden text, no pictures.
QString visibleText(const QTextDocument& doc)
{
    QString out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            // A picture counts as a space, so words on each side of it stay apart.
            if (f.isImageFormat())
                out += u' ';
            else if (!f.boolProperty(HiddenText))
                out += it.fragment().text();
        }
        out += u'\n';
    }
    return out;
}

QStringList words(const QString& text)
{
    // Splits on runs of anything but letters and digits, so punctuation and spacing never affect
    // the comparison.
    static const QRegularExpression nonWord(QStringLiteral("[^\\p{L}\\p{N}]+"));
    // Letter case is left out: capitals are a format other readers may apply.
    return text.toLower().split(nonWord, Qt::SkipEmptyParts);
}

} // namespace

TEST(RtfWriter, EveryFixtureReadsBackEqual)
{
    QObject owner;
    for (const auto& f : rtf_fixtures::all()) {
        QTextDocument* first = read(f.rtf, &owner);
        const QByteArray written = writeRtf(first);
        QTextDocument* second = read(written, &owner);
        // The written RTF is printed on failure, to show where the two descriptions part.
        EXPECT_EQ(describe(*second).toStdString(), describe(*first).toStdString()) << f.name << "\n" << written.toStdString();
        EXPECT_EQ(plainText(second), f.text) << f.name;
        // The output is 7-bit text.
        for (char c : written)
            ASSERT_LT(uchar(c), 0x80) << f.name;
        // And it is stable: writing the re-read document gives the same text.
        EXPECT_EQ(writeRtf(second), written) << f.name;
    }
}

TEST(RtfWriter, UnicodeWithCodePageFallback)
{
    QTextDocument doc;
    // \ansicpg1251 sets the code page that the writer must keep and use for its fallback bytes.
    loadRtf(&doc, QByteArray("{\\rtf1\\ansi\\ansicpg1251 x}"));
    QTextCursor c(&doc);
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral("Я€Ω"));
    const QByteArray out = writeRtf(&doc);
    EXPECT_TRUE(out.contains("\\ansicpg1251"));
    EXPECT_TRUE(out.contains("\\uc1"));
    EXPECT_TRUE(out.contains("\\u1071\\'df")) << out.toStdString();
    EXPECT_TRUE(out.contains("\\u8364\\'88")) << out.toStdString();
    // A character missing from the code page falls back to 3f, a question mark.
    EXPECT_TRUE(out.contains("\\u937\\'3f")) << out.toStdString(); // no Omega in cp1251
}

TEST(RtfWriter, KeepsAnUndecodablePictureByteForByte)
{
    const QByteArray wmf = "010009000003220000000000";
    QObject owner;
    QTextDocument* doc = read("{\\rtf1 a{\\pict\\wmetafile8\\picw1000\\pich500\\picwgoal600\\pichgoal300 " + wmf + "}b}",
                              &owner);
    // The picture adds nothing to the plain text, so only a and b remain.
    EXPECT_EQ(plainText(doc), QStringLiteral("ab"));
    const QByteArray out = writeRtf(doc);
    // The control words come back in their order, with the hex after a line break and unchanged.
    EXPECT_TRUE(out.contains("{\\pict\\wmetafile8\\picw1000\\pich500\\picwgoal600\\pichgoal300\n" + wmf + "}"))
            << out.toStdString();
}

TEST(RtfWriter, StyleSheetWithHeadingRoundTrip)
{
    QObject owner;
    QTextDocument* doc = read("{\\rtf1{\\stylesheet{\\s0 Normal;}{\\s1\\outlinelevel0\\keepn\\sb320\\sa80\\b\\fs32 heading 1;}}"
                              "\\pard\\s1\\keepn\\b\\fs32 Title\\par\\pard\\s0 Body\\par}",
                              &owner);
    const QByteArray out = writeRtf(doc);
    // The style must be written into the style sheet, where an entry ends with its name followed
    // by ;}.
    EXPECT_TRUE(out.contains("heading 1;}")) << out.toStdString();
    QTextDocument* back = read(out, &owner);
    EXPECT_EQ(describe(*back), describe(*doc));
    const DocumentInfo* info = DocumentInfo::find(back);
    ASSERT_NE(info, nullptr);
    const int h1 = info->styleIndex(QStringLiteral("heading 1"));
    ASSERT_GE(h1, 0);
    EXPECT_EQ(info->styles[h1].outlineLevel, 0);
    EXPECT_TRUE(info->styles[h1].keepWithNext);
    // The first block keeps the heading level 1 that came from \outlinelevel0.
    EXPECT_EQ(back->begin().blockFormat().headingLevel(), 1);
}

TEST(RtfWriter, DocumentBuiltInTheEditorRoundTrips)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setFontFamilies({QStringLiteral("Arial")});
    bold.setFontPointSize(12);
    c.insertText(QStringLiteral("Bold "), bold);
    QTextCharFormat link;
    link.setAnchor(true);
    // The href holds backslashes, a space and quotes, which have to survive writing so that the
    // reader gets the same string.
    link.setAnchorHref(QStringLiteral("C:\\docs\\a \"b\".txt"));
    link.setFontOverline(true);
    c.insertText(QStringLiteral("link"), link);
    c.insertBlock();
    QTextListFormat lf;
    lf.setStyle(QTextListFormat::ListLowerAlpha);
    c.insertList(lf);
    c.insertText(QStringLiteral("item"));
    // A default block format ends the list, so the picture and the table after it are not list
    // items.
    c.insertBlock(QTextBlockFormat());
    QImage img(3, 1, QImage::Format_RGB32);
    img.fill(Qt::blue);
    doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("mem:1")), img);
    QTextImageFormat imf;
    imf.setName(QStringLiteral("mem:1"));
    // The 3 x 1 image is shown at 30 x 10, so its shown size and its pixel size differ.
    imf.setWidth(30);
    imf.setHeight(10);
    c.insertImage(imf);
    QTextTable* t = c.insertTable(2, 3);
    t->cellAt(1, 2).firstCursorPosition().insertText(QStringLiteral("cell"));

    QObject owner;
    QTextDocument* back = read(writeRtf(&doc), &owner);
    // Plain texts are compared as std::string so that a mismatch prints readably, with the RTF
    // attached.
    EXPECT_EQ(plainText(back).toStdString(), plainText(&doc).toStdString()) << writeRtf(&doc).toStdString();
    QTextCursor bc(back);
    // The +1 makes charFormat() read the first character of link, not the one before it.
    bc.setPosition(documentPosition(back, plainText(back).indexOf(QStringLiteral("link"))) + 1);
    EXPECT_EQ(bc.charFormat().anchorHref(), link.anchorHref());
    EXPECT_TRUE(bc.charFormat().fontOverline());
    bc.setPosition(documentPosition(back, plainText(back).indexOf(QStringLiteral("item"))));
    ASSERT_NE(bc.currentList(), nullptr);
    EXPECT_EQ(bc.currentList()->format().style(), QTextListFormat::ListLowerAlpha);
    bc.setPosition(documentPosition(back, plainText(back).indexOf(QStringLiteral("cell"))));
    ASSERT_NE(bc.currentTable(), nullptr);
    EXPECT_EQ(bc.currentTable()->columns(), 3);
    // The text was put in row 1, column 2, so the column index must come back as 2.
    EXPECT_EQ(bc.currentTable()->cellAt(bc).column(), 2);
    // The picture comes back as PNG of the same pixels and shown size.
    bool found = false;
    for (QTextBlock b = back->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                const QTextImageFormat f = it.fragment().charFormat().toImageFormat();
                // An image that came from the editor without RTF bytes is written as PNG and keeps
                // its shown width and its 3 x 1 pixels.
                EXPECT_EQ(f.stringProperty(PictureKind), QStringLiteral("pngblip"));
                EXPECT_EQ(qRound(f.width()), 30);
                const QImage r = back->resource(QTextDocument::ImageResource, QUrl(f.name())).value<QImage>();
                EXPECT_EQ(r.size(), QSize(3, 1));
                found = true;
            }
    EXPECT_TRUE(found);
}

TEST(RtfWriter, HtmlRuleBecomesABorderedParagraph)
{
    QTextDocument doc;
    // Qt's HTML import turns <hr/> into a block with the rule property; the test passes if any
    // block still carries it after the round trip.
    doc.setHtml(QStringLiteral("<p>a</p><hr/><p>b</p>"));
    QObject owner;
    QTextDocument* back = read(writeRtf(&doc), &owner);
    bool rule = false;
    for (QTextBlock b = back->begin(); b.isValid(); b = b.next())
        rule = rule || b.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
    EXPECT_TRUE(rule);
}

TEST(RtfWriter, SelectionOnly)
{
    QObject owner;
    QTextDocument* doc = read("{\\rtf1 one {\\b two} three\\par four\\par}", &owner);
    QTextCursor c(doc);
    c.setPosition(4);
    // In "one two three", position 4 starts two and 13 ends three, so only those words and the
    // space between them are selected.
    c.setPosition(13, QTextCursor::KeepAnchor);
    QTextDocument* part = read(writeRtf(c), &owner);
    EXPECT_EQ(plainText(part), QStringLiteral("two three"));
    QTextCursor pc(part);
    pc.setPosition(1);
    // Position 1 reads the first character, so the bold of the selection must have been written
    // out.
    EXPECT_TRUE(pc.charFormat().fontWeight() >= QFont::Bold);
}

TEST(RtfWriter, PageSetupAndPageBreaks)
{
    QTextDocument doc;
    DocumentInfo* info = DocumentInfo::of(&doc);
    info->page = PageSetup{16838, 11906, 567, 567, 850, 850, true};
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("one"));
    QTextBlockFormat br;
    br.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    c.insertBlock(br);
    c.insertText(QStringLiteral("two"));
    const QByteArray out = writeRtf(&doc);
    // The fields are written in PageSetup order: paper width, paper height, then the left, right,
    // top and bottom margins, then the landscape flag.
    EXPECT_TRUE(out.contains("\\paperw16838\\paperh11906\\margl567\\margr567\\margt850\\margb850\\landscape"));
    // The break before the second block must show up as \page.
    EXPECT_TRUE(out.contains("\\page"));
    QObject owner;
    QTextDocument* back = read(out, &owner);
    EXPECT_EQ(DocumentInfo::find(back)->page, info->page);
    EXPECT_EQ(back->begin().next().blockFormat().pageBreakPolicy(), QTextFormat::PageBreak_AlwaysBefore);
    // Only the block after the break gets the policy back; the first block stays at the default.
    EXPECT_EQ(back->begin().blockFormat().pageBreakPolicy(), QTextFormat::PageBreak_Auto);
}

// Another reader sees the same words in the same order.
TEST(RtfWriter, PandocReadsOurOutput)
{
    const QString pandoc = QStandardPaths::findExecutable(QStringLiteral("pandoc"));
    // Without pandoc on the path the test is skipped, not failed.
    if (pandoc.isEmpty())
        GTEST_SKIP() << "pandoc is not installed";
    QObject owner;
    for (const auto& f : rtf_fixtures::all()) {
        if (QByteArray(f.name) == "footnote")
            continue; // pandoc moves notes to the end
        QTextDocument* doc = read(f.rtf, &owner);
        const QByteArray rtf = writeRtf(doc);
        QProcess p;
        // pandoc reads RTF from standard input and prints plain text without inserting line wraps.
        p.start(pandoc, {QStringLiteral("-f"), QStringLiteral("rtf"), QStringLiteral("-t"), QStringLiteral("plain"),
                         QStringLiteral("--wrap=none")});
        ASSERT_TRUE(p.waitForStarted());
        p.write(rtf);
        p.closeWriteChannel();
        // The process gets up to 30 seconds per fixture.
        ASSERT_TRUE(p.waitForFinished(30000));
        const QString theirs = QString::fromUtf8(p.readAllStandardOutput());
        // Both sides pass through words(), so only the order of the lowercased words is compared.
        QStringList expected = words(visibleText(*doc));
        QStringList got = words(theirs);
        got.removeAll(QStringLiteral("image")); // its stand-in for a picture
        // List markers are the other reader's own.
        if (QByteArray(f.name) == "old list")
            got.removeAll(QStringLiteral("1"));
        EXPECT_EQ(got, expected) << f.name << "\n" << theirs.toStdString() << "\n" << rtf.toStdString();
    }
}
