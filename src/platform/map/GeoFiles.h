#pragma once
// Routes, shapes and points of interest read from the files scripts hand the
// map: GPX, GeoJSON, KML, and POI lists (one `longitude,latitude,"title"` a
// line). The files are data only: nothing in them is run, and a damaged file
// gives what could be read plus an error text.

#include "platform/map/Geo.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <optional>

namespace kestro::map {

struct GeoShape {
    enum Kind { Point, Line, Area } kind = Line;
    QVector<LatLng> path;   // an area's outer ring
    QString name;
};

struct GeoData {
    QVector<GeoShape> shapes;
    QString error;          // empty when the whole file was read
};

GeoData readGpx(const QByteArray& bytes);
GeoData readGeoJson(const QByteArray& bytes);
GeoData readKml(const QByteArray& bytes);

struct Poi {
    LatLng position;
    QString title;
};

// Lines that are not `longitude,latitude[,title]` with two numbers are skipped.
QVector<Poi> readPoi(const QByteArray& bytes);
QByteArray writePoi(const QVector<Poi>& points);

// Where a JPEG photo was taken, from its EXIF GPS tags; nullopt when it does
// not say (or is no JPEG). Every offset is checked against the data.
std::optional<LatLng> exifPosition(const QByteArray& jpeg);

} // namespace kestro::map
