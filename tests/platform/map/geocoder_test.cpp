// Geocoding through the services module against the loopback server: every
// result kind, the request's fields, and the offline refusal.

#include "platform/map/Geocoder.h"
#include "support/MapServices.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>

using namespace kestro::map;

namespace {

// Fetches the test server's /requests page synchronously, running a local event loop until the
// reply finishes; the last test looks in it for the geocode request path.
QString asked(const MapServiceServer& s)
{
    QNetworkAccessManager m;
    QNetworkReply* r = m.get(QNetworkRequest(QUrl(s.url(QStringLiteral("/requests")))));
    QEventLoop loop;
    QObject::connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QString text = QString::fromUtf8(r->readAll());
    delete r;
    return text;
}

} // namespace

TEST(Geocoder, ResultKindsFromTheService)
{
    MapServiceServer services;
    ASSERT_TRUE(services.running());
    // The URL template fills in {address} and {key}; the key holds an '&'. 3000 is the limit that
    // the "slow" case runs into.
    const ServiceRequest request{services.url(QStringLiteral("/geocode?address={address}&key={key}")), QStringLiteral("k&1"), 3000};
    // The address word chooses the server's reply: "denied" and "unauthorized" both map to
    // RequestDenied, while a broken reply, an unreadable reply and a time-out all become
    // OtherProblem.
    const struct {
        const char* address;
        GeocodingResult result;
    } cases[] = {
        {"ok Red Square", GeocodingResult::Ok},
        {"none", GeocodingResult::ZeroResults},
        {"limit", GeocodingResult::OverQueryLimit},
        {"denied", GeocodingResult::RequestDenied},
        {"unauthorized", GeocodingResult::RequestDenied},
        {"bad", GeocodingResult::InvalidRequest},
        {"broken", GeocodingResult::OtherProblem},
        {"garbage", GeocodingResult::OtherProblem},
        {"slow", GeocodingResult::OtherProblem},   // the time-out
    };
    for (const auto& c : cases) {
        const GeocodeAnswer a = geocode(request, QString::fromLatin1(c.address));
        EXPECT_EQ(int(a.result), int(c.result)) << c.address;
    }
    const GeocodeAnswer a = geocode(request, QStringLiteral("ok Red Square"));
    EXPECT_DOUBLE_EQ(a.position.lat, 55.7558);
    EXPECT_DOUBLE_EQ(a.position.lng, 37.6173);
    EXPECT_EQ(a.locationType, QStringLiteral("city"));
    // the address and the key go in encoded, so neither can add parameters
    EXPECT_TRUE(asked(services).contains(QStringLiteral("/geocode?address=ok%20Red%20Square&key=k%261")));
}

TEST(Geocoder, ReverseAndElevation)
{
    MapServiceServer services;
    ASSERT_TRUE(services.running());
    // The reverse template fills in {lat}, {lon} and {lang}.
    const GeocodeAnswer r = reverseGeocode({services.url(QStringLiteral("/reverse?lat={lat}&lon={lon}&lang={lang}"))},
                                           {55.7578, 37.6111}, QStringLiteral("ru"));
    ASSERT_EQ(r.result, GeocodingResult::Ok);
    EXPECT_EQ(r.address.street, QStringLiteral("Tverskaya"));
    EXPECT_EQ(r.address.streetNumber, QStringLiteral("7"));
    EXPECT_EQ(r.address.countryCode, QStringLiteral("ru"));
    const GeocodeAnswer e = elevation({services.url(QStringLiteral("/elevation?lat={lat}&lon={lon}"))}, {1, 2});
    ASSERT_EQ(e.result, GeocodingResult::Ok);
    EXPECT_DOUBLE_EQ(e.elevation, 151.5);
}

TEST(Geocoder, WithoutAServiceTheRequestIsRefused)
{
    // An empty ServiceRequest has no URL, so the request is refused as RequestDenied.
    EXPECT_EQ(geocode({}, QStringLiteral("anywhere")).result, GeocodingResult::RequestDenied);
    // Result names carry the "er" prefix.
    EXPECT_EQ(geocodingResultName(GeocodingResult::RequestDenied), QStringLiteral("erRequestDenied"));
    EXPECT_EQ(geocodingResultName(GeocodingResult::OtherProblem), QStringLiteral("erOtherProblem"));
}
