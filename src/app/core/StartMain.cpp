// The start program: `nolt2 START` and `nolt2 OFFSITE` hand their process
// over to it.
#include <malloc.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/core/OffsiteVerb.h"
#include "app/core/StartVerb.h"
#include "platform/CaseInsensitive.h"

// Large blocks (the packers' mebibyte buffers) are mapped for themselves and
// given back when freed. With the C library's moving threshold they settle
// in the packing threads' arenas, which keep the freed pages: that cost a ZIP
// run about a tenth of its peak memory.
constexpr int kOwnMappingBytes = 128 * 1024;

int main(int argc, char** argv) {
  mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const std::string verb = arguments.empty() ? std::string() : platform::ToUpperAscii(arguments.front());
  if (verb == "START") return RunStartVerb(argc, argv, arguments);
  if (verb == "OFFSITE") return RunOffsiteVerb(argc, argv, arguments);
  std::fprintf(stderr, "nolt2-start: make an archive with: nolt2 START\n");
  return 1;
}
