#pragma once
// What scripts hold of a map's polylines and polygons: the two collections,
// their items, each shape's settings, its path and its label, and the
// elevation answers. Like a marker object, a shape object names its shape by
// the collection's own id: it stays right while other shapes come and go and
// reads nothing (writes nowhere) once its shape is gone. Colours are script
// colours ($00BBGGRR).

#include "platform/map/MapModel.h"

#include <QHash>
#include <QObject>
#include <QPointer>

class TdbMap;
class TBounds;
class TLocation;

// Script colours ($00BBGGRR) and back; system colours are not for maps.
QColor colorFromScript(int c);
int scriptColor(const QColor& c);

// One polyline or polygon of a map.
struct ShapeRef {
    QPointer<TdbMap> map;
    bool area = false;
    int id = -1;
    kestro::map::Shape* shape() const;
    // Its place in its list; -1 when it is gone.
    int index() const;
    // Tells the view that the shape's list changed.
    void changed() const;
};

class TMapLabel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE setText)
    Q_PROPERTY(int Color READ Color WRITE setColor)
    Q_PROPERTY(int FontColor READ FontColor WRITE setFontColor)
    Q_PROPERTY(int FontSize READ FontSize WRITE setFontSize)
    Q_PROPERTY(int OffsetLeft READ OffsetLeft WRITE setOffsetLeft)
    Q_PROPERTY(int OffsetTop READ OffsetTop WRITE setOffsetTop)
public:
    TMapLabel(ShapeRef ref, QObject* parent) : QObject(parent), ref_(std::move(ref)) {}
    QString Text() const;
    int Color() const;
    int FontColor() const;
    int FontSize() const;
    int OffsetLeft() const;
    int OffsetTop() const;
    void setText(const QString& v);
    void setColor(int v);
    void setFontColor(int v);
    void setFontSize(int v);
    void setOffsetLeft(int v);
    void setOffsetTop(int v);

private:
    ShapeRef ref_;
};

class TPathItem : public QObject {
    Q_OBJECT
    Q_PROPERTY(double Latitude READ Latitude WRITE setLatitude)
    Q_PROPERTY(double Longitude READ Longitude WRITE setLongitude)
public:
    TPathItem(ShapeRef ref, int index, QObject* parent) : QObject(parent), ref_(std::move(ref)), index_(index) {}
    double Latitude() const;
    double Longitude() const;
    void setLatitude(double v);
    void setLongitude(double v);

private:
    kestro::map::LatLng* point() const;
    ShapeRef ref_;
    int index_;
};

// A shape's points, in order.
class TPath : public QObject {
    Q_OBJECT
public:
    TPath(ShapeRef ref, QObject* parent) : QObject(parent), ref_(std::move(ref)) {}
    int count() const;
    // The script object of the point at `index`; null when there is none.
    TPathItem* item(int index);
    // Appends a point; null when the shape is gone.
    TPathItem* add(kestro::map::LatLng p);
    bool remove(int index);
    QVector<kestro::map::LatLng> points() const;

private:
    ShapeRef ref_;
    QHash<int, QPointer<TPathItem>> items_;
};

// What polylines and polygons share.
class MapShape : public QObject {
    Q_OBJECT
    Q_PROPERTY(TPath* Path READ Path)
    Q_PROPERTY(TMapLabel* MapLabel READ MapLabel)
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible)
    Q_PROPERTY(bool Editable READ Editable WRITE setEditable)
    Q_PROPERTY(bool Clickable READ Clickable WRITE setClickable)
public:
    MapShape(ShapeRef ref, QObject* parent);
    const ShapeRef& ref() const { return ref_; }
    TPath* Path() const { return path_; }
    TMapLabel* MapLabel() const { return label_; }
    bool Visible() const;
    bool Editable() const;
    bool Clickable() const;
    void setVisible(bool v);
    void setEditable(bool v);
    void setClickable(bool v);

protected:
    // Reads a field of the shape; `fallback` once it is gone.
    template <class T, class F> T read(F&& f, T fallback) const;
    template <class F> void write(F&& f);

private:
    ShapeRef ref_;
    TPath* path_;
    TMapLabel* label_;
};

class TPolyline : public MapShape {
    Q_OBJECT
    Q_PROPERTY(int Color READ Color WRITE setColor)
    Q_PROPERTY(int Width READ Width WRITE setWidth)
    Q_PROPERTY(int Opacity READ Opacity WRITE setOpacity)
    Q_PROPERTY(int HoverColor READ HoverColor WRITE setHoverColor)
public:
    using MapShape::MapShape;
    int Color() const;
    int Width() const;
    int Opacity() const;
    int HoverColor() const;
    void setColor(int v);
    void setWidth(int v);
    void setOpacity(int v);
    void setHoverColor(int v);
};

class TMapPolygon : public MapShape {
    Q_OBJECT
    Q_PROPERTY(int PolygonType READ PolygonType WRITE setPolygonType)
    Q_PROPERTY(int BorderColor READ BorderColor WRITE setBorderColor)
    Q_PROPERTY(int BorderWidth READ BorderWidth WRITE setBorderWidth)
    Q_PROPERTY(int BorderOpacity READ BorderOpacity WRITE setBorderOpacity)
    Q_PROPERTY(int BackgroundColor READ BackgroundColor WRITE setBackgroundColor)
    Q_PROPERTY(int BackgroundOpacity READ BackgroundOpacity WRITE setBackgroundOpacity)
    Q_PROPERTY(int HoverBorderColor READ HoverBorderColor WRITE setHoverBorderColor)
    Q_PROPERTY(int HoverBackgroundColor READ HoverBackgroundColor WRITE setHoverBackgroundColor)
    Q_PROPERTY(TLocation* Center READ Center)
    Q_PROPERTY(double Radius READ Radius WRITE setRadius)
    Q_PROPERTY(TBounds* Bounds READ Bounds)
public:
    TMapPolygon(ShapeRef ref, QObject* parent);
    int PolygonType() const;
    int BorderColor() const;
    int BorderWidth() const;
    int BorderOpacity() const;
    int BackgroundColor() const;
    int BackgroundOpacity() const;
    int HoverBorderColor() const;
    int HoverBackgroundColor() const;
    // The circle's centre and the rectangle's corners as the shape has them now.
    TLocation* Center() const;
    double Radius() const;
    TBounds* Bounds() const;
    void setPolygonType(int v);
    void setBorderColor(int v);
    void setBorderWidth(int v);
    void setBorderOpacity(int v);
    void setBackgroundColor(int v);
    void setBackgroundOpacity(int v);
    void setHoverBorderColor(int v);
    void setHoverBackgroundColor(int v);
    void setRadius(double v);

private:
    TLocation* centre_;
    TBounds* rectangle_;
    bool syncing_ = false;
};

// An item of a map's Polylines or Polygons: its place in the list and its shape.
class MapShapeItem : public QObject {
    Q_OBJECT
public:
    MapShapeItem(ShapeRef ref, QObject* parent) : QObject(parent), ref_(std::move(ref)) {}
    int index() const { return ref_.index(); }
    // Moves the shape to that place of the list.
    void setIndex(int to);
    int shapeId() const { return ref_.id; }
    const ShapeRef& ref() const { return ref_; }

protected:
    ShapeRef ref_;
};

class TPolylineItem : public MapShapeItem {
    Q_OBJECT
    Q_PROPERTY(TPolyline* Polyline READ Polyline)
public:
    TPolylineItem(ShapeRef ref, QObject* parent) : MapShapeItem(ref, parent), shape_(new TPolyline(ref, this)) {}
    TPolyline* Polyline() const { return shape_; }

private:
    TPolyline* shape_;
};

class TPolygonItem : public MapShapeItem {
    Q_OBJECT
    Q_PROPERTY(TMapPolygon* Polygon READ Polygon)
public:
    TPolygonItem(ShapeRef ref, QObject* parent) : MapShapeItem(ref, parent), shape_(new TMapPolygon(ref, this)) {}
    TMapPolygon* Polygon() const { return shape_; }

private:
    TMapPolygon* shape_;
};

// A map's polylines or polygons.
class MapShapeList : public QObject {
    Q_OBJECT
public:
    MapShapeList(TdbMap* map, bool area);
    int count() const;
    MapShapeItem* item(int index);
    MapShapeItem* itemById(int id);
    // A new shape at the end of the list.
    MapShapeItem* add();
    bool remove(int index);
    void clear();
    kestro::map::Bounds bounds() const;

private:
    QVector<kestro::map::Shape>& shapes() const;
    TdbMap* map_;
    bool area_;
    QHash<int, QPointer<MapShapeItem>> items_;
};

class TPolylines : public MapShapeList {
    Q_OBJECT
public:
    explicit TPolylines(TdbMap* map) : MapShapeList(map, false) {}
};

class TPolygons : public MapShapeList {
    Q_OBJECT
public:
    explicit TPolygons(TdbMap* map) : MapShapeList(map, true) {}
};

// One answer of the map's last elevation request, by its place in the list.
class TElevationItem : public QObject {
    Q_OBJECT
    Q_PROPERTY(double Elevation READ Elevation)
    Q_PROPERTY(double Latitude READ Latitude)
    Q_PROPERTY(double Longitude READ Longitude)
public:
    TElevationItem(TdbMap* map, int index, QObject* parent) : QObject(parent), map_(map), index_(index) {}
    double Elevation() const { return value().meters; }
    double Latitude() const { return value().position.lat; }
    double Longitude() const { return value().position.lng; }
    // The answer; zeros when the list has no such place any more.
    kestro::map::Elevation value() const;

private:
    QPointer<TdbMap> map_;
    int index_;
};

// The answers of the map's last elevation request.
class TElevations : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Count READ count)
public:
    explicit TElevations(TdbMap* map);
    int count() const;
    TElevationItem* item(int index);
    // Copies the given answer into the one at `index`; false when there is none.
    bool set(int index, const TElevationItem& from);

private:
    TdbMap* map_;
    QHash<int, QPointer<TElevationItem>> items_;
};
