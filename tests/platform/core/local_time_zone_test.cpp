/*
 * Tests readLocalTimeZoneOnce. With TZ unset it sets TZ to ":/etc/localtime" and leaves the local
 * offsets and Qt's system zone id unchanged; a TZ already set is kept. RestoreTz puts the caller's
 * TZ back and rereads it after each test, so later tests see the original zone.
 */
#include "platform/core/LocalTimeZone.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDateTime>
#include <QTimeZone>

#include <cstdlib>
#include <ctime>

namespace {

// A winter and a summer noon, as offsets of local time from UTC.
std::pair<int, int> localOffsets()
{
    // A January and a July noon, so that a change of zone shows up in at least one of the offsets,
    // whether or not the zone has summer time.
    return {QDateTime(QDate(2024, 1, 15), QTime(12, 0)).offsetFromUtc(),
            QDateTime(QDate(2024, 7, 15), QTime(12, 0)).offsetFromUtc()};
}

struct RestoreTz {
    QByteArray saved = qgetenv("TZ");
    bool wasSet = qEnvironmentVariableIsSet("TZ");
    ~RestoreTz()
    {
        if (wasSet)
            qputenv("TZ", saved);
        else
            qunsetenv("TZ");
        // tzset makes the C library read TZ again; without it, local time would keep the zone the
        // test left behind.
        tzset();
    }
};

} // namespace

TEST(LocalTimeZone, AnUnsetZoneNamesTheSystemFileAndLocalTimesStayTheSame)
{
    RestoreTz restore;
    qunsetenv("TZ");
    // Reread after unsetting, so that before holds the system zone's offsets.
    tzset();
    const auto before = localOffsets();
    const QByteArray zoneBefore = QTimeZone::systemTimeZoneId();
    kestro::readLocalTimeZoneOnce();
    EXPECT_EQ(qgetenv("TZ"), QByteArray(":/etc/localtime"));
    EXPECT_EQ(localOffsets(), before);
    EXPECT_EQ(QTimeZone::systemTimeZoneId(), zoneBefore);
}

TEST(LocalTimeZone, AZoneAlreadySetIsKept)
{
    RestoreTz restore;
    qputenv("TZ", "Asia/Tokyo");
    tzset();
    kestro::readLocalTimeZoneOnce();
    EXPECT_EQ(qgetenv("TZ"), QByteArray("Asia/Tokyo"));
    EXPECT_EQ(localOffsets(), std::make_pair(9 * 3600, 9 * 3600));
}
