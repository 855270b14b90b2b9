#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/ListingFuzzTarget.h"
#include "support/TempDir.h"

// The listing fuzz target over its seed corpus and every input it once
// failed on, so that findings stay fixed in the normal build.
TEST(ListingFuzzInputs, EveryCorpusAndRegressionInputReadsWithoutFault) {
  int inputs = 0;
  for (const char* folder : {"corpus", "regressions"}) {
    for (const auto& entry : std::filesystem::directory_iterator(std::string(LISTING_FUZZ_INPUTS) + "/" + folder)) {
      if (entry.path().filename().string().starts_with(".")) continue;
      const std::string bytes = testsupport::ReadFile(entry.path().string());
      SCOPED_TRACE(entry.path().string());
      ReadListingBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
      ++inputs;
    }
  }
  EXPECT_GE(inputs, 3);
}
