/*
 * Feeds the RTF reader broken and oversized inputs and checks that it fails softly. survive() runs
 * each input through read, write and read again, so the writer's output must always load and
 * position mapping must stay in range. The truncation and mutation tests drive survive() over
 * every fixture. The last two tests check that ReadLimits make hostile inputs stop with an error
 * message, and that absurd numeric parameters are clamped rather than rejected.
 */
#include "rtf_fixtures.h"

#include "platform/rtf/PlainText.h"
#include "platform/rtf/RtfReader.h"
#include "platform/rtf/RtfWriter.h"

#include <gtest/gtest.h>
#include <QRandomGenerator>
#include <QTextCursor>
#include <QTextDocument>

using namespace kestro::rtf;

namespace {

// Reads a text, writes the result and reads that again: none of it may crash,
// and what the writer makes must always read without error.
void survive(const QByteArray& rtf)
{
    QTextDocument doc;
    // The first result is ignored: a broken input may fail to read, but it must still leave a
    // document the writer can handle.
    loadRtf(&doc, rtf);
    const QByteArray again = writeRtf(&doc);
    QTextDocument back;
    const ReadResult r = loadRtf(&back, again);
    ASSERT_TRUE(r.ok) << r.error.toStdString() << "\nfrom: " << rtf.toStdString();
    // Whatever was read, the position mapping stays inside the document.
    const int len = plainText(&doc).size();
    // An offset five past the end of the plain text must still map below characterCount, which
    // also counts the final paragraph separator.
    EXPECT_LT(documentPosition(&doc, len + 5), doc.characterCount());
}

} // namespace

TEST(RtfFuzz, TruncatedFixtures)
{
    // Every third prefix length is tried, from the empty input up to less than the whole fixture.
    for (const auto& f : rtf_fixtures::all())
        for (qsizetype n = 0; n < f.rtf.size(); n += 3)
            survive(f.rtf.left(n));
}

TEST(RtfFuzz, MutatedFixtures)
{
    // A fixed seed makes each run apply the same edits, so a failure can be reproduced.
    QRandomGenerator rng(20261212);
    // These tokens open or break groups, escapes, tables, pictures and fields, and one of them is
    // an overlong number.
    static const char pieces[][12] = {"{", "}", "\\", "\\'", "\\u", "\\bin", "\\cell", "\\row", "\\par",
                                      "\\intbl", "\\*", "-", "9999999999", "\\'ff", "\\pict", "\\field",
                                      "\\footnote", "\\ls", "\\f", "\\uc9"};
    for (const auto& f : rtf_fixtures::all()) {
        for (int round = 0; round < 120; ++round) {
            QByteArray m = f.rtf;
            const int edits = 1 + int(rng.bounded(4));
            for (int e = 0; e < edits && !m.isEmpty(); ++e) {
                const qsizetype at = rng.bounded(int(m.size()));
                // Each edit either overwrites one byte, inserts a token, or removes one to eight
                // bytes at the chosen spot.
                switch (rng.bounded(3)) {
                case 0: m[at] = char(rng.bounded(256)); break;
                case 1: m.insert(at, pieces[rng.bounded(int(std::size(pieces)))]); break;
                default: m.remove(at, 1 + rng.bounded(8)); break;
                }
            }
            survive(m);
        }
    }
}

TEST(RtfFuzz, HostileTextsStopWithAnError)
{
    struct Case {
        const char* name;
        QByteArray rtf;
    };
    // The deep nesting case opens 100000 groups. The picture cases carry 2048 bytes as hex and
    // 3000 raw bytes, both against the 1000 byte bound set below.
    const Case cases[] = {
        {"deep nesting", "{\\rtf1 " + QByteArray(100000, '{') + "x"},
        {"picture over the bound", "{\\rtf1 {\\pict\\pngblip " + QByteArray(4096, 'a') + "}}"},
        {"binary picture over the bound", "{\\rtf1 {\\pict\\pngblip\\bin3000 " + QByteArray(3000, 'x') + "}}"},
        {"too many cells", "{\\rtf1 " + QByteArray("\\intbl x\\cell").repeated(200) + "\\row"
                                   + QByteArray("\\intbl y\\cell\\row").repeated(2000) + "}"},
    };
    ReadLimits limits;
    limits.maxPictureBytes = 1000;
    limits.maxTableCells = 5000;
    for (const Case& c : cases) {
        QTextDocument doc;
        const ReadResult r = loadRtf(&doc, c.rtf, limits);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_FALSE(r.error.isEmpty()) << c.name;
    }
}

TEST(RtfFuzz, HugeParametersAreClamped)
{
    QTextDocument doc;
    const ReadResult r = loadRtf(&doc, QByteArray("{\\rtf1 \\fs99999999999999 a\\li-99999999999 \\u99999999?b"
                                                  "\\bin99999999999 \\cellx-5 \\sl2147483647 c\\par}"));
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    QTextCursor c(&doc);
    c.setPosition(1);
    // Position 1 follows the a, whose format carries the huge \fs value, so the reader must have
    // cut the size down to no more than 1638 points.
    EXPECT_LE(c.charFormat().fontPointSize(), 1638.0);
    // \bin swallowed the rest, as its length said.
    EXPECT_EQ(plainText(&doc), QStringLiteral("ab"));
}
