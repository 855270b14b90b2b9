#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/ZipFuzzTarget.h"
#include "support/TempDir.h"

// The fuzz target over its seed corpus and every input it once failed on, so
// that findings stay fixed in the normal build.
TEST(ZipFuzzInputs, EveryCorpusAndRegressionInputReadsWithoutFault) {
  int inputs = 0;
  for (const char* folder : {"corpus", "regressions"}) {
    for (const auto& entry : std::filesystem::directory_iterator(std::string(ZIP_FUZZ_INPUTS) + "/" + folder)) {
      const std::string bytes = testsupport::ReadFile(entry.path().string());
      SCOPED_TRACE(entry.path().string());
      ReadArchiveBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
      ++inputs;
    }
  }
  EXPECT_GT(inputs, 5);
}
