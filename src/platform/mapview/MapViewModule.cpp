// The map view: a web page drawing with the installed Leaflet, fed batches
// over a web channel. The page's files go into a private folder of their own
// (Leaflet linked from its package), so that the page's security policy can
// allow script files of that folder only.

#include "platform/map/MapView.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <memory>

namespace kestro::map {

namespace {

// What the page sees of the program: the tile address, the batches (a
// signal), and one slot through which it reports events.
class Bridge : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString tileUrl READ tileUrl CONSTANT)
public:
    Bridge(QString tileUrl, MapViewListener* listener) : tileUrl_(std::move(tileUrl)), listener_(listener) {}
    QString tileUrl() const { return tileUrl_; }

    void send(const QByteArray& json)
    {
        if (!ready_) {
            // before the page listens only the last batch of each part counts
            const QJsonObject o = QJsonDocument::fromJson(json).object();
            pending_.insert(o.isEmpty() ? QString() : o.begin().key(), json);
            return;
        }
        emit batch(QString::fromUtf8(json));
    }

    Q_INVOKABLE void report(const QString& json)
    {
        const QByteArray bytes = json.toUtf8();
        if (!ready_ && QJsonDocument::fromJson(bytes).object().value("event").toString() == u"loaded") {
            ready_ = true;
            // settings first, then shapes and markers, the view last
            for (const char* part : {"options", "layers", "shapes", "markers", "view"})
                if (pending_.contains(QLatin1String(part))) emit batch(QString::fromUtf8(pending_.value(QLatin1String(part))));
            pending_.clear();
        }
        listener_->viewEvent(bytes);
    }

signals:
    void batch(const QString& json);

private:
    QString tileUrl_;
    MapViewListener* listener_;
    bool ready_ = false;
    QMap<QString, QByteArray> pending_;
};

// A page that keeps its console to itself: a page error is no program error.
class Page : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int line, const QString&) override
    {
        if (qEnvironmentVariableIsSet("KESTRO_MAPVIEW_CONSOLE")) qInfo("map page %d: %s", line, qPrintable(message));
    }
};

bool copyFile(const QString& from, const QString& to)
{
    QFile in(from);
    QFile out(to);
    return in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly) && out.write(in.readAll()) >= 0;
}

class View : public MapViewPort {
public:
    View(QWidget* parent, const ViewSetup& setup, MapViewListener* listener)
        : frame_(new QWidget(parent)), bridge_(setup.tileUrl, listener)
    {
        auto* layout = new QVBoxLayout(frame_);
        layout->setContentsMargins(0, 0, 0, 0);
        web_ = new QWebEngineView(frame_);
        web_->setContextMenuPolicy(Qt::NoContextMenu);
        layout->addWidget(web_);
        // no cookies or cache on disk: the map keeps nothing between runs
        profile_ = new QWebEngineProfile(frame_);
        auto* page = new Page(profile_, web_);
        QWebEngineSettings* s = page->settings();
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);  // tiles
        s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
        s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        channel_ = new QWebChannel(page);
        channel_->registerObject(QStringLiteral("view"), &bridge_);
        page->setWebChannel(channel_);
        web_->setPage(page);
    }

    bool load(const QString& leafletFolder, QString* error)
    {
        if (!folder_.isValid()) {
            *error = QStringLiteral("No folder for the map page: %1").arg(folder_.errorString());
            return false;
        }
        const QDir dir(folder_.path());
        for (const char* f : {"index.html", "map.css", "map.js"})
            if (!copyFile(QStringLiteral(":/kestro/mapview/") + QLatin1String(f), dir.filePath(QLatin1String(f)))) {
                *error = QStringLiteral("The map page could not be written.");
                return false;
            }
        if (!copyFile(QStringLiteral(":/qtwebchannel/qwebchannel.js"), dir.filePath(QStringLiteral("qwebchannel.js")))) {
            *error = QStringLiteral("The web channel's script is missing.");
            return false;
        }
        if (!QFileInfo::exists(leafletFolder + QStringLiteral("/leaflet.js"))
            || !QFile::link(leafletFolder, dir.filePath(QStringLiteral("leaflet")))) {
            *error = QStringLiteral("Leaflet is not installed in %1.").arg(leafletFolder);
            return false;
        }
        web_->setUrl(QUrl::fromLocalFile(dir.filePath(QStringLiteral("index.html"))));
        return true;
    }

    ~View() override
    {
        // the page goes before its profile
        delete web_;
        delete frame_;
    }

    QWidget* widget() override { return frame_; }
    void send(const QByteArray& batch) override { bridge_.send(batch); }
    QImage grab() override { return web_->grab().toImage(); }

private:
    QWidget* frame_;
    QWebEngineView* web_ = nullptr;
    QWebEngineProfile* profile_ = nullptr;
    QWebChannel* channel_ = nullptr;
    Bridge bridge_;
    QTemporaryDir folder_{QDir::tempPath() + QStringLiteral("/kestro-map-XXXXXX")};
};

} // namespace

} // namespace kestro::map

// Outside the extern "C" function: the resource's init function has C++ linkage.
static void initPageResources() { Q_INIT_RESOURCE(mapview); }

extern "C" __attribute__((visibility("default"))) kestro::map::MapViewPort*
kestro_mapview_create(QWidget* parent, const kestro::map::ViewSetup* setup, kestro::map::MapViewListener* listener,
                      QString* error)
{
    initPageResources();
    auto view = std::make_unique<kestro::map::View>(parent, *setup, listener);
    QString why;
    if (!view->load(setup->leafletFolder, &why)) {
        if (error) *error = why;
        return nullptr;
    }
    return view.release();
}

#include "MapViewModule.moc"
