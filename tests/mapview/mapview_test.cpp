// The map's web view for real: the module's page on a private X server,
// Leaflet from its package, tiles from the loopback server, and what a
// user's click on a marker makes of it.

#include "controls/Events.h"
#include "controls/TAForm.h"
#include "controls/map/TdbMap.h"
#include "database/Globals.h"
#include "support/MapServices.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>
#include <QWindow>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

pid_t xServer = 0;

bool waitFor(const std::function<bool()>& done, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QTest::qWait(50);
    }
    return true;
}

// What the page answers to a script of the test (the page itself offers nothing).
QVariant pageValue(QWebEngineView* web, const QString& script)
{
    QVariant out;
    bool got = false;
    web->page()->runJavaScript(script, [&](const QVariant& v) {
        out = v;
        got = true;
    });
    waitFor([&] { return got; }, 5000);
    return out;
}

struct Raised {
    QString event;
    kestro::VariantArray args;
};

class Sink : public kestro::EventSink {
public:
    void handle(const QString& handler, QObject*, kestro::VariantArray& args) override { raised.push_back({handler, args}); }
    std::vector<Raised> raised;
};

class MapView : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!xServer) GTEST_SKIP() << "no X server (Xvfb) on this machine";
        ASSERT_TRUE(project.isValid());
        kestro::SettingsDir = project.path() + u'/';
    }

    void useTiles(const QString& url)
    {
        QFile ini(project.filePath(QStringLiteral("settings.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[Map]\r\nTileUrl=%1\r\n").arg(url).toUtf8());
    }

    // A shown map with its page loaded.
    void showMap()
    {
        window.resize(640, 480);
        map = new TdbMap(&window);
        map->setGeometry(0, 0, 640, 480);
        for (const char* e : {"OnMarkerClick", "OnMapClick"}) map->wireEvent(QLatin1String(e), QLatin1String(e), &sink);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(map->view()) << qPrintable(map->viewError());
        web = map->view()->widget()->findChild<QWebEngineView*>();
        ASSERT_TRUE(web);
        ASSERT_TRUE(waitFor([&] { return pageValue(web, QStringLiteral("!!document.querySelector('.leaflet-container')")).toBool(); }));
    }

    int markersShown()
    {
        return pageValue(web, QStringLiteral("document.querySelectorAll('.leaflet-marker-icon').length")).toInt();
    }

    QTemporaryDir project;
    QWidget window;
    TdbMap* map = nullptr;
    QWebEngineView* web = nullptr;
    Sink sink;
};

TEST_F(MapView, LeafletDrawsTheMarkersFromItsPackage)
{
    showMap();
    EXPECT_EQ(pageValue(web, QStringLiteral("typeof L === 'object' && L.version")).toString().isEmpty(), false);
    for (int i = 0; i < 3; ++i) map->AddMarker(55.7 + i * 0.01, 37.6, i + 1, QString());
    EXPECT_TRUE(waitFor([&] { return markersShown() == 3; }));
    map->model().deleteMarker(1);
    EXPECT_TRUE(waitFor([&] { return markersShown() == 2; }));
    // offline: a plain background, no tile asked for
    EXPECT_EQ(pageValue(web, QStringLiteral("document.querySelectorAll('.leaflet-tile').length")).toInt(), 0);
}

TEST_F(MapView, TilesComeFromTheConfiguredServer)
{
    MapServiceServer services;
    ASSERT_TRUE(services.running());
    useTiles(services.url(QStringLiteral("/tiles/{z}/{x}/{y}.png")));
    showMap();
    EXPECT_TRUE(waitFor([&] {
        return pageValue(web, QStringLiteral("document.querySelectorAll('.leaflet-tile-loaded').length")).toInt() > 0;
    }));
}

TEST_F(MapView, AClickAtAMarkerReachesTheMapWithItsIndex)
{
    showMap();
    map->AddMarker(10, 10, 5, QString());
    map->AddMarker(20, 20, 6, QString());
    map->model().panTo({20, 20});
    map->model().setZoom(6);
    ASSERT_TRUE(waitFor([&] { return markersShown() == 2; }));
    // The icon may still move while the view settles (slowly on a busy
    // machine): click where it is drawn now, again, until the click lands.
    const auto markerClicked = [&] {
        return std::any_of(sink.raised.begin(), sink.raised.end(), [](const Raised& r) { return r.event == u"OnMarkerClick"; });
    };
    QWidget* input = web->focusProxy() ? web->focusProxy() : web;
    ASSERT_TRUE(waitFor([&] {
        const QJsonArray box = QJsonDocument::fromJson(pageValue(web, QStringLiteral(
            "(function(){var r=document.querySelectorAll('.leaflet-marker-icon')[1].getBoundingClientRect();"
            "return JSON.stringify([r.left+r.width/2, r.top+r.height/2]);})()")).toString().toUtf8()).array();
        if (box.size() != 2 || box[0].toDouble() <= 300)
            return false;
        const QPoint at(int(box[0].toDouble()), int(box[1].toDouble()) + 5);
        QTest::mouseMove(input, at);
        QTest::mouseClick(input, Qt::LeftButton, {}, at);
        return waitFor(markerClicked, 1000);
    }));
    const auto it = std::find_if(sink.raised.begin(), sink.raised.end(), [](const Raised& r) { return r.event == u"OnMarkerClick"; });
    ASSERT_EQ(it->args.size(), 5);
    EXPECT_EQ(it->args[1].toInt(), 1);            // the marker's index
    EXPECT_NEAR(it->args[2].toDouble(), 20, 1e-9);
    EXPECT_EQ(it->args[4].toInt(), TdbMap::mbLeft);
}

// The page's report of a move it made before the script changed the view
// can arrive between that change and its sending: the script's view wins,
// and the page shows it.
TEST_F(MapView, APageReportOfAnEarlierMoveDoesNotUndoTheScriptsView)
{
    showMap();
    map->AddMarker(20, 20, 6, QString());
    ASSERT_TRUE(waitFor([&] { return markersShown() == 1; }));
    map->model().panTo({20, 20});
    map->model().setZoom(6);
    kestro::map::ViewEvent earlier;
    earlier.kind = kestro::map::ViewEvent::MapMoveEnd;
    earlier.centre = {0, 0};
    earlier.zoom = 10;
    earlier.size = QSize(640, 480);
    map->handleViewEvent(earlier);
    // the marker at the view's centre
    EXPECT_TRUE(waitFor([&] {
        const QJsonArray box = QJsonDocument::fromJson(pageValue(web, QStringLiteral(
            "(function(){var r=document.querySelector('.leaflet-marker-icon').getBoundingClientRect();"
            "return JSON.stringify([r.left+r.width/2, r.bottom]);})()")).toString().toUtf8()).array();
        return box.size() == 2 && std::abs(box[0].toDouble() - 320) < 2 && std::abs(box[1].toDouble() - 240) < 2;
    }));
    EXPECT_EQ(map->model().view().zoom, 6);
    EXPECT_NEAR(map->model().view().centre.lat, 20, 1e-6);
}

TEST_F(MapView, ScriptInAnInformationWindowDoesNotRun)
{
    showMap();
    const int i = map->AddMarker(0, 0, 1, QString());
    map->model().marker(i).infoHtml = QStringLiteral("<img src=\"nothing.png\" onerror=\"document.title='ran'\"><b>kept</b>");
    map->model().marker(i).infoOpen = true;
    map->model().notify(kestro::map::MapModel::Part::Markers);
    ASSERT_TRUE(waitFor([&] {
        return pageValue(web, QStringLiteral("!!document.querySelector('.leaflet-popup-content b')")).toBool();
    }));
    QTest::qWait(500);
    EXPECT_NE(pageValue(web, QStringLiteral("document.title")).toString(), QStringLiteral("ran"));
}

TEST_F(MapView, ShapesLabelsAndLayersAreDrawnAsData)
{
    showMap();
    map->model().panTo({0, 0});
    map->model().setZoom(5);
    map->model().addPolyline().path = {{0, 0}, {1, 1}};
    kestro::map::Shape& circle = map->model().addPolygon();
    circle.type = kestro::map::Shape::Circle;
    circle.radius = 50000;
    circle.label.text = QStringLiteral("<b onmouseover=\"document.title='ran'\">Lake</b>");
    map->model().notify(kestro::map::MapModel::Part::Polygons);
    map->model().addLayer({{kestro::map::GeoShape::Line, {{2, 2}, {3, 3}}, QStringLiteral("road")}});
    // the line, the circle and the layer's line
    EXPECT_TRUE(waitFor([&] {
        return pageValue(web, QStringLiteral("document.querySelectorAll('.leaflet-overlay-pane path').length")).toInt() == 3;
    }));
    // a label's text stays text
    EXPECT_EQ(pageValue(web, QStringLiteral("document.querySelector('.kestro-label').textContent")).toString(),
              circle.label.text);
    EXPECT_FALSE(pageValue(web, QStringLiteral("!!document.querySelector('.kestro-label b')")).toBool());
    map->model().clearLayers();
    EXPECT_TRUE(waitFor([&] {
        return pageValue(web, QStringLiteral("document.querySelectorAll('.leaflet-overlay-pane path').length")).toInt() == 2;
    }));
    const QImage shot = map->screenShot();
    EXPECT_EQ(shot.size(), QSize(640, 480) * map->devicePixelRatio());
}

// A form shown modally whose map makes its page: the page makes the
// form's window anew and the map shows it again, which must not end the
// form's modal run; once the form is closed, the other windows take keys.
TEST_F(MapView, AModalFormKeepsItsRunWhileItsMapMakesThePageAndFreesTheOthersAfter)
{
    QLineEdit other;
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    TAForm form;
    form.resize(400, 300);
    auto* formMap = new TdbMap(&form);
    formMap->setGeometry(0, 0, 400, 300);
    // the user closes the form a while after its page was made
    QTimer closer;
    int ticks = 0;
    bool shownUntilClosed = false;
    QObject::connect(&closer, &QTimer::timeout, &form, [&] {
        if (!formMap->view() || ++ticks != 15) return;
        shownUntilClosed = form.isVisible();
        form.close();
    });
    closer.start(100);
    form.ShowModal();
    const bool shownAfterItsRun = form.isVisible();
    closer.stop();
    form.close();
    EXPECT_TRUE(formMap->view()) << qPrintable(formMap->viewError());
    EXPECT_TRUE(shownUntilClosed) << "the form went away with its page";
    EXPECT_FALSE(shownAfterItsRun) << "the modal run ended while the form was shown";
    EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
    other.activateWindow();
    other.setFocus();
    QTest::keyClick(other.windowHandle(), Qt::Key_A);
    EXPECT_EQ(other.text(), QStringLiteral("a")) << "a key typed into another window was lost";
}

// A private X server for the run, on a display it chose itself (several
// test programs may start at once); none when Xvfb is missing.
void startXServer()
{
    if (access("/usr/bin/Xvfb", X_OK) != 0) return;
    int fds[2];
    if (pipe(fds) != 0) return;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const QByteArray fd = QByteArray::number(fds[1]);
        execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.constData(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    // The server writes the number and the newline apart, and dies when the
    // pipe is gone before the newline: read up to it.
    char number[16] = {};
    ssize_t got = 0;
    while (got < ssize_t(sizeof number - 1) && !std::memchr(number, '\n', size_t(got))) {
        const ssize_t n = read(fds[0], number + got, sizeof number - 1 - size_t(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += n;
    }
    close(fds[0]);
    if (got <= 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return;
    }
    xServer = pid;
    qputenv("DISPLAY", ":" + QByteArray(number).trimmed());
    qputenv("QT_QPA_PLATFORM", "xcb");
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    startXServer();
    // the web engine refuses root with its sandbox on: tests only
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    if (qEnvironmentVariableIsEmpty("KESTRO_UI_LOG"))
        qputenv("KESTRO_UI_LOG", QDir::temp().filePath(QStringLiteral("kestro-mapview-ui-%1.log").arg(getpid())).toUtf8());
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    int rc = 0;
    {
        QApplication app(argc, argv);
        rc = RUN_ALL_TESTS();
    }
    if (xServer) {
        kill(xServer, SIGTERM);
        waitpid(xServer, nullptr, 0);
    }
    return rc;
}
