// One parent per script class for the whole process.

#include "platform/handles/ClassRegistry.h"

#include <gtest/gtest.h>

using namespace kestro;

// Registering a name a second time is refused, and a later spelling that differs only in case
// counts as the same name.
TEST(ClassRegistry, TheFirstRegistrationOfANameStands)
{
    // add returns true only when it records a new parent for the name.
    EXPECT_TRUE(ClassRegistry::add(QStringLiteral("TRegChild"), QStringLiteral("TRegParent")));
    // another engine, another spelling: nothing changes
    EXPECT_FALSE(ClassRegistry::add(QStringLiteral("tregchild"), QStringLiteral("TRegOther")));
    // Names are matched without regard to case, so the all-capitals spelling finds the first
    // parent, and the refused call left no trace.
    EXPECT_EQ(ClassRegistry::parentOf(QStringLiteral("TREGCHILD")), QStringLiteral("TRegParent"));
    // The parent asked about is also compared without regard to case.
    EXPECT_TRUE(ClassRegistry::inherits(QStringLiteral("TRegChild"), QStringLiteral("tregparent")));
    // TRegOther was never recorded, since the second add was refused.
    EXPECT_FALSE(ClassRegistry::inherits(QStringLiteral("TRegChild"), QStringLiteral("TRegOther")));
    // An unregistered name gives an empty QString rather than an error.
    EXPECT_EQ(ClassRegistry::parentOf(QStringLiteral("TRegUnknown")), QString());
}

// A call that records nothing does not use up the name's one registration.
TEST(ClassRegistry, NoParentRecordsNothingSoALaterParentCounts)
{
    // An empty parent is refused and leaves TRegRoot unregistered.
    EXPECT_FALSE(ClassRegistry::add(QStringLiteral("TRegRoot"), QString()));
    // A class cannot be its own parent, even when the spelling differs in case.
    EXPECT_FALSE(ClassRegistry::add(QStringLiteral("TRegRoot"), QStringLiteral("tregroot")));
    // Neither earlier call recorded anything, so this is the first registration that counts.
    EXPECT_TRUE(ClassRegistry::add(QStringLiteral("TRegRoot"), QStringLiteral("TRegBase")));
    EXPECT_TRUE(ClassRegistry::inherits(QStringLiteral("TRegRoot"), QStringLiteral("TRegBase")));
}

// inherits must not keep an earlier false answer, because the chain can grow afterwards.
TEST(ClassRegistry, AnAnswerGivenBeforeAParentWasAddedIsNotKept)
{
    const QString child = QStringLiteral("TRegLateChild"), base = QStringLiteral("TRegLateBase");
    EXPECT_FALSE(ClassRegistry::inherits(child, base));
    // With only child → middle recorded, base is not yet reachable.
    ASSERT_TRUE(ClassRegistry::add(child, QStringLiteral("TRegLateMiddle")));
    EXPECT_FALSE(ClassRegistry::inherits(child, base));
    ASSERT_TRUE(ClassRegistry::add(QStringLiteral("TRegLateMiddle"), base));
    // Now the walk goes child → middle → base, two parents up.
    EXPECT_TRUE(ClassRegistry::inherits(child, base));
    // Both ends of the walk are matched without regard to case.
    EXPECT_TRUE(ClassRegistry::inherits(QStringLiteral("treglatechild"), QStringLiteral("TREGLATEBASE")));
}

// Only TTurnA and TTurnB are registered; TTurnC to TTurnL are unknown.
TEST(ClassRegistry, AnswersStayRightWhenManyPairsAreAskedInTurn)
{
    // names of one length that differ in one letter, more pairs than are kept at hand
    ASSERT_TRUE(ClassRegistry::add(QStringLiteral("TTurnA"), QStringLiteral("TTurnBase")));
    ASSERT_TRUE(ClassRegistry::add(QStringLiteral("TTurnB"), QStringLiteral("TTurnOther")));
    // Each of three rounds asks the same 24 pairs (12 names × 2 bases), so an answer kept for one
    // name and returned for a near-identical name would show up here.
    for (int round = 0; round < 3; ++round) {
        for (char c = 'A'; c <= 'L'; ++c) {
            const QString name = QStringLiteral("TTurn") + QChar(c);
            // Only the letter A descends from TTurnBase; `<< c` puts the letter in any failure
            // message.
            EXPECT_EQ(ClassRegistry::inherits(name, QStringLiteral("TTurnBase")), c == 'A') << c;
            EXPECT_EQ(ClassRegistry::inherits(name, QStringLiteral("TTurnOther")), c == 'B') << c;
        }
    }
}
