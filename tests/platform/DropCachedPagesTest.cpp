/*
 * Checks that DropCachedPages leaves no page of a just-written file in the system's cache, and
 * that it fails for a missing file. Resident pages are counted by mapping the file and asking
 * mincore.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <linux/magic.h>
#include <vector>

#include "platform/DropCachedPages.h"
#include "support/RandomBytes.h"
#include "support/TempDir.h"

namespace {

// Pages of the file that the system holds in its cache.
std::size_t CachedPages(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  const off_t size = lseek(fd, 0, SEEK_END);
  void* map = mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_SHARED, fd, 0);
  const long pageSize = sysconf(_SC_PAGESIZE);
  // One byte per page, rounded up: a 4 MiB file with 4096-byte pages needs 1024 entries.
  std::vector<unsigned char> resident(static_cast<std::size_t>((size + pageSize - 1) / pageSize));
  mincore(map, static_cast<std::size_t>(size), resident.data());
  munmap(map, static_cast<std::size_t>(size));
  close(fd);
  std::size_t cached = 0;
  // Only the lowest bit of each byte tells whether that page is resident.
  for (const unsigned char page : resident) cached += page & 1;
  return cached;
}

TEST(DropCachedPages, AFileJustWrittenIsReadFromTheDiskAfterwards) {
  testsupport::TempDir dir;
  const std::string path = dir / "archive.zip";
  testsupport::WriteFile(path, testsupport::RandomBytes(4 << 20));
  struct statfs facts {};
  ASSERT_EQ(statfs(path.c_str(), &facts), 0);
  // tmpfs keeps files only in memory, and a file showing no cached pages right after writing has
  // nothing to drop, so the test is skipped there.
  if (facts.f_type == TMPFS_MAGIC || CachedPages(path) == 0) GTEST_SKIP() << "the file system keeps no cache to drop";

  ASSERT_TRUE(platform::DropCachedPages(path));
  EXPECT_EQ(CachedPages(path), 0u);
  EXPECT_FALSE(platform::DropCachedPages(dir / "missing.zip"));
}

}  // namespace
