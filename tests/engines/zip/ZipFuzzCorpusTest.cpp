#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/ZipFuzzTarget.h"
#include "support/TempDir.h"

// The fuzz targets over their seed corpus and every input one of them once
// failed on, so that findings stay fixed in the normal build.
TEST(ZipFuzzInputs, EveryCorpusAndRegressionInputReadsAndCommitsWithoutFault) {
  int inputs = 0;
  for (const char* folder : {"corpus", "regressions"}) {
    for (const auto& entry : std::filesystem::directory_iterator(std::string(ZIP_FUZZ_INPUTS) + "/" + folder)) {
      const std::string bytes = testsupport::ReadFile(entry.path().string());
      SCOPED_TRACE(entry.path().string());
      const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
      ReadArchiveBytes(data, bytes.size());
      CommitCommentIntoArchiveBytes(data, bytes.size());
      ++inputs;
    }
  }
  EXPECT_GT(inputs, 5);
}
