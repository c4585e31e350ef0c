#pragma once
// The embedded web browser control: a web view of the browser module,
// opened when the control is made, with its own profile under the per-user
// settings folder. The DOM helpers run in a script world of their own, their
// arguments passed as JSON, and wait at most five seconds for an answer.

#include "platform/browser/BrowserModule.h"

#include <QVariant>
#include <QWidget>

#include <memory>

namespace kestro {

namespace api {
class Members;
void webBrowserMembers(Members& c);
} // namespace api

class TWebBrowser : public QWidget, private browser::BrowserListener {
    Q_OBJECT
public:
    // The text sent as User-Agent, by this control's profile only.
    static const char* const kUserAgent;

    // Throws the script error when the browser module cannot be opened.
    explicit TWebBrowser(QWidget* parent = nullptr);
    ~TWebBrowser() override;

    void Navigate(const QString& url);
    void Refresh();
    void Stop();
    void GoBack();
    void GoForward();
    QString locationName() const;
    QString locationURL() const;
    int readyState() const;

    QString GetHTMLBody();
    bool ClickElement(const QString& tagName, const QString& innerText);
    QString GetAllInnerText(const QString& tagName);
    QString GetElementById(const QString& id, const QString& attribute);
    bool FillElementByID(const QString& id, const QString& value);
    bool FillElementByName(const QString& name, const QString& value);

signals:
    void OnDownloadBegin();
    void OnStatusTextChange(const QString& Text);
    void OnProgressChange(int Progress, int ProgressMax);
    void OnBeforeNavigate2(QObject* pDisp, const QString& URL, int Flags, const QString& TargetFrameName,
                           const QString& PostData, const QString& Headers, bool& Cancel);
    void OnNewWindow2(QObject* ppDisp, bool& Cancel);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    bool beforeNavigate(const QUrl& url) override;
    bool newWindow(const QUrl& url) override;
    void statusText(const QString& text) override;
    void downloadBegin() override;
    void progress(int percent) override;
    QString saveDownloadAs(const QString& suggestedName) override;
    void openExternal(const QUrl& url) override;

    // Runs one of the helpers with its arguments; a script error when the
    // page does not answer in time.
    QString helper(const char* body, const QVariantMap& args);

    std::unique_ptr<browser::Browser> view_;
};

} // namespace kestro
