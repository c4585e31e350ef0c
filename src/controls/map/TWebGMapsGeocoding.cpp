/*
 * Connects the scriptable geocoding objects to the map geocoder. LaunchGeocoding sends Address,
 * stores lastResult and copies the position only on Ok. LaunchReverseGeocoding sends Latitude,
 * Longitude and Language and fills ResultAddress. Both read their service URL from the map service
 * settings and return the result as an int.
 */
#include "controls/map/TWebGMapsGeocoding.h"

#include "database/Settings.h"

void TWebGMapsAddress::set(const kestro::map::PostalAddress& a)
{
    Street = a.street;
    StreetNumber = a.streetNumber;
    City = a.city;
    PostalCode = a.postalCode;
    Region = a.region;
    Country = a.country;
    CountryCode = a.countryCode;
    FormattedAddress = a.formatted;
}

int TWebGMapsGeocoding::LaunchGeocoding()
{
    const kestro::map::GeocodeAnswer a = kestro::map::geocode(request(kestro::MapServiceSettings().geocoderUrl), Address);
    lastResult = a.result;
    // After a failed call, the previous position and location type stay as they were.
    if (a.result == kestro::map::GeocodingResult::Ok) {
        ResultLatitude = a.position.lat;
        ResultLongitude = a.position.lng;
        ResultLocationType = a.locationType;
    }
    return int(a.result);
}

int TWebGMapsReverseGeocoding::LaunchReverseGeocoding()
{
    const kestro::map::GeocodeAnswer a = kestro::map::reverseGeocode(
        request(kestro::MapServiceSettings().reverseGeocoderUrl), {Latitude, Longitude}, Language);
    // On any result but Ok, an empty address replaces the old one, so no earlier street remains.
    address_->set(a.result == kestro::map::GeocodingResult::Ok ? a.address : kestro::map::PostalAddress{});
    return int(a.result);
}
