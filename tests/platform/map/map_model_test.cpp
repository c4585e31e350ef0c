// A load that writes the model's markers over in place: each comes back as
// a new marker, the list takes the load's length, a copy of the list taken
// before keeps what it had, and the change is told once.

#include "platform/map/MapModel.h"

#include <gtest/gtest.h>

using namespace kestro::map;
using kestro::Variant;
using kestro::VariantArray;

namespace {

// A load of `n` markers at (i, i) holding value i in one shared table.
void refill(MapModel& model, int n, const QStringList& fields, MarkerTableRef& kept)
{
    MarkerTableRef values;
    for (int i = 0; i < n; ++i) {
        if (i == 0) {
            model.startRefill();
            values = MarkerValueTable::forLoad(kept, 1);
        }
        Marker& m = model.refillMarker(i, {double(i), double(i)}, fields);
        m.arrayValues = MarkerValues(values, values->rows());
        values->addDouble(i);
    }
    model.endRefill(n);
}

} // namespace

TEST(MapModelRefill, MoreFewerAndChangedMarkersComeBackAsNewOnes)
{
    MapModel model;
    int told = 0;
    model.changed = [&](MapModel::Part p) { told += p == MapModel::Part::Markers; };
    const QStringList fields{QStringLiteral("qty")};
    MarkerTableRef kept;

    for (const int n : {3, 5, 2, 0, 4}) {
        QList<int> before;
        for (const Marker& m : model.markers()) before << m.id;
        if (model.markerCount() > 0) {
            // what a script may have changed on the last load's markers
            Marker& m = model.marker(0);
            m.title = QStringLiteral("t");
            m.data = QStringLiteral("delete");
            m.visible = false;
            m.posChanged = m.dataChanged = m.infoOpen = m.draggable = true;
            m.iconSize = {4, 4};
            m.arrayFields << QStringLiteral("more");
            m.arrayValues << Variant(QStringLiteral("more"));
        }
        told = 0;
        refill(model, n, fields, kept);
        EXPECT_EQ(told, 1) << n;
        ASSERT_EQ(model.markerCount(), n);
        const Marker blank;
        for (int i = 0; i < n; ++i) {
            const Marker& m = model.marker(i);
            EXPECT_FALSE(before.contains(m.id)) << n << ' ' << i;
            EXPECT_EQ(m.position, (LatLng{double(i), double(i)}));
            EXPECT_EQ(m.title, blank.title);
            EXPECT_TRUE(m.data.isNull());
            EXPECT_EQ(m.dbID, blank.dbID);
            EXPECT_TRUE(m.visible);
            EXPECT_FALSE(m.posChanged || m.dataChanged || m.infoOpen || m.draggable);
            EXPECT_EQ(m.iconSize, blank.iconSize);
            EXPECT_EQ(m.arrayFields, fields);
            EXPECT_EQ(m.arrayValues, (VariantArray{Variant(double(i))}));
        }
    }
    // the load's table is the one kept from the load before
    EXPECT_EQ(kept.use_count(), 1 + model.markerCount());
}

TEST(MapModelRefill, ACopyOfTheListKeepsItsMarkersAndValues)
{
    MapModel model;
    MarkerTableRef kept;
    const QStringList fields{QStringLiteral("qty")};
    refill(model, 3, fields, kept);
    const QVector<Marker> copy = model.markers();
    refill(model, 2, fields, kept);
    refill(model, 4, fields, kept);
    ASSERT_EQ(copy.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(copy[i].arrayValues, (VariantArray{Variant(double(i))}));
        EXPECT_NE(copy[i].id, model.marker(i).id);
    }
    EXPECT_EQ(model.markerCount(), 4);
    EXPECT_EQ(model.marker(3).arrayValues, (VariantArray{Variant(3.0)}));
}
