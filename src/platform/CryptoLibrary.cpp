#include "platform/CryptoLibrary.h"

#include <dlfcn.h>
#include <openssl/macros.h>
#include <openssl/opensslv.h>

namespace platform {
namespace {

constexpr char kLibraryName[] = "libcrypto.so." OPENSSL_MSTR(OPENSSL_SHLIB_VERSION);

struct TLoadedCrypto {
  TCryptoCalls Calls;
  bool Whole = false;
  std::string Problem;  // why it is not whole
};

std::string CannotLoad(const std::string& reason) {
  return std::string("the cryptography library ") + kLibraryName + " cannot be loaded (" + reason +
         "); install the program again";
}

// Never closed: the objects made by it live as long as the process.
TLoadedCrypto Load() {
  TLoadedCrypto loaded;
  void* library = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = dlerror();
    loaded.Problem = CannotLoad(reason != nullptr ? reason : "unknown reason");
    return loaded;
  }
  std::string missing;
#define NOLT2_LOAD_CRYPTO_CALL(name)                                              \
  loaded.Calls.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name)); \
  if (loaded.Calls.name == nullptr && missing.empty()) missing = #name;
  NOLT2_CRYPTO_CALLS(NOLT2_LOAD_CRYPTO_CALL)
#undef NOLT2_LOAD_CRYPTO_CALL
  if (!missing.empty()) {
    loaded.Problem = CannotLoad("it has no " + missing);
    return loaded;
  }
  loaded.Whole = true;
  return loaded;
}

}  // namespace

const TCryptoCalls* CryptoCalls(std::string& problem) {
  // A library that cannot be loaded is not looked for again.
  static const TLoadedCrypto loaded = Load();
  if (!loaded.Whole) {
    problem = loaded.Problem;
    return nullptr;
  }
  return &loaded.Calls;
}

}  // namespace platform
