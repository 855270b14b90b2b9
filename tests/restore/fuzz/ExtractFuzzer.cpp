/*
 * Hands every fuzzer input to the archive extraction check, always returning 0.
 */
#include "RestoreFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ExtractArchiveBytes(data, size);
  return 0;
}
