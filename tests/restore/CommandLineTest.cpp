/*
 * Runs the program's verbs LIST, TEST and EXTRACT through RunVerb on archives built here, then
 * checks exit codes and printed text. Names holding line ends, tabs and escape sequences must come
 * out escaped on every stream. Volumes of a Zip or 7z set that are missing or cut short must be
 * named and count as damage, and damaged or greedy 7z headers must end in an error. The tests
 * expect 0 for a whole archive, 2 where entries or volumes are damaged or lost, and 1 where the
 * archive is refused as a whole. Each test builds in its own TempDir, so no state is shared.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "RestoreTestTools.h"
#include "engines/zip/ZipWriter.h"
#include "restore/RestoreCommandLine.h"
#include "support/RandomBytes.h"

using testing::HasSubstr;
using testing::Not;
using testsupport::ReadFile;
using testsupport::ShellQuote;
using testsupport::WriteFile;

namespace {

namespace fs = std::filesystem;

using restoretest::RunVerb;
using restoretest::TVerbResult;

// No byte that a terminal acts on, but the line ends and LIST's tabs.
void ExpectNoControlCharacter(const std::string& printed) {
  // Bytes from 0x20 up pass except DEL (0x7F); below 0x20 only newline and tab pass. Bytes from
  // 0x80 up pass, so a C1 control written as UTF-8, such as U+009B (C2 9B), is not caught here and
  // is checked as escaped text instead.
  for (const char c : printed) {
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(byte >= 0x20 ? byte != 0x7F : c == '\n' || c == '\t') << "byte " << int{byte} << " in\n" << printed;
  }
}

TEST(CommandLineNamesTest, NamesAreEscapedSoThatNoneForgesALineOrReachesTheTerminal) {
  testsupport::TempDir dir;
  const std::string archive = dir / "a.zip";
  // Printed raw, this name would end its line and start another that imitates a size, a date and a
  // path.
  const std::string forged = "innocent.txt\n999999\t2020-01-01 00:00:00\tetc/passwd";
  // ESC sequences that would recolour a terminal, then a carriage return that would move the
  // cursor back over the line.
  const std::string coloured = "\x1b[31mred\x1b[0m\r.txt";
  // Each entry is written as name|kind|content; the second is stored uncompressed so its sixteen
  // A's lie in the archive verbatim and can be found and flipped below.
  restoretest::MakeZipWithPython(archive, {forged + "|file|x", coloured + "|stored|AAAAAAAAAAAAAAAA",
                                           "back\\slash \xc2\x9b C1|file|y"});
  std::string bytes = ReadFile(archive);
  // Flips the lowest bit of the first A, so that only this entry's CRC no longer matches its data.
  bytes[bytes.find("AAAAAAAA")] ^= 0x01;
  WriteFile(archive, bytes);

  const TVerbResult listed = RunVerb({"LIST", archive});
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 3) << listed.out;
  EXPECT_THAT(listed.out, HasSubstr("\tinnocent.txt\\n999999\\t2020-01-01 00:00:00\\tetc/passwd\n"));
  EXPECT_THAT(listed.out, HasSubstr("\t\\x1b[31mred\\x1b[0m\\r.txt\n"));
  EXPECT_THAT(listed.out, HasSubstr("\tback\\\\slash \\u009b C1\n"));

  const TVerbResult tested = RunVerb({"TEST", archive});
  EXPECT_EQ(tested.exitCode, 2);
  // The CRC error names the damaged entry in the same escaped form.
  EXPECT_THAT(tested.err, HasSubstr("\\x1b[31mred\\x1b[0m\\r.txt: CRC error"));

  // The damaged entry makes EXTRACT exit with 2, while the forged name is printed escaped yet its
  // file is written under its real name, newline and tabs included.
  const TVerbResult extracted = RunVerb({"EXTRACT", archive, dir / "out"});
  EXPECT_EQ(extracted.exitCode, 2);
  EXPECT_THAT(extracted.out, HasSubstr("innocent.txt\\n999999\\t2020-01-01 00:00:00\\tetc/passwd\n"));
  EXPECT_EQ(ReadFile(dir / ("out/" + forged)), "x");
  // Every stream of every verb is checked, error output too.
  for (const TVerbResult* result : {&listed, &tested, &extracted}) {
    ExpectNoControlCharacter(result->out);
    ExpectNoControlCharacter(result->err);
  }
}

// A set of three volumes from this program's writer: Data01.z01, Data01.z02
// and Data01.zip.
std::string MakeZipSet(const testsupport::TempDir& dir) {
  TZipWriter writer;
  // Six files of 30000 random bytes, seeded by their index and stored with PackLevel 0: 180000
  // bytes outgrow two 65536-byte volumes, so the set needs a third.
  for (int i = 0; i < 6; ++i) {
    const std::string path = dir / ("src/f" + std::to_string(i));
    WriteFile(path, testsupport::RandomBytes(30000, static_cast<unsigned>(i)));
    writer.FilesList.push_back(path);
  }
  writer.SetZipName(dir / "Data01.zip");
  writer.PackLevel = 0;
  writer.MultiZipInfo = {mmBlocks, 65536, 65536, 0};
  EXPECT_EQ(writer.BuildArchive(), 6);
  // The .z02 part existing confirms the set reached three parts, with the .zip last.
  EXPECT_TRUE(fs::exists(dir / "Data01.z02"));
  return dir / "Data01.zip";
}

TEST(CommandLineVolumesTest, AMissingOrCutShortVolumeOfAZipSetIsNamedAndCountsAsDamage) {
  testsupport::TempDir dir;
  const std::string archive = MakeZipSet(dir);
  const std::string middle = dir / "Data01.z02";
  const std::string whole = ReadFile(middle);

  // Cuts the middle volume to 20000 bytes, so entries whose data lay in its tail lose it.
  fs::resize_file(middle, 20000);
  for (const char* verb : {"LIST", "TEST"}) {
    SCOPED_TRACE(verb);
    const TVerbResult result = RunVerb({verb, archive});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_THAT(result.err, HasSubstr("the volume " + middle + " is cut short"));
    // The loss must be laid to the short volume, not misread as one entry's data overlapping
    // another's.
    EXPECT_THAT(result.err, Not(HasSubstr("inside another entry's data")));
    // The entry whose data it lost says so too.
    if (std::string(verb) == "TEST") {
      EXPECT_THAT(result.err, HasSubstr(middle + ", which is cut short"));
    }
  }

  // Then the volume is removed outright, which both verbs must report as missing.
  fs::remove(middle);
  for (const char* verb : {"LIST", "TEST"}) {
    SCOPED_TRACE(verb);
    const TVerbResult result = RunVerb({verb, archive});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_THAT(result.err, HasSubstr("the volume " + middle + " is missing"));
  }

  // With its bytes back the same set tests whole and prints one summary line, so the errors above
  // came from that volume alone.
  WriteFile(middle, whole);
  const TVerbResult tested = RunVerb({"TEST", archive});
  EXPECT_EQ(tested.exitCode, 0) << tested.err;
  EXPECT_EQ(tested.out, archive + ": 6 files OK\n");
}

// Mutants of a 7z archive's header (one bit at a time, its CRC made right
// again so that the library reads on) that 7-Zip's own tool finds damaged are
// never passed off as whole: LIST and TEST end with an error.
TEST(CommandLineSevenZipTest, HeaderDamageThatTheLibraryFindsIsNeverPassedOffAsWhole) {
  testsupport::TempDir dir;
  // Three random files and a small text, so the header lists several entries.
  for (int i = 0; i < 3; ++i) WriteFile(dir / ("src/f" + std::to_string(i)), testsupport::RandomBytes(3000, 7u + i));
  WriteFile(dir / "src/t.txt", "hello");
  // -mhc=off leaves the header uncompressed, so each flipped bit changes a header field directly.
  const auto made = testsupport::RunCommand("cd " + ShellQuote(dir / "src") + " && 7z a -bd -mhc=off " +
                                            ShellQuote(dir / "a.7z") + " .");
  ASSERT_EQ(made.exitCode, 0) << made.output;
  // Each mutant that 7z t calls damaged is kept as mutant-N.7z.
  const auto mutants = restoretest::Python(R"(
import os, struct, subprocess, sys, zlib
source = sys.argv[1]
data = bytearray(open(source, 'rb').read())
offset, size = struct.unpack('<QQ', data[12:28])
start = 32 + offset
for position in range(start, start + size):
    for bit in (0x01, 0x80):
        mutant = bytearray(data)
        mutant[position] ^= bit
        struct.pack_into('<I', mutant, 28, zlib.crc32(mutant[start:start + size]))
        struct.pack_into('<I', mutant, 8, zlib.crc32(mutant[12:32]))
        target = os.path.join(os.path.dirname(source), 'mutant-%d-%d.7z' % (position, bit))
        open(target, 'wb').write(mutant)
        tested = subprocess.run(['7z', 't', target], capture_output=True, text=True).stdout
        if 'Headers Error' in tested or 'Unsupported feature' in tested:
            print(target)
        else:
            os.remove(target)
)", {dir / "a.7z"});
  // The script reads the next header's offset and size from the start header's bytes 12 to 28, so
  // the header starts 32 bytes past that offset; for each of its bytes it flips bit 0x01 and then
  // 0x80, rewrites the header's CRC at byte 28 and the start header's CRC at byte 8, and keeps a
  // mutant only when 7z t reports a headers error or an unsupported feature.
  ASSERT_EQ(mutants.exitCode, 0) << mutants.output;
  std::istringstream lines(mutants.output);
  int count = 0;
  // Each output line is the path of one kept mutant, and both LIST and TEST must exit non-zero on
  // it.
  for (std::string mutant; std::getline(lines, mutant); ++count) {
    for (const char* verb : {"LIST", "TEST"}) {
      const TVerbResult result = RunVerb({verb, mutant});
      EXPECT_NE(result.exitCode, 0) << verb << " " << mutant << "\n" << result.out << result.err;
    }
  }
  // At least 21 mutants, so the test cannot pass with nothing to check.
  EXPECT_GT(count, 20);
}

}  // namespace

namespace {

// As 7-Zip's own tool does, a missing volume of a 7z set is named, in the
// middle of the set and at its end.
TEST(CommandLineSevenZipTest, AMissingVolumeOfASetIsNamed) {
  testsupport::TempDir dir;
  // Three random files of 40000 bytes, stored by -mx=0 and split by -v50k: 120000 bytes over
  // 51200-byte volumes make three, as the next two asserts confirm.
  for (int i = 0; i < 3; ++i) WriteFile(dir / ("src/r" + std::to_string(i)), testsupport::RandomBytes(40000, 3u + i));
  const auto made = testsupport::RunCommand("cd " + ShellQuote(dir / "src") + " && 7z a -bd -mx=0 -v50k " +
                                            ShellQuote(dir / "a.7z") + " .");
  ASSERT_EQ(made.exitCode, 0) << made.output;
  ASSERT_TRUE(fs::exists(dir / "a.7z.003"));
  ASSERT_FALSE(fs::exists(dir / "a.7z.004"));
  // First the middle volume goes, then the last, each put back before the next round, so every
  // round has one gap.
  for (const char* missing : {"a.7z.002", "a.7z.003"}) {
    SCOPED_TRACE(missing);
    const std::string volume = dir / missing;
    const std::string bytes = ReadFile(volume);
    fs::remove(volume);
    const TVerbResult tested = RunVerb({"TEST", dir / "a.7z.001"});
    EXPECT_NE(tested.exitCode, 0);
    EXPECT_THAT(tested.err, HasSubstr("the volume " + volume + " is missing"));
    WriteFile(volume, bytes);
  }
  // With every volume back the set tests whole, so each failure came from its gap alone.
  EXPECT_EQ(RunVerb({"TEST", dir / "a.7z.001"}).exitCode, 0);
}

}  // namespace

namespace {

// The highest the process's address space has reached, in kB.
long PeakVirtualMemory() {
  // Returns the number after the seven-character VmPeak label, which std::stol reads past its
  // spaces up to " kB"; 0 if the line is absent.
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmPeak:")) return std::stol(line.substr(7));
  }
  return 0;
}

// A compressed header of a few bytes that announces 8 GiB, which the library
// would allocate before reading it: refused first, with the reason.
TEST(CommandLineSevenZipTest, AHeaderThatAsksForGigabytesIsRefusedBeforeTheLibraryTakesThem) {
  // A stored input kept under the regressions folder of RESTORE_FUZZ_INPUTS.
  const std::string archive = std::string(RESTORE_FUZZ_INPUTS) + "/regressions/7z-header-asking-for-8-GiB";
  const long before = PeakVirtualMemory();
  const TVerbResult listed = RunVerb({"LIST", archive});
  EXPECT_EQ(listed.exitCode, 1);
  EXPECT_THAT(listed.err, HasSubstr("its header asks for 8589938688 bytes of memory to be read, more than the "
                                    "1073741824 this program allows"));
  // VmPeak is in kB, so 1L << 20 allows 1 GiB of growth, far below the 8 GiB the header asks for.
  EXPECT_LT(PeakVirtualMemory() - before, 1L << 20);
}

}  // namespace
