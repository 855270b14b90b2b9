// What an open archive holds for each of its entries: the test after a run of
// a hundred thousand files opens one as large.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <string>

#include "restore/Restore.h"
#include "support/ManyEntriesZip.h"
#include "support/TempDir.h"

namespace {

std::size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// The heap's share of a string of that length: its bytes and the ending
// zero, the chunk's header, in 16-byte steps.
std::size_t HeapOfText(std::size_t length) { return (length + 1 + 8 + 15) / 16 * 16; }

TEST(ArchiveFootprintTest, AnOpenZipArchiveHoldsEachNameOnceAndNoSpareRoom) {
  constexpr int kEntries = 20000;
  const testsupport::TempDir folder;
  const std::string path = folder / "many.zip";
  testsupport::WriteManyEntriesZip(path, kEntries);

  const std::size_t before = HeapInUse();
  const TRestore archive(path);
  const std::size_t held = HeapInUse() - before;

  ASSERT_EQ(archive.Items().size(), static_cast<std::size_t>(kEntries));
  std::size_t longest = 0;
  for (const TArchiveItem& item : archive.Items()) longest = std::max(longest, item.Name.size());
  // The item with its name, which is also its stored and its display name,
  // and where its data lies (two sizes and an offset, four smaller fields);
  // nothing for the refusals of an archive whose entries may all be read.
  constexpr std::size_t kPlace = 32;
  const std::size_t perEntry = sizeof(TArchiveItem) + kPlace + HeapOfText(longest);
  // The archive's path, its volumes and the like, once.
  constexpr std::size_t kOnce = 64 * 1024;
  EXPECT_LE(held, perEntry * kEntries + kOnce) << held / kEntries << " bytes an entry, not " << perEntry;
}

}  // namespace
