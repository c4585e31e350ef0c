// The browser module: a web view on Qt WebEngine behind the interface of
// BrowserModule.h. Downloads are only saved where the user says, never
// opened; permission requests are refused; no scheme but mailto leaves for
// the desktop.

#include "platform/browser/BrowserModule.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <memory>

namespace kestro::browser {

namespace {

// Mail links are known to the profile, so that they reach the page's
// navigation check (which hands them to the desktop) instead of the engine's
// own hand-over of unknown schemes; a request that gets here loads nothing.
class MailLinks : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    // Every request that reaches the handler fails, so the page loads nothing for it.
    void requestStarted(QWebEngineUrlRequestJob* job) override { job->fail(QWebEngineUrlRequestJob::RequestDenied); }
};

// One profile for every view of the process: the first view's setup holds.
QWebEngineProfile* sharedProfile(const BrowserSetup& setup)
{
    // If the profile is ever destroyed, the QPointer turns null and the next call builds a new one
    // from that call's setup.
    static QPointer<QWebEngineProfile> profile;
    if (!profile) {
        // A named profile keeps its data on disk rather than off the record.
        profile = new QWebEngineProfile(QStringLiteral("kestro-browser"));
        QDir().mkpath(setup.profileFolder);
        profile->setPersistentStoragePath(setup.profileFolder + QStringLiteral("/storage"));
        profile->setCachePath(setup.profileFolder + QStringLiteral("/cache"));
        // Session cookies are kept on disk as well.
        profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
        if (!setup.userAgent.isEmpty())
            profile->setHttpUserAgent(setup.userAgent);
        // The profile is the handler's parent and owns it.
        profile->installUrlSchemeHandler("mailto", new MailLinks(profile));
        // Schemes the profile does not know are not handed to the system.
        profile->settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    }
    return profile;
}

bool shownInside(const QUrl& url)
{
    static const QStringList schemes = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file"),
                                        QStringLiteral("about"), QStringLiteral("data"), QStringLiteral("blob")};
    // The scheme is lowercased, so "HTTPS" matches too.
    return schemes.contains(url.scheme().toLower());
}

class Page : public QWebEnginePage {
public:
    Page(QWebEngineProfile* profile, BrowserListener* listener, QObject* parent)
        : QWebEnginePage(profile, parent), listener_(listener)
    {
    }
    BrowserListener* listener_;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        // mailto is checked first, so it goes to the desktop even though shownInside rejects it.
        if (url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0) {
            if (listener_)
                listener_->openExternal(url);
            return false;
        }
        if (!shownInside(url))
            return false;
        // Subframes and pages without a listener pass once their scheme is allowed; only
        // main-frame navigations are put to beforeNavigate.
        return !isMainFrame || !listener_ || listener_->beforeNavigate(url);
    }
};

class WebView final : public Browser {
public:
    WebView(const BrowserSetup& setup, BrowserListener* listener, QWidget* parent)
        : listener_(listener), view_(new QWebEngineView(parent))
    {
        QWebEngineProfile* profile = sharedProfile(setup);
        // The page is a child of the view, so deleting the view deletes it.
        page_ = new Page(profile, listener, view_);
        view_->setPage(page_);
        // The view is the context of every connection, so none of them outlive it.
        QObject::connect(page_, &QWebEnginePage::loadStarted, view_, [this] {
            ready_ = 1;
            if (listener_)
                listener_->downloadBegin();
        });
        // readyState runs 0 → 1 at loadStarted, 1 → 3 at the first progress strictly between 0 and
        // 100, then 4 at loadFinished, whether the load succeeded or not.
        QObject::connect(page_, &QWebEnginePage::loadProgress, view_, [this](int p) {
            if (ready_ == 1 && p > 0 && p < 100)
                ready_ = 3;
            if (listener_)
                listener_->progress(p);
        });
        QObject::connect(page_, &QWebEnginePage::loadFinished, view_, [this](bool) { ready_ = 4; });
        QObject::connect(page_, &QWebEnginePage::linkHovered, view_, [this](const QString& url) {
            if (listener_)
                listener_->statusText(url);
        });
        QObject::connect(page_, &QWebEnginePage::newWindowRequested, view_, [this](QWebEngineNewWindowRequest& r) {
            const QUrl url = r.requestedUrl();
            if (listener_ && !listener_->newWindow(url))
                return;
            // The request is never opened as a window; the same page loads the URL.
            page_->setUrl(url); // no second window: the page opens here
        });
        QObject::connect(page_, &QWebEnginePage::featurePermissionRequested, view_,
                         [this](const QUrl& origin, QWebEnginePage::Feature feature) {
                             page_->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
                         });
        QObject::connect(page_, &QWebEnginePage::fullScreenRequested, view_,
                         [](QWebEngineFullScreenRequest r) { r.reject(); });
        // The profile is shared by every view, so each view sees every download and keeps only its
        // own page's.
        QObject::connect(profile, &QWebEngineProfile::downloadRequested, view_, [this](QWebEngineDownloadRequest* d) {
            if (d->page() != page_)
                return;
            const QString path = listener_ ? listener_->saveDownloadAs(d->suggestedFileName()) : QString();
            if (path.isEmpty()) {
                d->cancel();
                return;
            }
            // The chosen path is split into the directory and file name that the request takes.
            d->setDownloadDirectory(QFileInfo(path).absolutePath());
            d->setDownloadFileName(QFileInfo(path).fileName());
            d->accept();
        });
    }
    ~WebView() override
    {
        // Cleared first, so that signals raised while the view is torn down reach no listener.
        listener_ = nullptr;
        page_->listener_ = nullptr;
        delete view_.data();
    }

    QWidget* widget() override { return view_; }
    void navigate(const QUrl& url) override { page_->setUrl(url); }
    void reload() override { page_->triggerAction(QWebEnginePage::Reload); }
    void stop() override { page_->triggerAction(QWebEnginePage::Stop); }
    void back() override { page_->triggerAction(QWebEnginePage::Back); }
    void forward() override { page_->triggerAction(QWebEnginePage::Forward); }
    QString title() const override { return page_->title(); }
    QUrl url() const override { return page_->url(); }
    int readyState() const override { return ready_; }

    QString run(const QString& script, int timeoutMs, bool* ok) override
    {
        struct Answer {
            bool done = false;
            QString value;
        };
        // Shared with the callback, which may run after run() has returned, so it still writes to
        // a live object.
        auto answer = std::make_shared<Answer>();
        QEventLoop loop;
        // Null once the loop is gone, so a late answer does not quit a destroyed loop.
        QPointer<QEventLoop> waiting(&loop);
        page_->runJavaScript(script, QWebEngineScript::ApplicationWorld, [answer, waiting](const QVariant& v) {
            answer->done = true;
            answer->value = v.toString();
            if (waiting)
                waiting->quit();
        });
        // The timer's context is the loop, so it goes when run() returns.
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        // If the answer is already there, the wait is skipped.
        if (!answer->done)
            loop.exec();
        *ok = answer->done;
        return answer->value;
    }

private:
    BrowserListener* listener_;
    QPointer<QWebEngineView> view_;
    Page* page_ = nullptr;
    int ready_ = 0;
};

} // namespace

} // namespace kestro::browser

// Exported under the name in kCreateBrowser, with C linkage so that the program can look it up in
// the module; the caller owns the returned view.
extern "C" __attribute__((visibility("default"))) kestro::browser::Browser* kestro_browser_create(
    const kestro::browser::BrowserSetup& setup, kestro::browser::BrowserListener* listener, QWidget* parent)
{
    return new kestro::browser::WebView(setup, listener, parent);
}
