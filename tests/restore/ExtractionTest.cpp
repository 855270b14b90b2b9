/*
 * Checks that archives made by several tools come back file for file. Each case builds the same
 * source tree, packs it with one maker, then one TRestore tests and extracts it, and
 * ExpectRestoredTree compares the result with the source as the case's checks ask. The makers are
 * this program's TZipWriter (compressed, stored and in volumes), zip, Python's zipfile and the 7z
 * tool (solid and in volumes). Further tests cover an archive of more entries than a classic end
 * record counts and an entry whose stored name uses backslashes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>

#include "RestoreTestTools.h"
#include "engines/zip/ZipWriter.h"
#include "restore/Restore.h"

using testing::IsEmpty;
using testsupport::ShellQuote;

namespace {

namespace fs = std::filesystem;

// Every regular file and link below root, as a run lists the files it packs.
std::vector<std::string> SourceFiles(const std::string& root) {
  std::vector<std::string> files;
  for (const std::string& name : restoretest::TreeListing(root)) {
    // TreeListing marks folders with a trailing slash; the other names are kept with root joined
    // back, so the writer gets full paths.
    if (name.back() != '/') files.push_back(root + name);
  }
  return files;
}

// Packs the tree with this program's writer (names keep their whole path)
// and returns the archive's part the restore is given.
std::string PackWithWriter(const std::string& source, const std::string& work, int level, std::uint64_t volume) {
  TZipWriter writer;
  writer.SetZipName(work + "Data01.zip");
  writer.FilesList = SourceFiles(source);
  writer.PackLevel = level;
  // StorePaths keeps each file's whole path in its name, which is why such cases look for the tree
  // below the destination plus the source path.
  writer.StorePaths = true;
  if (volume > 0) writer.MultiZipInfo = {mmBlocks, volume, volume, 0};
  // BuildArchive's result is compared with the number of source files, one entry each.
  EXPECT_EQ(writer.BuildArchive(), static_cast<int>(SourceFiles(source).size()));
  // A set opens from any of its parts.
  return volume > 0 ? work + "Data01.z01" : work + "Data01.zip";
}

std::string RunTool(const std::string& command) {
  // Fails the test on a non-zero exit, naming the command, and returns its output either way.
  const auto made = testsupport::RunCommand(command);
  EXPECT_EQ(made.exitCode, 0) << command << "\n" << made.output;
  return made.output;
}

// Writes folders as entries of their own, walks names in sorted order, stores .bin files
// uncompressed and deflates the rest; large.txt alone goes through a stream with force_zip64, so
// its entry carries Zip64 fields even though it is small.
constexpr const char* kPythonZip = R"(
import os, sys, zipfile
root, archive = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(archive, 'w') as z:
    for folder, dirs, files in os.walk(root):
        dirs.sort()
        relative = os.path.relpath(folder, root)
        if relative != '.':
            z.write(folder, relative)
        for name in sorted(files):
            path = os.path.join(folder, name)
            stored = os.path.normpath(os.path.join(relative, name))
            if name == 'large.txt':
                info = zipfile.ZipInfo.from_file(path, stored)
                info.compress_type = zipfile.ZIP_DEFLATED
                with open(path, 'rb') as data, z.open(info, 'w', force_zip64=True) as entry:
                    entry.write(data.read())
            else:
                kind = zipfile.ZIP_STORED if name.endswith('.bin') else zipfile.ZIP_DEFLATED
                z.write(path, stored, kind)
)";

struct ExtractionCase {
  const char* name;
  bool nonUtf8;  // the maker keeps a name that is not UTF-8
  restoretest::TTreeChecks checks;
  bool wholePaths;  // names keep the source's whole path
  // Builds the archive from the source inside work and returns the path the restore opens.
  std::function<std::string(const std::string& source, const std::string& work)> make;
};

// wholePaths is true only for this program's writer; every other maker runs from inside the source
// folder and stores relative names.
const ExtractionCase kCases[] = {
    // The writer keeps times to the second in the extended timestamp.
    {"this writer, one file", true, {0, true, false, false}, true,
     [](const std::string& source, const std::string& work) { return PackWithWriter(source, work, 6, 0); }},
    {"this writer, stored", true, {0, true, false, false}, true,
     [](const std::string& source, const std::string& work) { return PackWithWriter(source, work, 0, 0); }},
    {"this writer, volumes", true, {0, true, false, false}, true,
     [](const std::string& source, const std::string& work) { return PackWithWriter(source, work, 1, 65536); }},
    {"zip -r -y", true, {0, true, true, true}, false,
     [](const std::string& source, const std::string& work) {
       // -r recurses, -y keeps symbolic links as links, -q keeps it quiet.
       RunTool("cd " + ShellQuote(source) + " && zip -qry " + ShellQuote(work + "made.zip") + " .");
       return work + "made.zip";
     }},
    {"Python zipfile", false, {2, true, false, true}, false,
     [](const std::string& source, const std::string& work) {
       const auto made = restoretest::Python(kPythonZip, {source, work + "python.zip"});
       EXPECT_EQ(made.exitCode, 0) << made.output;
       return work + "python.zip";
     }},
    {"7z a, solid", true, {0, true, true, true}, false,
     [](const std::string& source, const std::string& work) {
       // -snl keeps symbolic links as links and -ms=on packs one solid block, so each file is read
       // through the ones before it.
       RunTool("cd " + ShellQuote(source) + " && 7z a -snl -bd -ms=on " + ShellQuote(work + "made.7z") + " .");
       return work + "made.7z";
     }},
    {"7z a, volumes", true, {0, true, true, true}, false,
     [](const std::string& source, const std::string& work) {
       RunTool("cd " + ShellQuote(source) + " && 7z a -snl -bd -v100k " + ShellQuote(work + "made.7z") + " .");
       // -v100k splits into 100 KiB volumes, and the restore is handed the second, so a set must
       // open from a part other than its first.
       return work + "made.7z.002";
     }},
};

// gtest prints a parameter through PrintTo, so messages show the case's name rather than its
// bytes.
void PrintTo(const ExtractionCase& c, std::ostream* out) { *out << c.name; }

class ExtractionTest : public testing::TestWithParam<ExtractionCase> {};

TEST_P(ExtractionTest, EveryFileComesBackWithItsBytesTimeAndMode) {
  const ExtractionCase& c = GetParam();
  testsupport::TempDir dir;
  const std::string source = dir / "src/";
  restoretest::MakeSourceTree(source, c.nonUtf8);
  fs::create_directories(dir / "work");
  const std::string archive = c.make(source, dir / "work/");
  const std::string destination = dir / "restored/";

  // Test and Extract run on the same TRestore, and Extract must pass as many entries as Test did,
  // with none failed or skipped.
  TRestore restore(archive);
  // Collects the item reports of both runs, each then checked for a failure with its reason.
  restoretest::TRecordedReports recorded;
  const TRestoreSummary tested = restore.Test({}, recorded.Events());
  EXPECT_EQ(tested.Failed, 0);
  const TRestoreSummary summary = restore.Extract({}, destination, recorded.Events());
  EXPECT_EQ(summary.Failed, 0);
  EXPECT_EQ(summary.Skipped, 0);
  EXPECT_EQ(summary.Passed, tested.Passed);
  for (const TItemReport& report : recorded.reports) {
    EXPECT_NE(report.Outcome, TItemOutcome::Failed) << report.Name << ": " << report.Reason;
  }
  // The source path is absolute, so substr(1) drops its leading slash; with whole paths the tree
  // lies below the destination at that path.
  const std::string restored = c.wholePaths ? destination + source.substr(1) : destination;
  restoretest::ExpectRestoredTree(source, restored, c.checks);
  // No temporary file may be left once extraction ends.
  EXPECT_THAT(restoretest::TemporaryFiles(destination), IsEmpty());
}

// Each instance is named from its case's name through TestNameOf.
INSTANTIATE_TEST_SUITE_P(Makers, ExtractionTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ExtractionCase>& param) {
                           return restoretest::TestNameOf(param.param.name);
                         });

}  // namespace

namespace {

// More entries than the end record can count: the count is in the Zip64 end
// record, which the writer adds; every entry tests whole and comes back. The
// entries are hard links to two files, which costs the disk least.
TEST(ExtractionZip64Test, AnArchiveOfMoreThan65535EntriesFromThisWriterComesBackWhole) {
  constexpr int kEntries = 65600;
  constexpr int kLinksPerFile = 60000;  // ext4 allows 65000
  testsupport::TempDir dir;
  for (const char* seed : {"src/seed0", "src/seed1"}) testsupport::WriteFile(dir / seed, "the same bytes in every entry");
  TZipWriter writer;
  for (int i = 0; i < kEntries; ++i) {
    const std::string path = dir / ("src/f" + std::to_string(i));
    // Entry i links to seed i / 60000: f0 to f59999 share seed0 and f60000 to f65599 share seed1,
    // so no file passes ext4's limit on links.
    const std::string seed = dir / ("src/seed" + std::to_string(i / kLinksPerFile));
    ASSERT_EQ(link(seed.c_str(), path.c_str()), 0);
    writer.FilesList.push_back(path);
  }
  writer.SetZipName(dir / "Data01.zip");
  writer.PackLevel = 1;
  ASSERT_EQ(writer.BuildArchive(), kEntries);
  // PK 06 06 is the signature of the Zip64 end of central directory record, so the writer did add
  // it.
  ASSERT_NE(testsupport::ReadFile(dir / "Data01.zip").find("PK\x06\x06"), std::string::npos);

  TRestore restore(dir / "Data01.zip");
  ASSERT_EQ(restore.Items().size(), static_cast<std::size_t>(kEntries));
  // An empty selection tests every entry.
  EXPECT_EQ(restore.Test({}, {}).Passed, kEntries);
  // Only the last two indexes, 65598 and 65599, both past the 65535 a classic count can hold.
  const std::vector<std::size_t> last = {kEntries - 2, kEntries - 1};
  const TRestoreSummary summary = restore.Extract(last, dir / "out", {});
  EXPECT_EQ(summary.Passed, 2);
  // Names are stored bare here, so the two files sit at the top of out.
  EXPECT_EQ(restoretest::TreeListing(dir / "out"), (std::set<std::string>{"f65598", "f65599"}));
  EXPECT_EQ(testsupport::ReadFile(dir / "out/f65599"), "the same bytes in every entry");
}

}  // namespace

namespace {

// Made on DOS, with "\" between folders: the item is named with "/", while
// the reading still finds the stored name in the entry's local header.
TEST(ExtractionDosNameTest, AnEntryStoredWithBackslashesIsReadAndComesBackInItsFolder) {
  testsupport::TempDir dir;
  // create_system 0 marks the entry as made on MS-DOS, whose names use a backslash between folder
  // and file.
  const auto made = restoretest::Python(R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    entry = zipfile.ZipInfo('docs\\notes.txt')
    entry.create_system = 0
    z.writestr(entry, 'written on DOS')
)", {dir / "dos.zip"});
  ASSERT_EQ(made.exitCode, 0) << made.output;

  TRestore restore(dir / "dos.zip");
  ASSERT_EQ(restore.Items().size(), 1u);
  // Both the name and the shown name use "/", and the file lands in a docs folder rather than
  // under a name that holds a backslash.
  EXPECT_EQ(restore.Items()[0].Name, "docs/notes.txt");
  EXPECT_EQ(restore.Items()[0].DisplayName(), "docs/notes.txt");
  EXPECT_EQ(restore.Test({}, {}).Passed, 1);
  EXPECT_EQ(restore.Extract({}, dir / "out", {}).Passed, 1);
  EXPECT_EQ(testsupport::ReadFile(dir / "out/docs/notes.txt"), "written on DOS");
}

}  // namespace
