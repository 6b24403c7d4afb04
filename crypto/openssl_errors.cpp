// HostErrorsAside: the host's entries taken off OpenSSL's queue and put back.
#include "crypto/openssl_errors.h"

#if OPENSSL_VERSION_NUMBER >= 0x30000000L

#include <openssl/crypto.h>

namespace mybook {

HostErrorsAside::HostErrorsAside() {
  auto copy = [](const char* s) { return s && *s ? OPENSSL_strdup(s) : nullptr; };
  for (Entry& e : entries_) {
    const char* file = nullptr;
    const char* function = nullptr;
    const char* text = nullptr;
    int flags = 0;
    e.code = ERR_get_error_all(&file, &e.line, &function, &text, &flags);
    if (e.code == 0) break;
    e.file = copy(file);
    e.function = copy(function);
    e.text = (flags & ERR_TXT_STRING) != 0 ? copy(text) : nullptr;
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
    OPENSSL_free(e.file);
    OPENSSL_free(e.function);
    OPENSSL_free(e.text);
  }
}

}  // namespace mybook

#endif
