// A scope that leaves OpenSSL's per-thread error queue as it found it. The
// host may use OpenSSL on the same thread and read that queue, so the errors
// that this library's calls leave there (a failed padding check, a missing
// provider) must not reach it.
#ifndef MYBOOK_CRYPTO_OPENSSL_ERRORS_H_
#define MYBOOK_CRYPTO_OPENSSL_ERRORS_H_

#include <openssl/err.h>

namespace mybook {

class OpenSslErrorScope {
 public:
  OpenSslErrorScope() { ERR_set_mark(); }
  ~OpenSslErrorScope() { ERR_pop_to_mark(); }
  OpenSslErrorScope(const OpenSslErrorScope&) = delete;
  OpenSslErrorScope& operator=(const OpenSslErrorScope&) = delete;
};

}  // namespace mybook

#endif  // MYBOOK_CRYPTO_OPENSSL_ERRORS_H_
