#include "platform/memory/VariantCells.h"

#include <gtest/gtest.h>

using kestro::Variant;
using kestro::VariantCells;

namespace {

// Every kind reads back as given: numbers, an empty text apart from a null
// one, a long text with a piece of its own, bytes kept whole.
const QList<Variant>& kinds()
{
    static const QList<Variant> all{Variant(),
                                    Variant::null(),
                                    Variant(42),
                                    Variant(std::int64_t(1) << 40),
                                    Variant(true),
                                    Variant::currencyFromScaled(123456),
                                    Variant::object(7),
                                    Variant(2.5),
                                    Variant::dateTime(45000.25),
                                    Variant(QStringLiteral("caf\u00e9")),
                                    Variant(QStringLiteral("")),
                                    Variant(QString()),
                                    Variant(QString(20000, QLatin1Char('x'))),
                                    Variant(QByteArray("\x00\x01", 2))};
    return all;
}

void expectSame(const Variant& got, const Variant& want, qsizetype i)
{
    EXPECT_EQ(got.type(), want.type()) << i;
    if (want.type() == Variant::Type::String)
        EXPECT_EQ(got.rawString().isNull(), want.rawString().isNull()) << i;
    EXPECT_TRUE(got == want) << i;
}

} // namespace

TEST(VariantCells, EveryKindReadsBackAsGivenAcrossBlocksAndAfterAClear)
{
    VariantCells cells;
    // past one block of cells and one piece of texts
    const qsizetype n = 3 * 4096 + 5;
    for (int round = 0; round < 2; ++round) {
        for (qsizetype i = 0; i < n; ++i)
            cells.append(kinds()[i % kinds().size()]);
        ASSERT_EQ(cells.size(), n);
        for (qsizetype i = 0; i < n; ++i)
            expectSame(cells.at(i), kinds()[i % kinds().size()], i);
        cells.clear(); // the second round reuses what the first took
        EXPECT_EQ(cells.size(), 0);
    }
}

TEST(VariantCells, StoresMadeAfterOthersAreFreedKeepTheirOwnValues)
{
    // a freed store's memory serves the next one; the live ones keep theirs
    const qsizetype n = 2 * 4096 + 7;
    auto text = [](int store, qsizetype i) { return Variant(QStringLiteral("store %1 row %2").arg(store).arg(i)); };
    auto fill = [&](VariantCells& cells, int store) {
        for (qsizetype i = 0; i < n; ++i) cells.append(i % 2 ? text(store, i) : Variant(store * 1000000 + int(i)));
    };
    auto check = [&](const VariantCells& cells, int store) {
        ASSERT_EQ(cells.size(), n);
        for (qsizetype i = 0; i < n; ++i)
            expectSame(cells.at(i), i % 2 ? text(store, i) : Variant(store * 1000000 + int(i)), i);
    };
    VariantCells kept;
    fill(kept, 1);
    for (int store = 2; store < 5; ++store) {
        auto passing = std::make_unique<VariantCells>();
        fill(*passing, store);
        check(*passing, store);
        VariantCells moved = std::move(*passing);
        passing.reset();
        check(moved, store);
    }
    VariantCells later;
    fill(later, 9);
    check(kept, 1);
    check(later, 9);
}

TEST(VariantCells, TextsGivenAsUtf8ReadBackAsTheDecoderReadsThem)
{
    // ASCII goes straight in; anything else (accents, a byte order mark,
    // bytes that are no UTF-8, the empty text) as QString::fromUtf8 reads it
    const QList<QByteArray> texts{QByteArray("plain ascii, 123"),
                                  QByteArray(""),
                                  QByteArray("caf\xc3\xa9"),
                                  QByteArray("\xef\xbb\xbf" "bom"),
                                  QByteArray("bad \xff\xfe bytes \xc3"),
                                  QByteArray("\xf0\x9f\x99\x82 four bytes"),
                                  QByteArray(20000, 'y'),
                                  QByteArray("after the long one")};
    VariantCells cells;
    const qsizetype n = 2 * 4096 + 3; // past one block and several pieces
    for (qsizetype i = 0; i < n; ++i) {
        const QByteArray& t = texts[i % texts.size()];
        if (i % 3 == 2)
            cells.append(Variant(7)); // mixed with cells added as values
        else
            cells.appendUtf8(t.constData(), t.size());
    }
    ASSERT_EQ(cells.size(), n);
    for (qsizetype i = 0; i < n; ++i) {
        const QByteArray& t = texts[i % texts.size()];
        expectSame(cells.at(i), i % 3 == 2 ? Variant(7) : Variant(QString::fromUtf8(t.constData(), t.size())), i);
    }
}

TEST(VariantCells, TextsOfEveryLengthWithAByteAboveAsciiAnywhere)
{
    // the plain texts are read several bytes at a time: every length around
    // those steps, and one byte that is not ASCII at each place, first or last
    VariantCells cells;
    QList<QByteArray> added;
    for (int n = 1; n <= 40; ++n) {
        QByteArray plain(n, 'a');
        for (int i = 0; i < n; ++i) plain[i] = char('!' + (i * 7 + n) % 94);
        added << plain;
        for (int at = 0; at < n; ++at) {
            QByteArray mixed = plain;
            mixed[at] = char(0xe9); // a Latin-1 byte: not UTF-8, read as the replacement
            added << mixed;
        }
        QByteArray tail = plain;
        tail.append("\xc3\xa9");
        added << tail;
    }
    for (const QByteArray& t : added) cells.appendUtf8(t.constData(), t.size());
    ASSERT_EQ(cells.size(), added.size());
    for (qsizetype i = 0; i < added.size(); ++i)
        expectSame(cells.at(i), Variant(QString::fromUtf8(added[i])), i);
}

TEST(VariantCells, NumbersAndYesNoGivenDirectlyReadBackAsTheirVariants)
{
    const double numbers[] = {0.0, -0.0, 2.5, -1e308, 4.9e-324, 123456789.125};
    VariantCells cells;
    const qsizetype n = 4096 + 7; // past one block
    for (qsizetype i = 0; i < n; ++i) {
        if (i % 3 == 0)
            cells.appendDouble(numbers[i % std::size(numbers)]);
        else if (i % 3 == 1)
            cells.appendBool(i % 2 == 0);
        else
            cells.append(Variant(QStringLiteral("between")));
    }
    ASSERT_EQ(cells.size(), n);
    for (qsizetype i = 0; i < n; ++i) {
        const Variant want = i % 3 == 0 ? Variant(numbers[i % std::size(numbers)])
            : i % 3 == 1                ? Variant(i % 2 == 0)
                                        : Variant(QStringLiteral("between"));
        expectSame(cells.at(i), want, i);
    }
}
