// Keyring.h's calls for the command and the start program: the keyring's
// code is loaded from its module at the first call, so a run or a listing
// that needs no secret never maps QtDBus, libdbus and the keychain library.
#include <string>

#include "app/core/KeyringModule.h"
#include "app/core/ProgramModule.h"
#include "config/Keyring.h"

namespace {

struct TLoadedKeyring {
  const TKeyringCalls* Calls = nullptr;
  std::string Problem;  // why Calls is null
};

// Loaded once, and a module that cannot be loaded is not looked for again.
const TLoadedKeyring& LoadedKeyring() {
  static const TLoadedKeyring loaded = [] {
    TLoadedKeyring keyring;
    std::string problem;
    if (const auto entry = reinterpret_cast<TKeyringCallsEntry>(ProgramModuleEntry(kKeyringModuleName, kKeyringEntry, problem))) {
      keyring.Calls = entry();
    } else {
      keyring.Problem = "the keyring module cannot be loaded (" + problem + "); install the program again";
    }
    return keyring;
  }();
  return loaded;
}

// The module's calls, or null with the reason in problem.
const TKeyringCalls* KeyringCalls(std::string& problem) {
  const TLoadedKeyring& keyring = LoadedKeyring();
  if (keyring.Calls == nullptr) problem = keyring.Problem;
  return keyring.Calls;
}

}  // namespace

TKeyringRead ReadKeyringSecret(const std::string& key) {
  TKeyringRead unreachable;
  if (const TKeyringCalls* calls = KeyringCalls(unreachable.Problem)) return calls->Read(key);
  return unreachable;
}

TKeyringStatus WriteKeyringSecret(const std::string& key, const std::string& secret, std::string& problem) {
  if (const TKeyringCalls* calls = KeyringCalls(problem)) return calls->Write(key, secret, problem);
  return TKeyringStatus::Unreachable;
}

TKeyringStatus DeleteKeyringSecret(const std::string& key, std::string& problem) {
  if (const TKeyringCalls* calls = KeyringCalls(problem)) return calls->Delete(key, problem);
  return TKeyringStatus::Unreachable;
}
