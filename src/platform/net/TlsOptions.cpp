/*
 * Applies a TlsOptions to a curl handle: TLS 1.2 or later and, with verify on, peer and host
 * checks. Any extra PEM files are merged with curl's default CA file into one in-memory bundle.
 */
#include "platform/net/TlsOptions.h"

#include "platform/net/Curl.h"
#include "platform/net/NetError.h"

#include <QFile>

namespace kestro::net {

namespace {

QByteArray readTrustFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw NetError{QStringLiteral("Cannot read the certificate file %1").arg(path)};
    return f.readAll();
}

} // namespace

void TlsOptions::apply(CURL* h) const
{
    const Curl& c = curl();
    c.setopt(h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    c.setopt(h, CURLOPT_SSL_VERIFYPEER, long(verify ? 1 : 0));
    // VERIFYHOST 2 matches the certificate's names against the host; 0 skips the check.
    c.setopt(h, CURLOPT_SSL_VERIFYHOST, long(verify ? 2 : 0));
    if (!verify || (caFile.isEmpty() && rootCertFile.isEmpty())) return;
    // A CA file replaces the library's default bundle, so the extra
    // certificates travel together with the system's own.
    QByteArray bundle;
    char* system = nullptr;
    // When the default path is unset or unreadable, the bundle holds only the extras.
    if (c.getinfo(h, CURLINFO_CAINFO, &system) == CURLE_OK && system) {
        QFile f(QString::fromLocal8Bit(system));
        if (f.open(QIODevice::ReadOnly)) bundle = f.readAll() + '\n';
    }
    for (const QString& extra : {caFile, rootCertFile})
        if (!extra.isEmpty()) bundle += readTrustFile(extra) + '\n';
    // CURL_BLOB_COPY makes curl keep its own copy, so the local bundle may go when apply returns.
    curl_blob blob{bundle.data(), size_t(bundle.size()), CURL_BLOB_COPY};
    c.setopt(h, CURLOPT_CAINFO_BLOB, &blob);
}

} // namespace kestro::net
