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
