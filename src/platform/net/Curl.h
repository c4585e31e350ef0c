#pragma once
// libcurl, opened on first use: the functions the layer calls, typed from
// its header. Private to the layer.

#include <curl/curl.h>

namespace kestro::net {

struct Curl {
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_easy_init) init = nullptr;
    decltype(&curl_easy_setopt) setopt = nullptr;
    decltype(&curl_easy_getinfo) getinfo = nullptr;
    decltype(&curl_easy_perform) perform = nullptr;
    decltype(&curl_easy_reset) reset = nullptr;
    decltype(&curl_easy_cleanup) cleanup = nullptr;
    decltype(&curl_easy_strerror) strerror = nullptr;
    decltype(&curl_slist_append) slistAppend = nullptr;
    decltype(&curl_slist_free_all) slistFree = nullptr;
    decltype(&curl_easy_send) send = nullptr;
    decltype(&curl_easy_recv) recv = nullptr;
};

// The loaded library; throws NetError when it cannot be opened.
const Curl& curl();

// Runs a prepared transfer. `connectTimeoutMs` and `readTimeoutMs` of 0
// mean none; the read time-out is the longest silence between received
// (or sent) bytes once connected. The exchange's time and the host's check
// (ExchangeLimits.h) hold too: what they throw leaves here. Failures become
// NetError with the library's detailed message.
void performTransfer(CURL* handle, int connectTimeoutMs, int readTimeoutMs);

// A header list freed with its owner.
class CurlList {
public:
    CurlList() = default;
    CurlList(const CurlList&) = delete;
    CurlList& operator=(const CurlList&) = delete;
    ~CurlList();
    void append(const char* line);
    curl_slist* get() const { return list_; }

private:
    curl_slist* list_ = nullptr;
};

} // namespace kestro::net
