// The values markers keep with their records: every kind of value read back
// as it was given, and markers of one load that share their values' table
// changing only their own.

#include "platform/map/MarkerValues.h"

#include <gtest/gtest.h>

using kestro::Variant;
using kestro::VariantArray;
using namespace kestro::map;

namespace {

const VariantArray kEveryKind{
    Variant(),
    Variant::null(),
    Variant(-7),
    Variant(std::int64_t(1) << 40),
    Variant(-0.125),
    Variant::currency(12.3456),
    Variant(true),
    Variant(false),
    Variant(QString()),
    Variant(QStringLiteral("Страна 日本 🌍 \"quoted\"")),
    Variant::dateTime(45000.5),
    Variant(QByteArray("\0bytes", 6)),
    Variant::object(42),
};

bool sameKinds(const MarkerValues& values, const VariantArray& given)
{
    if (values.size() != given.size()) return false;
    for (qsizetype i = 0; i < given.size(); ++i)
        if (values[i].type() != given[i].type()) return false;
    return true;
}

} // namespace

TEST(MarkerValues, EveryKindReadsBackAsGiven)
{
    const MarkerValues own(kEveryKind);
    EXPECT_EQ(own, kEveryKind);
    EXPECT_TRUE(sameKinds(own, kEveryKind));
    EXPECT_EQ(own[9].toString(), kEveryKind[9].toString());
    EXPECT_EQ(own[11].toBytes(), kEveryKind[11].toBytes());
    EXPECT_TRUE(own.value(kEveryKind.size()).isEmpty());
    EXPECT_TRUE(own.value(-1).isEmpty());

    // the same through a table of several rows
    MarkerTableRef kept;
    auto table = MarkerValueTable::forLoad(kept, int(kEveryKind.size()));
    for (int row = 0; row < 3; ++row)
        for (const Variant& v : kEveryKind) table->add(v);
    ASSERT_EQ(table->rows(), 3);
    const MarkerValues last(table, 2);
    EXPECT_EQ(last, kEveryKind);
    EXPECT_TRUE(sameKinds(last, kEveryKind));
}

TEST(MarkerValues, AMarkerChangesOnlyItsOwnValues)
{
    MarkerTableRef kept;
    auto table = MarkerValueTable::forLoad(kept, 2);
    MarkerValues a(table, 0), b(table, 1);
    for (const char* name : {"first", "second"}) {
        table->add(Variant(QString::fromLatin1(name)));
        table->add(Variant(1.5));
    }
    MarkerValues copyOfA = a;

    a << Variant(true);
    EXPECT_EQ(a, (VariantArray{Variant(QStringLiteral("first")), Variant(1.5), Variant(true)}));
    EXPECT_EQ(b, (VariantArray{Variant(QStringLiteral("second")), Variant(1.5)}));
    EXPECT_EQ(copyOfA, (VariantArray{Variant(QStringLiteral("first")), Variant(1.5)}));

    // a copy of a marker that changes does not change with it
    MarkerValues again = a;
    again << Variant(7);
    EXPECT_EQ(a.size(), 3);
    EXPECT_EQ(again.size(), 4);

    b.clear();
    EXPECT_TRUE(b.isEmpty());
    EXPECT_EQ(copyOfA.size(), 2);
}

TEST(MarkerValues, ANewLoadRefillsOnlyATableNobodyHolds)
{
    MarkerTableRef kept;
    auto first = MarkerValueTable::forLoad(kept, 1);
    first->add(Variant(QStringLiteral("old")));
    MarkerValues shown(first, 0);
    first.reset();

    // the shown marker still holds the first load's table
    auto second = MarkerValueTable::forLoad(kept, 1);
    second->add(Variant(QStringLiteral("new")));
    EXPECT_EQ(shown, VariantArray{Variant(QStringLiteral("old"))});
    EXPECT_EQ(MarkerValues(second, 0), VariantArray{Variant(QStringLiteral("new"))});

    // once nothing else holds it, the next load refills the same table
    shown.clear();
    const MarkerValueTable* before = second.get();
    second.reset();
    auto third = MarkerValueTable::forLoad(kept, 2);
    EXPECT_EQ(third.get(), before);
    EXPECT_EQ(third->rows(), 0);
    EXPECT_EQ(third->columns(), 2);
}
