// The web browser control as scripts use it, on pages a loopback server
// gives. Only this test turns the web engine's sandbox off (it runs as root
// on the CI); the product never does.

#include "../../HostFixture.h"

#include "platform/ui/Ui.h"
#include "script/api/browser/TWebBrowser.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace kestro;
using namespace kestro::test;

namespace {

// Drives the web browser control from a script while a Python http.server on a loopback port
// serves fixed pages and logs each request's path and User-Agent. In started, the fixture launches
// that server, reads its port from the first line it prints, and creates the control through
// Act('create'), which wires four script handlers that write notes. TearDown frees the control and
// then kills the server. Tests call Act to navigate, read state and use the DOM helpers, poll with
// waitFor while Qt events run, and compare the notes and the request log with expected text.
// CancelNavigation and CancelWindow are script globals read by the handlers, so a value holds
// until set again.
const char* kForms = R"(<?xml version="1.0" encoding="utf-8"?>
<main>
  <frmMain Caption="Web" Width="600" Height="400" ScriptEnabled="True"/>
</main>
)";

// Act maps each Op string to one browser call and returns an empty string for operations that
// yield nothing. Any exception comes back as 'error: ' plus its message, so the C++ side sees a
// failure as a result string. The Progress handler notes only the call where Progress reaches 100.
const char* kScript = R"(
var B: TWebBrowser;
var CancelNavigation, CancelWindow: Boolean;

procedure BeforeNavigate(Sender: TObject; pDisp: TObject; URL, Flags, TargetFrameName, PostData, Headers: Variant; var Cancel: Boolean);
begin
  Note('before ' + URL);
  Cancel := CancelNavigation;
end;

procedure NewWindow(Sender: TObject; ppDisp: TObject; var Cancel: Boolean);
begin
  Note('new window');
  Cancel := CancelWindow;
end;

procedure Began(Sender: TObject);
begin
  Note('begin');
end;

procedure Progress(Sender: TObject; Progress, ProgressMax: Integer);
begin
  if Progress = 100 then Note('progress 100 of ' + IntToStr(ProgressMax));
end;

function Act(Op, A, V: string): string;
begin
  Result := '';
  try
    if Op = 'create' then begin
      B := TWebBrowser.Create(frmMain);
      B.OnBeforeNavigate2 := @BeforeNavigate;
      B.OnNewWindow2 := @NewWindow;
      B.OnDownloadBegin := @Began;
      B.OnProgressChange := @Progress;
    end
    else if Op = 'go' then B.Navigate(A)
    else if Op = 'ready' then Result := IntToStr(B.ReadyState)
    else if Op = 'url' then Result := B.LocationURL
    else if Op = 'title' then Result := B.LocationName
    else if Op = 'cancel' then CancelNavigation := A = 'yes'
    else if Op = 'cancelwindow' then CancelWindow := A = 'yes'
    else if Op = 'body' then Result := B.GetHTMLBody
    else if Op = 'click' then Result := BoolToStr(B.ClickElement(A, V), True)
    else if Op = 'all' then Result := B.GetAllInnerText(A)
    else if Op = 'attr' then Result := B.GetElementById(A, V)
    else if Op = 'fillid' then Result := BoolToStr(B.FillElementByID(A, V), True)
    else if Op = 'fillname' then Result := BoolToStr(B.FillElementByName(A, V), True)
    else if Op = 'back' then B.GoBack
    else if Op = 'free' then B.Free;
  except
    on E: Exception do Result := 'error: ' + E.Message;
  end;
end;

begin
end.
)";

// Pages by path; the server writes each request's path and User-Agent to the log.
const char* kServer = R"py(
import http.server, sys
log = open(sys.argv[1], 'a')
pages = {
  '/index.html': '''<html><head><title>Index</title></head><body>
<p>One</p><p></p><p>Two</p>
<form action="/submit" method="get">
<input id="name" name="nm" value="start"><input type="checkbox" id="cb" name="cbn">
<select id="sel" name="sel"><option value="a">A</option><option value="b">B</option></select>
<textarea id="ta" name="ta"></textarea><input type="submit" value="Send"></form>
<button onclick="document.title='clicked'">Press</button>
<div id="d" data-x="7">Div</div>
<a id="second" href="/second.html">Second</a>
<a id="pop" href="/second.html" target="_blank">Pop</a>
</body></html>''',
  '/second.html': '<html><head><title>Second</title></head><body><p>Second page</p></body></html>',
  '/submit': '<html><head><title>Sent</title></head><body>sent</body></html>',
  '/file.bin': 'payload',
  '/outside.html': '''<html><head><title>Outside</title></head><body>
<a href="mailto:someone@example.com">Mail</a><a href="ftp://127.0.0.1/x">Ftp</a><a href="ssh://127.0.0.1">Shell</a>
<button onclick="navigator.geolocation.getCurrentPosition(function(){document.title='allowed'},
  function(e){document.title='denied ' + e.code})">Where</button>
</body></html>''',
}
class H(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        log.write(self.path + '\t' + self.headers.get('User-Agent', '') + '\n'); log.flush()
        body = pages.get(self.path.split('?')[0])
        self.send_response(200 if body else 404)
        if self.path == '/file.bin':
            self.send_header('Content-Type', 'application/octet-stream')
            self.send_header('Content-Disposition', 'attachment; filename="file.bin"')
        else:
            self.send_header('Content-Type', 'text/html; charset=utf-8')
        self.end_headers()
        self.wfile.write((body or 'missing').encode())
    def log_message(self, *a): pass
s = http.server.HTTPServer(('127.0.0.1', 0), H)
print(s.server_address[1], flush=True)
s.serve_forever()
)py";

class WebBrowserApi : public ScriptApiTest {
protected:
    // The web engine reads these variables when it starts, so they are set here, ahead of started,
    // where the control is created.
    WebBrowserApi() : ScriptApiTest(kForms, kScript)
    {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    }
    void started() override
    {
        // The log lives in the temporary directory, so it is removed with that directory after
        // each test.
        log = dir.filePath(QStringLiteral("requests.log"));
        // The server source goes in with -c, and the log path becomes its sys.argv[1]. It binds
        // port 0 so the system picks a free port, then prints the port it got.
        server.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(kServer), log});
        // Waits up to 10 seconds for the port line. Without it, base cannot be built.
        ASSERT_TRUE(server.waitForReadyRead(10000));
        base = QStringLiteral("http://127.0.0.1:%1").arg(QString::fromLatin1(server.readLine().trimmed()));
        EXPECT_EQ(act("create"), QString());
    }
    void TearDown() override
    {
        // Frees the control before stopping the server, and waits for the process to end so no
        // server outlives the test.
        act("free");
        server.kill();
        server.waitForFinished();
    }
    // Calls the script's Act with the operation and two string arguments and returns its result as
    // text.
    QString act(const char* op, const QString& a = {}, const QString& v = {})
    {
        return run(QStringLiteral("Act"), {Variant(QString::fromLatin1(op)), Variant(a), Variant(v)}).toString();
    }
    // Waits until `done` holds, events running.
    bool waitFor(const std::function<bool()>& done, int ms = 20000)
    {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms)
            QTest::qWait(50);
        return done();
    }
    // Ready state 4 alone is not enough, because the previous page also reports it. Requiring the
    // URL as well ties success to the new path.
    bool load(const QString& path)
    {
        act("go", base + path);
        return waitFor([&] { return act("ready") == QLatin1String("4") && act("url") == base + path; });
    }
    // Returns an empty string while the server has not yet created the log.
    QString requests() const
    {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // Line ends are normalised to \n so the searches below need only one form.
    QString notes() { return run(QStringLiteral("Report")).toString().replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

    QTemporaryDir dir;
    QString log, base;
    QProcess server;
};

} // namespace

// Reads the page state before and after the first load, then runs the DOM helpers one after
// another on the same page.
TEST_F(WebBrowserApi, DomHelpersOnAPage)
{
    // Ready state 0 and an empty body show that nothing has been loaded yet.
    EXPECT_EQ(act("ready"), QStringLiteral("0")); // before any navigation
    EXPECT_EQ(act("body"), QString());             // no document yet
    ASSERT_TRUE(load(QStringLiteral("/index.html")));
    EXPECT_EQ(act("title"), QStringLiteral("Index"));
    const QString events = notes();
    EXPECT_TRUE(events.contains(QStringLiteral("before ") + base + QStringLiteral("/index.html"))) << events.toStdString();
    EXPECT_TRUE(events.contains(QStringLiteral("begin"))) << events.toStdString();
    EXPECT_TRUE(events.contains(QStringLiteral("progress 100 of 100"))) << events.toStdString();
    // The server logs each request's path and User-Agent, so this line shows the control sends its
    // own kUserAgent header.
    EXPECT_TRUE(requests().contains(QStringLiteral("/index.html\t") + QString::fromLatin1(TWebBrowser::kUserAgent)))
        << requests().toStdString();

    struct Case {
        const char *op, *a, *v;
        QString result;
    };
    // Cases run in order and depend on earlier ones. For example, reading name's value after
    // fillid returns typed, so the helper reads the live value rather than the markup. An empty id
    // or attribute name, or a missing element, gives an empty string. Clicking needs matching
    // text, so Nothing finds no button, while Press runs onclick and sets the title.
    const std::vector<Case> cases = {
        {"all", "p", "", QStringLiteral("One\r\nTwo")}, // empty ones left out
        {"all", "h1", "", QString()},
        {"attr", "d", "data-x", QStringLiteral("7")},
        {"attr", "name", "value", QStringLiteral("start")},
        {"attr", "nope", "data-x", QString()},
        {"attr", "", "data-x", QString()},
        {"attr", "d", "", QString()},
        {"fillid", "name", "typed", QStringLiteral("True")},
        {"attr", "name", "value", QStringLiteral("typed")},
        {"fillid", "cb", "Yes", QStringLiteral("True")},
        {"fillid", "sel", "b", QStringLiteral("True")},
        {"fillname", "ta", "some text", QStringLiteral("True")},
        {"fillid", "d", "x", QStringLiteral("False")}, // a div takes no value
        {"fillid", "nope", "x", QStringLiteral("False")},
        {"fillname", "nope", "x", QStringLiteral("False")},
        {"click", "button", "Nothing", QStringLiteral("False")},
        {"click", "button", "Press", QStringLiteral("True")},
        {"title", "", "", QStringLiteral("clicked")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(act(c.op, QString::fromUtf8(c.a), QString::fromUtf8(c.v)), c.result) << c.op << " " << c.a << " " << c.v;
    EXPECT_TRUE(act("body").contains(QStringLiteral("<p>One</p>")));

    // an input is found by its value: the form goes with what was filled in
    EXPECT_EQ(act("click", QStringLiteral("input"), QStringLiteral("Send")), QStringLiteral("True"));
    ASSERT_TRUE(waitFor([&] { return act("title") == QLatin1String("Sent"); }));
    // The query shows what was filled in: the text field, the checkbox sent as on, the chosen
    // option b, and the textarea with its space encoded as a plus.
    EXPECT_TRUE(requests().contains(QStringLiteral("/submit?nm=typed&cbn=on&sel=b&ta=some+text"))) << requests().toStdString();
}

// A cancelled navigation sends no request, a cancelled new window leaves the URL unchanged, and a
// new window that is allowed loads in this same control.
TEST_F(WebBrowserApi, CancelKeepsThePage)
{
    ASSERT_TRUE(load(QStringLiteral("/index.html")));
    notes();
    act("cancel", QStringLiteral("yes"));
    act("go", base + QStringLiteral("/second.html"));
    // Nothing changes when the cancel works, so a fixed wait is used instead of polling.
    QTest::qWait(1500);
    EXPECT_EQ(act("url"), base + QStringLiteral("/index.html"));
    EXPECT_EQ(act("title"), QStringLiteral("Index"));
    EXPECT_TRUE(notes().contains(QStringLiteral("before ") + base + QStringLiteral("/second.html")));
    // The server log never saw the path, so the cancel took effect before any request was made.
    EXPECT_FALSE(requests().contains(QStringLiteral("/second.html")));

    act("cancel", QStringLiteral("no"));
    act("cancelwindow", QStringLiteral("yes"));
    // The Pop link has target _blank, so clicking it goes through OnNewWindow2.
    EXPECT_EQ(act("click", QStringLiteral("a"), QStringLiteral("Pop")), QStringLiteral("True"));
    QTest::qWait(1500);
    EXPECT_TRUE(notes().contains(QStringLiteral("new window")));
    EXPECT_EQ(act("url"), base + QStringLiteral("/index.html"));

    act("cancelwindow", QStringLiteral("no"));
    EXPECT_EQ(act("click", QStringLiteral("a"), QStringLiteral("Pop")), QStringLiteral("True"));
    // not cancelled: the page opens in the same control
    EXPECT_TRUE(waitFor([&] { return act("title") == QLatin1String("Second"); }));
    EXPECT_EQ(act("url"), base + QStringLiteral("/second.html"));
}

TEST_F(WebBrowserApi, DownloadIsOnlySavedWhereTheUserSays)
{
    ASSERT_TRUE(load(QStringLiteral("/index.html")));
    const QString saved = dir.filePath(QStringLiteral("saved.bin"));
    const QString boxes = dir.filePath(QStringLiteral("boxes.log"));
    // Dialogs are recorded to the boxes log. The test expects the first save dialog to take the
    // saved path and the second to be refused.
    Ui::setLogForTests(boxes, {saved, QStringLiteral("cancel")});
    act("go", base + QStringLiteral("/file.bin"));
    // The downloaded file must end up at the chosen path with the served bytes, while the page
    // itself stays.
    EXPECT_TRUE(waitFor([&] { QFile f(saved); return f.open(QIODevice::ReadOnly) && f.readAll() == "payload"; }));
    EXPECT_EQ(act("url"), base + QStringLiteral("/index.html")); // the page stays

    act("go", base + QStringLiteral("/file.bin")); // refused in the dialog
    QTest::qWait(1500);
    QFile log(boxes);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // Two save dialogs were shown, one for each attempt. Only saved.bin exists, so the refused
    // download left no file behind.
    EXPECT_EQ(log.readAll().count("\"save\""), 2);
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.bin")}, QDir::Files), QStringList{QStringLiteral("saved.bin")});
}

// Puts a stub xdg-open first on PATH that appends its first argument to opened.log. Restore's
// destructor puts PATH back even when an ASSERT ends the test early.
TEST_F(WebBrowserApi, OnlyMailLinksLeaveAndPermissionsAreRefused)
{
    // the desktop's opener is a stub that notes what it was given
    const QByteArray savedPath = qgetenv("PATH");
    const QString opened = dir.filePath(QStringLiteral("opened.log"));
    QDir(dir.path()).mkpath(QStringLiteral("bin"));
    QFile stub(dir.filePath(QStringLiteral("bin/xdg-open")));
    ASSERT_TRUE(stub.open(QIODevice::WriteOnly));
    stub.write(QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1'\n").arg(opened).toUtf8());
    stub.close();
    stub.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", dir.filePath(QStringLiteral("bin")).toUtf8() + ":/usr/bin:/bin");
    struct Restore {
        QByteArray path;
        ~Restore() { qputenv("PATH", path); }
    } restore{savedPath};

    ASSERT_TRUE(load(QStringLiteral("/outside.html")));
    // True only means the link was found and clicked. The log shows which clicks reached the
    // desktop opener.
    for (const char* link : {"Ftp", "Shell", "Mail"})
        EXPECT_EQ(act("click", QStringLiteral("a"), QString::fromLatin1(link)), QStringLiteral("True")) << link;
    QFile log(opened);
    EXPECT_TRUE(waitFor([&] { return log.exists(); }, 5000));
    // The extra wait lets any later opener call land in the log before it is read, so only the
    // mail link can be in it.
    QTest::qWait(500);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), QByteArray("mailto:someone@example.com\n"));
    EXPECT_EQ(act("url"), base + QStringLiteral("/outside.html"));

    // The button asks for the location. A refused request runs the error callback, which sets the
    // title to denied and the error code.
    EXPECT_EQ(act("click", QStringLiteral("button"), QStringLiteral("Where")), QStringLiteral("True"));
    EXPECT_TRUE(waitFor([&] { return act("title").startsWith(QLatin1String("denied")); }, 5000)) << act("title").toStdString();
}
