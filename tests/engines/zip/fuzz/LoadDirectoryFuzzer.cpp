/*
 * A libFuzzer entry point that feeds each input to the directory readers.
 */
#include "ZipFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ReadArchiveBytes(data, size);
  return 0;
}
