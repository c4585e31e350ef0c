// A map's markers and the records behind them: child rows shown as markers,
// what a save writes, the information window, the menu, on SQLite and MariaDB.

#include "../Fixtures.h"

#include "controls/TAForm.h"
#include "controls/map/MapItems.h"
#include "controls/map/TdbMap.h"
#include "database/Globals.h"
#include "database/Lang.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/ScriptCalls.h"
#include "platform/map/ViewBatch.h"

#include <gtest/gtest.h>

#include <QAction>
#include <functional>
#include <QMenu>

using kestro::Variant;
using kestro::VariantArray;

namespace {

// Column types handed to TestProject with the table. The tests expect marker values converted by
// them: REAL to Double, BOOLEAN to Bool, and DATE and DATETIME to text.
const char* tablesIni = R"ini([shops]
-name=TEXT
-price=REAL
-open=BOOLEAN
-since=DATE
-seen=DATETIME
-id_routes=INTEGER
)ini";

// Records each DoOnMapAfterAddMarker event and ignores every other handler. The first argument is
// taken as the index of the marker just added, since a load of two markers records {0, 1}.
struct MapShell : kestro::EventSink {
    QList<int> added;
    // Runs inside the event while the map is still reading rows, so a test can query the
    // connection at that moment.
    std::function<void()> onAdded; // what the project's procedure does
    void handle(const QString& handler, QObject*, VariantArray& args) override
    {
        if (handler == u"DoOnMapAfterAddMarker") {
            added << args.value(0).toInt();
            if (onAdded) onAdded();
        }
    }
};

struct DeleteHook : kestro::ScriptCalls {
    bool cancel = false;
    QStringList called;
    Variant callFunction(const QString&, const VariantArray&) override { return Variant::null(); }
    Variant callFunction1(const QString& name, VariantArray& args) override
    {
        called << name + u':' + args.value(1).toString();
        // The answer goes back through the argument array, so it is written only when the caller
        // passed a third slot.
        if (args.size() > 2) args[2] = Variant(cancel);
        return Variant::null();
    }
};

// Each test runs once on SQLite and once on MariaDB.
class MapRecords : public ::testing::TestWithParam<TestProject::Db> {
protected:
    void SetUp() override
    {
        // Loads the language strings that the box captions and menu texts are compared with.
        kestro::LoadLanguage(false);
        project = std::make_unique<TestProject>(GetParam(), QString::fromLatin1(tablesIni));
        // MariaDB gets real DATE and DATETIME columns, while SQLite stores them as TEXT. This is
        // why date values read back differently on the two.
        project->exec(QStringLiteral("CREATE TABLE shops (id %1, lat REAL, lng REAL, name VARCHAR(40), price REAL, "
                                     "open INTEGER, since %2, seen %3, id_routes INTEGER)")
                          .arg(project->primaryKey(), project->isMySQL() ? QStringLiteral("DATE") : QStringLiteral("TEXT"),
                               project->isMySQL() ? QStringLiteral("DATETIME") : QStringLiteral("TEXT")));
        // The sink is set before the map exists and cleared only after the form, and the map with
        // it, is destroyed.
        kestro::setEventSink(&shell);
        form = std::make_unique<TAForm>();
        form->setObjectName(QStringLiteral("frmRoute"));
        map = new TdbMap(form.get());
        map->setObjectName(QStringLiteral("mapShops"));
        map->setdbTable(QStringLiteral("shops"));
        map->setdbFieldLatitude(QStringLiteral("lat"));
        map->setdbFieldLongitude(QStringLiteral("lng"));
        // Many-markers mode, so a load shows every child row rather than a single marker.
        map->setManyMarkers(true);
        // An 800 by 600 view, so fitting the markers gives a definite centre and zoom that the
        // tests can check.
        map->model().setSize({800, 600});
    }
    void TearDown() override
    {
        // Teardown order: the form and its map go before the sink, and the project goes last so
        // the connection outlives the map.
        kestro::setScriptCalls(nullptr);
        form.reset();
        kestro::setEventSink(nullptr);
        project.reset();
    }
    // Reads the table straight from the connection, six columns per row joined by '|', with NULL
    // written out as text.
    QStringList rows()
    {
        QStringList out;
        kestro::sql::ResultSet rs = project->connection().query(
            QStringLiteral("SELECT id, lat, lng, name, price, id_routes FROM shops ORDER BY id"));
        while (rs.next()) {
            QStringList cells;
            for (int i = 0; i < 6; ++i) cells << (rs.isNull(i) ? QStringLiteral("NULL") : rs.text(i));
            out << cells.join(u'|');
        }
        return out;
    }
    // Keeps only the writing statements of a trace, so a save's INSERT, DELETE and UPDATE order
    // can be compared exactly.
    QStringList changes(const SqlTrace& trace) const
    {
        QStringList out;
        for (const QString& s : trace.statements)
            if (!s.startsWith(QLatin1String("SELECT"))) out << s;
        return out;
    }
    // Wraps an identifier in the project's quote character, as the map's generated SQL does.
    QString q(const QString& name) const { return project->quote() + name + project->quote(); }

    std::unique_ptr<TestProject> project;
    MapShell shell;
    std::unique_ptr<TAForm> form;
    // Owned by the form through its parent, so destroying the form destroys it.
    TdbMap* map = nullptr;
};

TEST_P(MapRecords, ChildRowsWithoutCoordinatesOrIdAreSkipped)
{
    map->setDbOnAfterAddMarker(QStringLiteral("MarkerAdded"));
    // Row 2 has no latitude, row 4 an impossible latitude of 999, and row 5 another parent. Only
    // ids 1 and 3 become markers.
    project->exec(QStringLiteral("INSERT INTO shops (id, lat, lng, id_routes) VALUES (1, 55.75, 37.62, 7), (2, NULL, 37.6, 7), "
                                 "(3, 55.7, 37.5, 7), (4, 999, 37.5, 7), (5, 10, 10, 8)"));
    map->ShowChildMarkers(QStringLiteral("id_routes"), 7);
    ASSERT_EQ(map->markerCount(), 2);
    EXPECT_EQ(map->model().marker(0).dbID, 1);
    EXPECT_EQ(map->model().marker(1).dbID, 3);
    // The procedure ran once for each marker, with its index.
    EXPECT_EQ(shell.added, (QList<int>{0, 1}));
    // both markers are in view
    for (int i = 0; i < 2; ++i) {
        // Each marker lands inside the 800 by 600 view, so the load fitted the view to them.
        const QPointF p = map->model().pixelOf(map->model().marker(i).position);
        EXPECT_TRUE(QRectF(0, 0, 800, 600).contains(p));
    }

    // without a procedure there is nothing to call
    map->setDbOnAfterAddMarker(QString());
    project->exec(QStringLiteral("DELETE FROM shops WHERE id=3"));
    // Zoom 19 is set first, so the check below shows that a single-marker load centres on it and
    // applies kSingleMarkerZoom itself.
    map->model().setZoom(19);
    map->ShowChildMarkers(QStringLiteral("id_routes"), 7);
    ASSERT_EQ(map->markerCount(), 1);
    EXPECT_EQ(shell.added, (QList<int>{0, 1}));
    EXPECT_EQ(map->model().view().centre, (kestro::map::LatLng{55.75, 37.62}));
    EXPECT_EQ(map->model().view().zoom, TdbMap::kSingleMarkerZoom);

    // no rows: the markers stay
    map->ShowChildMarkers(QStringLiteral("id_routes"), 99);
    EXPECT_EQ(map->markerCount(), 1);
}

TEST_P(MapRecords, TheProcedureAfterEachMarkerRunsStatements)
{
    // the rows still being read must not hold the connection
    project->exec(QStringLiteral("INSERT INTO shops (id, lat, lng, name, id_routes) VALUES (1, 1, 1, 'a', 7), (2, 2, 2, 'b', 7), "
                                 "(3, 3, 3, 'c', 7)"));
    map->setDbOnAfterAddMarker(QStringLiteral("MarkerAdded"));
    map->MarkerFields = {QStringLiteral("name")};
    QStringList names;
    // Looks up the name of the marker just added, through the same connection, while the load is
    // still iterating its rows.
    shell.onAdded = [&] {
        kestro::sql::ResultSet rs = project->connection().query(
            QStringLiteral("SELECT name FROM shops WHERE id=") + QString::number(map->model().marker(shell.added.back()).dbID));
        names << (rs.next() ? rs.text(0) : QStringLiteral("?"));
    };
    BoxLog boxes;
    map->ShowChildMarkers(QStringLiteral("id_routes"), 7);
    EXPECT_EQ(map->markerCount(), 3);
    EXPECT_EQ(names, (QStringList{"a", "b", "c"}));
    // No message box means the nested query did not fail on a busy connection.
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_P(MapRecords, AnErrorHalfWayThroughTheRowsShowsTheBoxAndKeepsTheMarkers)
{
    // On MariaDB a scalar subquery with two rows raises an error only when that row is fetched, so
    // the failure comes midway through reading.
    if (!project->isMySQL()) GTEST_SKIP() << "SQLite's scalar subquery takes the first of its rows";
    QString values;
    // Builds "(1, 1, 2, 'n1', 7),(2, 1, 2, 'n2', 7),…" with a comma before every tuple but the
    // first.
    for (int i = 1; i <= 3000; ++i)
        values += QStringLiteral("%1(%2, 1, 2, 'n%2', 7)").arg(i > 1 ? QStringLiteral(",") : QString()).arg(i);
    project->exec(QStringLiteral("INSERT INTO shops (id, lat, lng, name, id_routes) VALUES ") + values);
    // the subquery finds two rows for the 2500th shop only
    project->exec(QStringLiteral("CREATE TABLE dup (k INTEGER, v INTEGER)"));
    project->exec(QStringLiteral("INSERT INTO dup VALUES (1, 1), (2500, 1), (2500, 2)"));
    project->exec(QStringLiteral("CREATE VIEW shopsv AS SELECT s.*, (SELECT v FROM dup WHERE dup.k = s.id) AS extra FROM shops s"));
    // A marker placed before the load, to show that a failed load keeps the old markers rather
    // than the rows read before the error.
    map->AddMarker(5, 6, 0, QString());
    map->setdbTable(QStringLiteral("shopsv"));
    map->MarkerFields = {QStringLiteral("extra")};
    // The box log is given "no" as its reply.
    BoxLog boxes({QStringLiteral("no")});
    map->ShowChildMarkers(QStringLiteral("id_routes"), 7);
    ASSERT_EQ(map->markerCount(), 1);
    EXPECT_EQ(map->model().marker(0).position, (kestro::map::LatLng{5, 6}));
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].value(QStringLiteral("caption")).toString(), kestro::Lang.Error);

    // the connection is free again, and the next load shows every row
    map->setdbTable(QStringLiteral("shops"));
    map->MarkerFields = {QStringLiteral("name")};
    map->ShowChildMarkers(QStringLiteral("id_routes"), 7);
    ASSERT_EQ(map->markerCount(), 3000);
    EXPECT_EQ(map->model().marker(2999).dbID, 3000);
    EXPECT_EQ(map->model().marker(2999).arrayValues, (VariantArray{Variant(QStringLiteral("n3000"))}));
    EXPECT_EQ(boxes.boxes().size(), 1);
}

TEST_P(MapRecords, MarkerValuesByFieldType)
{
    // Row 2 holds NULLs and an open of 5. Row 3 holds an empty name, a zero price and an open of
    // 0.
    project->exec(QStringLiteral("INSERT INTO shops (id, lat, lng, name, price, open, since, id_routes) VALUES "
                                 "(1, 1, 2, 'Shop', 12.5, 1, '2024-03-05', 7), (2, 1, 2, NULL, NULL, 5, NULL, 7), "
                                 "(3, 1, 2, '', 0, 0, NULL, 7)"));
    map->MarkerFields = {QStringLiteral("name"), QStringLiteral("price"), QStringLiteral("open"), QStringLiteral("since")};
    map->ShowChildMarkers(QStringLiteral("id_routes"), 7);
    ASSERT_EQ(map->markerCount(), 3);
    const auto& a = map->model().marker(0);
    EXPECT_EQ(a.arrayFields, (QStringList{"name", "price", "open", "since"}));
    EXPECT_EQ(a.arrayValues[0].toString(), QStringLiteral("Shop"));
    EXPECT_EQ(a.arrayValues[1].type(), Variant::Type::Double);
    EXPECT_DOUBLE_EQ(a.arrayValues[1].toDouble(), 12.5);
    EXPECT_EQ(a.arrayValues[2].type(), Variant::Type::Bool);
    EXPECT_EQ(a.arrayValues[3].toString(),
              project->isMySQL() ? QStringLiteral("2024-03-05 00:00:00.000") : QStringLiteral("2024-03-05"));
    const auto& b = map->model().marker(1);
    EXPECT_TRUE(b.arrayValues[0].isNull());
    EXPECT_TRUE(b.arrayValues[1].isNull());
    // A value that is neither 0 nor 1 in a Boolean column gives an empty variant, not a NULL and
    // not a Bool.
    EXPECT_TRUE(b.arrayValues[2].isEmpty());  // 5 is no Boolean: no value at all
    // an empty text is a text, not a NULL; a zero is a number
    const auto& c = map->model().marker(2);
    EXPECT_EQ(c.arrayValues[0].type(), Variant::Type::String);
    EXPECT_TRUE(c.arrayValues[0].toString().isEmpty());
    EXPECT_EQ(c.arrayValues[1].type(), Variant::Type::Double);
    EXPECT_EQ(c.arrayValues[1].toDouble(), 0.0);
    EXPECT_EQ(c.arrayValues[2].type(), Variant::Type::Bool);
}

TEST_P(MapRecords, EachRecordShowsItsOwnMarkerValues)
{
    // the child rows of one record after another, and a marker's values
    // kept aside while the next record loads
    project->exec(QStringLiteral("INSERT INTO shops (id, lat, lng, name, price, id_routes) VALUES "
                                 "(1, 1, 2, 'Kiosk', 1.5, 7), (2, 3, 4, 'Bakery', NULL, 7), (3, 5, 6, 'Café', 9, 8)"));
    map->MarkerFields = {QStringLiteral("name"), QStringLiteral("price")};
    map->ShowChildMarkers(QStringLiteral("id_routes"), 7);
    ASSERT_EQ(map->markerCount(), 2);
    // A copy of the first load's markers, kept to show that the next load does not write into it.
    const QVector<kestro::map::Marker> kept = map->model().markers();
    map->ShowChildMarkers(QStringLiteral("id_routes"), 8);
    ASSERT_EQ(map->markerCount(), 1);
    // The price 9 comes back as Double 9.0 because the column is typed REAL.
    EXPECT_EQ(map->model().marker(0).arrayValues, (VariantArray{Variant(QStringLiteral("Café")), Variant(9.0)}));
    EXPECT_EQ(kept[0].arrayValues, (VariantArray{Variant(QStringLiteral("Kiosk")), Variant(1.5)}));
    EXPECT_EQ(kept[1].arrayValues, (VariantArray{Variant(QStringLiteral("Bakery")), Variant::null()}));
    map->ShowChildMarkers(QStringLiteral("id_routes"), 7);
    ASSERT_EQ(map->markerCount(), 2);
    // Loading parent 7 again gives Bakery its NULL price again, with nothing left over from the
    // Café load.
    EXPECT_EQ(map->model().marker(1).arrayValues, (VariantArray{Variant(QStringLiteral("Bakery")), Variant::null()}));
}

TEST_P(MapRecords, ReloadsWithMoreFewerAndChangedRowsWhileScriptsHoldOldMarkers)
{
    // each load writes over what the last one left: a script's marker object
    // and a copy of a marker's values kept from an earlier load must not
    // see the later loads' rows
    map->MarkerFields = {QStringLiteral("name"), QStringLiteral("price"), QStringLiteral("open")};
    // Each load replaces every row of the table and reloads the children of parent 7.
    const auto load = [&](const QString& values) {
        project->exec(QStringLiteral("DELETE FROM shops"));
        project->exec(QStringLiteral("INSERT INTO shops (id, lat, lng, name, price, open, id_routes) VALUES ") + values);
        map->ShowChildMarkers(QStringLiteral("id_routes"), 7);
    };
    // Formats each marker as "dbID=name/price/y|n", so whole loads compare in one expectation.
    const auto shown = [&] {
        QStringList out;
        for (const auto& m : map->model().markers())
            out << QString::number(m.dbID) + u'=' + m.arrayValues[0].toString() + u'/'
                    + QString::number(m.arrayValues[1].toDouble()) + u'/' + (m.arrayValues[2].toBool() ? u'y' : u'n');
        return out;
    };

    load(QStringLiteral("(1, 1, 1, 'a', 1.5, 1, 7), (2, 2, 2, 'b', 2.5, 0, 7)"));
    EXPECT_EQ(shown(), (QStringList{"1=a/1.5/y", "2=b/2.5/n"}));
    // A script-side marker object for the second marker, held across reloads.
    TMarker* held = map->Markers()->item(1);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->dbID(), 2);
    const kestro::map::MarkerValues keptValues = map->model().marker(1).arrayValues;

    load(QStringLiteral("(1, 1, 1, 'a2', 10, 0, 7), (2, 2, 2, 'b2', 20, 1, 7), (3, 3, 3, 'c2', 30, 1, 7), "
                        "(4, 4, 4, 'd2', 40, 0, 7)"));
    EXPECT_EQ(shown(), (QStringList{"1=a2/10/n", "2=b2/20/y", "3=c2/30/y", "4=d2/40/n"}));
    // After the reload the held object points at no marker: index -1 and dbID 0.
    EXPECT_EQ(held->index(), -1);  // its marker went with the first load
    EXPECT_EQ(held->dbID(), 0);
    // The copied values still hold the first load's row, even though the reload wrote new rows at
    // the same index.
    EXPECT_EQ(keptValues, (VariantArray{Variant(QStringLiteral("b")), Variant(2.5), Variant(false)}));

    load(QStringLiteral("(9, 9, 9, 'z', 0.25, 1, 7)"));
    EXPECT_EQ(shown(), (QStringList{"9=z/0.25/y"}));
    EXPECT_EQ(keptValues, (VariantArray{Variant(QStringLiteral("b")), Variant(2.5), Variant(false)}));
    // a value added to one marker reaches no marker of the next load
    map->model().marker(0).arrayValues << Variant(QStringLiteral("extra"));
    load(QStringLiteral("(5, 5, 5, 'e', 5, 0, 7), (6, 6, 6, 'f', 6, 1, 7)"));
    EXPECT_EQ(shown(), (QStringList{"5=e/5/n", "6=f/6/y"}));
    EXPECT_EQ(map->model().marker(0).arrayValues.size(), 3);
}

TEST_P(MapRecords, AReloadShowsEachMarkerAsANewOne)
{
    // what a script or the user changed on a marker of the last load must
    // not stay with the marker at its place in the next
    project->exec(QStringLiteral("INSERT INTO shops (id, lat, lng, name, price, id_routes) VALUES "
                                 "(1, 1, 1, 'a', 1, 7), (2, 2, 2, 'b', 2, 7), (3, 3, 3, 'c', 3, 7)"));
    map->MarkerFields = {QStringLiteral("name"), QStringLiteral("price")};
    // The icon setting is the one thing a reload should carry over to new markers.
    map->setMarkerIcon(QStringLiteral("http://icons/pin.png"));
    map->ShowChildMarkers(QStringLiteral("id_routes"), 7);
    ASSERT_EQ(map->markerCount(), 3);
    QList<int> oldIds;
    // Changes every per-marker property a script or the user could touch, so the reload can be
    // checked to reset each one.
    for (int i = 0; i < 3; ++i) {
        TMarker* t = map->Markers()->item(i);
        ASSERT_NE(t, nullptr);
        oldIds << t->markerId();
        t->setTitle(QStringLiteral("t%1").arg(i));
        t->setIcon(QString());
        t->setData(QStringLiteral("delete"));
        t->setVisible(false);
        t->setDraggable(true);
        t->setPosChanged(true);
        t->setDataChanged(true);
        auto& m = map->model().marker(i);
        m.iconSize = {10, 10};
        m.zoomIconSize = {20, 20};
        m.infoOpen = true;
        m.infoHtml = QStringLiteral("<b>x</b>");
        m.arrayValues << Variant(QStringLiteral("extra"));
    }
    // A different field list and zoom before the reload, so the new markers must follow the
    // current settings, not the old ones.
    map->MarkerFields = {QStringLiteral("price")};
    map->model().setZoom(19);
    map->ShowChildMarkers(QStringLiteral("id_routes"), 7);

    // what a map that never showed a marker gives for the same rows
    TdbMap fresh(form.get());
    fresh.setdbTable(QStringLiteral("shops"));
    fresh.setdbFieldLatitude(QStringLiteral("lat"));
    fresh.setdbFieldLongitude(QStringLiteral("lng"));
    fresh.setManyMarkers(true);
    fresh.setMarkerIcon(map->MarkerIcon());
    fresh.MarkerFields = map->MarkerFields;
    fresh.model().setSize({800, 600});
    fresh.ShowChildMarkers(QStringLiteral("id_routes"), 7);
    ASSERT_EQ(map->markerCount(), 3);
    ASSERT_EQ(fresh.markerCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const auto& m = map->model().marker(i);
        const auto& f = fresh.model().marker(i);
        // New markers get new ids, none reused from the last load.
        EXPECT_FALSE(oldIds.contains(m.id)) << i;
        EXPECT_EQ(m.dbID, i + 1);
        EXPECT_EQ(m.position, f.position);
        EXPECT_EQ(m.iconSize, f.iconSize);
        EXPECT_EQ(m.zoomIconSize, f.zoomIconSize);
        EXPECT_EQ(m.draggable, f.draggable);
        EXPECT_TRUE(m.visible);
        EXPECT_FALSE(m.infoOpen || m.posChanged || m.dataChanged) << i;
        EXPECT_EQ(m.title, f.title);
        EXPECT_TRUE(m.title.isNull());
        EXPECT_EQ(m.icon, QStringLiteral("http://icons/pin.png"));
        EXPECT_TRUE(m.data.isNull() && m.infoHtml.isNull()) << i;
        EXPECT_EQ(m.arrayFields, QStringList{QStringLiteral("price")});
        EXPECT_EQ(m.arrayValues, (VariantArray{Variant(double(i + 1))}));
        // The serialized batch must match the fresh map's, once the fresh marker's id is swapped
        // for this one's, since the two maps number their markers separately.
        EXPECT_EQ(kestro::map::markersBatch({m}), kestro::map::markersBatch({f})
                                                      .replace("\"id\":" + QByteArray::number(f.id),
                                                               "\"id\":" + QByteArray::number(m.id)));
    }
    // a script's marker object of the last load is gone with its marker
    EXPECT_EQ(map->Markers()->itemById(oldIds[0])->index(), -1);
    // the view fits the three of them as a first load does
    EXPECT_EQ(map->model().view().centre, fresh.model().view().centre);
    EXPECT_EQ(map->model().view().zoom, fresh.model().view().zoom);
}

TEST_P(MapRecords, AReloadFitsTheViewToTheRowsThatHaveAPlace)
{
    // rows without a usable place are skipped and move no edge of the view
    const struct {
        const char* rows;
        int markers;
        kestro::map::LatLng centre;
    } cases[] = {
        {"(1, 10, 20, 7), (2, 30, 40, 7)", 2, {}},
        {"(1, 10, 20, 7), (2, NULL, 80, 7), (3, 30, 40, 7), (4, 'abc', 1, 7), (5, 999, -80, 7), (6, 30, 999, 7)", 2, {}},
        {"(1, 10, 20, 7), (2, '30', ' 40 ', 7)", 2, {}},
        {"(1, NULL, 20, 7), (2, 'x', 40, 7)", 0, {}},
        {"(3, -5.5, 7.25, 7)", 1, {-5.5, 7.25}},
    };
    // On MariaDB the coordinate columns become VARCHAR, so texts such as 'abc' can be stored as on
    // SQLite.
    if (project->isMySQL()) project->exec(QStringLiteral("ALTER TABLE shops MODIFY lat VARCHAR(20), MODIFY lng VARCHAR(20)"));
    for (const auto& c : cases) {
        project->exec(QStringLiteral("DELETE FROM shops"));
        project->exec(QStringLiteral("INSERT INTO shops (id, lat, lng, id_routes) VALUES ") + QLatin1String(c.rows));
        map->ShowChildMarkers(QStringLiteral("id_routes"), 7);
        ASSERT_EQ(map->markerCount(), c.markers) << c.rows;
        if (c.markers == 1) {
            EXPECT_EQ(map->model().view().centre, c.centre);
        } else if (c.markers > 1) {
            // the view of the two kept places alone
            kestro::map::MapModel only;
            only.setSize({800, 600});
            // The reference view: a bare model fitted to (10, 20)–(30, 40) with the map's padding.
            // Every multi-marker case must give this exactly.
            only.zoomTo(kestro::map::Bounds{{10, 20}, {30, 40}, true}, TdbMap::kMarkerFitPadding);
            EXPECT_EQ(map->model().view().zoom, only.view().zoom) << c.rows;
            EXPECT_EQ(map->model().view().centre, only.view().centre) << c.rows;
        }
    }
}

TEST_P(MapRecords, MarkerDatesAndBooleansAsStored)
{
    // MariaDB dates come as the moment's full text; its zero date is no moment
    const bool mysql = project->isMySQL();
    const struct {
        const char* since;
        const char* seen;
        const char* open;
        QString sinceRead, seenRead;
        Variant openRead;
    } cases[] = {
        {"2024-02-29", "2024-02-29 23:59:59", "1", mysql ? "2024-02-29 00:00:00.000" : "2024-02-29",
         mysql ? "2024-02-29 23:59:59.000" : "2024-02-29 23:59:59", Variant(true)},
        {"1000-01-01", "1000-01-01 00:00:01", "0", mysql ? "1000-01-01 00:00:00.000" : "1000-01-01",
         mysql ? "1000-01-01 00:00:01.000" : "1000-01-01 00:00:01", Variant(false)},
        {"9999-12-31", "9999-12-31 23:59:59", "2", mysql ? "9999-12-31 00:00:00.000" : "9999-12-31",
         mysql ? "9999-12-31 23:59:59.000" : "9999-12-31 23:59:59", Variant()},
        {mysql ? "0000-00-00" : "2024-13-01", mysql ? "0000-00-00 00:00:00" : "2024-01-01 24:00:00", "-1",
         mysql ? "1899-12-30 00:00:00.000" : "2024-13-01", mysql ? "1899-12-30 00:00:00.000" : "2024-01-01 24:00:00", Variant()},
    };
    // An empty sql_mode lets MariaDB accept the zero dates instead of rejecting the insert.
    if (mysql) project->exec(QStringLiteral("SET SESSION sql_mode=''"));
    for (int i = 0; i < int(std::size(cases)); ++i)
        project->exec(QStringLiteral("INSERT INTO shops (id, lat, lng, open, since, seen, id_routes) VALUES (%1, 1, 2, %2, '%3', '%4', 7)")
                          .arg(i + 1)
                          .arg(QLatin1String(cases[i].open), QLatin1String(cases[i].since), QLatin1String(cases[i].seen)));
    map->MarkerFields = {QStringLiteral("since"), QStringLiteral("seen"), QStringLiteral("open")};
    map->ShowChildMarkers(QStringLiteral("id_routes"), 7);
    ASSERT_EQ(map->markerCount(), int(std::size(cases)));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const auto& m = map->model().marker(i);
        EXPECT_EQ(m.arrayValues[0].toString(), cases[i].sinceRead) << cases[i].since;
        EXPECT_EQ(m.arrayValues[1].toString(), cases[i].seenRead) << cases[i].seen;
        EXPECT_EQ(m.arrayValues[2].type(), cases[i].openRead.type()) << cases[i].open;
        // Only a Bool result has a value to compare. For the other cases the empty type alone is
        // checked.
        if (cases[i].openRead.type() == Variant::Type::Bool) EXPECT_EQ(m.arrayValues[2].toBool(), cases[i].openRead.toBool());
    }
}

TEST_P(MapRecords, AFailingQueryShowsTheBoxAndKeepsTheMarkers)
{
    // The existing marker must survive the failed query.
    map->AddMarker(1, 2, 0, QString());
    map->setdbTable(QStringLiteral("nosuchtable"));
    BoxLog boxes({QStringLiteral("no")});
    map->ShowChildMarkers(QStringLiteral("id_routes"), 7);
    EXPECT_EQ(map->markerCount(), 1);
    const QList<QJsonObject> shown = boxes.boxes();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].value(QStringLiteral("caption")).toString(), kestro::Lang.Error);
    // The box text names the control as form.map.
    EXPECT_TRUE(shown[0].value(QStringLiteral("text")).toString().contains(QStringLiteral("frmRoute.mapShops")));
}

TEST_P(MapRecords, SaveWritesNewDeletedMovedAndEditedMarkers)
{
    project->exec(QStringLiteral("INSERT INTO shops (id, lat, lng, name, id_routes) VALUES (4, 1, 1, 'a', 7), (9, 2, 2, 'b', 7), "
                                 "(11, 3, 3, 'c', 7)"));
    map->MarkerFields = {QStringLiteral("name")};
    map->ShowChildMarkers(QStringLiteral("id_routes"), 7);
    ASSERT_EQ(map->markerCount(), 3);
    // two new markers with (name, price); one with no values (added at an address)
    for (auto [lat, name, price] : {std::tuple{55.1234567, Variant(QStringLiteral("Shop")), 12.5},
                                    std::tuple{-0.0000005, Variant::null(), 3.0}}) {
        // AddMarker returns the new marker's index, which model().marker() turns into a reference.
        auto& m = map->model().marker(map->AddMarker(lat, 37.5, -1, QString()));
        m.arrayFields = {QStringLiteral("name"), QStringLiteral("price")};
        m.arrayValues = {name, Variant(price)};
    }
    // A new marker with no field values needs its own INSERT with only the coordinates and the
    // parent key.
    map->AddMarker(10, 20, -1, QString());
    auto& moved = map->model().marker(0);
    moved.position = {1.5, 1.25};
    moved.posChanged = true;
    moved.dataChanged = true;
    moved.arrayValues = {Variant(QStringLiteral("it's"))};
    // Markers marked "delete" are removed from the table by the save.
    map->model().marker(1).data = QStringLiteral("delete");
    map->model().marker(2).data = QStringLiteral("delete");

    RefreshedLists refreshed(QStringLiteral("shops"), QStringLiteral("name"));
    SqlTrace trace;
    ASSERT_TRUE(map->SaveChildMarkers(QStringLiteral("id_routes"), 7));
    const QString shops = q(QStringLiteral("shops"));
    const QString esc = QStringLiteral("'it''s'");
    // Expected order: the batched INSERT, then the field-less INSERT, then one DELETE joining ids
    // with OR, then position and field UPDATEs. Coordinates are written with at most six decimals:
    // 55.1234567 becomes 55.123457 and -0.0000005 becomes -1E-6. A NULL value is written as NULL,
    // and a quote is doubled in 'it''s'.
    EXPECT_EQ(changes(trace),
              (QStringList{
                  QStringLiteral("INSERT INTO %1 (%2,%3,%4,%5,%6) VALUES (55.123457,37.5,7,'Shop',12.5),(-1E-6,37.5,7,NULL,3)")
                      .arg(shops, q("lat"), q("lng"), q("id_routes"), q("name"), q("price")),
                  QStringLiteral("INSERT INTO %1 (%2,%3,%4) VALUES (10,20,7)").arg(shops, q("lat"), q("lng"), q("id_routes")),
                  QStringLiteral("DELETE FROM %1 WHERE id=9 OR id=11").arg(shops),
                  QStringLiteral("UPDATE %1 SET %2=1.5,%3=1.25 WHERE id=4").arg(shops, q("lat"), q("lng")),
                  QStringLiteral("UPDATE %1 SET %2=%3 WHERE id=4").arg(shops, q("name"), esc),
              }));
    // Lists showing the shops table are refreshed once after the save.
    EXPECT_EQ(refreshed.reloads, QStringList{QStringLiteral("shops:-1")});
    // Three rows, plus three inserted, minus two deleted, leaves four.
    EXPECT_EQ(rows().size(), 4);

    // reloaded: the new markers have their ids, the deleted are gone, the flags are clear
    ASSERT_EQ(map->markerCount(), 4);
    for (const auto& m : map->model().markers()) {
        EXPECT_GT(m.dbID, 0);
        EXPECT_FALSE(m.posChanged || m.dataChanged);
    }
    // After the reload every flag is clear, so a second save writes nothing.
    SqlTrace again;
    ASSERT_TRUE(map->SaveChildMarkers(QStringLiteral("id_routes"), 7));
    EXPECT_TRUE(changes(again).isEmpty());
    EXPECT_EQ(rows().size(), 4);
}

TEST_P(MapRecords, AFailingInsertStopsTheSave)
{
    project->exec(QStringLiteral("INSERT INTO shops (id, lat, lng, id_routes) VALUES (4, 1, 1, 7)"));
    map->ShowChildMarkers(QStringLiteral("id_routes"), 7);
    map->model().marker(0).data = QStringLiteral("delete");
    auto& m = map->model().marker(map->AddMarker(1, 2, -1, QString()));
    // A column the table lacks, so the INSERT fails.
    m.arrayFields = {QStringLiteral("nosuchcolumn")};
    m.arrayValues = {Variant(1)};
    BoxLog boxes({QStringLiteral("no")});
    RefreshedLists refreshed(QStringLiteral("shops"), QStringLiteral("name"));
    SqlTrace trace;
    EXPECT_FALSE(map->SaveChildMarkers(QStringLiteral("id_routes"), 7));
    // The failing INSERT is the only write. The DELETE for marker 0 never runs and the save
    // returns false.
    EXPECT_EQ(changes(trace).size(), 1);
    EXPECT_EQ(rows().size(), 1);
    EXPECT_EQ(map->markerCount(), 2);  // nothing reloaded
    EXPECT_TRUE(refreshed.reloads.isEmpty());
}

// Names the instances "SQLite" and "MariaDB" in test output.
INSTANTIATE_TEST_SUITE_P(Databases, MapRecords, ::testing::Values(TestProject::Db::SQLite, TestProject::Db::MySQL),
                         [](const auto& info) {
                             return info.param == TestProject::Db::MySQL ? std::string("MariaDB") : std::string("SQLite");
                         });

// Click and menu handling on a map with no database behind it. Script calls are routed to the
// DeleteHook.
class MapClicks : public ::testing::Test {
protected:
    void SetUp() override
    {
        kestro::LoadLanguage(false);
        kestro::setEventSink(&shell);
        kestro::setScriptCalls(&hook);
        form = std::make_unique<TAForm>();
        form->setObjectName(QStringLiteral("frmRoute"));
        map = new TdbMap(form.get());
        map->setObjectName(QStringLiteral("mapShops"));
    }
    void TearDown() override
    {
        form.reset();
        kestro::setScriptCalls(nullptr);
        kestro::setEventSink(nullptr);
    }
    // Visibility of each menu item, in menu order.
    QList<bool> shownItems() const
    {
        QList<bool> out;
        for (QAction* a : map->menu()->actions()) out << a->isVisible();
        return out;
    }
    // Binds the map to shops, with single or many markers.
    void bind(bool many)
    {
        map->setdbTable(QStringLiteral("shops"));
        map->setdbFieldLatitude(QStringLiteral("lat"));
        map->setdbFieldLongitude(QStringLiteral("lng"));
        map->setManyMarkers(many);
    }

    MapShell shell;
    DeleteHook hook;
    std::unique_ptr<TAForm> form;
    TdbMap* map = nullptr;
};

TEST_F(MapClicks, MenuOfTheMapAndOfAMarker)
{
    ASSERT_EQ(map->menu()->actions().size(), 3);
    EXPECT_EQ(map->menu()->actions()[0]->text(), kestro::Lang.Set_marker);
    // A left click must not open the menu.
    map->OnGoogleMapClick(1, 2, 10, 10, TdbMap::mbLeft);
    EXPECT_FALSE(map->menu()->isVisible());
    map->OnGoogleMapClick(1, 2, 10, 10, TdbMap::mbRight);
    EXPECT_TRUE(map->menu()->isVisible());
    // On the map, the first two items show and the marker item is hidden.
    EXPECT_EQ(shownItems(), (QList<bool>{true, true, false}));
    map->menu()->hide();

    // Disabling the menu stops only the map's menu. A marker's right click still opens it, with
    // only the third item.
    map->setDisableMenu(true);
    map->OnGoogleMapClick(1, 2, 10, 10, TdbMap::mbRight);
    EXPECT_FALSE(map->menu()->isVisible());
    map->AddMarker(1, 2, 5, QString());
    map->OnGoogleMarkerClick(QString(), 0, 1, 2, TdbMap::mbRight);
    EXPECT_TRUE(map->menu()->isVisible());
    EXPECT_EQ(shownItems(), (QList<bool>{false, false, true}));
    // The right-clicked marker's index is kept for the menu actions.
    EXPECT_EQ(map->rightClickedMarker(), 0);
}

TEST_F(MapClicks, SetMarkerHereReplacesTheSingleBoundMarker)
{
    struct Case { bool bound; bool many; int expected; };
    // Bound with a single marker, "set marker" replaces it (1 marker). Bound with many markers, or
    // unbound, it adds one (2 markers).
    for (const Case c : {Case{true, false, 1}, Case{true, true, 2}, Case{false, false, 2}}) {
        map->model().clearMarkers();
        if (c.bound) bind(c.many);
        else map->setdbTable(QString());
        map->AddMarker(1, 1, 0, QString());
        map->OnGoogleMapClick(55.5, 37.5, 0, 0, TdbMap::mbRight);
        map->menu()->actions()[0]->trigger();
        EXPECT_EQ(map->markerCount(), c.expected) << c.bound << c.many;
        // The marker placed from the menu is new, dbID -1, at the clicked point.
        EXPECT_EQ(map->model().markers().last().dbID, -1);
        EXPECT_EQ(map->model().markers().last().position, (kestro::map::LatLng{55.5, 37.5}));
        map->menu()->hide();
    }
}

TEST_F(MapClicks, DeleteAMarkerFromTheMenu)
{
    bind(true);
    map->AddMarker(1, 1, 4, QString());
    map->AddMarker(2, 2, -1, QString());
    // a stored marker is marked and hidden, a new one removed
    map->OnGoogleMarkerClick(QString(), 0, 1, 1, TdbMap::mbRight);
    map->DeleteMarkerClick();
    EXPECT_EQ(map->model().marker(0).data, QStringLiteral("delete"));
    EXPECT_FALSE(map->model().marker(0).visible);
    map->OnGoogleMarkerClick(QString(), 1, 2, 2, TdbMap::mbRight);
    map->DeleteMarkerClick();
    EXPECT_EQ(map->markerCount(), 1);

    // the script's procedure may keep it
    map->setDbOnBeforeDeleteMarker(QStringLiteral("BeforeDelete"));
    map->AddMarker(3, 3, -1, QString());
    hook.cancel = true;
    map->OnGoogleMarkerClick(QString(), 1, 3, 3, TdbMap::mbRight);
    map->DeleteMarkerClick();
    EXPECT_EQ(map->markerCount(), 2);
    // The procedure receives the marker's index as its second argument.
    EXPECT_EQ(hook.called, QStringList{QStringLiteral("BeforeDelete:1")});
    hook.cancel = false;
    // The same right-clicked marker, now without cancel, is removed.
    map->DeleteMarkerClick();
    EXPECT_EQ(map->markerCount(), 1);
}

TEST_F(MapClicks, InformationWindowFromTheTemplate)
{
    bind(true);
    // Placeholders match the field names, lat, lng and id regardless of case, and an unknown one
    // such as {missing} stays as written.
    map->setMarkerInfoHTML(QStringLiteral("<b>{NAME}</b> {Price}{missing}\r\n{lat};{LNG} #{id}"));
    auto& m = map->model().marker(map->AddMarker(55.5, 37.25, 12, QString()));
    m.arrayFields = {QStringLiteral("name"), QStringLiteral("price")};
    m.arrayValues = {Variant(QStringLiteral("<script>x()</script>")), Variant::null()};
    kestro::FormatSettings saved = kestro::FormatSettings::global();
    // A comma decimal separator, set only for the click and then restored, so the coordinates
    // appear as 55,5 and 37,25.
    kestro::FormatSettings::global().decimalSeparator = u',';
    map->OnGoogleMarkerClick(QString(), 0, 55.5, 37.25, TdbMap::mbLeft);
    kestro::FormatSettings::global() = saved;
    EXPECT_TRUE(m.infoOpen);
    // The name is HTML-escaped, the NULL price gives nothing, and \r\n becomes <BR>.
    EXPECT_EQ(m.infoHtml, QStringLiteral("<b>&lt;script&gt;x()&lt;/script&gt;</b> {missing}<BR>55,5;37,25 #12"));
}

TEST_F(MapClicks, DragEndMovesTheMarker)
{
    map->AddMarker(1, 1, 4, QString());
    map->OnGoogleMarkerDragEnd(QString(), 0, 5, 6);
    EXPECT_EQ(map->model().marker(0).position, (kestro::map::LatLng{5, 6}));
    EXPECT_TRUE(map->model().marker(0).posChanged);
    // Index 7 has no marker, and the call must not fail the test.
    map->OnGoogleMarkerDragEnd(QString(), 7, 5, 6);  // no such marker
}

TEST_F(MapClicks, IconRule)
{
    const QString savedDir = kestro::ProjectDir;
    // A fixed project directory, restored at the end, for the relative-path case.
    kestro::ProjectDir = QStringLiteral("/srv/app/");
    struct Case { const char* icon; const char* url; };
    const Case cases[] = {
        {"", ""},
        {"HTTPS://x.org/pin.png", "HTTPS://x.org/pin.png"},
        {"C:\\icons\\pin.png", "File://C:/icons/pin.png"},
        {"icons\\pin.png", "File:///srv/app/icons/pin.png"},
    };
    for (const Case& c : cases) {
        map->setMarkerIcon(QString::fromUtf8(c.icon));
        EXPECT_EQ(map->markerIconUrl(), QString::fromUtf8(c.url)) << c.icon;
    }
    kestro::ProjectDir = savedDir;
}

} // namespace
