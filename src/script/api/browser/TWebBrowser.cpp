/*
 * Hosts a web view, made by a function looked up in the browser module, inside a plain QWidget
 * that keeps the view's widget sized to fill it. Navigation and location members pass straight to
 * that view. The module's listener callbacks come back here and are turned into the script-facing
 * signals. Each DOM helper is a JavaScript function body: helper wraps it in a function that is
 * called at once with the JSON of the C++ arguments, and waits for its string answer. The
 * constructor either makes view_ or throws, so no member checks view_ for null.
 */
#include "script/api/browser/TWebBrowser.h"

#include "database/Settings.h"
#include "platform/desktop/Desktop.h"
#include "platform/lazy/Module.h"
#include "platform/ui/Ui.h"
#include "platform/pascal/Engine.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace kestro {

const char* const TWebBrowser::kUserAgent =
    "Mozilla/5.0 (Windows NT 6.1) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/57.0.2987.133 Safari/537.36";

namespace {

// Passed to every run call in helper as its wait limit, in milliseconds.
constexpr int kHelperTimeoutMs = 5000;

// The page side of the DOM helpers: each a function body over `a`, the
// arguments, answering a string.
const char* const kHtmlBody = "return document.body ? document.body.innerHTML : '';";
// Inputs are matched by their value and all other tags by innerText, exactly and case-sensitively.
// Only the first match in document order is clicked. The answer is the string 'true' or 'false'
// because helper returns text.
const char* const kClickElement = R"(
  var els = document.getElementsByTagName(a.tag);
  for (var i = 0; i < els.length; i++) {
    var e = els[i];
    var v = e.tagName.toLowerCase() === 'input' ? e.value : e.innerText;
    if (v === a.text) { e.click(); return 'true'; }
  }
  return 'false';)";
// Elements with empty innerText are skipped, and the rest are joined with CRLF and no trailing
// separator: two links "A" and "B" give "A\r\nB".
const char* const kAllInnerText = R"(
  var els = document.getElementsByTagName(a.tag), out = [];
  for (var i = 0; i < els.length; i++) if (els[i].innerText) out.push(els[i].innerText);
  return out.join('\r\n');)";
// An empty id or attribute, or no such element, answers ''. An attribute named 'value' in any case
// reads the live value property when the element has one, so typed text is seen rather than the
// markup attribute.
const char* const kElementById = R"(
  if (!a.id || !a.attr) return '';
  var e = document.getElementById(a.id);
  if (!e) return '';
  if (a.attr.toLowerCase() === 'value' && 'value' in e) return String(e.value);
  var v = e.getAttribute(a.attr);
  return v === null ? '' : String(v);)";
// By name, only the first element with that name is used. A checkbox or radio is checked for '1',
// or for 'y', 'yes' or 'true' in any case, and is unchecked for anything else: 'Yes' checks, 'on'
// unchecks. Other inputs, SELECT and TEXTAREA take the value, and every other tag answers 'false'
// without being changed.
const char* const kFill = R"(
  var e = a.byId ? document.getElementById(a.key) : document.getElementsByName(a.key)[0];
  if (!e) return 'false';
  var tag = e.tagName.toUpperCase();
  if (tag === 'INPUT') {
    var type = (e.type || '').toLowerCase();
    if (type === 'checkbox' || type === 'radio') {
      var l = a.value.toLowerCase();
      e.checked = a.value === '1' || l === 'y' || l === 'yes' || l === 'true';
    } else {
      e.value = a.value;
    }
    return 'true';
  }
  if (tag === 'SELECT' || tag === 'TEXTAREA') { e.value = a.value; return 'true'; }
  return 'false';)";

// When the create function cannot be found, the loader's error text is carried into the script
// error. The profile folder is the per-user settings folder string with "WebBrowser" appended, and
// no separator is added here.
browser::Browser* openBrowser(browser::BrowserListener* listener, QWidget* parent)
{
    QString error;
    auto* create = moduleFunction<browser::CreateBrowser>(browser::kModule, browser::kCreateBrowser, &error);
    if (!create)
        throw pascal::ScriptError(QStringLiteral("Exception"), QStringLiteral("The web browser cannot be shown: ") + error);
    browser::BrowserSetup setup;
    setup.profileFolder = PerUserSettingsDir() + QStringLiteral("WebBrowser");
    setup.userAgent = QString::fromLatin1(TWebBrowser::kUserAgent);
    return create(setup, listener, parent);
}

} // namespace

TWebBrowser::TWebBrowser(QWidget* parent) : QWidget(parent)
{
    // The control is both the listener and the parent of the view, which is then sized to cover
    // the whole control.
    view_.reset(openBrowser(this, this));
    view_->widget()->setGeometry(rect());
}

TWebBrowser::~TWebBrowser() = default;

// Keeps the view's widget covering the control on every resize.
void TWebBrowser::resizeEvent(QResizeEvent* e)
{
    view_->widget()->setGeometry(rect());
    QWidget::resizeEvent(e);
}

void TWebBrowser::Navigate(const QString& url)
{
    // fromUserInput lets a script pass bare text such as "example.com", which becomes an http URL,
    // or a local path.
    view_->navigate(QUrl::fromUserInput(url));
}

void TWebBrowser::Refresh() { view_->reload(); }
void TWebBrowser::Stop() { view_->stop(); }
void TWebBrowser::GoBack() { view_->back(); }
void TWebBrowser::GoForward() { view_->forward(); }
QString TWebBrowser::locationName() const { return view_->title(); }
QString TWebBrowser::locationURL() const { return view_->url().toString(); }
int TWebBrowser::readyState() const { return view_->readyState(); }

// Before any document exists (readyState 0) it answers an empty string without touching the page,
// so the boolean helpers read false and the text helpers read empty. Otherwise ClickElement("a",
// "Next") runs (function(a){...})({"tag":"a","text":"Next"}).
QString TWebBrowser::helper(const char* body, const QVariantMap& args)
{
    if (view_->readyState() == 0)
        return {}; // no document yet
    // The JSON keeps the map's value types, so byId reaches the page as a true or false boolean
    // and not as text.
    const QByteArray json = QJsonDocument(QJsonObject::fromVariantMap(args)).toJson(QJsonDocument::Compact);
    const QString script = QStringLiteral("(function(a){%1})(%2)").arg(QString::fromUtf8(body), QString::fromUtf8(json));
    bool ok = false;
    const QString answer = view_->run(script, kHelperTimeoutMs, &ok);
    // A false ok covers any run that did not finish within the limit, and it becomes a script
    // error rather than an empty answer.
    if (!ok)
        throw pascal::ScriptError(QStringLiteral("Exception"), QStringLiteral("The web page did not answer in time."));
    return answer;
}

QString TWebBrowser::GetHTMLBody() { return helper(kHtmlBody, {}); }

bool TWebBrowser::ClickElement(const QString& tagName, const QString& innerText)
{
    // Any answer other than exactly "true", including the empty one from a page with no document,
    // counts as false.
    return helper(kClickElement, {{QStringLiteral("tag"), tagName}, {QStringLiteral("text"), innerText}}) == QLatin1String("true");
}

QString TWebBrowser::GetAllInnerText(const QString& tagName)
{
    return helper(kAllInnerText, {{QStringLiteral("tag"), tagName}});
}

QString TWebBrowser::GetElementById(const QString& id, const QString& attribute)
{
    return helper(kElementById, {{QStringLiteral("id"), id}, {QStringLiteral("attr"), attribute}});
}

bool TWebBrowser::FillElementByID(const QString& id, const QString& value)
{
    return helper(kFill, {{QStringLiteral("byId"), true}, {QStringLiteral("key"), id}, {QStringLiteral("value"), value}})
        == QLatin1String("true");
}

bool TWebBrowser::FillElementByName(const QString& name, const QString& value)
{
    return helper(kFill, {{QStringLiteral("byId"), false}, {QStringLiteral("key"), name}, {QStringLiteral("value"), value}})
        == QLatin1String("true");
}

// Cancel starts false, and a handler can only set it through the reference while the signal is
// being emitted. Flags is always 0 and the frame, post data and headers are always empty.
// Navigation goes on unless a handler cancelled it.
bool TWebBrowser::beforeNavigate(const QUrl& url)
{
    bool cancel = false;
    emit OnBeforeNavigate2(this, url.toString(), 0, QString(), QString(), QString(), cancel);
    return !cancel;
}

// The URL of the new window is not passed on; handlers receive only the control and Cancel.
bool TWebBrowser::newWindow(const QUrl&)
{
    bool cancel = false;
    emit OnNewWindow2(this, cancel);
    return !cancel;
}

void TWebBrowser::statusText(const QString& text) { emit OnStatusTextChange(text); }
void TWebBrowser::downloadBegin() { emit OnDownloadBegin(); }
// The percent is reported against a fixed maximum of 100, so 40 arrives as (40, 100).
void TWebBrowser::progress(int percent) { emit OnProgressChange(percent, 100); }

// The file dialog is parented to the control's top-level window, and whatever name it returns is
// handed back to the module.
QString TWebBrowser::saveDownloadAs(const QString& suggestedName)
{
    return Ui::saveFileName(QString(), suggestedName, QString(), window());
}

void TWebBrowser::openExternal(const QUrl& url)
{
    Desktop::openUrl(url);
}

} // namespace kestro
