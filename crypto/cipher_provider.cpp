// OpenSSL 3 keeps single DES in its legacy provider only. The providers are
// loaded into a private library context rather than the process's default
// one, which belongs to the host; OpenSSL 1.1.1 has no providers and serves
// DES-CBC directly.
#include "crypto/cipher_provider.h"

#include <openssl/opensslv.h>

#if OPENSSL_VERSION_NUMBER >= 0x30000000L
#include <openssl/provider.h>
#endif

#include "crypto/openssl_errors.h"

namespace mybook {

namespace {

#if OPENSSL_VERSION_NUMBER >= 0x30000000L

BookCipherSuite MakeSuite() {
  // A missing legacy module is no error of the host's, and reports several
  // entries: the host's are taken aside, so that none is pushed out.
  HostErrorsAside errors;
  BookCipherSuite suite;
  // Owned by the suite's ciphers for the rest of the process; see BookCiphers.
  OSSL_LIB_CTX* context = OSSL_LIB_CTX_new();
  if (!context) return suite;
  // Either load may fail (the legacy module ships separately on some
  // systems); what could be fetched below decides.
  OSSL_PROVIDER_load(context, "legacy");
  OSSL_PROVIDER_load(context, "default");
  suite.md5 = EVP_MD_fetch(context, "MD5", nullptr);
  suite.cipher = EVP_CIPHER_fetch(context, "DES-CBC", nullptr);
  if (!suite.cipher) {
    suite.cipher = EVP_CIPHER_fetch(context, "DES-EDE3-CBC", nullptr);
    suite.repeat_key = suite.cipher != nullptr;
  }
  return suite;
}

#else

BookCipherSuite MakeSuite() {
  BookCipherSuite suite;
  suite.cipher = EVP_des_cbc();
  suite.md5 = EVP_md5();
  return suite;
}

#endif

}  // namespace

const BookCipherSuite& BookCiphers() {
  // Made once (creating the context and loading its providers costs far more
  // than decrypting a small book) and deliberately never released: the
  // suite is trivially destructible, so no destructor of ours can run after
  // OpenSSL's own clean-up at exit.
  static const BookCipherSuite suite = MakeSuite();
  return suite;
}

}  // namespace mybook
