// The package: hostile archives refused with a clear error, parts nobody
// edited written back byte for byte, macros dropped where they do not belong,
// and what we write read by outside tools.

#include "DocxFixture.h"

#include "platform/docx/ContentTypes.h"
#include "platform/lazy/LazyLibrary.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <zip.h>

#include <functional>

using namespace kestro;
using kestro::test::mainXml;
using kestro::test::packageWithBody;
using kestro::test::python;
using kestro::test::runTool;
using kestro::test::withBody;

namespace {

// Builds a raw archive holding just the given entries through an empty Package, with no content
// types or relationships, for the archive-level limit cases.
QByteArray zipOf(const std::vector<std::pair<QString, QByteArray>>& entries)
{
    docx::Package p;
    for (const auto& [name, data] : entries) p.setPart(name, data);
    return p.toBytes();
}

// Runs both steps a caller does, reading the archive with the given limits and then building the
// document. It returns the DocxError text, or (accepted) when neither step throws.
QString errorOf(const QByteArray& bytes, const docx::PackageLimits& limits = {})
{
    try {
        docx::Document::fromPackage(docx::Package::fromBytes(bytes, QStringLiteral("bad.docx"), limits), QStringLiteral("bad.docx"));
    } catch (const docx::DocxError& e) {
        return e.text;
    }
    return QStringLiteral("(accepted)");
}

// Every malformed input must fail with a message that names the file bad.docx and also says what
// is wrong, while the unmodified package is still accepted.
TEST(Package, HostileFilesGiveClearErrors)
{
    const docx::Package good = packageWithBody(QStringLiteral("<w:p><w:r><w:t>x</w:t></w:r></w:p>"));
    const QByteArray goodBytes = good.toBytes();
    docx::Package doctype = good;
    // A DOCTYPE with nested entity definitions must be refused for declaring a document type at
    // all.
    doctype.setPart(QStringLiteral("word/document.xml"),
                    "<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>"
                    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body><w:p><w:r><w:t>&b;</w:t></w:r></w:p></w:body></w:document>");
    docx::Package deep = good;
    // 100000 hyperlink elements nested in one paragraph go far beyond the allowed depth of 256.
    deep.setPart(QStringLiteral("word/document.xml"), test::documentXml(QStringLiteral("<w:p>") + QStringLiteral("<w:hyperlink>").repeated(100000)
                                                                       + QStringLiteral("</w:hyperlink>").repeated(100000) + QStringLiteral("</w:p>")));
    docx::Package noMain = good;
    noMain.removePart(QStringLiteral("word/document.xml"));
    docx::Package broken = good;
    // An unclosed document element makes the main part not well-formed.
    broken.setPart(QStringLiteral("word/document.xml"), "<w:document><w:body>");

    // Tightened limits of 1 MB unpacked and 50 entries let small test data exceed a limit: the
    // bomb case's 4 MB entry exceeds the size limit, and the 60 one-byte entries exceed the entry
    // limit.
    docx::PackageLimits small;
    small.maxTotalBytes = 1 << 20;
    small.maxEntries = 50;
    std::vector<std::pair<QString, QByteArray>> many;
    for (int i = 0; i < 60; ++i) many.push_back({QStringLiteral("f%1").arg(i), "x"});

    struct Case {
        const char* name;
        QByteArray bytes;
        docx::PackageLimits limits;
        const char* says;
    } cases[] = {
        {"bomb", zipOf({{QStringLiteral("word/document.xml"), QByteArray(4 << 20, ' ')}}), small, "unpack to more than 1 MB"},
        {"entries", zipOf(many), small, "too many entries"},
        {"doctype", doctype.toBytes(), {}, "declares a document type"},
        {"no main part", noMain.toBytes(), {}, "no main document part"},
        {"nested deep", deep.toBytes(), {}, "nests elements more than 256 deep"},
        {"truncated", goodBytes.left(goodBytes.size() / 2), {}, "damaged"},
        {"not a zip", "plain text, not an archive", {}, "not a ZIP archive"},
        {"broken xml", broken.toBytes(), {}, "not well-formed XML"},
    };
    for (const Case& c : cases) {
        const QString e = errorOf(c.bytes, c.limits);
        EXPECT_TRUE(e.contains(QString::fromUtf8(c.says)) && e.contains(QStringLiteral("bad.docx"))) << c.name << ": " << e.toStdString();
    }
    EXPECT_EQ(errorOf(goodBytes), QStringLiteral("(accepted)"));
}

// An entry named ../../escaped.txt stays a name inside the archive. Saving after an edit creates
// no file outside the folder, and the entry is still in the saved package under the same name.
TEST(Package, EntryNamesNeverBecomePaths)
{
    QTemporaryDir dir;
    docx::Package p = packageWithBody(QStringLiteral("<w:p/>"));
    p.setPart(QStringLiteral("../../escaped.txt"), "x");
    const QString file = dir.filePath(QStringLiteral("a.docx"));
    p.save(file);
    auto d = docx::Document::open(file);
    d->insert(0, QStringLiteral("y"));
    d->save(file);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("../escaped.txt"))));
    EXPECT_TRUE(docx::Package::fromFile(file).has(QStringLiteral("../../escaped.txt")));
}

// A document made by an outside writer, edited, saved, and read back by outside readers.
TEST(Package, EditedFileReadsBackEverywhereWithUntouchedPartsAsTheyWere)
{
    QTemporaryDir dir;
    const QString made = dir.filePath(QStringLiteral("made.docx")), saved = dir.filePath(QStringLiteral("saved.docx"));
    // python-docx writes a document with a placeholder split over a bold run, a heading, a
    // placeholder in a table cell and one in a header paragraph.
    const test::Run r = python(QStringLiteral("import docx,sys\n"
                                              "d = docx.Document()\n"
                                              "p = d.add_paragraph('Hello ')\n"
                                              "p.add_run('{cus').bold = True\n"
                                              "p.add_run('tomer}!')\n"
                                              "d.add_heading('Title', 1)\n"
                                              "t = d.add_table(rows=1, cols=2)\n"
                                              "t.cell(0, 1).text = '{cell}'\n"
                                              "d.sections[0].header.paragraphs[0].text = '{customer} in header'\n"
                                              "d.save(sys.argv[1])\n"),
                               {made});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    // Opening and saving without an edit must keep every part name and every part's bytes.
    auto d = docx::Document::open(made);
    d->save(saved);
    const docx::Package before = docx::Package::fromFile(made), same = docx::Package::fromFile(saved);
    EXPECT_EQ(before.names(), same.names());
    for (const QString& name : before.names()) EXPECT_EQ(before.part(name), same.part(name)) << name.toStdString();

    // Each placeholder is replaced once, at its first match in the main text, so the header keeps
    // {customer}. The & and < in the replacement must read back as plain characters.
    for (const char* find : {"{customer}", "{cell}"}) {
        const int at = d->find(QString::fromUtf8(find), 0);
        ASSERT_GE(at, 0) << find;
        // qstrlen gives the match length directly because the placeholders are ASCII, one byte per
        // character.
        d->replace(at, int(qstrlen(find)), QStringLiteral("Ann & <Bo>"));
    }
    d->save(saved);
    const docx::Package after = docx::Package::fromFile(saved);
    EXPECT_EQ(before.names(), after.names());
    // Only the main part may change; all others must stay byte for byte as python-docx wrote them.
    for (const QString& name : before.names())
        if (name != QLatin1String("word/document.xml")) EXPECT_EQ(before.part(name), after.part(name)) << name.toStdString();

    // unzip -tq checks the archive's integrity; python-docx and pandoc then read the replaced text
    // back.
    EXPECT_EQ(runTool(QStringLiteral("unzip"), {QStringLiteral("-tq"), saved}).exitCode, 0);
    const test::Run back = python(QStringLiteral("import docx,sys\n"
                                                 "d = docx.Document(sys.argv[1])\n"
                                                 "print(d.paragraphs[0].text)\n"
                                                 "print(d.tables[0].cell(0, 1).text)\n"
                                                 "print(d.sections[0].header.paragraphs[0].text)\n"),
                                  {saved});
    EXPECT_EQ(back.out, QStringLiteral("Hello Ann & <Bo>!\nAnn & <Bo>\n{customer} in header\n")) << back.err.toStdString();
    const test::Run plain = runTool(QStringLiteral("pandoc"), {QStringLiteral("-f"), QStringLiteral("docx"), QStringLiteral("-t"), QStringLiteral("plain"), saved});
    EXPECT_TRUE(plain.out.contains(QStringLiteral("Hello Ann & <Bo>!"))) << plain.out.toStdString() << plain.err.toStdString();
}

// A .docm: the main part typed as a macro document, a macro part related to it.
docx::Package macroPackage()
{
    // Marks the main part's type as a macro document and adds content types for the project and
    // its data part. It relates the main part to vbaProject.bin and that part to vbaData.xml, then
    // writes both parts.
    docx::Package p = packageWithBody(QStringLiteral("<w:p><w:r><w:t>m</w:t></w:r></w:p>"));
    docx::ContentTypes types(p, QStringLiteral("t"));
    types.setOverride(QStringLiteral("word/document.xml"), QString::fromLatin1(docx::ctype::macroDocument));
    types.setOverride(QStringLiteral("word/vbaProject.bin"), QStringLiteral("application/vnd.ms-office.vbaProject"));
    types.setOverride(QStringLiteral("word/vbaData.xml"), QStringLiteral("application/vnd.ms-word.vbaData+xml"));
    types.store(p);
    docx::Relationships rels(p, QStringLiteral("word/document.xml"));
    rels.add(QString::fromLatin1(docx::reltype::macros), QStringLiteral("vbaProject.bin"));
    rels.store(p);
    p.setPart(QStringLiteral("word/vbaProject.bin"), "MACROS");
    docx::Relationships inner(p, QStringLiteral("word/vbaProject.bin"));
    inner.add(QString::fromLatin1(docx::reltype::macroData), QStringLiteral("vbaData.xml"));
    inner.store(p);
    p.setPart(QStringLiteral("word/vbaData.xml"), "<data/>");
    return p;
}

TEST(Package, MacrosLeaveOnlyWithAMacroFormat)
{
    // Saving as docx drops both macro parts and the project's own relationships part. It removes
    // their mentions from the main part's relationships and from the content types, and turns the
    // main part's type back into a plain document.
    auto d = docx::Document::fromPackage(macroPackage(), QStringLiteral("m.docm"));
    const docx::Package asDocx = docx::Package::fromBytes(d->toBytes(QStringLiteral("docx")), QStringLiteral("x"));
    for (const char* gone : {"word/vbaProject.bin", "word/vbaData.xml", "word/_rels/vbaProject.bin.rels"}) EXPECT_FALSE(asDocx.has(QString::fromLatin1(gone))) << gone;
    EXPECT_FALSE(asDocx.part(QStringLiteral("word/_rels/document.xml.rels")).contains("vbaProject"));
    EXPECT_FALSE(asDocx.part(QStringLiteral("[Content_Types].xml")).contains("vbaProject"));
    EXPECT_EQ(docx::ContentTypes(asDocx, QStringLiteral("x")).typeOf(QStringLiteral("word/document.xml")), QString::fromLatin1(docx::ctype::document));

    // the document itself keeps them for a save that wants them
    const docx::Package asDocm = docx::Package::fromBytes(d->toBytes(QStringLiteral("docm")), QStringLiteral("x"));
    EXPECT_EQ(asDocm.part(QStringLiteral("word/vbaProject.bin")), QByteArray("MACROS"));
    EXPECT_EQ(docx::ContentTypes(asDocm, QStringLiteral("x")).typeOf(QStringLiteral("word/document.xml")), QString::fromLatin1(docx::ctype::macroDocument));
}

// Saving a template as dotx keeps the template type; makeDocument switches the main part to the
// document type for a later docx save.
TEST(Package, TemplateBecomesADocument)
{
    docx::Package p = packageWithBody(QStringLiteral("<w:p/>"));
    docx::ContentTypes types(p, QStringLiteral("t"));
    types.setOverride(QStringLiteral("word/document.xml"), QString::fromLatin1(docx::ctype::template_));
    types.store(p);
    auto d = docx::Document::fromPackage(p, QStringLiteral("t.dotx"));
    EXPECT_EQ(docx::ContentTypes(docx::Package::fromBytes(d->toBytes(QStringLiteral("dotx")), QStringLiteral("x")), QStringLiteral("x"))
                  .typeOf(QStringLiteral("word/document.xml")),
              QString::fromLatin1(docx::ctype::template_));
    d->makeDocument();
    EXPECT_EQ(docx::ContentTypes(docx::Package::fromBytes(d->toBytes(QStringLiteral("docx")), QStringLiteral("x")), QStringLiteral("x"))
                  .typeOf(QStringLiteral("word/document.xml")),
              QString::fromLatin1(docx::ctype::document));
}

// Makes a solid red test image. With a dpi it is saved as PNG with the resolution stored in dots
// per metre, so 96 dpi gives qRound(96 / 0.0254) = 3780. Without a dpi it is saved as BMP, which
// must come out as PNG.
QByteArray pngBytes(int w, int h, int dpi = 0)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    if (dpi) {
        image.setDotsPerMeterX(qRound(dpi / 0.0254));
        image.setDotsPerMeterY(qRound(dpi / 0.0254));
    }
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    image.save(&b, dpi ? "PNG" : "BMP");
    return out;
}

// Sizes are given in points and come out in EMU, 12700 per point. With only one side given, the
// other follows the aspect ratio: a 200 by 100 image asked 30 high is 60 wide. With neither side
// given, the natural size comes from the resolution: 192 pixels at 192 dpi is one inch, 72 points.
// The BMP case is taken at 96 dpi, so its 96 pixels also give 72 points.
TEST(Package, PictureTakesThePlaceholdersPlaceAtTheSizeAsked)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        double w, h;
        qint64 cx, cy;
        const char* media;
    } cases[] = {
        {"both", pngBytes(200, 100, 96), 50, 40, 50 * 12700, 40 * 12700, "word/media/image1.png"},
        {"width", pngBytes(200, 100, 96), 200, -1, 200 * 12700, 100 * 12700, "word/media/image1.png"},
        {"height", pngBytes(200, 100, 96), -1, 30, 60 * 12700, 30 * 12700, "word/media/image1.png"},
        {"natural at its resolution", pngBytes(192, 96, 192), -1, -1, 72 * 12700, 36 * 12700, "word/media/image1.png"},
        {"natural at 96 dpi, other format as PNG", pngBytes(96, 48), -1, -1, 72 * 12700, 36 * 12700, "word/media/image1.png"},
    };
    for (const Case& c : cases) {
        auto d = withBody(QStringLiteral("<w:p><w:r><w:t>before {lo</w:t></w:r><w:r><w:t>go} after</w:t></w:r></w:p>"));
        const int at = d->find(QStringLiteral("{logo}"), 0);
        d->replaceByPicture(at, 6, docx::Picture{c.bytes, c.w, c.h, QStringLiteral("logo")});
        // The placeholder becomes a paragraph break. The anchored drawing opens the new paragraph
        // and wraps top and bottom.
        EXPECT_EQ(d->text(), QStringLiteral("before \r after\r")) << c.name;
        const QString xml = mainXml(*d);
        EXPECT_TRUE(xml.contains(QStringLiteral("<wp:extent cx=\"%1\" cy=\"%2\"/>").arg(c.cx).arg(c.cy))) << c.name << xml.toStdString();
        EXPECT_TRUE(xml.contains(QStringLiteral("<w:p><w:r><w:drawing><wp:anchor"))) << c.name;   // at the start of the next paragraph
        EXPECT_TRUE(xml.contains(QStringLiteral("<wp:wrapTopAndBottom/>"))) << c.name;
        const docx::Package out = docx::Package::fromBytes(d->toBytes(QStringLiteral("docx")), QStringLiteral("x"));
        EXPECT_TRUE(out.has(QString::fromLatin1(c.media))) << c.name;
        // The saved package must hold the picture as media/image1.png, related from the main part
        // and typed image/png.
        EXPECT_TRUE(out.part(QStringLiteral("word/_rels/document.xml.rels")).contains("Target=\"media/image1.png\"")) << c.name;
        EXPECT_EQ(docx::ContentTypes(out, QStringLiteral("x")).typeOf(QString::fromLatin1(c.media)), QStringLiteral("image/png")) << c.name;
    }
    auto d = withBody(QStringLiteral("<w:p><w:r><w:t>{x}</w:t></w:r></w:p>"));
    // Bytes that are no image at all throw DocxError.
    EXPECT_THROW(d->replaceByPicture(0, 3, docx::Picture{"not a picture", -1, -1, QStringLiteral("x")}), docx::DocxError);
}

// PNG bytes are stored unchanged, and identical pictures still get separate media parts and
// drawing ids 1 and 2.
TEST(Package, PictureBytesOfKnownFormatsGoInAsTheyAre)
{
    const QByteArray png = pngBytes(10, 10, 72);
    auto d = withBody(QStringLiteral("<w:p><w:r><w:t>{a}{b}</w:t></w:r></w:p>"));
    d->replaceByPicture(d->find(QStringLiteral("{a}"), 0), 3, docx::Picture{png, -1, -1, QStringLiteral("a")});
    d->replaceByPicture(d->find(QStringLiteral("{b}"), 0), 3, docx::Picture{png, -1, -1, QStringLiteral("b")});
    const docx::Package out = docx::Package::fromBytes(d->toBytes(QStringLiteral("docx")), QStringLiteral("x"));
    EXPECT_EQ(out.part(QStringLiteral("word/media/image1.png")), png);
    EXPECT_EQ(out.part(QStringLiteral("word/media/image2.png")), png);
    const QString xml = mainXml(*d);
    EXPECT_TRUE(xml.contains(QStringLiteral("<wp:docPr id=\"1\"")) && xml.contains(QStringLiteral("<wp:docPr id=\"2\""))) << xml.toStdString();
}

TEST(Package, InsertedDocumentBringsItsPicturesAndStyles)
{
    // Their document carries a styled, numbered paragraph and a table whose cell gets a picture.
    // Reloading it from its own saved bytes makes that picture part of its package before it is
    // inserted.
    docx::Package theirs = packageWithBody(
        QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"Fancy\"/><w:numPr><w:numId w:val=\"3\"/></w:numPr></w:pPr><w:r><w:t>one</w:t></w:r></w:p>"
                       "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>{pic}</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"));
    theirs.setPart(QStringLiteral("word/styles.xml"),
                   "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                   "<w:style w:type=\"paragraph\" w:styleId=\"Base\"><w:name w:val=\"Base\"/></w:style>"
                   "<w:style w:type=\"paragraph\" w:styleId=\"Fancy\"><w:name w:val=\"Fancy\"/><w:basedOn w:val=\"Base\"/></w:style></w:styles>");
    auto other = docx::Document::fromPackage(theirs, QStringLiteral("other.docx"));
    other->replaceByPicture(other->find(QStringLiteral("{pic}"), 0), 5, docx::Picture{pngBytes(4, 4, 96), -1, -1, QStringLiteral("p")});
    other = docx::Document::fromPackage(docx::Package::fromBytes(other->toBytes(QStringLiteral("docx")), QStringLiteral("o")), QStringLiteral("other.docx"));

    auto d = withBody(QStringLiteral("<w:p><w:r><w:t>ab</w:t></w:r></w:p>"));
    // Our own picture takes image1 and drawing id 1 first, so theirs must be renamed and
    // renumbered.
    d->replaceByPicture(d->find(QStringLiteral("b"), 0), 1, docx::Picture{pngBytes(2, 2, 96), -1, -1, QStringLiteral("q")});
    const int end = d->insertDocument(1, *other);
    // Inserting at 1, after the a, brings in their paragraphs and table; the returned end, 9, is
    // the position just after the inserted cell mark.
    EXPECT_EQ(d->text(), QStringLiteral("a\rone\r\r\r\x07\r\r"));
    EXPECT_EQ(end, 9);
    const docx::Package out = docx::Package::fromBytes(d->toBytes(QStringLiteral("docx")), QStringLiteral("x"));
    EXPECT_TRUE(out.has(QStringLiteral("word/media/image2.png")));   // theirs, renamed beside ours
    const QByteArray styles = out.part(QStringLiteral("word/styles.xml"));
    // Fancy comes with Base, the style it is based on.
    EXPECT_TRUE(styles.contains("w:styleId=\"Fancy\"") && styles.contains("w:styleId=\"Base\""));
    const QString xml = mainXml(*d);
    // The numbering reference of their paragraph is not carried over.
    EXPECT_FALSE(xml.contains(QStringLiteral("w:numPr")));
    const docx::Relationships rels(out, QStringLiteral("word/document.xml"));
    docx::Relationships::Rel rel;
    // Their picture's relationship is rId3, targets the renamed image2 and is what the drawing
    // embeds; its drawing id continues at 2.
    ASSERT_TRUE(rels.find(QStringLiteral("rId3"), &rel));
    EXPECT_EQ(rel.target, QStringLiteral("media/image2.png"));
    EXPECT_TRUE(xml.contains(QStringLiteral("r:embed=\"rId3\""))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<wp:docPr id=\"2\""))) << xml.toStdString();
}

// libzip is opened by the first document, not at start-up: without it
// reading and writing fail with the reason, and work once it is back.
TEST(Package, WithoutTheZipLibraryReadAndWriteFailWithTheReason)
{
    QTemporaryDir dir;
    const docx::Package good = packageWithBody(QStringLiteral("<w:p/>"));
    // The bytes are made before the library is swapped, while it still loads.
    const QByteArray bytes = good.toBytes();
    const QString file = dir.filePath(QStringLiteral("a.docx"));
    auto errorOf = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const docx::DocxError& e) {
            return e.text;
        }
        return QStringLiteral("(no error)");
    };
    // one is not there at all, the other is a real library without the functions
    for (const char* soname : {"libkestro-missing.so.0", "libc.so.6"}) {
        SCOPED_TRACE(soname);
        // Points the zip library at the given name. Reading and saving must then both fail with a
        // message starting with the reason and that name, and the failed save must leave no file.
        LazyLibrary::setSonameForTests("zip", soname);
        const QString says = QStringLiteral("Documents need the ZIP library: ") + QString::fromLatin1(soname);
        EXPECT_TRUE(errorOf([&] { docx::Package::fromBytes(bytes, file); }).startsWith(says));
        EXPECT_TRUE(errorOf([&] { good.save(file); }).startsWith(says));
        EXPECT_FALSE(QFile::exists(file));
    }
    // An empty name restores the normal library, after which the same package saves and reads
    // back.
    LazyLibrary::setSonameForTests("zip", {});
    good.save(file);
    EXPECT_TRUE(docx::Package::fromFile(file).has(QStringLiteral("word/document.xml")));
}

} // namespace

