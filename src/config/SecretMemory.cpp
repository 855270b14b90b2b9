#include "config/SecretMemory.h"

#include <sys/prctl.h>
#include <sys/resource.h>

#include <cstring>

void WipeBytes(void* data, std::size_t size) {
  if (data != nullptr && size > 0) explicit_bzero(data, size);
}

void WipeText(std::string& text) {
  WipeBytes(text.data(), text.capacity());
  text.clear();
}

void KeepSecretsOutOfCoreFiles() {
  // Both: a core pattern that pipes to a handler ignores the size limit, and
  // a non-dumpable process is dumped by no handler and cannot be traced.
  const rlimit none{0, 0};
  setrlimit(RLIMIT_CORE, &none);
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}
