#pragma once
// What the browser module (libkestro_browser.so, on Qt WebEngine) offers the
// program: a web view with its own persistent profile, plain virtual calls
// both ways, so that the program never links the web engine and start-up
// never loads it.

#include <QString>
#include <QUrl>

class QWidget;

namespace kestro::browser {

// Told of what the page does; answers the questions it asks.
class BrowserListener {
public:
    virtual ~BrowserListener() = default;
    // A navigation of the main frame: false cancels it.
    virtual bool beforeNavigate(const QUrl& url) = 0;
    // A page asks for a new window: false cancels it (else it opens in the same view).
    virtual bool newWindow(const QUrl& url) = 0;
    virtual void statusText(const QString& text) = 0;
    virtual void downloadBegin() = 0;
    virtual void progress(int percent) = 0;
    // A download offered: the file to save it to, empty to refuse it.
    virtual QString saveDownloadAs(const QString& suggestedName) = 0;
    // A mailto link, handed to the desktop.
    virtual void openExternal(const QUrl& url) = 0;
};

class Browser {
public:
    virtual ~Browser() = default;
    virtual QWidget* widget() = 0;
    virtual void navigate(const QUrl& url) = 0;
    virtual void reload() = 0;
    virtual void stop() = 0;
    virtual void back() = 0;
    virtual void forward() = 0;
    virtual QString title() const = 0;
    virtual QUrl url() const = 0;
    // 0 before any navigation, 1 loading, 3 interactive, 4 complete.
    virtual int readyState() const = 0;
    // Runs `script` in a world of its own (the page's scripts do not see it)
    // and waits at most `timeoutMs`; false in *ok when it did not answer.
    virtual QString run(const QString& script, int timeoutMs, bool* ok) = 0;
};

struct BrowserSetup {
    QString profileFolder; // cookies, storage and cache live here
    QString userAgent;     // for this profile only
};

inline constexpr const char* kModule = "browser";
inline constexpr const char* kCreateBrowser = "kestro_browser_create";
using CreateBrowser = Browser*(const BrowserSetup& setup, BrowserListener* listener, QWidget* parent);

} // namespace kestro::browser
