/*
 * Opens libcurl on first use, and runs prepared easy handles with a progress callback that
 * enforces a read-silence time-out alongside the host's exchange watch. Failures come out as
 * NetError. The function table returned by curl() is filled once and shared by every caller in the
 * process. Each transfer's progress state lives on performTransfer's stack and exists only while
 * perform runs. CurlList owns a header list and frees it, and redactedUrl removes credentials from
 * a URL.
 */
#include "platform/net/Curl.h"

#include "platform/lazy/LazyLibrary.h"
#include "platform/net/ExchangeLimits.h"
#include "platform/net/NetError.h"

#include <QElapsedTimer>
#include <QUrl>

#include <exception>

namespace kestro::net {

// Function-local statics bind the symbols into one table on the first call; load() is consulted on
// every call and throws when it fails.
const Curl& curl()
{
    static Curl api;
    static LazyLibrary library("curl", KESTRO_CURL_SONAME,
                               {LazyLibrary::symbol("curl_global_init", api.globalInit),
                                LazyLibrary::symbol("curl_easy_init", api.init),
                                LazyLibrary::symbol("curl_easy_setopt", api.setopt),
                                LazyLibrary::symbol("curl_easy_getinfo", api.getinfo),
                                LazyLibrary::symbol("curl_easy_perform", api.perform),
                                LazyLibrary::symbol("curl_easy_reset", api.reset),
                                LazyLibrary::symbol("curl_easy_cleanup", api.cleanup),
                                LazyLibrary::symbol("curl_easy_strerror", api.strerror),
                                LazyLibrary::symbol("curl_slist_append", api.slistAppend),
                                LazyLibrary::symbol("curl_slist_free_all", api.slistFree),
                                LazyLibrary::symbol("curl_easy_send", api.send),
                                LazyLibrary::symbol("curl_easy_recv", api.recv)});
    if (!library.load()) throw NetError{library.errorText()};
    // Once per process, before the first handle (GUI thread only).
    static const bool initialised = api.globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!initialised) throw NetError{QStringLiteral("The network library could not be initialised")};
    return api;
}

namespace {

// Shared with onProgress through the transfer's user pointer. It lives only for one perform call.
struct Progress {
    CURL* handle;
    qint64 silenceMs; // 0: no read time-out
    ExchangeWatch watch;
    QElapsedTimer sinceActivity;
    qint64 pausedSinceActivity = 0; // in the host's check, not the server's silence
    bool connected = false;
    curl_off_t down = 0, up = 0;
    bool timedOut = false;
    std::exception_ptr thrown; // leaves once the library has returned
};

// A non-zero return aborts the transfer. Exceptions cannot pass through the C library, so an
// exception is stored and rethrown once perform returns. The silence clock starts only once
// pre-transfer time is reported, so connecting counts against the connect time-out instead. Any
// change in the byte counts restarts it. Time reported by the host's check is not counted as
// silence: with a 30000 ms limit, 31000 ms elapsed and 2000 paused gives 29000, and the transfer
// goes on.
int onProgress(void* p, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow)
{
    auto* s = static_cast<Progress*>(p);
    try {
        s->pausedSinceActivity += s->watch.tick();
    } catch (...) {
        s->thrown = std::current_exception();
        return 1;
    }
    if (s->silenceMs <= 0) return 0;
    if (!s->connected) {
        curl_off_t pretransfer = 0;
        curl().getinfo(s->handle, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
        if (pretransfer <= 0) return 0;
        s->connected = true;
        s->sinceActivity.start();
        s->pausedSinceActivity = 0;
    }
    if (dlnow != s->down || ulnow != s->up) {
        s->down = dlnow;
        s->up = ulnow;
        s->sinceActivity.start();
        s->pausedSinceActivity = 0;
        return 0;
    }
    if (s->sinceActivity.elapsed() - s->pausedSinceActivity <= s->silenceMs) return 0;
    s->timedOut = true;
    return 1;
}

} // namespace

// The error buffer and callback data live on this stack, so both are detached after perform
// returns.
void performTransfer(CURL* h, int connectTimeoutMs, int readTimeoutMs)
{
    const Curl& c = curl();
    char detail[CURL_ERROR_SIZE] = {};
    c.setopt(h, CURLOPT_ERRORBUFFER, detail);
    c.setopt(h, CURLOPT_NOSIGNAL, 1L);
    // A negative time-out is passed as 0.
    c.setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(connectTimeoutMs > 0 ? connectTimeoutMs : 0));
    // the whole exchange's time and the host's check run in every transfer
    Progress progress{h, readTimeoutMs};
    c.setopt(h, CURLOPT_XFERINFOFUNCTION, &onProgress);
    c.setopt(h, CURLOPT_XFERINFODATA, &progress);
    c.setopt(h, CURLOPT_NOPROGRESS, 0L);
    const CURLcode code = c.perform(h);
    c.setopt(h, CURLOPT_ERRORBUFFER, static_cast<char*>(nullptr));
    c.setopt(h, CURLOPT_NOPROGRESS, 1L);
    // The stored exception is rethrown first, because the library's own code for it is only the
    // generic abort.
    if (progress.thrown) std::rethrow_exception(progress.thrown);
    if (code == CURLE_OK) return;
    if (progress.timedOut) throw NetError{QStringLiteral("Read timed out.")};
    // The library's generic text is used when the detail buffer is empty.
    const char* text = detail[0] ? detail : c.strerror(code);
    throw NetError{QString::fromUtf8(text)};
}

CurlList::~CurlList()
{
    if (list_) curl().slistFree(list_);
}

void CurlList::append(const char* line)
{
    // On failure the old list stays in list_, and the destructor frees it.
    curl_slist* next = curl().slistAppend(list_, line);
    if (!next) throw NetError{QStringLiteral("Out of memory")};
    list_ = next;
}

QString redactedUrl(const QString& url)
{
    QUrl u(url);
    if (!u.isValid() || u.userInfo().isEmpty()) return url;
    u.setUserInfo(QString());
    return u.toString();
}

} // namespace kestro::net
