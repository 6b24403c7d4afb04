// Scopes that leave OpenSSL's per-thread error queue as they found it. The
// host may use OpenSSL on the same thread and read that queue, so the errors
// that this library's calls leave there (a failed padding check, a missing
// provider) must not reach it, nor push the host's own entries out.
#ifndef MYBOOK_CRYPTO_OPENSSL_ERRORS_H_
#define MYBOOK_CRYPTO_OPENSSL_ERRORS_H_

#include <openssl/err.h>
#include <openssl/opensslv.h>

namespace mybook {

// For calls that add no more than an entry or two: everything above a mark
// is removed again. The queue is a ring that drops its oldest entry for
// every new one once full, so a call that adds many entries to a host's
// full queue would push the host's oldest ones out, and the mark with them;
// such calls take the host's entries aside instead (HostErrorsAside).
class OpenSslErrorScope {
 public:
  OpenSslErrorScope() { ERR_set_mark(); }
  ~OpenSslErrorScope() { ERR_pop_to_mark(); }
  OpenSslErrorScope(const OpenSslErrorScope&) = delete;
  OpenSslErrorScope& operator=(const OpenSslErrorScope&) = delete;
};

#if OPENSSL_VERSION_NUMBER >= 0x30000000L

// Takes every entry off the queue, with its code, file, line, function and
// text, and at the end of the scope clears what the scope's calls added and
// puts the entries back in their order, so that however many entries those
// calls add, the host finds its own as they were. Marks the host set with
// ERR_set_mark are not kept: OpenSSL tells nobody where they are. Takes no
// memory but for copies of the entries' strings; a string that cannot be
// copied comes back empty.
class HostErrorsAside {
 public:
  HostErrorsAside();
  ~HostErrorsAside();
  HostErrorsAside(const HostErrorsAside&) = delete;
  HostErrorsAside& operator=(const HostErrorsAside&) = delete;

 private:
  // The strings are CRYPTO_strdup's copies, or null: the queue's own live
  // only until their slot is used again.
  struct Entry {
    unsigned long code;
    char* file;
    int line;
    char* function;
    char* text;
  };
  // The ring keeps at most ERR_NUM_ERRORS - 1 entries.
  Entry entries_[ERR_NUM_ERRORS];
  int count_ = 0;
};

#else

// OpenSSL 1.1.1 takes DES from its built-in ciphers and loads no provider.
using HostErrorsAside = OpenSslErrorScope;

#endif

}  // namespace mybook

#endif  // MYBOOK_CRYPTO_OPENSSL_ERRORS_H_
