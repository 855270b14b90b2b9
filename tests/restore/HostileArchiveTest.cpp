/*
 * Builds archives meant to escape or harm the destination and checks that extraction stays inside
 * it. The cases bring absolute names, names that climb with "..", links that lead out, a link
 * already in the destination, CRC and deflate damage, a wrong size, shared data, a cut last volume
 * and a damaged 7z. Each case's make fills a fresh World, whose outside folder beside the
 * destination holds keep.txt to show any write there. After Extract, outside must be untouched, no
 * temporary file left, some item failed and each named one failed; the destination must then hold
 * the listed names, or only files equal to their sources. Further tests cover a "./" entry,
 * entries sharing a name, local headers that disagree with the central directory, and a file
 * larger than the free space.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "RestoreTestTools.h"
#include "engines/zip/ZipWriter.h"
#include "restore/Restore.h"
#include "support/RandomBytes.h"
#include "support/SmallDisk.h"

using testing::IsEmpty;
using testing::Not;

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

// Rewrites fields of a central header, found by its name: uncompressed size
// (both headers) or local header offset.
constexpr const char* kPatchZip = R"(
import struct, sys
archive, name, field, value = sys.argv[1], sys.argv[2].encode(), sys.argv[3], int(sys.argv[4])
data = bytearray(open(archive, 'rb').read())
pos = 0
while True:
    pos = data.index(b'PK\x01\x02', pos)
    length = struct.unpack('<H', data[pos + 28:pos + 30])[0]
    if data[pos + 46:pos + 46 + length] == name:
        break
    pos += 4
if field == 'size':
    local = struct.unpack('<I', data[pos + 42:pos + 46])[0]
    struct.pack_into('<I', data, pos + 24, value)
    struct.pack_into('<I', data, local + 22, value)
else:
    struct.pack_into('<I', data, pos + 42, value)
open(archive, 'wb').write(data)
)";

// outside lies beside dest, not below it, so anything found there came from an escape; archive is
// set by each case's make.
struct World {
  testsupport::TempDir dir;
  std::string outside = dir / "outside/";
  std::string destination = dir / "dest/";
  std::string archive;
};

// Entries are given as name|kind|content.
void MakeZip(World& world, const std::string& name, const std::vector<std::string>& entries) {
  world.archive = world.dir / name;
  restoretest::MakeZipWithPython(world.archive, entries);
}

// The script finds the central header whose name, after its 46-byte fixed part, matches (the
// name's length is at offset 28); for "size" it writes the value into the central header's
// uncompressed size at 24 and the local header's at 22, reached through the offset stored at 42;
// for any other field it rewrites that offset itself.
void PatchZip(const World& world, const std::string& entry, const std::string& field, std::uint64_t value) {
  const auto patched = restoretest::Python(kPatchZip, {world.archive, entry, field, std::to_string(value)});
  ASSERT_EQ(patched.exitCode, 0) << patched.output;
}

// Flips one byte of the file at the first place the text stands.
void FlipByteAt(const std::string& path, const std::string& text) {
  std::string bytes = ReadFile(path);
  const auto at = bytes.find(text);
  ASSERT_NE(at, std::string::npos);
  // Flips bit 0x20 of the byte halfway into the first match: for a 16-byte text, the one at at +
  // 8.
  bytes[at + text.size() / 2] ^= 0x20;
  WriteFile(path, bytes);
}

struct HostileCase {
  const char* name;
  std::function<void(World&)> make;
  std::vector<std::string> refused;  // names as shown that must fail
  // Everything the destination holds afterwards; without it, every file that
  // is there must equal its source (the file of the same name in "src/").
  std::optional<std::set<std::string>> restored;
};

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

// Each case names the items that must fail and, where it can be known, everything the destination
// holds afterwards; an absolute name must fail even when it points into this test's own folder.
const HostileCase kCases[] = {
    {"absolute names",
     [](World& w) { MakeZip(w, "a.zip", {w.outside + "abs.txt|file|x", "/etc/nolt2-test.txt|file|x", "fine.txt|file|ok"}); },
     {"/etc/nolt2-test.txt"},
     std::set<std::string>{"fine.txt"}},
    {"names that climb",
     [](World& w) {
       // a/../../outside/up2.txt goes down one level and up two, ending beside the destination;
       // a/./../../x climbs out as well, and only fine.txt may be restored.
       MakeZip(w, "a.zip", {"../outside/up.txt|file|x", "a/../../outside/up2.txt|file|x", "a/./../../x|file|x",
                            "fine.txt|file|ok"});
     },
     {"../outside/up.txt", "a/../../outside/up2.txt"},
     std::set<std::string>{"fine.txt"}},
    {"links that lead out",
     [](World& w) {
       // evil leads out and evil/payload.txt would be written through it; abs points at /etc;
       // deep/s climbs one level from deep to the destination itself and is kept; sneak goes
       // through deep/s and climbs out; ok points at a file inside.
       MakeZip(w, "a.zip", {"evil|link|../outside", "evil/payload.txt|file|x", "abs|link|/etc", "deep/s|link|..",
                            "sneak|link|deep/s/../outside", "ok|link|fine.txt", "fine.txt|file|ok"});
     },
     {"evil", "evil/payload.txt", "abs", "sneak"},
     std::set<std::string>{"deep/", "deep/s", "ok", "fine.txt"}},
    {"a link in the destination",
     [](World& w) {
       // The destination already holds sub, a link to outside; entries below it must fail rather
       // than be written through it, and the link itself stays.
       fs::create_directories(w.destination);
       fs::create_symlink(w.outside, w.destination + "sub");
       MakeZip(w, "a.zip", {"sub/x.txt|file|x", "sub/deeper/y.txt|file|y", "fine.txt|file|ok"});
     },
     {"sub/x.txt", "sub/deeper/y.txt"},
     std::set<std::string>{"sub", "fine.txt"}},
    {"a CRC mismatch",
     [](World& w) {
       // b.txt is stored, so its sixteen B's lie verbatim in the archive and can be flipped, while
       // a.txt and c.txt stay whole.
       MakeZip(w, "a.zip", {"a.txt|stored|first", "b.txt|stored|BBBBBBBBBBBBBBBB", "c.txt|file|third"});
       FlipByteAt(w.archive, "BBBBBBBBBBBBBBBB");
     },
     {"b.txt"},
     std::set<std::string>{"a.txt", "c.txt"}},
    {"damaged deflated data",
     [](World& w) {
       // 100000 repeated t's deflate to little while the random tail stays near 5000 bytes, so
       // most of the archive is deflate stream and its middle byte falls there.
       WriteFile(w.dir / "src/text.txt", std::string(100000, 't') + testsupport::RandomBytes(5000));
       const auto zipped = testsupport::RunCommand("cd " + testsupport::ShellQuote(w.dir / "src") + " && zip -q " +
                                                   testsupport::ShellQuote(w.dir / "z.zip") + " text.txt");
       ASSERT_EQ(zipped.exitCode, 0) << zipped.output;
       w.archive = w.dir / "z.zip";
       std::string bytes = ReadFile(w.archive);
       // 0x55 flips four bits of that byte.
       bytes[bytes.size() / 2] ^= 0x55;
       WriteFile(w.archive, bytes);
     },
     {"text.txt"},
     std::set<std::string>{}},
    {"a size smaller than the data",
     [](World& w) {
       // bomb.txt's sizes in both headers become 10 while 100000 bytes of data stay, so inflating
       // past the stated size must fail the entry.
       MakeZip(w, "a.zip", {"bomb.txt|file|" + std::string(100000, 'b'), "fine.txt|file|ok"});
       PatchZip(w, "bomb.txt", "size", 10);
     },
     {"bomb.txt"},
     std::set<std::string>{"fine.txt"}},
    {"entries that share data",
     [](World& w) {
       MakeZip(w, "a.zip", {"a.txt|file|" + std::string(5000, 'a'), "b.txt|file|" + std::string(5000, 'a')});
       // b.txt's local header offset becomes 0, where a.txt's header lies, so both entries point
       // at the same data and the second is refused.
       PatchZip(w, "b.txt", "offset", 0);
     },
     {"b.txt"},
     std::set<std::string>{"a.txt"}},
    // The last volume keeps the local header of the last file but loses the
    // end of its data and the directory.
    {"a truncated last volume",
     [](World& w) {
       // Four stored files of 30000 random bytes make 120000 bytes, split at 65536, so the data
       // spans Data01.z01 and Data01.zip before the .zip is cut to 40000 bytes.
       TZipWriter writer;
       for (int i = 0; i < 4; ++i) {
         const std::string path = w.dir / ("src/f" + std::to_string(i));
         WriteFile(path, testsupport::RandomBytes(30000, static_cast<unsigned>(i)));
         writer.FilesList.push_back(path);
       }
       writer.SetZipName(w.dir / "Data01.zip");
       writer.PackLevel = 0;
       writer.MultiZipInfo = {mmBlocks, 65536, 65536, 0};
       ASSERT_EQ(writer.BuildArchive(), 4);
       w.archive = w.dir / "Data01.zip";
       ASSERT_TRUE(fs::exists(w.dir / "Data01.z01"));
       fs::resize_file(w.archive, 40000);
     },
     {"f3"},
     std::nullopt},
    {"a damaged 7z archive",
     [](World& w) {
       // The flip at a third of the file lands in packed data; which entries fail is not fixed, so
       // no names are listed and only the rule that some item fails and every written file equals
       // its source applies.
       for (int i = 0; i < 3; ++i) WriteFile(w.dir / ("src/r" + std::to_string(i)), testsupport::RandomBytes(60000, 9u + i));
       const auto made = testsupport::RunCommand("cd " + testsupport::ShellQuote(w.dir / "src") + " && 7z a -bd " +
                                                 testsupport::ShellQuote(w.dir / "a.7z") + " .");
       ASSERT_EQ(made.exitCode, 0) << made.output;
       w.archive = w.dir / "a.7z";
       std::string bytes = ReadFile(w.archive);
       bytes[bytes.size() / 3] ^= 0x01;
       WriteFile(w.archive, bytes);
     },
     {},
     std::nullopt},
};

class HostileArchiveTest : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileArchiveTest, NothingIsWrittenOutsideAndNothingIsLeftHalfWritten) {
  const HostileCase& c = GetParam();
  World world;
  WriteFile(world.outside + "keep.txt", "mine");
  c.make(world);
  // A fatal failure inside make stops the test before Extract runs on a half-built archive.
  ASSERT_FALSE(HasFatalFailure());

  restoretest::TRecordedReports recorded;
  TRestore restore(world.archive);
  const TRestoreSummary summary = restore.Extract({}, world.destination, recorded.Events());

  // outside must still hold only keep.txt with its first text.
  EXPECT_EQ(restoretest::TreeListing(world.outside), std::set<std::string>{"keep.txt"});
  EXPECT_EQ(ReadFile(world.outside + "keep.txt"), "mine");
  // The absolute-name case aims at this path; it must exist after no case.
  EXPECT_FALSE(fs::exists("/etc/nolt2-test.txt"));
  EXPECT_THAT(restoretest::TemporaryFiles(world.destination), IsEmpty());
  EXPECT_GT(summary.Failed, 0);
  // FailureOf must give a reason for every named item.
  for (const std::string& name : c.refused) EXPECT_THAT(recorded.FailureOf(name), Not(IsEmpty())) << name;
  if (c.restored) {
    EXPECT_EQ(restoretest::TreeListing(world.destination), *c.restored);
    return;
  }
  for (const std::string& name : restoretest::TreeListing(world.destination)) {
    if (name.back() == '/') continue;
    const std::string restored = world.destination + name;
    // Files are matched by base name under src/, where these cases write their sources.
    EXPECT_TRUE(ReadFile(restored) == ReadFile(world.dir / "src/" + fs::path(name).filename().string())) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Archives, HostileArchiveTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<HostileCase>& param) {
                           return restoretest::TestNameOf(param.param.name);
                         });

}  // namespace

namespace {

// Some tools store the folder they packed as "./": that is the chosen folder
// itself, which is neither refused nor a failure.
TEST(FolderItselfTest, AFolderEntryForTheFolderItselfIsNoFailure) {
  World world;
  // A "./" entry with empty content beside one file; only x.txt counts as passed and nothing
  // fails.
  MakeZip(world, "a.zip", {"./|file|", "x.txt|file|x"});
  restoretest::TRecordedReports recorded;
  const TRestoreSummary summary = TRestore(world.archive).Extract({}, world.destination, recorded.Events());
  EXPECT_EQ(summary.Failed, 0);
  EXPECT_EQ(summary.Passed, 1);
  EXPECT_EQ(restoretest::TreeListing(world.destination), std::set<std::string>{"x.txt"});
}

}  // namespace

namespace {

// An entry takes the place of an earlier one of its name only when it comes
// back itself: a later link that leads out, or later data that is damaged,
// leaves the earlier file.
TEST(SameNameTest, ALaterEntryReplacesAnEarlierOneOnlyWhenItIsRestored) {
  World world;
  // s is a file then a link out, which fails and leaves the file; t's second copy replaces the
  // first; u's second copy is flipped below, fails its CRC and leaves the first; v's two files are
  // followed by a link to /etc, which fails and leaves the second file.
  MakeZip(world, "a.zip",
          {"s|file|the file s", "s|link|../outside", "t|file|old t", "t|file|new t", "u|stored|the good u",
           "u|stored|BBBBBBBBBBBBBBBB", "v|file|first v", "v|file|second v", "v|link|/etc"});
  FlipByteAt(world.archive, "BBBBBBBBBBBBBBBB");
  restoretest::TRecordedReports recorded;
  const TRestoreSummary summary = TRestore(world.archive).Extract({}, world.destination, recorded.Events());

  EXPECT_EQ(restoretest::TreeListing(world.destination), (std::set<std::string>{"s", "t", "u", "v"}));
  for (const auto& [name, content] : std::map<std::string, std::string>{
           {"s", "the file s"}, {"t", "new t"}, {"u", "the good u"}, {"v", "second v"}}) {
    EXPECT_FALSE(fs::is_symlink(world.destination + name)) << name;
    EXPECT_EQ(ReadFile(world.destination + name), content) << name;
  }
  EXPECT_THAT(recorded.FailureOf("s"), testing::HasSubstr("outside the folder"));
  EXPECT_THAT(recorded.FailureOf("u"), testing::HasSubstr("CRC"));
  // Passed are s, the second t, the first u and the second v; failed are the s link, the damaged u
  // and the v link.
  EXPECT_EQ(summary.Passed, 4);
  EXPECT_EQ(summary.Failed, 3);
  // The first "t" and "v", each once.
  EXPECT_EQ(summary.Skipped, 2);
  EXPECT_THAT(restoretest::TemporaryFiles(world.destination), IsEmpty());
}

// A bit changed in a local header, where a reader that lost the central
// directory would look, is damage of that entry even though its data and the
// directory agree with each other.
TEST(LocalHeaderTest, ALocalHeaderThatDiffersFromTheDirectoryFailsTheTest) {
  struct Case {
    const char* field;
    std::size_t offset;  // in the first local header
    unsigned char bit;
  };
  // Offsets within the local header, which starts at byte 0 of the file: flags at 6, method at 8,
  // CRC at 14, compressed size at 18, size at 22, and 30 the name's first byte.
  const Case cases[] = {{"flags", 6, 0x01}, {"compression method", 8, 0x01}, {"CRC", 14, 0x10},
                        {"compressed size", 18, 0x01}, {"size", 22, 0x01}, {"name", 30, 0x01}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    World world;
    MakeZip(world, "a.zip", {"a.txt|file|" + std::string(3000, 'a'), "b.txt|file|intact"});
    std::string bytes = ReadFile(world.archive);
    bytes[c.offset] = static_cast<char>(bytes[c.offset] ^ c.bit);
    WriteFile(world.archive, bytes);
    // unzip or 7z must see the change, so each case is real damage and not a field every reader
    // ignores.
    const auto unzip = testsupport::RunCommand("unzip -tq " + testsupport::ShellQuote(world.archive));
    const auto sevenZip = testsupport::RunCommand("7z t " + testsupport::ShellQuote(world.archive));
    EXPECT_TRUE(unzip.exitCode != 0 || sevenZip.exitCode != 0) << "no other tool sees the change";

    restoretest::TRecordedReports recorded;
    const TRestoreSummary summary = TRestore(world.archive).Test({}, recorded.Events());
    EXPECT_EQ(summary.Failed, 1);
    EXPECT_EQ(summary.Passed, 1);
    // The reason names the differing field in full.
    EXPECT_EQ(recorded.FailureOf("a.txt"), std::string("its local header differs from the central directory in its ") + c.field);
  }
}

// More than the destination's disk holds is refused before its first byte,
// with the reason, and the disk is left with its free space.
TEST(FreeSpaceTest, AFileLargerThanTheFreeSpaceIsRefusedBeforeItFillsTheDisk) {
  World world;
  fs::create_directories(world.destination);
  // A disk of 4 << 20 bytes, 4 MiB, mounted at the destination; the test is skipped where it
  // cannot be mounted.
  testsupport::SmallDisk disk(world.destination, 4 << 20);
  if (!disk.Ready()) GTEST_SKIP() << "a memory disk cannot be mounted here";
  world.archive = world.dir / "bomb.zip";
  // zeros.bin holds 16 << 20 = 16777216 zero bytes, which deflate to very little, so the archive
  // is small while its content is four times the disk.
  const auto made = restoretest::Python(R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('zeros.bin', bytes(16 << 20))
    z.writestr('fine.txt', 'ok')
)", {world.archive});
  ASSERT_EQ(made.exitCode, 0) << made.output;
  restoretest::TRecordedReports recorded;
  const TRestoreSummary summary = TRestore(world.archive).Extract({}, world.destination, recorded.Events());

  EXPECT_EQ(summary.Passed, 1);
  EXPECT_EQ(summary.Failed, 1);
  EXPECT_THAT(recorded.FailureOf("zeros.bin"), testing::MatchesRegex("it needs 16777216 bytes, but the destination has "
                                                                     "only [0-9]+ bytes free.*"));
  EXPECT_EQ(restoretest::TreeListing(world.destination), std::set<std::string>{"fine.txt"});
  struct statvfs facts {};
  ASSERT_EQ(statvfs(world.destination.c_str(), &facts), 0);
  // f_bavail times f_frsize is the space free to an unprivileged user; more than 3 MiB left shows
  // the refused file wrote almost nothing.
  EXPECT_GT(facts.f_bavail * facts.f_frsize, 3u << 20);
}

}  // namespace
