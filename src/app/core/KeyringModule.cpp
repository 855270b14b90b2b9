// Built as a module of its own (CMakeLists.txt), loaded by LazyKeyring.cpp.
#include "app/core/KeyringModule.h"

extern "C" const TKeyringCalls* NoltKeyringCalls() {
  static constexpr TKeyringCalls kCalls{&ReadKeyringSecret, &WriteKeyringSecret, &DeleteKeyringSecret};
  return &kCalls;
}
