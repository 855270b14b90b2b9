#include <gtest/gtest.h>

#include <ctime>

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
    const TListLine parsed = ParseFtpListLine(c.line, now);
    ASSERT_EQ(parsed.Kind, TListLineKind::Item) << c.line;
    const TRemoteItem* item = &parsed.Item;
    EXPECT_EQ(item->Kind, c.kind) << c.line;
    EXPECT_EQ(item->Name, c.name) << c.line;
    EXPECT_EQ(item->Size, c.size) << c.line;
    EXPECT_DOUBLE_EQ(item->Modified, c.modified) << c.line;
    EXPECT_EQ(item->Owner, c.owner) << c.line;
    EXPECT_EQ(item->Rights, c.rights) << c.line;
  }
}

TEST(FtpListing, LinesThatNameNoItemAndLinesNotUnderstood) {
  const TDateTime now = At(2024, 3, 10);
  const struct {
    const char* line;
    TListLineKind kind;
  } cases[] = {
      {"", TListLineKind::Nothing},
      {"total 48", TListLineKind::Nothing},
      {"-rw-r--r-- 1 a b 12 Foo 09 14:30 x", TListLineKind::NotUnderstood},
      {"-rw-r--r-- 1 a b 12 Mar 09 14:30", TListLineKind::NotUnderstood},
      {"02-30-24  02:30PM  12 feb30.txt", TListLineKind::NotUnderstood},
      {"13:00 nothing", TListLineKind::NotUnderstood},
      {"-rw-r--r-- 1 a b 12 Mar 09 25:30 x", TListLineKind::NotUnderstood},
      // A link whose name is all arrow (found by fuzzing).
      {"lrwxrwxrwx 1 root root 11 Mar 01 10:00  -> target", TListLineKind::NotUnderstood},
      // Day first, and a month in the server's language: said, not guessed.
      {"-rw-r--r-- 1 a b 12 09 Mar 14:30 dayfirst.txt", TListLineKind::NotUnderstood},
      {"-rw-r--r-- 1 a b 12 \xd0\xbc\xd0\xb0\xd1\x80 09 14:30 localized.txt", TListLineKind::NotUnderstood},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseFtpListLine(c.line, now).Kind, c.kind) << c.line;
}

TEST(FtpListing, IsoDatesOfLsAreRead) {
  const TListLine parsed = ParseFtpListLine("-rw-r--r-- 1 alice staff 77 2023-11-05 07:08 iso name.txt", At(2024, 3, 10));
  ASSERT_EQ(parsed.Kind, TListLineKind::Item);
  EXPECT_EQ(parsed.Item.Name, "iso name.txt");
  EXPECT_EQ(parsed.Item.Size, 77u);
  EXPECT_DOUBLE_EQ(parsed.Item.Modified, At(2023, 11, 5, 7, 8));
}

TEST(FtpListing, MachineListingLines) {
  const TDateTime now = At(2024, 3, 10);
  // The listing's times are UTC.
  std::tm utc{};
  utc.tm_year = 2021 - 1900;
  utc.tm_mon = 0;
  utc.tm_mday = 2;
  utc.tm_hour = 3;
  utc.tm_min = 4;
  utc.tm_sec = 6;
  const TDateTime modified = platform::FromUnixTime(timegm(&utc));
  const struct {
    const char* line;
    TListLineKind kind;
    TRemoteItemKind itemKind;
    const char* name;
    std::uint64_t size;
    TDateTime modified;
    const char* rights;
  } cases[] = {
      {"type=file;size=12;modify=20210102030406; a; b.txt\r\n", TListLineKind::Item, TRemoteItemKind::File,
       "a; b.txt", 12, modified, ""},
      {"Type=DIR;Modify=20210102030406.123;UNIX.mode=0750; sub", TListLineKind::Item, TRemoteItemKind::Folder, "sub",
       0, modified, "drwxr-x---"},
      {"type=OS.unix=slink:/etc/x;size=5; link", TListLineKind::Item, TRemoteItemKind::Link, "link", 5, now, ""},
      {"type=OS.unix=fifo; pipe", TListLineKind::Item, TRemoteItemKind::Other, "pipe", 0, now, ""},
      // No kind and no time: a file that is fetched every time.
      {"size=3;unix.mode=0644; .hidden", TListLineKind::Item, TRemoteItemKind::Unknown, ".hidden", 3, now,
       "rw-r--r--"},
      {"type=cdir; /srv", TListLineKind::Nothing, {}, "", 0, 0, ""},
      {"type=pdir; ..", TListLineKind::Nothing, {}, "", 0, 0, ""},
      {"", TListLineKind::Nothing, {}, "", 0, 0, ""},
      {"type=file;size=12;", TListLineKind::NotUnderstood, {}, "", 0, 0, ""},
      {"type=file;size=twelve; x", TListLineKind::NotUnderstood, {}, "", 0, 0, ""},
      {"type=file;modify=20211332000000; x", TListLineKind::NotUnderstood, {}, "", 0, 0, ""},
      {"type=file;junk; x", TListLineKind::NotUnderstood, {}, "", 0, 0, ""},
      {"type=file; ", TListLineKind::NotUnderstood, {}, "", 0, 0, ""},
  };
  for (const auto& c : cases) {
    const TListLine parsed = ParseMlsdLine(c.line, now);
    ASSERT_EQ(parsed.Kind, c.kind) << c.line;
    if (c.kind != TListLineKind::Item) continue;
    EXPECT_EQ(parsed.Item.Kind, c.itemKind) << c.line;
    EXPECT_EQ(parsed.Item.Name, c.name) << c.line;
    EXPECT_EQ(parsed.Item.Size, c.size) << c.line;
    EXPECT_DOUBLE_EQ(parsed.Item.Modified, c.modified) << c.line;
    EXPECT_EQ(parsed.Item.Rights, c.rights) << c.line;
  }
}

TEST(FtpListing, TheReaderTakesLinesInAnyPiecesWithinItsLimits) {
  const TDateTime now = At(2024, 3, 10);
  const std::string text = "type=file;size=1; one\r\ntype=file;size=2; two\nnonsense\r\n" + std::string(9000, 'x') +
                           "\r\ntype=file;size=3; three";
  // Byte by byte as well as at once: a line split over pieces is one line.
  for (const std::size_t piece : {std::size_t{1}, text.size()}) {
    TRemoteListing listing;
    TFtpListingReader reader(TFtpListingFormat::Mlsd, listing, now);
    for (std::size_t at = 0; at < text.size(); at += piece) ASSERT_TRUE(reader.Feed(text.substr(at, piece)));
    reader.Finish();
    ASSERT_EQ(listing.Items.size(), 3u) << piece;
    EXPECT_EQ(listing.Items[2].Name, "three");
    EXPECT_EQ(listing.NotUnderstoodCount(), 2u);
    EXPECT_EQ(listing.NotUnderstood()[0], "nonsense");
    EXPECT_EQ(listing.NotUnderstood()[1], std::string(200, 'x'));  // shown cut short
    EXPECT_TRUE(listing.CutShort().empty());
  }

  TRemoteListing fewEntries(TListingLimits{2, 1000});
  TFtpListingReader entries(TFtpListingFormat::Mlsd, fewEntries, now);
  EXPECT_FALSE(entries.Feed("type=file; a\ntype=file; b\ntype=file; c\ntype=file; d\n"));
  EXPECT_EQ(fewEntries.Items.size(), 2u);
  EXPECT_EQ(fewEntries.CutShort(), "after 2 entries");

  TRemoteListing fewBytes(TListingLimits{100, 30});
  TFtpListingReader bytes(TFtpListingFormat::List, fewBytes, now);
  EXPECT_TRUE(bytes.Feed("total 0\r\n"));
  EXPECT_FALSE(bytes.Feed("-rw-r--r-- 1 a b 12 Mar 09 14:30 x\r\n"));
  EXPECT_EQ(fewBytes.CutShort(), "after 30 bytes");
}
