// A text column's cells in one buffer: empty and null stay apart, edits
// that leave characters behind are compacted without losing a text, and a
// cell may be set from another cell of the same column.

#include "platform/grid/TextCells.h"

#include <gtest/gtest.h>

using kestro::grid::TextCells;

TEST(TextCells, NullEmptyAndTextStayApartThroughRowChanges)
{
    TextCells t;
    t.resize(4);
    t.set(0, QStringLiteral("alpha"));
    t.set(1, QLatin1String(""));
    t.set(3, QStringLiteral("dé"));
    EXPECT_TRUE(t.isNull(2));
    EXPECT_FALSE(t.isNull(1));
    EXPECT_TRUE(t.at(1).isEmpty());
    EXPECT_FALSE(t.at(1).isNull());
    EXPECT_TRUE(t.at(2).isNull());
    t.insertEmpty(1);
    t.removeAt(0);
    EXPECT_EQ(t.size(), 4);
    EXPECT_TRUE(t.isNull(0));
    EXPECT_EQ(t.at(3), QStringLiteral("dé"));
    t.permute({3, 2, 1, 0});
    EXPECT_EQ(t.at(0), QStringLiteral("dé"));
    EXPECT_TRUE(t.isNull(3));
    t.set(0, QString()); // a null text empties the cell
    EXPECT_TRUE(t.isNull(0));
    t.resize(0);
    t.resize(2);
    EXPECT_TRUE(t.isNull(0) && t.isNull(1));
}

TEST(TextCells, ManyEditsKeepEveryTextAndACellMayCopyAnother)
{
    TextCells t;
    const int n = 300;
    t.resize(n);
    QStringList want(n);
    for (int round = 0; round < 40; ++round) {
        for (int r = 0; r < n; ++r) {
            if ((r + round) % 3 == 0)
                continue;
            want[r] = QStringLiteral("row %1 round %2 ").arg(r).arg(round).repeated(1 + r % 4);
            t.set(r, want[r]);
        }
        const int from = (round * 7) % n, to = (round * 11 + 1) % n;
        if (from != to) {
            t.set(to, t.view(from), t.isNull(from));
            want[to] = want[from];
        }
    }
    for (int r = 0; r < n; ++r)
        EXPECT_EQ(t.at(r), want[r]) << r;
}

TEST(TextCells, TextsDecodedFromUtf8ReadAsQStringReadsThem)
{
    // Multi-byte characters, a pair of surrogates, a byte order mark
    // and bytes that are no UTF-8 at all.
    const QList<QByteArray> cases{"node 1", "d\xC3\xA9j\xC3\xA0", "\xF0\x9F\x8C\xB3 tree", "\xEF\xBB\xBFmark",
                                  "bad \xFF\xC3 end", QByteArray("x").repeated(5000)};
    TextCells t;
    for (const QByteArray& c : cases)
        t.appendUtf8(c);
    t.appendNull();
    ASSERT_EQ(t.size(), cases.size() + 1);
    for (qsizetype r = 0; r < cases.size(); ++r)
        EXPECT_EQ(t.at(r), QString::fromUtf8(cases[r])) << r;
    EXPECT_TRUE(t.isNull(cases.size()));
    // Rows in a new order; -1 names no text, rows left out drop theirs.
    t.permute({2, -1, 0});
    ASSERT_EQ(t.size(), 3);
    EXPECT_EQ(t.at(0), QString::fromUtf8(cases[2]));
    EXPECT_TRUE(t.isNull(1));
    EXPECT_EQ(t.at(2), QString::fromUtf8(cases[0]));
    for (int round = 0; round < 3; ++round) // edits still find the buffer sound
        t.set(1, QStringLiteral("edited %1").arg(round));
    EXPECT_EQ(t.at(1), QStringLiteral("edited 2"));
    EXPECT_EQ(t.at(0), QString::fromUtf8(cases[2]));
}

// Texts as the databases hand them over, in UTF-8: ASCII is widened in place,
// anything else decoded; an empty text is not a null cell.
TEST(TextCells, Utf8TextsReadAsTheirCharacters)
{
    TextCells t;
    t.resize(4);
    const QByteArray texts[] = {"plain ascii", "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e", "", "\xE2\x82\xAC 5"};
    for (int r = 0; r < 4; ++r)
        t.setUtf8(r, texts[r].constData(), texts[r].size());
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(t.at(r), QString::fromUtf8(texts[r])) << r;
    EXPECT_FALSE(t.isNull(2));
    t.setUtf8(0, "x", 1); // replacing a text keeps the others
    EXPECT_EQ(t.at(0), QStringLiteral("x"));
    EXPECT_EQ(t.at(3), QString::fromUtf8(texts[3]));
}
