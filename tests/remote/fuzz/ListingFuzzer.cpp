/*
 * Entry point through which libFuzzer hands every input to ReadListingBytes.
 */
#include "ListingFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ReadListingBytes(data, size);
  return 0;
}
