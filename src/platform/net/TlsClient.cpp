/*
 * Runs client TLS over a socket the caller already connected. libssl is reached through a table of
 * function pointers that openSsl() loads, and libcrypto through its shared table. TlsClient's
 * constructor builds a fresh context with the trust TlsOptions ask for, names the host for SNI and
 * for verification, offers an earlier connection's session, and completes the handshake; read,
 * write and close then work on that connection. While a CurlTlsWatch lives, curl's contexts report
 * the connection that finished a handshake through a file-wide pointer, and that connection can be
 * handed to a TlsClient to resume.
 */
#include "platform/net/TlsClient.h"

#include "platform/lazy/CryptoLibrary.h"
#include "platform/lazy/LazyLibrary.h"
#include "platform/net/Curl.h"
#include "platform/net/NetError.h"

#include <QFile>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <arpa/inet.h>
#include <pthread.h>

namespace kestro::net {

namespace {

// libssl, opened on first use (libcurl has loaded it by the time a data
// connection needs it); libcrypto's calls come from its shared table.
struct OpenSsl {
    // Each field is declared with the type of the libssl function whose address it holds, so calls
    // through it are type-checked as direct calls would be.
    decltype(&TLS_client_method) clientMethod = nullptr;
    decltype(&SSL_CTX_new) ctxNew = nullptr;
    decltype(&SSL_CTX_free) ctxFree = nullptr;
    decltype(&SSL_CTX_ctrl) ctxCtrl = nullptr;
    decltype(&SSL_CTX_set_verify) ctxSetVerify = nullptr;
    decltype(&SSL_CTX_set_default_verify_paths) ctxDefaultPaths = nullptr;
    decltype(&SSL_CTX_load_verify_locations) ctxLoadLocations = nullptr;
    decltype(&SSL_CTX_set_info_callback) ctxSetInfoCallback = nullptr;
    decltype(&SSL_new) sslNew = nullptr;
    decltype(&SSL_free) sslFree = nullptr;
    decltype(&SSL_set_fd) setFd = nullptr;
    decltype(&SSL_ctrl) ctrl = nullptr;
    decltype(&SSL_set1_host) setHost = nullptr;
    decltype(&SSL_get0_param) param = nullptr;
    decltype(&SSL_get1_session) getSession = nullptr;
    decltype(&SSL_set_session) setSession = nullptr;
    decltype(&SSL_SESSION_free) sessionFree = nullptr;
    decltype(&SSL_session_reused) reused = nullptr;
    decltype(&SSL_connect) connect = nullptr;
    decltype(&SSL_read) read = nullptr;
    decltype(&SSL_write) write = nullptr;
    decltype(&SSL_shutdown) shutdown = nullptr;
    decltype(&SSL_get_error) getError = nullptr;
    decltype(&SSL_get_verify_result) verifyResult = nullptr;
};

// Both statics are built once, on the first call. Every call then has libcrypto and then libssl
// loaded, throwing NetError with the loader's reason when either fails, so the table is returned
// only after both loads report success.
const OpenSsl& openSsl()
{
    static OpenSsl f;
    static LazyLibrary ssl("ssl", KESTRO_SSL_SONAME,
                           {LazyLibrary::symbol("TLS_client_method", f.clientMethod),
                            LazyLibrary::symbol("SSL_CTX_new", f.ctxNew),
                            LazyLibrary::symbol("SSL_CTX_free", f.ctxFree),
                            LazyLibrary::symbol("SSL_CTX_ctrl", f.ctxCtrl),
                            LazyLibrary::symbol("SSL_CTX_set_verify", f.ctxSetVerify),
                            LazyLibrary::symbol("SSL_CTX_set_default_verify_paths", f.ctxDefaultPaths),
                            LazyLibrary::symbol("SSL_CTX_load_verify_locations", f.ctxLoadLocations),
                            LazyLibrary::symbol("SSL_CTX_set_info_callback", f.ctxSetInfoCallback),
                            LazyLibrary::symbol("SSL_new", f.sslNew),
                            LazyLibrary::symbol("SSL_free", f.sslFree),
                            LazyLibrary::symbol("SSL_set_fd", f.setFd),
                            LazyLibrary::symbol("SSL_ctrl", f.ctrl),
                            LazyLibrary::symbol("SSL_set1_host", f.setHost),
                            LazyLibrary::symbol("SSL_get0_param", f.param),
                            LazyLibrary::symbol("SSL_get1_session", f.getSession),
                            LazyLibrary::symbol("SSL_set_session", f.setSession),
                            LazyLibrary::symbol("SSL_SESSION_free", f.sessionFree),
                            LazyLibrary::symbol("SSL_session_reused", f.reused),
                            LazyLibrary::symbol("SSL_connect", f.connect),
                            LazyLibrary::symbol("SSL_read", f.read),
                            LazyLibrary::symbol("SSL_write", f.write),
                            LazyLibrary::symbol("SSL_shutdown", f.shutdown),
                            LazyLibrary::symbol("SSL_get_error", f.getError),
                            LazyLibrary::symbol("SSL_get_verify_result", f.verifyResult)});
    QString why;
    if (!openCryptoLibrary(why)) throw NetError{why};
    if (!ssl.load()) throw NetError{ssl.errorText()};
    return f;
}

// The library's own words for the last failure, or `fallback`.
QString failure(const QString& fallback)
{
    // ERR_get_error takes the oldest code off this thread's error queue. It gives 0 when the queue
    // is empty, as it is after ERR_clear_error if the failing call queued nothing.
    const unsigned long code = libcrypto().ERR_get_error();
    if (!code) return fallback;
    // ERR_error_string_n writes at most sizeof text bytes, terminator included, so a longer
    // message is cut short rather than overrunning the buffer.
    char text[256] = {};
    libcrypto().ERR_error_string_n(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// A write on a socket the peer closed raises SIGPIPE, which would end the
// program: it is held back while TLS writes and dropped if it came.
class SigPipeHeld {
public:
    // Records whether a SIGPIPE was already pending before blocking it, so the destructor can tell
    // one raised by the TLS call from one that was waiting before and must still be delivered.
    SigPipeHeld()
    {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        pendingBefore_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe, &old_);
    }
    ~SigPipeHeld()
    {
        // With a zero timeout sigtimedwait returns at once: each pending SIGPIPE is taken off and
        // dropped, and the loop ends when it reports none left by returning -1.
        if (!pendingBefore_) {
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            const timespec none{0, 0};
            while (sigtimedwait(&pipe, nullptr, &none) > 0) {}
        }
        // The old mask comes back only after the drain, so a SIGPIPE from the write cannot slip
        // through in between; one pending from before is delivered here if the old mask allows it.
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    SigPipeHeld(const SigPipeHeld&) = delete;
    SigPipeHeld& operator=(const SigPipeHeld&) = delete;

private:
    sigset_t old_;
    bool pendingBefore_ = false;
};

// One context per connection: it carries the trust of this connection's options.
struct Context {
    SSL_CTX* ctx = nullptr;
    explicit Context(const OpenSsl& f) : ctx(f.ctxNew(f.clientMethod())) {}
    // Frees only the context's own reference. SSL_new takes another, so the connection keeps the
    // context alive after this wrapper leaves scope at the end of TlsClient's constructor.
    ~Context()
    {
        if (ctx) openSsl().ctxFree(ctx);
    }
};

// Where the watch in force notes its connection.
ssl_st** g_noted = nullptr;

// Set as the info callback on curl's contexts, it runs at many points of a handshake but records
// only its completion, and only while a CurlTlsWatch has g_noted pointing at its slot; a later
// handshake overwrites an earlier one.
void noteHandshake(const SSL* ssl, int where, int)
{
    if (g_noted && (where & SSL_CB_HANDSHAKE_DONE)) *g_noted = const_cast<SSL*>(ssl);
}

// curl calls this with the SSL_CTX it is about to use. Attaching the info callback there is what
// makes handshakes on curl's own connections visible, and CURLE_OK lets the connection go ahead.
CURLcode watchContext(CURL*, void* ctx, void*)
{
    openSsl().ctxSetInfoCallback(static_cast<SSL_CTX*>(ctx), &noteHandshake);
    return CURLE_OK;
}

} // namespace

TlsClient::TlsClient(int fd, const QString& host, const TlsOptions& trust, ssl_st* resumeFrom)
{
    const OpenSsl& f = openSsl();
    // Clears errors left on this thread by earlier calls, so failure() reports only what this
    // setup queues.
    libcrypto().ERR_clear_error();
    Context context(f);
    if (!context.ctx) throw NetError{failure(QStringLiteral("TLS is not available"))};
    // SSL_CTX_set_min_proto_version is a macro over SSL_CTX_ctrl, so the control call is made
    // directly; TLS 1.0 and 1.1 are refused, as TlsOptions::apply does for curl's connections.
    f.ctxCtrl(context.ctx, SSL_CTRL_SET_MIN_PROTO_VERSION, TLS1_2_VERSION, nullptr);
    if (trust.verify) {
        f.ctxSetVerify(context.ctx, SSL_VERIFY_PEER, nullptr);
        // The system store comes first and each non-empty extra file is added to it. One that
        // libssl cannot read ends the setup with NetError before any connection exists.
        f.ctxDefaultPaths(context.ctx);
        for (const QString& extra : {trust.caFile, trust.rootCertFile})
            if (!extra.isEmpty() && f.ctxLoadLocations(context.ctx, QFile::encodeName(extra).constData(), nullptr) != 1)
                throw NetError{QStringLiteral("Cannot read the certificate file %1").arg(extra)};
    }
    // the connection holds the context from here on
    ssl_ = f.sslNew(context.ctx);
    if (!ssl_) throw NetError{failure(QStringLiteral("TLS is not available"))};
    f.setFd(ssl_, fd);
    const QByteArray name = host.toUtf8();
    unsigned char address[16];
    const bool isAddress = inet_pton(AF_INET, name.constData(), address) == 1 || inet_pton(AF_INET6, name.constData(), address) == 1;
    // SSL_set_tlsext_host_name is a macro over SSL_ctrl, hence the direct control call; the
    // const_cast only fits its void* parameter.
    if (!isAddress) f.ctrl(ssl_, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name, const_cast<char*>(name.constData()));
    if (trust.verify) {
        if (isAddress) libcrypto().X509_VERIFY_PARAM_set1_ip_asc(f.param(ssl_), name.constData());
        else f.setHost(ssl_, name.constData());
    }
    // SSL_get1_session hands back a reference of our own, and SSL_set_session takes its own, so
    // ours is released at once. With no session on resumeFrom nothing is offered and a full
    // handshake follows.
    if (resumeFrom) {
        if (SSL_SESSION* s = f.getSession(resumeFrom)) {
            f.setSession(ssl_, s);
            f.sessionFree(s);
        }
    }
    // SIGPIPE is held for the handshake too, since the handshake writes to the socket.
    SigPipeHeld held;
    if (f.connect(ssl_) != 1) {
        // A failed certificate check is reported as such only when verification was asked for. Any
        // other failure carries libssl's queued reason or, when none is queued, errno's text.
        const long verified = f.verifyResult(ssl_);
        if (trust.verify && verified != X509_V_OK)
            throw NetError{QStringLiteral("The server's certificate is not trusted: %1")
                               .arg(QString::fromUtf8(libcrypto().X509_verify_cert_error_string(verified)))};
        throw NetError{QStringLiteral("The TLS handshake of the data connection failed: %1")
                           .arg(failure(QString::fromLocal8Bit(std::strerror(errno))))};
    }
}

TlsClient::~TlsClient()
{
    if (ssl_) openSsl().sslFree(ssl_);
}

qint64 TlsClient::read(char* buffer, qint64 size)
{
    const OpenSsl& f = openSsl();
    libcrypto().ERR_clear_error();
    // SSL_read takes an int length, so one request is capped at 1<<30 bytes: asking for 3 GiB
    // returns at most 1,073,741,824, and the caller reads again for the rest.
    const int n = f.read(ssl_, buffer, int(qMin<qint64>(size, 1 << 30)));
    if (n > 0) return n;
    const int error = f.getError(ssl_, n);
    // The peer sent close_notify: a clean end.
    if (error == SSL_ERROR_ZERO_RETURN) return 0;
    // closed without a TLS goodbye: the end, as far as this connection goes
    if (error == SSL_ERROR_SYSCALL && errno == 0) return 0;
    // libssl may instead report the same unannounced close as an UNEXPECTED_EOF_WHILE_READING
    // error, so that form also ends the data.
    if (error == SSL_ERROR_SSL && ERR_GET_REASON(libcrypto().ERR_get_error()) == SSL_R_UNEXPECTED_EOF_WHILE_READING) return 0;
    // On a blocking socket, EAGAIN or EWOULDBLOCK means its timeout expired, hence a time-out
    // rather than a failure.
    if (error == SSL_ERROR_SYSCALL && (errno == EAGAIN || errno == EWOULDBLOCK)) throw NetError{QStringLiteral("Read timed out.")};
    throw NetError{failure(QString::fromLocal8Bit(std::strerror(errno)))};
}

void TlsClient::write(const char* data, qint64 size)
{
    const OpenSsl& f = openSsl();
    // Held across the whole loop, so a peer that closed mid-transfer gives an error return from
    // SSL_write instead of ending the program.
    SigPipeHeld held;
    while (size > 0) {
        libcrypto().ERR_clear_error();
        // Each pass writes at most 1<<30 bytes, the int limit of SSL_write, and advances by what
        // was accepted: 1.5 GiB goes out as 1 GiB and then 0.5 GiB.
        const int n = f.write(ssl_, data, int(qMin<qint64>(size, 1 << 30)));
        if (n <= 0) {
            if (f.getError(ssl_, n) == SSL_ERROR_SYSCALL && (errno == EAGAIN || errno == EWOULDBLOCK))
                throw NetError{QStringLiteral("Write timed out.")};
            throw NetError{failure(QString::fromLocal8Bit(std::strerror(errno)))};
        }
        data += n;
        size -= n;
    }
}

void TlsClient::close()
{
    SigPipeHeld held;
    // Sends close_notify; the result is not examined and the peer's answer is not waited for.
    openSsl().shutdown(ssl_);
}

// True only when the server accepted the session offered in the constructor.
bool TlsClient::resumed() const { return openSsl().reused(ssl_) == 1; }

// Watches nest: the slot in force before is kept and put back by the destructor, so an inner watch
// does not lose the outer one's slot.
CurlTlsWatch::CurlTlsWatch(void* curlHandle) : outer_(g_noted)
{
    g_noted = &connection_;
    curl().setopt(static_cast<CURL*>(curlHandle), CURLOPT_SSL_CTX_FUNCTION, &watchContext);
}

CurlTlsWatch::~CurlTlsWatch() { g_noted = outer_; }

} // namespace kestro::net
