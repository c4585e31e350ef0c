#pragma once
// What scripts hold of a map: its marker collection and each marker, and
// small position objects. A marker object names its marker by the
// collection's own id, so it stays right while other markers come and go,
// and reads nothing once its marker is gone.

#include "platform/map/Geo.h"

#include <QHash>
#include <QObject>
#include <QPointer>

class TdbMap;

class TLocation : public QObject {
    Q_OBJECT
    Q_PROPERTY(double Latitude MEMBER Latitude NOTIFY changed)
    Q_PROPERTY(double Longitude MEMBER Longitude NOTIFY changed)
public:
    using QObject::QObject;
    double Latitude = 0, Longitude = 0;
    kestro::map::LatLng position() const { return {Latitude, Longitude}; }
    // Sets both without telling anyone.
    void take(kestro::map::LatLng p) { Latitude = p.lat; Longitude = p.lng; }
signals:
    // A script wrote one of the two.
    void changed();
};

class TBounds : public QObject {
    Q_OBJECT
    Q_PROPERTY(TLocation* NorthEast READ NorthEast)
    Q_PROPERTY(TLocation* SouthWest READ SouthWest)
public:
    explicit TBounds(QObject* parent = nullptr) : QObject(parent) {}
    TBounds(const kestro::map::Bounds& b, QObject* parent);
    TLocation* NorthEast() const { return ne_; }
    TLocation* SouthWest() const { return sw_; }
    kestro::map::Bounds bounds() const;
    void take(const kestro::map::Bounds& b);

private:
    TLocation* ne_ = new TLocation(this);
    TLocation* sw_ = new TLocation(this);
};

class TMarker : public QObject {
    Q_OBJECT
    Q_PROPERTY(double Latitude READ Latitude WRITE setLatitude)
    Q_PROPERTY(double Longitude READ Longitude WRITE setLongitude)
    Q_PROPERTY(QString Title READ Title WRITE setTitle)
    Q_PROPERTY(QString Icon READ Icon WRITE setIcon)
    Q_PROPERTY(QString Data READ Data WRITE setData)
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible)
    Q_PROPERTY(bool Draggable READ Draggable WRITE setDraggable)
    Q_PROPERTY(int dbID READ dbID WRITE setdbID)
    Q_PROPERTY(bool PosChanged READ PosChanged WRITE setPosChanged)
    Q_PROPERTY(bool DataChanged READ DataChanged WRITE setDataChanged)
public:
    TMarker(TdbMap* map, int id, QObject* parent) : QObject(parent), map_(map), id_(id) {}
    int markerId() const { return id_; }
    // The marker's place in the list; -1 when it is gone.
    int index() const;

    double Latitude() const;
    double Longitude() const;
    QString Title() const;
    QString Icon() const;
    QString Data() const;
    bool Visible() const;
    bool Draggable() const;
    int dbID() const;
    bool PosChanged() const;
    bool DataChanged() const;
    void setLatitude(double v);
    void setLongitude(double v);
    void setTitle(const QString& v);
    void setIcon(const QString& v);
    void setData(const QString& v);
    void setVisible(bool v);
    void setDraggable(bool v);
    void setdbID(int v);
    void setPosChanged(bool v);
    void setDataChanged(bool v);

private:
    template <class F> void change(F&& f);
    QPointer<TdbMap> map_;
    int id_;
};

class TMarkers : public QObject {
    Q_OBJECT
public:
    explicit TMarkers(TdbMap* map);
    int count() const;
    // The script object of the marker at `index`; null when there is none.
    TMarker* item(int index);
    TMarker* itemById(int id);

private:
    TdbMap* map_;
    QHash<int, QPointer<TMarker>> items_;
};
