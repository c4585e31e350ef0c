// The text a document shows, and the edits made through its positions:
// placeholders split over runs, tables, tracked changes, fields, links.

#include "DocxFixture.h"

#include <gtest/gtest.h>

using namespace kestro;
using kestro::test::mainXml;
using kestro::test::withBody;

namespace {

// Makes control characters printable for comparison: CR ends a paragraph, 7 follows a table cell's
// last paragraph, 11 is a line break, and tab is a tab.
QString visible(QString s)
{
    s.replace(u'\r', QStringLiteral("<CR>"));
    s.replace(QChar(7), QStringLiteral("<7>"));
    s.replace(QChar(11), QStringLiteral("<11>"));
    s.replace(u'\t', QStringLiteral("<TAB>"));
    return s;
}

struct TextCase {
    const char* name;
    const char* body;
    const char* text;
};

// Each body must show as the given text. Runs join without seams, deleted text vanishes while
// inserted text shows, and a field shows only its result. Bookmarks, proofing marks, links and
// content controls add no characters. In the table, each cell's last paragraph mark is followed by
// a 7, and the empty paragraph after the table adds its own CR.
const TextCase kTexts[] = {
    {"runs", "<w:p><w:r><w:t>Dear {na</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>me}</w:t></w:r></w:p>", "Dear {name}<CR>"},
    {"tab and break", "<w:p><w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/><w:t>c</w:t></w:r></w:p>", "a<TAB>b<11>c<CR>"},
    {"table", "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>x</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>y</w:t></w:r></w:p>"
              "<w:p><w:r><w:t>z</w:t></w:r></w:p></w:tc></w:tr></w:tbl><w:p/>",
     "x<CR><7>y<CR>z<CR><7><CR>"},
    {"tracked changes", "<w:p><w:del><w:r><w:delText>old</w:delText></w:r></w:del><w:ins><w:r><w:t>new</w:t></w:r></w:ins></w:p>", "new<CR>"},
    {"field", "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r>"
              "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>7</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>",
     "7<CR>"},
    {"marks, link and control", "<w:p><w:bookmarkStart w:id=\"0\" w:name=\"b\"/><w:r><w:t>{pla</w:t></w:r><w:proofErr w:type=\"spellStart\"/>"
                                "<w:hyperlink r:id=\"rId9\"><w:r><w:t>ce}</w:t></w:r></w:hyperlink><w:bookmarkEnd w:id=\"0\"/>"
                                "<w:sdt><w:sdtContent><w:r><w:t>!</w:t></w:r></w:sdtContent></w:sdt></w:p>",
     "{place}!<CR>"},
    {"empty", "<w:p/>", "<CR>"},
    {"spaces kept", "<w:p><w:r><w:t xml:space=\"preserve\"> </w:t></w:r></w:p>", " <CR>"},
};

TEST(DocumentText, ShowsWhatAReaderSees)
{
    for (const TextCase& c : kTexts) {
        auto d = withBody(QString::fromUtf8(c.body));
        EXPECT_EQ(visible(d->text()), QString::fromUtf8(c.text)) << c.name;
        // Length must equal the text's size, since the positions used by find, insert and replace
        // index into that text.
        EXPECT_EQ(d->length(), d->text().size()) << c.name;
    }
}

struct ReplaceCase {
    const char* name;
    const char* body;
    const char* find;
    const char* replace;
    const char* text;   // after
    const char* inXml;  // a piece the main part then holds
};

// A replacement takes the format of the run where the match starts, and the rest of the match is
// dropped from later runs. A CR opens a new paragraph that copies the old one's properties, and a
// tab becomes a tab element. Text is written with xml:space preserve. Runs emptied inside a link
// leave an empty hyperlink element.
const ReplaceCase kReplaces[] = {
    {"split runs, case ignored", "<w:p><w:r><w:t>Dear {na</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>me},</w:t></w:r></w:p>", "{NAME}", "Ann",
     "Dear Ann,<CR>", "<w:r><w:t xml:space=\"preserve\">Dear Ann</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">,</w:t></w:r>"},
    {"format of the run where it starts", "<w:p><w:r><w:t xml:space=\"preserve\">x </w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>{a</w:t></w:r><w:r><w:t>b}y</w:t></w:r></w:p>",
     "{ab}", "Z", "x Zy<CR>", "<w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">Z</w:t>"},
    {"CR starts a paragraph", "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:t>a{x}b</w:t></w:r></w:p>", "{x}", "1\r2",
     "a1<CR>2b<CR>", "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:t xml:space=\"preserve\">2b</w:t></w:r></w:p>"},
    {"in a table cell", "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>[</w:t></w:r><w:r><w:t>cell]</w:t></w:r></w:p></w:tc></w:tr></w:tbl><w:p/>", "[cell]", "ok",
     "ok<CR><7><CR>", "<w:t xml:space=\"preserve\">ok</w:t>"},
    {"beside a bookmark and a link", "<w:p><w:bookmarkStart w:id=\"0\" w:name=\"b\"/><w:r><w:t>{pla</w:t></w:r><w:hyperlink r:id=\"rId9\"><w:r><w:t>ce}</w:t></w:r></w:hyperlink>"
                                     "<w:bookmarkEnd w:id=\"0\"/></w:p>",
     "{place}", "P", "P<CR>", "<w:bookmarkStart w:id=\"0\" w:name=\"b\"/><w:r><w:t xml:space=\"preserve\">P</w:t></w:r><w:hyperlink r:id=\"rId9\"/><w:bookmarkEnd"},
    {"with a tab in the replacement", "<w:p><w:r><w:t>a{x}b</w:t></w:r></w:p>", "{x}", "1\t2", "a1<TAB>2b<CR>", "<w:t xml:space=\"preserve\">a1</w:t><w:tab/><w:t xml:space=\"preserve\">2b</w:t>"},
};

TEST(DocumentText, ReplacesAcrossRuns)
{
    for (const ReplaceCase& c : kReplaces) {
        auto d = withBody(QString::fromUtf8(c.body));
        const QString find = QString::fromUtf8(c.find);
        // Matching ignores case: {NAME} finds {name} in the first case.
        const int at = d->find(find, 0);
        ASSERT_GE(at, 0) << c.name;
        d->replace(at, int(find.size()), QString::fromUtf8(c.replace));
        EXPECT_EQ(visible(d->text()), QString::fromUtf8(c.text)) << c.name;
        EXPECT_TRUE(mainXml(*d).contains(QString::fromUtf8(c.inXml))) << c.name << "\n" << mainXml(*d).toStdString();
    }
}

TEST(DocumentText, FindStaysInsideParagraphsAndGoesForward)
{
    // The text is ab CR cab CR, so the second ab starts at 4. Searching from 1 passes the first,
    // and from 5 none is left; an empty pattern finds nothing.
    auto d = withBody(QStringLiteral("<w:p><w:r><w:t>ab</w:t></w:r></w:p><w:p><w:r><w:t>cab</w:t></w:r></w:p>"));
    EXPECT_EQ(d->find(QStringLiteral("AB"), 0), 0);
    EXPECT_EQ(d->find(QStringLiteral("ab"), 1), 4);
    EXPECT_EQ(d->find(QStringLiteral("ab"), 5), -1);
    EXPECT_EQ(d->find(QStringLiteral("b\rc"), 0), -1);   // a paragraph's end is no text to match
    EXPECT_EQ(d->find(QString(), 0), -1);
}

// The body's text is abc CR de CR, length 7, and positions 6 and 7 both land before the last CR.
// The returned end is the clamped start plus the inserted length, with CR LF counted as one break,
// so inserting 1 CR LF 2 at 1 returns 1 + 3 = 4.
TEST(DocumentText, InsertsWhereThePositionSays)
{
    const QString body = QStringLiteral("<w:p><w:r><w:rPr><w:i/></w:rPr><w:t>abc</w:t></w:r></w:p><w:p><w:r><w:t>de</w:t></w:r></w:p>");
    struct Case {
        int pos;
        const char* text;
        const char* expected;
    } cases[] = {
        {0, "X", "Xabc<CR>de<CR>"},
        {2, "X", "abXc<CR>de<CR>"},
        {3, "X", "abcX<CR>de<CR>"},   // at the paragraph's end: into its last run
        {4, "X", "abc<CR>Xde<CR>"},
        {7, "X", "abc<CR>deX<CR>"},   // the end: before the last CR
        {6, "X", "abc<CR>deX<CR>"},
        {1, "1\r\n2", "a1<CR>2bc<CR>de<CR>"},
    };
    for (const Case& c : cases) {
        auto d = withBody(body);
        const int end = d->insert(c.pos, QString::fromUtf8(c.text));
        EXPECT_EQ(visible(d->text()), QString::fromUtf8(c.expected)) << c.pos;
        EXPECT_EQ(end, std::min(c.pos, 6) + QString::fromUtf8(c.text).remove(u'\n').size()) << c.pos;
    }
    auto d = withBody(body);
    d->insert(1, QStringLiteral("X"));
    // Text inserted inside a run joins that run's text and keeps its italic format.
    EXPECT_TRUE(mainXml(*d).contains(QStringLiteral("<w:rPr><w:i/></w:rPr><w:t xml:space=\"preserve\">aXbc</w:t>")));
    // Out-of-range positions such as -1 and 9 (past the length 7) throw DocxError.
    for (int bad : {-1, 9})
        EXPECT_THROW(d->insert(bad, QStringLiteral("X")), docx::DocxError) << bad;
}

TEST(DocumentText, AnEmptyParagraphGetsARunInTheFormatOfItsMark)
{
    // A paragraph with no runs holds its text format only in the paragraph mark's run properties,
    // so the inserted text gets a run copying that bold.
    auto d = withBody(QStringLiteral("<w:p><w:pPr><w:rPr><w:b/></w:rPr></w:pPr></w:p>"));
    d->insert(0, QStringLiteral("hi"));
    EXPECT_EQ(visible(d->text()), QStringLiteral("hi<CR>"));
    EXPECT_TRUE(mainXml(*d).contains(QStringLiteral("<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">hi</w:t></w:r>")));
}

} // namespace
