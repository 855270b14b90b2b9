/*
 * Tests how TSevenZip loads its library from a list of candidate paths: a list with no usable
 * candidate throws, and the first candidate that loads is used.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engines/sevenzip/SevenZip.h"
#include "support/TempDir.h"

using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

TEST(SevenZipLibrary, AnUnusableLibraryGivesTheLoadErrorAndNoCrash) {
  TempDir dir;
  WriteFile(dir / "7z.so", "not a library");
  const std::vector<std::vector<std::string>> unusable = {
      {},
      {dir / "missing/7z.so"},
      {dir / "7z.so"},
      {"libz.so.1"},  // a real library without CreateObject
  };
  for (const auto& candidates : unusable) {
    try {
      TSevenZip engine(candidates);
      ADD_FAILURE() << "loaded " << (candidates.empty() ? "nothing" : candidates.front());
    } catch (const ESevenZipException& error) {
      // Every kind of failure gives the same message, including an empty list, a missing file and
      // a file that is not a library.
      EXPECT_STREQ(error.what(), "Could not load CreateObject function from 7za.dll\r\nPerhaps 7za.dll not found");
    }
  }
}

TEST(SevenZipLibrary, TakesTheFirstCandidateThatWorks) {
  TempDir dir;
  WriteFile(dir / "7z.so", "not a library");
  // The first candidate is not a library, so the engine must go on to the second.
  TSevenZip engine({dir / "7z.so", "/usr/lib/p7zip/7z.so"});
  engine.SZFileName = dir / "none.7z";
  // -1 for a missing archive shows that the engine was built and can run List.
  EXPECT_EQ(engine.List(), -1);
}

}  // namespace
