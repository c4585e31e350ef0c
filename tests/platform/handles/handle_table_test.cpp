/*
 * Tests HandleTable, which gives out numeric handles for QObjects and for other pointers
 * registered under a script class name with an optional release function. Handles are nonzero and
 * unique, and the tests expect them never to come back after a death. A QObject entry dies when
 * its object is destroyed; any other entry dies only when released or cleared, and every death
 * raises the deaths() counter. Typed lookups accept a class if it appears in the object's
 * QMetaObject chain (taken without namespace) or among its ClassRegistry parents, matched without
 * regard to case. lookupError gives the message for a failed lookup. ClassRegistry is static, so
 * registrations made here stay in place for later tests.
 */
#include "platform/handles/HandleTable.h"
#include "platform/handles/ClassRegistry.h"

#include "support/QtPrinting.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <memory>
#include <set>
#include <vector>

using namespace kestro;

namespace {

// A type not derived from QObject, used to exercise the pointer path.
struct Plain {
    int value = 0;
};

} // namespace

namespace kestro::fixture {
// Placed in a namespace so that className can be checked to drop it; Q_OBJECT needs the moc
// include further down.
class TTestEdit : public QObject {
    Q_OBJECT
};
} // namespace kestro::fixture

TEST(HandleTable, HandlesAreNonZeroUniqueAndStableForAnObject)
{
    HandleTable t;
    QObject a, b;
    const Handle ha = t.add(&a);
    const Handle hb = t.add(&b);
    EXPECT_NE(ha, 0u);
    EXPECT_NE(hb, 0u);
    EXPECT_NE(ha, hb);
    // Adding an object that already has a handle returns that handle instead of making a new one.
    EXPECT_EQ(t.add(&a), ha);
    EXPECT_EQ(t.find(&a), ha);
    EXPECT_EQ(t.object(ha), &a);
    // nullptr maps to handle 0, the nil handle, and handle 0 maps back to nullptr.
    EXPECT_EQ(t.add(static_cast<QObject*>(nullptr)), 0u);
    EXPECT_EQ(t.object(0), nullptr);
}

TEST(HandleTable, HandleOfADestroyedObjectIsDeadAndNeverComesBack)
{
    HandleTable t;
    std::set<Handle> seen;
    Handle old = 0;
    // If handles were keyed by address, a new QTimer at a freed address could get an old handle
    // back; the set catches any handle given out twice.
    for (int i = 0; i < 100; ++i) {
        // New objects often reuse the address of one just freed.
        auto* o = new QTimer;
        const Handle h = t.add(o);
        EXPECT_TRUE(seen.insert(h).second) << "handle " << h << " handed out twice";
        if (old) {
            // The previous round's handle stays dead even if this QTimer took its address.
            EXPECT_FALSE(t.isAlive(old));
        }
        // Deleting the object is enough to kill its handle; no release call is needed.
        delete o;
        EXPECT_FALSE(t.isAlive(h));
        EXPECT_EQ(t.object(h), nullptr);
        EXPECT_EQ(t.find(o), 0u);
        old = h;
    }
    // Dead entries are removed, so the table ends empty.
    EXPECT_EQ(t.size(), 0u);
}

TEST(HandleTable, ChildrenDieWithTheirParent)
{
    HandleTable t;
    auto* parent = new QObject;
    auto* child = new QTimer(parent);
    const Handle hc = t.add(child);
    // Deleting the parent deletes the child through Qt ownership, and the child's handle dies with
    // it.
    delete parent;
    EXPECT_FALSE(t.isAlive(hc));
    EXPECT_EQ(t.lookupError(hc, QStringLiteral("QTimer")),
              QStringLiteral("Object handle %1 is not valid (the object was freed or never existed)").arg(hc));
}

TEST(HandleTable, LookupChecksTheClass)
{
    // Gives QPushButton the script parents TTestButton and then TTestControl.
    ClassRegistry::add(QStringLiteral("QPushButton"), QStringLiteral("TTestButton"));
    ClassRegistry::add(QStringLiteral("TTestButton"), QStringLiteral("TTestControl"));
    HandleTable t;
    QPushButton button;
    QLabel label;
    const Handle hb = t.add(&button);
    const Handle hl = t.add(&label);
    EXPECT_EQ(t.object(hb, QStringLiteral("QPushButton")), &button);
    // QWidget is found by walking the QMetaObject superclass chain.
    EXPECT_EQ(t.object(hb, QStringLiteral("QWidget")), &button);         // by its QMetaObject chain
    EXPECT_EQ(t.object(hb, QStringLiteral("QObject")), &button);
    // Found two steps up the registry chain, with the case ignored.
    EXPECT_EQ(t.object(hb, QStringLiteral("ttestcontrol")), &button);    // by the registered names
    // Neither QLabel's meta chain nor the registry reaches these names.
    EXPECT_EQ(t.object(hl, QStringLiteral("TTestControl")), nullptr);
    EXPECT_EQ(t.object(hl, QStringLiteral("QPushButton")), nullptr);
    // The template form checks by C++ type instead of by name.
    EXPECT_EQ(t.object<QLabel>(hl), &label);
    EXPECT_EQ(t.object<QLabel>(hb), nullptr);
    EXPECT_EQ(t.className(hb), QStringLiteral("QPushButton"));
    EXPECT_EQ(t.lookupError(hl, QStringLiteral("TTestButton")), QStringLiteral("Object of class QLabel is not a TTestButton"));
    // An empty message means the lookup would succeed.
    EXPECT_EQ(t.lookupError(hb, QStringLiteral("TTestButton")), QString());
    // Handle 0 reports nil rather than an invalid handle.
    EXPECT_EQ(t.lookupError(0, QStringLiteral("TTestButton")), QStringLiteral("Object is nil"));
    // A non-QObject handle is no QObject, whatever its name.
    Plain p;
    // A non-QObject entry stays out of object() even under a QObject class name, and a QObject
    // handle stays out of pointer(): the two kinds never cross.
    const Handle hp = t.add(&p, QStringLiteral("QPushButton"));
    EXPECT_EQ(t.object(hp), nullptr);
    EXPECT_EQ(t.pointer(hb, QStringLiteral("QPushButton")), nullptr);
}

TEST(HandleTable, ForgedHandlesFindNothing)
{
    HandleTable t;
    QObject o;
    const Handle h = t.add(&o);
    // Forged handles include values next to a real one, far from it, all bits set, and only the
    // top bit set.
    for (Handle forged : {h + 1, h + 1000, Handle(0xFFFFFFFFu), Handle(0x80000000u)}) {
        EXPECT_FALSE(t.isAlive(forged));
        EXPECT_EQ(t.object(forged), nullptr);
        EXPECT_EQ(t.pointer(forged, QStringLiteral("TObject")), nullptr);
        EXPECT_FALSE(t.release(forged));
        EXPECT_FALSE(t.lookupError(forged, QStringLiteral("QObject")).isEmpty());
    }
}

TEST(HandleTable, OtherObjectsLiveUntilReleased)
{
    ClassRegistry::add(QStringLiteral("TTestStringList"), QStringLiteral("TTestStrings"));
    ClassRegistry::add(QStringLiteral("TTestStrings"), QStringLiteral("TTestObject"));
    HandleTable t;
    int freed = 0;
    auto* p = new Plain{7};
    // Starts at 1 so that the later check for 0 proves the callback ran and saw the handle already
    // dead.
    Handle seenInRelease = 1;
    const Handle h = t.add(p, QStringLiteral("TTestStringList"), [&](void* q) {
        ++freed;
        seenInRelease = t.isAlive(h);
        delete static_cast<Plain*>(q);
    });
    // Adding the same pointer again returns the existing handle, which keeps its release function.
    EXPECT_EQ(t.add(p, QStringLiteral("TTestStringList")), h);
    // Matched through the registry chain TTestStringList → TTestStrings → TTestObject.
    EXPECT_EQ(t.pointer(h, QStringLiteral("TTestObject")), p);
    EXPECT_EQ(t.pointer(h, QStringLiteral("TTestStringList")), p);
    EXPECT_EQ(t.pointer(h, QStringLiteral("TTestButton")), nullptr);
    EXPECT_EQ(t.className(h), QStringLiteral("TTestStringList"));
    EXPECT_TRUE(t.release(h));
    EXPECT_EQ(freed, 1);
    // The handle is marked dead before the release function is called.
    EXPECT_EQ(seenInRelease, 0u);
    // A second release returns false and does not call the release function again.
    EXPECT_FALSE(t.release(h)); // a second free does nothing
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(t.pointer(h, QStringLiteral("TTestObject")), nullptr);
}

TEST(HandleTable, ReleasingAQObjectHandleLeavesTheObject)
{
    HandleTable t;
    QObject o;
    const Handle h = t.add(&o);
    // The object o is on the stack, so if release deleted it the test would crash at scope end;
    // release only drops the entry.
    EXPECT_TRUE(t.release(h));
    EXPECT_FALSE(t.isAlive(h));
    const Handle again = t.add(&o);
    // Adding the object again gives a fresh handle, never the released one.
    EXPECT_NE(again, h);
    EXPECT_EQ(t.object(again), &o);
}

TEST(HandleTable, ClearReleasesEverything)
{
    HandleTable t;
    int freed = 0;
    QObject o;
    // This QObject entry has no release function; clear calls the release function of each of the
    // three Plain entries.
    t.add(&o);
    for (int i = 0; i < 3; ++i)
        t.add(new Plain, QStringLiteral("TTestObject"), [&](void* q) { ++freed; delete static_cast<Plain*>(q); });
    t.clear();
    EXPECT_EQ(freed, 3);
    EXPECT_EQ(t.size(), 0u);
}

TEST(HandleTable, ClassChainsWithACycleEnd)
{
    // Registers the cycle TTestLoopA → TTestLoopB → TTestLoopA, which the chain walk has to detect
    // and stop on.
    ClassRegistry::add(QStringLiteral("TTestLoopA"), QStringLiteral("TTestLoopB"));
    ClassRegistry::add(QStringLiteral("TTestLoopB"), QStringLiteral("TTestLoopA"));
    EXPECT_TRUE(ClassRegistry::inherits(QStringLiteral("TTestLoopA"), QStringLiteral("TTestLoopB")));
    // A search for a name outside the cycle still has to finish and return false.
    EXPECT_FALSE(ClassRegistry::inherits(QStringLiteral("TTestLoopA"), QStringLiteral("TTestOther")));
}

TEST(HandleTable, TheProcessWideTableIsOne)
{
    EXPECT_EQ(&HandleTable::instance(), &HandleTable::instance());
    QObject o;
    const Handle h = HandleTable::instance().add(&o);
    EXPECT_EQ(HandleTable::instance().object(h), &o);
}

TEST(HandleTable, ClassNamesAreTakenWithoutTheirNamespace)
{
    HandleTable t;
    fixture::TTestEdit edit;
    const Handle h = t.add(&edit);
    // className drops the "kestro::fixture::" prefix.
    EXPECT_EQ(t.className(h), QStringLiteral("TTestEdit"));
    EXPECT_EQ(t.object(h, QStringLiteral("TTestEdit")), &edit);
    EXPECT_EQ(t.object(h, QStringLiteral("ttestedit")), &edit);
    // The fully qualified name is not accepted in lookups.
    EXPECT_EQ(t.object(h, QStringLiteral("kestro::fixture::TTestEdit")), nullptr);
}

#include "handle_table_test.moc"

TEST(HandleTable, DeathsCountEveryWayAHandleDies)
{
    // callers keep a lookup for as long as the count stays the same
    HandleTable t;
    int freed = 0;
    const Handle a = t.add(new int(1), QStringLiteral("TA"), [&](void* p) { delete static_cast<int*>(p); ++freed; });
    const Handle b = t.add(new int(2), QStringLiteral("TB"), [&](void* p) { delete static_cast<int*>(p); ++freed; });
    auto* o = new QTimer;
    t.add(o);
    // The baseline is taken after setup, so only the deaths that follow are counted.
    const std::uint64_t start = t.deaths();
    t.add(new int(3), QStringLiteral("TC"), [&](void* p) { delete static_cast<int*>(p); ++freed; });
    EXPECT_EQ(t.deaths(), start) << "a new handle kills none";
    // This value was never given out, so the failed release kills nothing.
    EXPECT_FALSE(t.release(a + b + 1000));
    EXPECT_EQ(t.deaths(), start) << "a handle that never lived";
    EXPECT_TRUE(t.release(a));
    EXPECT_EQ(t.deaths(), start + 1);
    delete o;
    // Destroying a QObject also counts as a death.
    EXPECT_EQ(t.deaths(), start + 2);
    t.clear();
    // clear kills b and the TC entry: start + 1 (a) + 1 (timer) + 2 = start + 4; the three int
    // release functions have run by now.
    EXPECT_EQ(t.deaths(), start + 4);
    EXPECT_EQ(freed, 3);
    EXPECT_FALSE(t.isAlive(b));
}

TEST(HandleTable, LookupsAgainAndAgainFollowEveryDeath)
{
    // many handles sharing the table's remembered lookups, looked up in turn
    // while some die and others are made
    HandleTable t;
    std::vector<std::unique_ptr<Plain>> objects;
    std::vector<Handle> handles;
    // The unique_ptrs own the objects; the entries have no release function, so releasing them
    // frees nothing.
    for (int i = 0; i < 40; ++i) {
        objects.push_back(std::make_unique<Plain>(Plain{i}));
        handles.push_back(t.add(objects.back().get(), QStringLiteral("TTestObject")));
    }
    auto* widget = new QTimer;
    const Handle hw = t.add(widget);
    // The same handles are looked up many times in reverse order, so each answer the table
    // remembers must still belong to its own handle.
    for (int round = 0; round < 3; ++round)
        for (int i = 39; i >= 0; --i)
            ASSERT_EQ(t.pointer(handles[size_t(i)], QStringLiteral("TTestObject")), objects[size_t(i)].get()) << i;
    EXPECT_EQ(t.object(hw), widget);
    // Releases i = 0, 3, …, 39, which is 14 handles.
    for (int i = 0; i < 40; i += 3) EXPECT_TRUE(t.release(handles[size_t(i)]));
    delete widget;
    EXPECT_FALSE(t.isAlive(hw));
    EXPECT_EQ(t.object(hw), nullptr);
    Plain late{99};
    // A handle made after the deaths must not take over a released one.
    const Handle hl = t.add(&late, QStringLiteral("TTestObject"));
    for (int i = 0; i < 40; ++i) {
        // The released ones, at every index divisible by 3, must now give nullptr.
        const void* want = i % 3 == 0 ? nullptr : objects[size_t(i)].get();
        EXPECT_EQ(t.pointer(handles[size_t(i)], QStringLiteral("TTestObject")), want) << i;
        EXPECT_EQ(t.isAlive(handles[size_t(i)]), want != nullptr) << i;
    }
    EXPECT_EQ(t.pointer(hl, QStringLiteral("TTestObject")), &late);
}
