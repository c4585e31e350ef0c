#pragma once
// The script API of the map: the data-aware map's members, its marker
// collection and markers, its polylines and polygons with their paths and
// labels, elevations, bounds, and the two geocoding services.

namespace kestro::api {

class Members;

void dbMapMembers(Members& c);
void markersMembers(Members& c);
void markerMembers(Members& c);
void boundsMembers(Members& c);
void mapLabelMembers(Members& c);
void polylineItemMembers(Members& c);
void polylinesMembers(Members& c);
void polylineMembers(Members& c);
void pathMembers(Members& c);
void polygonItemMembers(Members& c);
void polygonsMembers(Members& c);
void elevationsMembers(Members& c);
void elevationItemMembers(Members& c);
void geocodingMembers(Members& c);
void reverseGeocodingMembers(Members& c);

} // namespace kestro::api
