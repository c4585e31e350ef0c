#pragma once
// Geocoding over HTTP(S) with our own small protocol. The service's address
// is a template from the settings: "{address}" (or "{lat}", "{lon}",
// "{lang}") and "{key}" are filled in, URL-encoded. The answer is JSON:
// geocoding and elevation give an array of objects with "lat" and "lon"
// ("type", "elevation" where they apply); reverse geocoding one object with
// "display_name" and "address" (road, house_number, city, postcode, state,
// country, country_code). Requests wait in a local event loop, with TLS
// verified and a time-out; the key is never logged.

#include "platform/map/Geo.h"

#include <QString>

namespace kestro::map {

// In the order scripts number them.
enum class GeocodingResult { Ok, ZeroResults, OverQueryLimit, RequestDenied, InvalidRequest, OtherProblem };

// "erOk", "erZeroResults", ...
QString geocodingResultName(GeocodingResult r);
// What an HTTP status says (0: no answer at all) when the body held `found` results.
GeocodingResult geocodingResultOf(int httpStatus, int found);

struct PostalAddress {
    QString street, streetNumber, city, postalCode, region, country, countryCode, formatted;
};

struct GeocodeAnswer {
    GeocodingResult result = GeocodingResult::OtherProblem;
    LatLng position;
    QString locationType;
    PostalAddress address;   // reverse geocoding
    double elevation = 0;    // elevation requests
};

struct ServiceRequest {
    QString urlTemplate;     // empty: no service configured, refused
    QString key;
    int timeoutMs = 15000;
};

GeocodeAnswer geocode(const ServiceRequest& service, const QString& address);
GeocodeAnswer reverseGeocode(const ServiceRequest& service, LatLng position, const QString& language);
GeocodeAnswer elevation(const ServiceRequest& service, LatLng position);

// The services module (libkestro_mapservices.so, Qt Network, opened on the
// first request): one GET, answering the HTTP status (0: no answer) and
// the body.
using FetchUrl = int(const QString* url, int timeoutMs, QByteArray* body);
inline constexpr const char* kServicesModule = "mapservices";
inline constexpr const char* kFetchUrl = "kestro_mapservices_fetch";

// One GET through the services module: the HTTP status (0: no answer, or
// no module) and the body.
int httpGet(const QString& url, int timeoutMs, QByteArray* body);

// The request's URL with its fields filled in; empty without a template.
QString serviceUrl(const ServiceRequest& service, const QList<QPair<QString, QString>>& fields);

} // namespace kestro::map
