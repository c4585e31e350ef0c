/*
 * Builds each request's URL from the configured template, fetches it through the separately loaded
 * services module, and reduces the JSON answer to its first place with a readable position. HTTP
 * statuses and result counts are mapped to GeocodingResult, and geocode, reverseGeocode and
 * elevation share that one path, differing only in the fields they fill in.
 */
#include "platform/map/Geocoder.h"

#include "platform/lazy/Module.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace kestro::map {

namespace {

struct Reply {
    int status = 0;
    QByteArray body;
};

Reply fetch(const QString& url, int timeoutMs)
{
    Reply out;
    out.status = httpGet(url, timeoutMs, &out.body);
    return out;
}

// Accepts a JSON number or a numeric string, so both 52.5 and "52.5" read as 52.5.
double number(const QJsonValue& v, bool* ok)
{
    if (v.isDouble()) {
        *ok = true;
        return v.toDouble();
    }
    return v.toString().toDouble(ok);
}

// The first object of the answer with a readable position.
GeocodeAnswer firstPlace(const Reply& r)
{
    GeocodeAnswer a;
    const QJsonDocument doc = QJsonDocument::fromJson(r.body);
    // A single-object answer, as reverse geocoding gives, is wrapped in a one-element list so that
    // both answer forms share the loop below.
    const QJsonArray list = doc.isArray() ? doc.array() : QJsonArray{doc.object()};
    int found = 0;
    if (r.status == 200 && (doc.isArray() || doc.isObject())) {
        for (const QJsonValue& v : list) {
            const QJsonObject o = v.toObject();
            bool okLat = false, okLon = false;
            const double lat = number(o.value("lat"), &okLat), lon = number(o.value("lon"), &okLon);
            // Objects without a usable position are skipped, and the first one that has one ends
            // the search.
            if (!okLat || !okLon) continue;
            a.position = {lat, lon};
            a.locationType = o.value("type").toString();
            bool okElevation = false;
            a.elevation = number(o.value("elevation"), &okElevation);
            const QJsonObject addr = o.value("address").toObject();
            a.address = {addr.value("road").toString(),     addr.value("house_number").toString(),
                         addr.value("city").toString(),     addr.value("postcode").toString(),
                         addr.value("state").toString(),    addr.value("country").toString(),
                         addr.value("country_code").toString(), o.value("display_name").toString()};
            found = 1;
            break;
        }
        // a 200 that is no JSON at all is a broken service, not an empty answer
        a.result = geocodingResultOf(200, found);
    } else {
        // A status 0, meaning no answer, falls to OtherProblem through geocodingResultOf.
        a.result = r.status == 200 ? GeocodingResult::OtherProblem : geocodingResultOf(r.status, 0);
    }
    return a;
}

// Six decimals, about a tenth of a metre of latitude.
QString coordinate(double v) { return QString::number(v, 'f', 6); }

} // namespace

int httpGet(const QString& url, int timeoutMs, QByteArray* body)
{
    // An empty URL, which means no template, answers 0 without loading the module.
    if (url.isEmpty()) return 0;
    auto* get = moduleFunction<FetchUrl>(kServicesModule, kFetchUrl);
    // The module function is looked up on each call; when it cannot be found the answer is 0, the
    // same as no reply.
    return get ? get(&url, timeoutMs, body) : 0;
}

QString geocodingResultName(GeocodingResult r)
{
    static const char* const names[] = {"erOk", "erZeroResults", "erOverQueryLimit", "erRequestDenied",
                                        "erInvalidRequest", "erOtherProblem"};
    // The array is indexed by the enum's value, so its order must follow the enum's.
    return QLatin1String(names[int(r)]);
}

GeocodingResult geocodingResultOf(int httpStatus, int found)
{
    switch (httpStatus) {
    // A 200 with nothing found is ZeroResults, not an error; for example, (200, 0) gives
    // ZeroResults and (200, 1) gives Ok.
    case 200: return found > 0 ? GeocodingResult::Ok : GeocodingResult::ZeroResults;
    case 429: return GeocodingResult::OverQueryLimit;
    case 401:
    case 403: return GeocodingResult::RequestDenied;
    case 400: return GeocodingResult::InvalidRequest;
    default: return GeocodingResult::OtherProblem;
    }
}

QString serviceUrl(const ServiceRequest& service, const QList<QPair<QString, QString>>& fields)
{
    QString url = service.urlTemplate;
    if (url.isEmpty()) return {};
    for (const auto& [name, value] : fields)
        url.replace(u'{' + name + u'}', QString::fromLatin1(QUrl::toPercentEncoding(value)));
    url.replace(QLatin1String("{key}"), QString::fromLatin1(QUrl::toPercentEncoding(service.key)));
    return url;
}

GeocodeAnswer geocode(const ServiceRequest& service, const QString& address)
{
    // Without a template nothing is requested and the answer is RequestDenied; a blank address
    // gives InvalidRequest, also without a request.
    if (service.urlTemplate.isEmpty()) return {GeocodingResult::RequestDenied};
    if (address.trimmed().isEmpty()) return {GeocodingResult::InvalidRequest};
    return firstPlace(fetch(serviceUrl(service, {{QStringLiteral("address"), address}}), service.timeoutMs));
}

GeocodeAnswer reverseGeocode(const ServiceRequest& service, LatLng p, const QString& language)
{
    if (service.urlTemplate.isEmpty()) return {GeocodingResult::RequestDenied};
    return firstPlace(fetch(serviceUrl(service, {{QStringLiteral("lat"), coordinate(p.lat)},
                                                 {QStringLiteral("lon"), coordinate(p.lng)},
                                                 {QStringLiteral("lang"), language}}),
                            service.timeoutMs));
}

GeocodeAnswer elevation(const ServiceRequest& service, LatLng p)
{
    if (service.urlTemplate.isEmpty()) return {GeocodingResult::RequestDenied};
    return firstPlace(fetch(serviceUrl(service, {{QStringLiteral("lat"), coordinate(p.lat)},
                                                 {QStringLiteral("lon"), coordinate(p.lng)}}),
                            service.timeoutMs));
}

} // namespace kestro::map
