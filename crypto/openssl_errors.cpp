// HostErrorsAside: the host's entries taken off OpenSSL's queue and put back.
#include "crypto/openssl_errors.h"

#if OPENSSL_VERSION_NUMBER >= 0x30000000L

#include <openssl/crypto.h>

namespace mybook {

namespace {

// OpenSSL's allocator, called without its macros, which would write this
// file's path into the library for its memory debugging.
char* Copy(const char* s) { return s && *s ? CRYPTO_strdup(s, "", 0) : nullptr; }
void Free(char* s) { CRYPTO_free(s, "", 0); }

}  // namespace

HostErrorsAside::HostErrorsAside() {
  for (Entry& e : entries_) {
    const char* file = nullptr;
    const char* function = nullptr;
    const char* text = nullptr;
    int flags = 0;
    e.code = ERR_get_error_all(&file, &e.line, &function, &text, &flags);
    if (e.code == 0) break;
    e.file = Copy(file);
    e.function = Copy(function);
    e.text = (flags & ERR_TXT_STRING) != 0 ? Copy(text) : nullptr;
    ++count_;
  }
}

HostErrorsAside::~HostErrorsAside() {
  ERR_clear_error();
  for (int i = 0; i < count_; ++i) {
    const Entry& e = entries_[i];
    ERR_new();
    ERR_set_debug(e.file, e.line, e.function);
    // A system error's library is ERR_LIB_SYS and its reason the errno,
    // which ERR_set_error packs back into the same code.
    if (e.text) {
      ERR_set_error(ERR_GET_LIB(e.code), ERR_GET_REASON(e.code), "%s", e.text);
    } else {
      ERR_set_error(ERR_GET_LIB(e.code), ERR_GET_REASON(e.code), nullptr);
    }
    Free(e.file);
    Free(e.function);
    Free(e.text);
  }
}

}  // namespace mybook

#endif
