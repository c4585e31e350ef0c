// OpenURL and the web functions over the main window's HTTP client.

#include "script/api/net/NetFunctions.h"

#include "database/Settings.h"
#include "platform/desktop/Desktop.h"
#include "platform/ui/Ui.h"
#include "platform/net/HttpComponents.h"
#include "platform/net/FormEncoding.h"
#include "platform/net/NetError.h"
#include "platform/pascal/stdlib/LibraryUtil.h"
#include "platform/pascal/stdlib/StringList.h"
#include "script/api/files/ScriptPath.h"
#include "shell/NetComponents.h"

#include <QFileInfo>
#include <QTemporaryFile>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <QUrl>

namespace kestro::api {

namespace {

using pascal::lib::boolean;
using pascal::lib::text;

// Raises a script exception of class "Exception" with the given message.
[[noreturn]] void scriptError(const QString& message) { throw pascal::ScriptError(QStringLiteral("Exception"), message); }

// Both time-outs before every request; the client keeps them.
TIdHTTP& preparedClient()
{
    // The shared client may be the main window's, so setting 5000 ms for connect and read here
    // overwrites whatever other values were left on it before each request.
    TIdHTTP& http = webClient();
    http.ConnectTimeout = 5000;
    http.ReadTimeout = 5000;
    return http;
}

// The body is decoded using the response's content type, with the ANSI code page also passed to
// decodeBody.
QString bodyText(const net::HttpResponse& r) { return net::decodeBody(r.body, r.contentType(), AnsiCodePage()); }

} // namespace

TIdHTTP& webClient()
{
    // The main window's client is preferred whenever one exists. Otherwise a client of its own is
    // built once, on first use, by the static initialiser: TLS handler, redirects followed, UTF-8
    // accepted, and Accept and UserAgent from the net settings read at that moment, so later
    // settings changes do not reach it.
    if (TIdHTTP* main = mainHttpClient()) return *main;
    static TIdHTTP* own = [] {
        auto* http = new TIdHTTP;
        auto* tls = new TIdSSLIOHandlerSocketOpenSSL(http);
        http->setIOHandler(tls);
        http->HandleRedirects = true;
        http->request()->AcceptCharSet = QStringLiteral("UTF-8");
        const NetSettings s = ReadNetSettings();
        http->request()->Accept = s.accept;
        http->request()->UserAgent = s.userAgent;
        return http;
    }();
    return *own;
}

void raiseNetError(const net::NetError& e)
{
    // A NetError with a nonzero status becomes EIdHTTPProtocolException, and one with zero status
    // becomes EIdSocketError.
    throw pascal::ScriptError(e.status ? QStringLiteral("EIdHTTPProtocolException") : QStringLiteral("EIdSocketError"),
                              e.message);
}

Variant openUrl(VariantArray& a)
{
    // The address is trimmed and its scheme lowercased, so an upper-case scheme passes. An address
    // with no scheme gives an empty scheme and is refused.
    const QString url = text(a, 0).trimmed();
    const QString scheme = QUrl(url).scheme().toLower();
    // Only pages and mail: anything else could start a program.
    if (scheme != u"http" && scheme != u"https" && scheme != u"mailto")
        scriptError(QStringLiteral("OpenURL opens only http, https and mailto addresses: %1").arg(net::redactedUrl(url)));
    Desktop::open(url);
    return Variant();
}

Variant httpGet(VariantArray& a)
{
    const QString url = text(a, 0);
    TIdHTTP& http = preparedClient();
    try {
        // Argument 1 chooses the failure mode: True raises the network error to the script, False
        // shows an error dialog and answers an empty string. A LocalIoError is raised in either
        // case.
        return Variant(bodyText(http.get(url)));
    } catch (const net::NetError& e) {
        if (boolean(a, 1)) raiseNetError(e);
        Ui::message(QStringLiteral("Error"), e.message, MsgIcon::Error, MsgOk, nullptr);
        return Variant(QString());
    } catch (const net::LocalIoError& e) {
        scriptError(e.message);
    }
}

Variant httpGetFile(VariantArray& a)
{
    // A refused or empty local path fails before any connection is made.
    const std::optional<QString> path = localPath(text(a, 1));
    if (!path || path->isEmpty()) scriptError(QStringLiteral("Cannot create file \"%1\"").arg(text(a, 1)));
    TIdHTTP& http = preparedClient();
    // Written beside the target and renamed over it only when complete.
    QTemporaryFile file(*path + QStringLiteral(".XXXXXX.part"));
    if (!file.open())
        scriptError(QStringLiteral("Cannot create file \"%1\". %2").arg(text(a, 1), file.errorString()));
    try {
        // On a network error the temporary file still has auto-remove on, so it is deleted when
        // `file` leaves scope and the target is untouched.
        http.get(text(a, 0), &file);
    } catch (const net::NetError& e) {
        if (boolean(a, 2)) raiseNetError(e);
        return Variant(false);
    } catch (const net::LocalIoError& e) {
        scriptError(e.message);
    }
    // the file keeps its mode; a new one gets what the user's umask gives
    struct stat existing {};
    const QByteArray target = QFile::encodeName(*path);
    // umask can only be read by setting it, so it is set to 0 and restored at once. With umask 022
    // a new file gets 0666 & ~022 = 0644.
    mode_t mode = 0;
    if (::stat(target.constData(), &existing) == 0) {
        mode = existing.st_mode & 07777;
    } else {
        mode = ::umask(0);
        ::umask(mode);
        mode = 0666 & ~mode;
    }
    // The buffered data is flushed before fchmod and rename. fchmod is needed because
    // QTemporaryFile creates its file owner-only.
    if (!file.flush() || ::fchmod(file.handle(), mode) != 0 ||
        std::rename(QFile::encodeName(file.fileName()).constData(), target.constData()) != 0)
        scriptError(QStringLiteral("Cannot write file \"%1\". %2").arg(text(a, 1), QString::fromLocal8Bit(std::strerror(errno))));
    // The data now lives under the target name, so removal of the temporary on destruction is
    // turned off.
    file.setAutoRemove(false);
    return Variant(QFileInfo::exists(*path));
}

Variant httpPost(VariantArray& a)
{
    // Argument 1 must be a handle to a TStrings object. Its lines are form-encoded as the request
    // body.
    const Handle source = pascal::lib::arg(a, 1).toHandle();
    const QStringList lines = pascal::lib::object<pascal::lib::StringList>(source, QStringLiteral("TStrings"))->lines;
    TIdHTTP& http = preparedClient();
    try {
        return Variant(bodyText(http.post(text(a, 0), net::encodeFormLines(lines), "application/x-www-form-urlencoded")));
    } catch (const net::NetError&) {
        // Unlike httpGet, a network error here answers an empty string with neither a dialog nor
        // an exception.
        return Variant(QString());
    } catch (const net::LocalIoError& e) {
        scriptError(e.message);
    }
}

} // namespace kestro::api
