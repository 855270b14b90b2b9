/*
 * Tests encrypted archive runs from packing through reading back. A parameterized round trip packs
 * the same sources as 7z and zip at levels 0, 6 and 9, then reads the archive back two ways: with
 * the outside 7z tool given the right and a wrong password, and with the program's own EXTRACT
 * verb given a password file. The refusal test checks that a run without a usable password makes
 * no archive and leaves older archives untouched. The lookup tests check what the run does while
 * the password callback is still running.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "config/ArchivePassword.h"
#include "restore/RestoreCommandLine.h"
#include "runs/ArchiverFixture.h"
#include "support/RandomBytes.h"

using testing::HasSubstr;
using testing::Not;
using testsupport::ReadFile;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::WriteFile;

namespace {

namespace fs = std::filesystem;

// Holds a space, an ampersand and double quotes, so it only comes through intact if every shell
// quote and argument path keeps them; the log check below makes sure it is never written out.
constexpr const char* kPassword = "Tr0ub4dor &3 \"x\"";
constexpr const char* kSecretName = "secret-plans.txt";

// Sources every row packs: text, incompressible data, an empty file, a
// sub-folder and a name that must not be seen without the password.
void MakeSources(const std::string& source) {
  WriteFile(source + kSecretName, std::string(5000, 's'));
  WriteFile(source + "random.bin", testsupport::RandomBytes(300000, 7));
  WriteFile(source + "empty.txt", "");
  WriteFile(source + "deep/inner.txt", "inner");
}

void ExpectSameFiles(const std::string& source, const std::string& restored) {
  for (const char* name : {kSecretName, "random.bin", "empty.txt", "deep/inner.txt"}) {
    // relative_path drops the root, so the absolute source path is rebuilt under restored; for
    // example source "/t/src/" becomes restored + "t/src/random.bin".
    const std::string copy = restored + fs::path(source + name).relative_path().string();
    ASSERT_TRUE(fs::exists(copy)) << copy;
    EXPECT_EQ(ReadFile(copy), ReadFile(source + name)) << name;
  }
}

struct TVerb {
  int exitCode = -1;
  std::string out;
  std::string err;
};

TVerb RunVerb(const std::vector<std::string>& arguments) {
  std::ostringstream out;
  std::ostringstream err;
  // An empty result becomes -1, the same value TVerb holds by default, so a verb that gives no
  // exit code fails the exit-code checks.
  const int exitCode = RunRestoreCommand(arguments, out, err, TPasswordSources{}).value_or(-1);
  return {exitCode, out.str(), err.str()};
}

std::string PasswordFile(const std::string& path, const std::string& password) {
  WriteFile(path, password + "\n");
  // Owner-only permissions; the refusal test shows that a 0644 password file is named in the
  // refusal instead of being used.
  chmod(path.c_str(), 0600);
  return path;
}

// One row per format and shape; a format joins with one line.
struct TRoundTrip {
  int type;
  int level;
  bool namesHidden;  // a reader without the password sees no name
  const char* extension;
};

class EncryptedRunTest : public ArchiverFixture, public testing::WithParamInterface<TRoundTrip> {
 protected:
  EncryptedRunTest() {
    // The lambda captures this and reads the password member each time it is called, so a test may
    // change password after construction.
    options.ArchivePassword = [this](const ArchiverSettings&) { return password; };
  }
  TArchivePassword password{kPassword, {}};
};

TEST_P(EncryptedRunTest, ReadersWithThePasswordGetEveryByteAndOthersNothing) {
  const TRoundTrip row = GetParam();
  MakeSources(source);
  TArchiver& archiver = Archiver();
  archiver.Sources = {source + "*/*.*"};
  archiver.Settings.ArchiverType = row.type;
  archiver.Settings.CompressionLevel = row.level;
  archiver.Settings.EncryptArchives = true;
  archiver.Start();
  archiver.RunArchive("comment");
  const std::string archivePath = archive + "Data01" + row.extension;
  ASSERT_EQ(archiver.LastRun().Outcome(), TRunOutcome::Archived) << ReadLog("Data01.log");
  // The four are the text file, the random data, the empty file and the nested file; the empty
  // file and the sub-folder must also be counted as tested.
  EXPECT_THAT(ReadLog("Data01.log"), HasSubstr("Archive tested: 4 files passed\r\n"));
  EXPECT_THAT(ReadLog("Data01.log"), Not(HasSubstr(kPassword)));

  const std::string quoted = ShellQuote(archivePath);
  // Only the 7z rows hide names; without a password the listing must fail and the raw archive
  // bytes must not hold the secret name. Stdin from /dev/null makes a password prompt read end of
  // file instead of waiting.
  if (row.namesHidden) {
    const auto listed = RunCommand("7z l " + quoted + " </dev/null 2>&1");
    EXPECT_NE(listed.exitCode, 0);
    EXPECT_THAT(listed.output, Not(HasSubstr(kSecretName)));
    EXPECT_THAT(ReadFile(archivePath), Not(HasSubstr(kSecretName)));
  }
  // The trailing slash matters because ExpectSameFiles builds paths by plain string concatenation.
  const std::string byTool = dir / "by-7z/";
  const auto extracted = RunCommand("7z x -y " + ShellQuote(std::string("-p") + kPassword) + " -o" +
                                    ShellQuote(byTool) + " " + quoted + " 2>&1");
  ASSERT_EQ(extracted.exitCode, 0) << extracted.output;
  ExpectSameFiles(source, byTool);
  const auto wrong = RunCommand("7z t -pwrong " + quoted + " </dev/null 2>&1");
  EXPECT_NE(wrong.exitCode, 0) << wrong.output;

  const std::string passwordFile = PasswordFile(dir / "pass", kPassword);
  const std::string byProgram = dir / "by-program/";
  const TVerb restored = RunVerb({"EXTRACT", archivePath, byProgram, "--password-file", passwordFile});
  EXPECT_EQ(restored.exitCode, 0) << restored.err;
  ExpectSameFiles(source, byProgram);

  const std::string refused = dir / "refused/";
  const TVerb wrongVerb = RunVerb({"EXTRACT", archivePath, refused, "--password-file", PasswordFile(dir / "wrong", "wrong")});
  // A wrong password must give exit code 1, exactly one line on stderr, and either no output
  // folder or an empty one.
  EXPECT_EQ(wrongVerb.exitCode, 1);
  EXPECT_EQ(std::count(wrongVerb.err.begin(), wrongVerb.err.end(), '\n'), 1) << wrongVerb.err;
  EXPECT_THAT(wrongVerb.err, HasSubstr("password is wrong"));
  EXPECT_FALSE(fs::exists(refused) && !fs::is_empty(refused));
}

INSTANTIATE_TEST_SUITE_P(Formats, EncryptedRunTest,
                         testing::Values(TRoundTrip{kArchiverSevenZip, 0, true, ".7z"},
                                         TRoundTrip{kArchiverSevenZip, 6, true, ".7z"},
                                         TRoundTrip{kArchiverSevenZip, 9, true, ".7z"},
                                         TRoundTrip{kArchiverZip, 0, false, ".zip"},
                                         TRoundTrip{kArchiverZip, 6, false, ".zip"},
                                         TRoundTrip{kArchiverZip, 9, false, ".zip"}),
                         [](const testing::TestParamInfo<TRoundTrip>& info) {
                           // Produces test names such as ZipLevel6 and SevenZipLevel9.
                           return std::string(info.param.type == kArchiverZip ? "Zip" : "SevenZip") + "Level" +
                                  std::to_string(info.param.level);
                         });

class EncryptedRunRefusalTest : public ArchiverFixture {};

// Without a password the run makes no archive, deletes nothing to make room
// and says what to do; a password file others can read is named.
TEST_F(EncryptedRunRefusalTest, NoArchiveWithoutAPasswordThatOnlyTheOwnerCanRead) {
  WriteFile(source + "a.txt", "a");
  const std::string openFile = dir / "open.pass";
  WriteFile(openFile, "pw\n");
  chmod(openFile.c_str(), 0644);
  // Owner-only yet empty; the refusal is expected to say "is empty".
  const std::string ownFile = PasswordFile(dir / "own.pass", "");
  struct TCase {
    std::string file;
    std::string named;
  };
  // There are three rows: a file others can read, an empty file, and no file at all, which falls
  // through to the keyring.
  for (const TCase& row : {TCase{openFile, "open.pass"}, TCase{ownFile, "is empty"}, TCase{"", "keyring"}}) {
    SCOPED_TRACE(row.file);
    Remake();
    options.ArchivePassword = [](const ArchiverSettings& settings) {
      // Without a file, a keyring the test cannot reach.
      if (settings.ArchivePasswordFile.empty()) return TArchivePassword{std::nullopt, "the keyring cannot be used"};
      return LookUpArchivePassword(settings, "/nonexistent/");
    };
    TArchiver& archiver = Archiver();
    archiver.Settings.EncryptArchives = true;
    archiver.Settings.ArchivePasswordFile = row.file;
    // With an allowance of 1 MB and two placed archives of 2 << 20 = 2,097,152 bytes each, a
    // rotation would have to delete one. If Data01 is still there, the rotation never ran.
    archiver.Settings.SpaceAllowanceMB = 1;
    PlaceArchive("Data01.zip", now - 2, std::string(2 << 20, 'z'));
    PlaceArchive("Data02.zip", now - 1, std::string(2 << 20, 'z'));
    archiver.Start();
    archiver.RunArchive("c");
    EXPECT_EQ(archiver.LastRun().Outcome(), TRunOutcome::NoArchive);
    EXPECT_THAT(archiver.LastRun().OutcomeText(), HasSubstr(row.named));
    // This fixed wording must be in the outcome text whichever row caused the refusal.
    EXPECT_THAT(archiver.LastRun().OutcomeText(), HasSubstr("Файл с паролата"));
    EXPECT_TRUE(fs::exists(archive + "Data01.zip"));  // the rotation did not run
    EXPECT_FALSE(fs::exists(archive + "Data03.zip"));
  }
}

}  // namespace

namespace {

class EncryptedRunLookupTest : public ArchiverFixture {};

// The window works while the keyring is asked: meanwhile the run counts as
// running, so no second run starts and the settings dialog stays shut.
TEST_F(EncryptedRunLookupTest, TheRunCountsAsRunningWhileItsPasswordIsLookedUp) {
  WriteFile(source + "a.txt", "a");
  // Both flags start as the opposite of what the test expects, so a callback that is never called
  // fails both checks.
  bool runningDuringLookup = false;
  bool secondRunStarted = true;
  options.ArchivePassword = [&](const ArchiverSettings&) {
    runningDuringLookup = Archiver().Running();
    // This asks for a second run from inside the lookup. It must return false while the first run
    // is still under way.
    secondRunStarted = Archiver().RunArchive("a second run");
    return TArchivePassword{kPassword, {}};
  };
  TArchiver& archiver = Archiver();
  archiver.Settings.EncryptArchives = true;
  archiver.Start();
  ASSERT_TRUE(archiver.RunArchive("c"));
  EXPECT_TRUE(runningDuringLookup);
  EXPECT_FALSE(secondRunStarted);
  EXPECT_EQ(archiver.LastRun().Outcome(), TRunOutcome::Archived);
  EXPECT_FALSE(archiver.Running());
  // There is no Data02, so the nested request made no archive of its own.
  EXPECT_FALSE(fs::exists(archive + "Data02.zip"));
}

// The program told to end while the keyring was asked: the run ends before
// it deletes or writes anything.
TEST_F(EncryptedRunLookupTest, AProgramEndingWhileThePasswordIsLookedUpMakesNoArchive) {
  WriteFile(source + "a.txt", "a");
  options.ArchivePassword = [&](const ArchiverSettings&) {
    // The program is told to end from inside the lookup. Afterwards the archive folder must be
    // completely empty, without even a log.
    Archiver().EndProgram();
    return TArchivePassword{kPassword, {}};
  };
  TArchiver& archiver = Archiver();
  archiver.Settings.EncryptArchives = true;
  archiver.Start();
  archiver.RunArchive("c");
  EXPECT_EQ(archiver.LastRun().Outcome(), TRunOutcome::NoArchive);
  EXPECT_FALSE(archiver.Running());
  EXPECT_TRUE(fs::is_empty(archive));
}

}  // namespace
