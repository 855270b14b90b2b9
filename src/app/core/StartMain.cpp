// The start program: `nolt2 START` hands its process over to it.
#include <cstdio>
#include <string>
#include <vector>

#include "app/core/StartVerb.h"
#include "platform/CaseInsensitive.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.empty() || platform::ToUpperAscii(arguments.front()) != "START") {
    std::fprintf(stderr, "nolt2-start: make an archive with: nolt2 START\n");
    return 1;
  }
  return RunStartVerb(argc, argv, arguments);
}
