/*
 * Sends one HTTP request per call through a curl handle the client keeps between calls, and turns
 * the answer into an HttpResponse. send resets and configures the handle, then gives curl an
 * Exchange as the context of both callbacks: onHeader rebuilds the status line and headers of each
 * answer and stops a body announced beyond the bounds, and onBody keeps the body in memory or
 * writes it to the sink. When the transfer then fails with a NetError, a refusal or sink failure
 * recorded in the Exchange is raised in its place. decodeBody separately chooses the charset that
 * turns a body into text.
 */
#include "platform/net/HttpClient.h"

#include "platform/net/Curl.h"
#include "platform/net/ExchangeLimits.h"
#include "platform/net/NetError.h"

#include <QIODevice>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include <exception>

namespace kestro::net {

namespace {

// State both callbacks share for one transfer; it lives on send's stack, so it is only valid while
// performTransfer runs.
struct Exchange {
    CURL* handle;
    HttpResponse* response;
    QIODevice* sink;
    bool keepErrorAnswers;
    bool followRedirects;
    bool sinkFailed = false;
    qint64 written = 0;     // to the sink
    // Filled through allows when a bound is exceeded; send rethrows it instead of curl's own
    // error.
    std::exception_ptr refused; // an answer beyond the bounds

    // Whether the body of the answer under way is kept (in memory or the sink).
    bool keeps() const
    {
        // Decided from the answer under way. With redirects followed, a 302 carrying Location is
        // skipped because curl goes on to the next answer, while a 302 without Location is the
        // final answer and kept. A 1xx is never kept, and a 404 only with keepErrorAnswers.
        long status = 0;
        curl().getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        const bool followed = followRedirects && status >= 300 && status < 400 && !response->header("Location").isEmpty();
        if (status < 200 || followed) return false;
        return status < 400 || keepErrorAnswers; // an error answer's body is not the document
    }
    // False (the transfer ends) when `bytes` are more than the bounds let in.
    bool allows(qint64 bytes, bool announced) { return ExchangeWatch::fits(bytes, sink != nullptr, refused, announced); }
};

// curl calls this once per header line, including the blank line that ends each answer's headers;
// returning anything but n aborts the transfer.
size_t onHeader(char* data, size_t size, size_t count, void* p)
{
    auto* x = static_cast<Exchange*>(p);
    const size_t n = size * count;
    QByteArray line(data, qsizetype(n));
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    if (line.startsWith("HTTP/")) {
        // a new answer (after a redirect or a 100 Continue) starts over
        x->response->statusLine = line;
        x->response->headers.clear();
    } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
        // colon > 0 skips lines without a name; repeated names are all kept in order, and header()
        // returns the first.
        x->response->headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    } else if (line.isEmpty() && x->keeps()) {
        // the headers are all there: a body announced beyond the bounds is not waited for
        bool number = false;
        const qint64 length = x->response->header("Content-Length").toLongLong(&number);
        // A Content-Length that is not a number is ignored here; onBody still counts the bytes
        // that arrive.
        if (number && !x->allows(length, true)) return 0;
    }
    return n;
}

// Returning fewer bytes than curl passed aborts the transfer with a write error.
size_t onBody(char* data, size_t size, size_t count, void* p)
{
    auto* x = static_cast<Exchange*>(p);
    const size_t n = size * count;
    // Bodies of followed redirects, 1xx answers and unkept error answers are swallowed, so the
    // transfer goes on without storing them.
    if (!x->keeps()) return n;
    // Checks the running total including this piece: 900 bytes so far plus a piece of 200 is
    // checked as 1100.
    if (!x->allows((x->sink ? x->written : x->response->body.size()) + qint64(n), false)) return 0;
    if (!x->sink) {
        x->response->body.append(data, qsizetype(n));
        return n;
    }
    // A short write marks the sink as failed so send reports the sink's own errorString as a
    // LocalIoError.
    if (x->sink->write(data, qint64(n)) != qint64(n)) {
        x->sinkFailed = true;
        return 0;
    }
    x->written += qint64(n);
    return n;
}

} // namespace

// A linear, case-insensitive search; an absent header and an empty value both give an empty array.
QByteArray HttpResponse::header(const QByteArray& name) const
{
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
    return {};
}

HttpClient::HttpClient() = default;

HttpClient::~HttpClient()
{
    if (handle_) curl().cleanup(handle_);
}

bool HttpClient::supportsScheme(const QString& url)
{
    const QString scheme = QUrl(url.trimmed()).scheme().toLower();
    return scheme == u"http" || scheme == u"https";
}

HttpResponse HttpClient::get(const QString& url, QIODevice* sink) { return send("GET", url, {}, {}, sink); }

HttpResponse HttpClient::post(const QString& url, const QByteArray& body, const QByteArray& contentType, QIODevice* sink)
{
    return send("POST", url, body, {"Content-Type: " + contentType}, sink);
}

HttpResponse HttpClient::send(const QByteArray& method, const QString& url, const QByteArray& body,
                              const QList<QByteArray>& extraHeaders, QIODevice* sink)
{
    if (!supportsScheme(url))
        throw NetError{QStringLiteral("Unsupported protocol in %1: only http and https are allowed").arg(redactedUrl(url))};
    const Curl& c = curl();
    // Created on first use and reused, so later requests share its cookies and connections.
    if (!handle_) {
        handle_ = c.init();
        if (!handle_) throw NetError{QStringLiteral("Out of memory")};
    }
    CURL* h = handle_;
    // Reset keeps the cookies and the open connections.
    c.reset(h);
    const QByteArray target = url.trimmed().toUtf8();
    c.setopt(h, CURLOPT_URL, target.constData());
    c.setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // Without this, a redirect could lead to another protocol curl supports.
    c.setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    c.setopt(h, CURLOPT_FOLLOWLOCATION, long(options.followRedirects ? 1 : 0));
    c.setopt(h, CURLOPT_MAXREDIRS, long(options.maxRedirects));
    // An empty file name turns on curl's cookie engine without reading any file.
    if (options.keepCookies) c.setopt(h, CURLOPT_COOKIEFILE, "");
    if (!options.userAgent.isEmpty()) c.setopt(h, CURLOPT_USERAGENT, options.userAgent.constData());
    // Must outlive the transfer, since curl keeps the list pointer; it lives until send returns.
    CurlList headers;
    if (!options.accept.isEmpty()) headers.append(("Accept: " + options.accept).constData());
    if (!options.acceptCharset.isEmpty()) headers.append(("Accept-Charset: " + options.acceptCharset).constData());
    for (const QByteArray& line : extraHeaders) headers.append(line.constData());
    if (!body.isEmpty() || method == "POST") headers.append("Expect:"); // no 100-continue round trip
    c.setopt(h, CURLOPT_HTTPHEADER, headers.get());
    if (method == "POST") {
        c.setopt(h, CURLOPT_POST, 1L);
        // curl reads POSTFIELDS in place without copying, which works because body is the caller's
        // and outlives the transfer.
        c.setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
        c.setopt(h, CURLOPT_POSTFIELDS, body.constData());
    } else if (method != "GET") {
        // Any other method is sent as a custom verb, with a body only when one is given; GET never
        // sends a body.
        c.setopt(h, CURLOPT_CUSTOMREQUEST, method.constData());
        if (!body.isEmpty()) {
            c.setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
            c.setopt(h, CURLOPT_POSTFIELDS, body.constData());
        }
    }
    options.tls.apply(h);

    HttpResponse response;
    Exchange x{h, &response, sink, options.keepErrorAnswers, options.followRedirects};
    c.setopt(h, CURLOPT_HEADERFUNCTION, &onHeader);
    c.setopt(h, CURLOPT_HEADERDATA, &x);
    c.setopt(h, CURLOPT_WRITEFUNCTION, &onBody);
    c.setopt(h, CURLOPT_WRITEDATA, &x);
    // larger pieces for a sink: fewer calls and writes on big downloads
    if (sink) c.setopt(h, CURLOPT_BUFFERSIZE, 512L * 1024);
    try {
        performTransfer(h, options.connectTimeoutMs, options.readTimeoutMs);
    } catch (const NetError&) {
        // The recorded cause wins over curl's generic error: a refusal first, then the sink's
        // failure, else the original NetError.
        if (x.refused) std::rethrow_exception(x.refused);
        if (x.sinkFailed) throw LocalIoError{sink->errorString()};
        throw;
    }
    long status = 0;
    c.getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    response.status = int(status);
    char* last = nullptr;
    if (c.getinfo(h, CURLINFO_EFFECTIVE_URL, &last) == CURLE_OK && last) response.url = QString::fromUtf8(last);
    // Only reached when curl returned normally, so status belongs to the last answer; an
    // unfollowed 3xx is returned as it is.
    if (status >= 400 && !options.keepErrorAnswers) throw NetError{QString::fromLatin1(response.statusLine), int(status)};
    return response;
}

namespace {

// Takes the first charset= value, quoted or not: "text/html; charset=\"UTF-8\"" gives UTF-8.
QByteArray charsetIn(const QByteArray& text)
{
    static const QRegularExpression re(QStringLiteral(R"(charset\s*=\s*["']?([A-Za-z0-9._:\-]+))"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(QString::fromLatin1(text));
    return m.hasMatch() ? m.captured(1).toLatin1() : QByteArray();
}

// The charset a <meta> tag of the document's head names.
QByteArray metaCharset(const QByteArray& body)
{
    static const QRegularExpression meta(QStringLiteral(R"(<meta\b[^>]*>)"), QRegularExpression::CaseInsensitiveOption);
    // Only the first 4096 bytes are searched, and the first <meta> naming a charset wins, whether
    // by charset= or an http-equiv content.
    const QString head = QString::fromLatin1(body.left(4096));
    auto it = meta.globalMatch(head);
    while (it.hasNext()) {
        const QByteArray cs = charsetIn(it.next().captured(0).toLatin1());
        if (!cs.isEmpty()) return cs;
    }
    return {};
}

bool decodeWith(const QByteArray& charset, const QByteArray& body, QString& out)
{
    QStringDecoder decoder(charset.constData(), QStringDecoder::Flag::Stateless);
    if (!decoder.isValid()) return false;
    out = decoder.decode(body);
    return true;
}

} // namespace

QString decodeBody(const QByteArray& body, const QByteArray& contentType, const QByteArray& legacyCodePage)
{
    QString out;
    QByteArray charset = charsetIn(contentType);
    if (charset.isEmpty() && contentType.toLower().contains("html")) charset = metaCharset(body);
    // A charset name QStringDecoder does not know falls through to the UTF-8 attempt.
    if (!charset.isEmpty() && decodeWith(charset, body, out)) return out;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    out = utf8.decode(body);
    if (!utf8.hasError()) return out;
    if (decodeWith(legacyCodePage, body, out)) return out;
    // Latin-1 maps every byte, so this last step always yields text.
    return QString::fromLatin1(body);
}

} // namespace kestro::net
