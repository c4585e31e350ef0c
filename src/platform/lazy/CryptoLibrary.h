#pragma once
// OpenSSL's libcrypto, opened on first use by password hashes, digests and
// TLS connections: start-up has no use for it. Every caller opens it before
// its first call.

#include "platform/lazy/LazyLibrary.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

namespace kestro {

#define KESTRO_CRYPTO_FUNCTIONS(F) \
    F(CRYPTO_memcmp) F(EVP_Digest) F(EVP_md5) F(EVP_sha1) F(EVP_sha256) F(PKCS5_PBKDF2_HMAC) F(RAND_bytes) \
    F(X509_VERIFY_PARAM_set1_ip_asc) F(X509_verify_cert_error_string) F(ERR_get_error) F(ERR_error_string_n) \
    F(ERR_clear_error)

struct CryptoFunctions {
    KESTRO_CRYPTO_FUNCTIONS(KESTRO_LAZY_FIELD)
};

// Opens libcrypto the first time; false, with the reason in `why`, when it
// cannot be opened.
bool openCryptoLibrary(QString& why);
// Its functions; valid once openCryptoLibrary has returned true.
const CryptoFunctions& libcrypto();

} // namespace kestro
