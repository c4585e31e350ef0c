#pragma once
// The script API of the map: the data-aware map's members, its marker
// collection and markers, bounds, and the two geocoding services.

namespace kestro::api {

class Members;

void dbMapMembers(Members& c);
void markersMembers(Members& c);
void markerMembers(Members& c);
void boundsMembers(Members& c);
void geocodingMembers(Members& c);
void reverseGeocodingMembers(Members& c);

} // namespace kestro::api
