#include "platform/core/VariantCells.h"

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

TEST(VariantCells, TextsGivenInUtf8ReadBackAsTheirDecodedText)
{
    // ASCII is widened in place; an empty text stays apart from a null one,
    // other texts and long ones take the long way, between values of other kinds
    const QList<QByteArray> texts{"plain", "", "caf\xc3\xa9", "\xf0\x9f\x97\xba map", QByteArray(20000, 'y'), "z"};
    VariantCells cells;
    const int rounds = 3000; // past one block of cells and one piece of texts
    for (int i = 0; i < rounds; ++i) {
        const QByteArray& t = texts[i % texts.size()];
        cells.appendUtf8(t.constData(), t.size());
        cells.append(Variant(i));
    }
    ASSERT_EQ(cells.size(), 2 * rounds);
    for (int i = 0; i < rounds; ++i) {
        const QByteArray& t = texts[i % texts.size()];
        expectSame(cells.at(2 * i), Variant(QString::fromUtf8(t)), i);
        expectSame(cells.at(2 * i + 1), Variant(i), i);
    }
}
