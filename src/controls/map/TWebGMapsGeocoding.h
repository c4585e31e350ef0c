#pragma once
// The geocoding services scripts and the map use: an address to a position
// (TWebGMapsGeocoding) and a position to an address
// (TWebGMapsReverseGeocoding), over the services named in settings.ini
// [Map]. Launching waits for the answer and gives the result code's ordinal.

#include "platform/map/Geocoder.h"

#include <QObject>
#include <QString>

// The address a reverse geocoding found.
class TWebGMapsAddress : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Street MEMBER Street)
    Q_PROPERTY(QString StreetNumber MEMBER StreetNumber)
    Q_PROPERTY(QString City MEMBER City)
    Q_PROPERTY(QString PostalCode MEMBER PostalCode)
    Q_PROPERTY(QString Region MEMBER Region)
    Q_PROPERTY(QString Country MEMBER Country)
    Q_PROPERTY(QString CountryCode MEMBER CountryCode)
    Q_PROPERTY(QString FormattedAddress MEMBER FormattedAddress)
public:
    using QObject::QObject;
    void set(const kestro::map::PostalAddress& a);
    QString Street, StreetNumber, City, PostalCode, Region, Country, CountryCode, FormattedAddress;
};

class TWebGMapsGeocodingService : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString APIKey MEMBER APIKey)
public:
    using QObject::QObject;
    QString APIKey;
    int timeoutMs = 15000;

protected:
    kestro::map::ServiceRequest request(const QString& urlTemplate) const { return {urlTemplate, APIKey, timeoutMs}; }
};

class TWebGMapsGeocoding : public TWebGMapsGeocodingService {
    Q_OBJECT
    Q_PROPERTY(QString Address MEMBER Address)
    Q_PROPERTY(double ResultLatitude MEMBER ResultLatitude)
    Q_PROPERTY(double ResultLongitude MEMBER ResultLongitude)
    Q_PROPERTY(QString ResultLocationType MEMBER ResultLocationType)
public:
    using TWebGMapsGeocodingService::TWebGMapsGeocodingService;
    // The result's ordinal (erOk 0 ... erOtherProblem 5).
    int LaunchGeocoding();
    kestro::map::GeocodingResult lastResult = kestro::map::GeocodingResult::Ok;

    QString Address, ResultLocationType;
    double ResultLatitude = 0, ResultLongitude = 0;
};

class TWebGMapsReverseGeocoding : public TWebGMapsGeocodingService {
    Q_OBJECT
    Q_PROPERTY(double Latitude MEMBER Latitude)
    Q_PROPERTY(double Longitude MEMBER Longitude)
    Q_PROPERTY(QString Language MEMBER Language)
    Q_PROPERTY(TWebGMapsAddress* ResultAddress READ ResultAddress)
public:
    using TWebGMapsGeocodingService::TWebGMapsGeocodingService;
    int LaunchReverseGeocoding();

    double Latitude = 0, Longitude = 0;
    QString Language;
    TWebGMapsAddress* ResultAddress() const { return address_; }

private:
    TWebGMapsAddress* address_ = new TWebGMapsAddress(this);
};
