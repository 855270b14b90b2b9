#include <gtest/gtest.h>

#include "platform/DateTime.h"
#include "remote/FtpListing.h"

namespace {

TDateTime At(int year, int month, int day, int hour = 0, int minute = 0) {
  return platform::EncodeDateTime({year, month, day, hour, minute, 0, 0});
}

}  // namespace

TEST(FtpListing, UnixAndMsDosLines) {
  const TDateTime now = At(2024, 3, 10, 12, 0);
  const struct {
    const char* line;
    TRemoteItemKind kind;
    const char* name;
    std::uint64_t size;
    TDateTime modified;
    const char* owner;
    const char* rights;
  } cases[] = {
      {"-rw-r--r--   1 alice    staff        1234 Mar 09 14:30 notes.txt", TRemoteItemKind::File, "notes.txt", 1234,
       At(2024, 3, 9, 14, 30), "alice", "rw-r--r--"},
      // A date after now without a year is last year's.
      {"-rw-r--r--   1 alice    staff        1234 Dec 24 08:05 old.txt", TRemoteItemKind::File, "old.txt", 1234,
       At(2023, 12, 24, 8, 5), "alice", "rw-r--r--"},
      {"drwxr-x---   2 bob      bob          4096 Jan  5  2021 two  spaces ", TRemoteItemKind::Folder,
       "two  spaces ", 4096, At(2021, 1, 5), "bob", "rwxr-x---"},
      {"lrwxrwxrwx   1 root     root           11 Mar 01 10:00 link -> target", TRemoteItemKind::Link, "link", 11,
       At(2024, 3, 1, 10, 0), "root", "rwxrwxrwx"},
      // No group column; sizes past 4 GiB.
      {"-rw-------   1 carol 6000000000 Feb 29 23:59 big.iso", TRemoteItemKind::File, "big.iso", 6000000000ULL,
       At(2024, 2, 29, 23, 59), "carol", "rw-------"},
      {"crw-rw----   1 root     tty       4,   0 Mar 01 10:00 tty0", TRemoteItemKind::Other, "tty0", 0,
       At(2024, 3, 1, 10, 0), "root", "rw-rw----"},
      {"03-09-24  02:30PM       <DIR>          Program Files", TRemoteItemKind::Folder, "Program Files", 0,
       At(2024, 3, 9, 14, 30), "", ""},
      {"12-31-99  12:05AM              1048576 Y2K.DAT", TRemoteItemKind::File, "Y2K.DAT", 1048576,
       At(1999, 12, 31, 0, 5), "", ""},
      {"01-02-2023  17:45                  42 answer.txt\r\n", TRemoteItemKind::File, "answer.txt", 42,
       At(2023, 1, 2, 17, 45), "", ""},
  };
  for (const auto& c : cases) {
    const auto item = ParseFtpListLine(c.line, now);
    ASSERT_TRUE(item.has_value()) << c.line;
    EXPECT_EQ(item->Kind, c.kind) << c.line;
    EXPECT_EQ(item->Name, c.name) << c.line;
    EXPECT_EQ(item->Size, c.size) << c.line;
    EXPECT_DOUBLE_EQ(item->Modified, c.modified) << c.line;
    EXPECT_EQ(item->Owner, c.owner) << c.line;
    EXPECT_EQ(item->Rights, c.rights) << c.line;
  }
}

TEST(FtpListing, LinesThatNameNoItem) {
  const TDateTime now = At(2024, 3, 10);
  for (const char* line : {"", "total 48", "-rw-r--r-- 1 a b 12 Foo 09 14:30 x", "-rw-r--r-- 1 a b 12 Mar 09 14:30",
                           "02-30-24  02:30PM  12 feb30.txt", "13:00 nothing", "-rw-r--r-- 1 a b 12 Mar 09 25:30 x"}) {
    EXPECT_FALSE(ParseFtpListLine(line, now).has_value()) << line;
  }
}
