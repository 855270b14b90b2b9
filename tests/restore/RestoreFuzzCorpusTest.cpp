#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/RestoreFuzzTarget.h"
#include "support/TempDir.h"

// The extraction fuzz target over its seed corpus and every input it once
// failed on, so that findings stay fixed in the normal build.
TEST(RestoreFuzzInputs, EveryCorpusAndRegressionInputExtractsWithoutFault) {
  int inputs = 0;
  for (const char* folder : {"corpus", "regressions"}) {
    for (const auto& entry : std::filesystem::directory_iterator(std::string(RESTORE_FUZZ_INPUTS) + "/" + folder)) {
      if (entry.path().filename() == ".keep") continue;
      const std::string bytes = testsupport::ReadFile(entry.path().string());
      SCOPED_TRACE(entry.path().string());
      ExtractArchiveBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
      ++inputs;
    }
  }
  EXPECT_GT(inputs, 5);
}
