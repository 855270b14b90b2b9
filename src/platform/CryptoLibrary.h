#pragma once

// The SHA-1 context calls are deprecated in OpenSSL 3.0 in favour of EVP,
// whose context copies made the ZIP key derivation cost three times as much.
#ifndef OPENSSL_SUPPRESS_DEPRECATED
#define OPENSSL_SUPPRESS_DEPRECATED
#endif
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/sha.h>

#include <string>

namespace platform {

// libcrypto is opened at the first call that needs it, not linked: loading
// it costs a process about 1.5 MB (its relocations, symbol tables and
// relocated data), and most runs, listings and tests of archives encrypt
// nothing and make no second copy. The programs reach it through this table
// of its own calls rather than through a module of ours that links it, so
// every program and test takes the same path, nothing more is shipped, and
// the interface is the library's stable one under its SONAME. It is looked
// up by that SONAME, as the dynamic linker finds a library a program is
// linked with; a program that is linked with it gets the copy already loaded.
#define NOLT2_CRYPTO_CALLS(CALL)                                                                                     \
  CALL(EVP_get_digestbyname)                                                                                       \
  CALL(EVP_MD_CTX_new)                                                                                             \
  CALL(EVP_MD_CTX_free)                                                                                            \
  CALL(EVP_DigestInit_ex)                                                                                          \
  CALL(EVP_DigestUpdate)                                                                                           \
  CALL(EVP_DigestFinal_ex)                                                                                         \
  CALL(EVP_CIPHER_fetch)                                                                                           \
  CALL(EVP_CIPHER_free)                                                                                            \
  CALL(EVP_CIPHER_CTX_new)                                                                                         \
  CALL(EVP_CIPHER_CTX_free)                                                                                        \
  CALL(EVP_CIPHER_CTX_set_padding)                                                                                 \
  CALL(EVP_EncryptInit_ex2)                                                                                        \
  CALL(EVP_EncryptUpdate)                                                                                          \
  CALL(EVP_MAC_fetch)                                                                                              \
  CALL(EVP_MAC_free)                                                                                               \
  CALL(EVP_MAC_CTX_new)                                                                                            \
  CALL(EVP_MAC_CTX_free)                                                                                           \
  CALL(EVP_MAC_init)                                                                                               \
  CALL(EVP_MAC_update)                                                                                             \
  CALL(EVP_MAC_final)                                                                                              \
  CALL(OSSL_PARAM_construct_utf8_string)                                                                           \
  CALL(OSSL_PARAM_construct_end)                                                                                   \
  CALL(SHA1)                                                                                                       \
  CALL(SHA1_Init)                                                                                                  \
  CALL(SHA1_Update)                                                                                                \
  CALL(SHA1_Final)                                                                                                 \
  CALL(SHA1_Transform)

// The calls, named as the library names them.
struct TCryptoCalls {
#define NOLT2_CRYPTO_CALL_MEMBER(name) decltype(&::name) name = nullptr;
  NOLT2_CRYPTO_CALLS(NOLT2_CRYPTO_CALL_MEMBER)
#undef NOLT2_CRYPTO_CALL_MEMBER
};

// The library's calls, loaded once, at the first ask; null, with the reason
// and what to do in problem, when it cannot be loaded whole.
const TCryptoCalls* CryptoCalls(std::string& problem);

}  // namespace platform
