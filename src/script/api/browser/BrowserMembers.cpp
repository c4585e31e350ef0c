// The web browser control's script members, each with the code that serves it.

#include "platform/handles/HandleTable.h"
#include "script/api/Members.h"
#include "script/api/browser/TWebBrowser.h"

namespace kestro::api {

namespace {

// A null answer, for an object that is not a TWebBrowser, makes every member below do nothing and
// leaves c.result untouched.
TWebBrowser* web(ApiCall& c) { return qobject_cast<TWebBrowser*>(c.object); }
QString text(ApiCall& c, int i) { return c.arg(i).toString(); }

void create(ApiCall& c)
{
    // A nil or non-widget handle gives a null owner, and the browser then becomes a parentless,
    // hidden top-level widget.
    auto* owner = qobject_cast<QWidget*>(HandleTable::instance().object(c.arg(0).toHandle()));
    // When the browser module cannot be opened, the TWebBrowser constructor throws a script error
    // before any handle is added.
    auto* w = new TWebBrowser(owner);
    // A child made after its parent is already visible stays hidden until it is shown, so it is
    // shown here.
    if (owner) w->show();
    // The script receives the new table handle as an integer.
    c.result = Variant(int(HandleTable::instance().add(w)));
}

void free(ApiCall& c)
{
    // Deleting a null pointer does nothing, so Free on a non-browser object is harmless.
    delete web(c);
    // Clearing c.object stops the call from pointing at the deleted widget.
    c.object = nullptr;
}

// Binds one TWebBrowser method that takes no arguments, so each no-argument navigation member
// shares this single body.
template <void (TWebBrowser::*F)()> void call(ApiCall& c)
{
    if (auto* w = web(c)) (w->*F)();
}

void navigate(ApiCall& c)
{
    if (auto* w = web(c)) w->Navigate(text(c, 0));
}
void htmlBody(ApiCall& c)
{
    if (auto* w = web(c)) c.result = Variant(w->GetHTMLBody());
}
void clickElement(ApiCall& c)
{
    if (auto* w = web(c)) c.result = Variant(w->ClickElement(text(c, 0), text(c, 1)));
}
void allInnerText(ApiCall& c)
{
    if (auto* w = web(c)) c.result = Variant(w->GetAllInnerText(text(c, 0)));
}
void elementById(ApiCall& c)
{
    if (auto* w = web(c)) c.result = Variant(w->GetElementById(text(c, 0), text(c, 1)));
}
void fillById(ApiCall& c)
{
    if (auto* w = web(c)) c.result = Variant(w->FillElementByID(text(c, 0), text(c, 1)));
}
void fillByName(ApiCall& c)
{
    if (auto* w = web(c)) c.result = Variant(w->FillElementByName(text(c, 0), text(c, 1)));
}
void locationName(ApiCall& c)
{
    if (auto* w = web(c)) c.result = Variant(w->locationName());
}
void locationUrl(ApiCall& c)
{
    if (auto* w = web(c)) c.result = Variant(w->locationURL());
}
void readyState(ApiCall& c)
{
    if (auto* w = web(c)) c.result = Variant(w->readyState());
}

} // namespace

void webBrowserMembers(Members& c)
{
    c.constructor("constructor Create(AOwner:TComponent)", create);
    c.method("procedure Free", free);
    c.method("procedure Navigate(const URL: string)", navigate);
    c.method("procedure Refresh", call<&TWebBrowser::Refresh>);
    // Refresh2 is served by the same reload as Refresh.
    c.method("procedure Refresh2", call<&TWebBrowser::Refresh>);
    c.method("procedure Stop", call<&TWebBrowser::Stop>);
    c.method("procedure GoBack", call<&TWebBrowser::GoBack>);
    c.method("procedure GoForward", call<&TWebBrowser::GoForward>);
    // These helpers answer empty or false before a document exists, and raise a script error when
    // the page does not answer within five seconds.
    c.method("function GetHTMLBody: string", htmlBody);
    c.method("function ClickElement(TagName, innerText: string): boolean", clickElement);
    c.method("function GetAllInnerText(TagName: string): string", allInnerText);
    c.method("function GetElementById(id: string; Attribute: string): string", elementById);
    c.method("function FillElementByID(ID: string; Value: string): boolean", fillById);
    c.method("function FillElementByName(Name: string; Value: string): boolean", fillByName);
    // LocationName answers the page title.
    c.readOnly("LocationName", "String", locationName);
    c.readOnly("LocationURL", "String", locationUrl);
    c.readOnly("ReadyState", "integer", readyState);
    // Events are listed only with a name and a handler type; none has serving code here.
    c.event("OnDownloadBegin", "TfsNotifyEvent");
    c.event("OnStatusTextChange", "TfsWebBrowserOnStatusTextChange");
    c.event("OnProgressChange", "TfsWebBrowserOnProgressChange");
    c.event("OnBeforeNavigate2", "TfsWebBrowserOnBeforeNavigate2");
    c.event("OnNewWindow2", "TfsWebBrowserOnNewWindow2");
}

} // namespace kestro::api
