/*
 * Builds password-protected 7z archives with the program's TSevenZip engine and runs LIST, TEST
 * and EXTRACT on them. The fixture writes two sources, a repetitive text and random noise; Make
 * packs them into one archive or a volume set, and PasswordFile writes a password file with a
 * chosen mode. The tests cover reading the password from a file in any argument position, asking
 * other sources in turn when no file is given, refusing a missing, wrong or empty password or a
 * group-readable file in a single line, and failing on damaged encrypted data.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "engines/sevenzip/SevenZip.h"
#include "restore/RestoreCommandLine.h"
#include "restore/RestoreError.h"
#include "RestoreTestTools.h"
#include "support/RandomBytes.h"
#include "support/TempDir.h"

using testing::HasSubstr;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

namespace fs = std::filesystem;

using restoretest::RunVerb;
using TVerb = restoretest::TVerbResult;

class EncryptedArchiveTest : public ::testing::Test {
 protected:
  // gtest builds the fixture anew for each test, so every test gets fresh sources in its own
  // TempDir.
  EncryptedArchiveTest() {
    WriteFile(source_ + "hidden-name.txt", std::string(4000, 'h'));
    WriteFile(source_ + "noise.bin", testsupport::RandomBytes(60000, 11));
  }

  // A 7z archive of the sources; names enciphered unless said otherwise.
  std::string Make(const std::string& name, std::uint64_t volumeSize = 0, bool encryptNames = true) {
    TSevenZip engine;
    engine.SZFileName = dir_ / name;
    engine.Files = {source_ + "hidden-name.txt", source_ + "noise.bin"};
    engine.Password = "right one";
    engine.AddOptions = encryptNames ? AddEncryptFilename : 0;
    engine.LZMACompressStrength = 0;  // the data stays where a flipped byte can reach it
    engine.VolumeSize = volumeSize;
    EXPECT_EQ(engine.Add(), 0);
    // A volume set is handed over by its .001 part.
    return volumeSize == 0 ? engine.SZFileName : engine.SZFileName + ".001";
  }

  std::string PasswordFile(const std::string& password, mode_t mode = 0600) {
    // The counter gives each password file of a test its own name.
    const std::string path = dir_ / ("pass-" + std::to_string(++files_));
    // The password is followed by CRLF and a second line, so reading must take the first line
    // only, without its CR, for "right one" to open the archive.
    WriteFile(path, password + "\r\nsecond line\n");
    // The mode is set after writing, so a file can be made readable by its group (0640) for the
    // refusal case.
    chmod(path.c_str(), mode);
    return path;
  }

  testsupport::TempDir dir_;
  std::string source_ = dir_ / "src/";
  int files_ = 0;
};

TEST_F(EncryptedArchiveTest, EachVerbOpensASingleArchiveOrAVolumeSetWithThePasswordFile) {
  // 0 makes one archive; with 20000 the 60000 random bytes alone outgrow a volume, so the second
  // round yields a set of several parts.
  for (const std::uint64_t volumeSize : {std::uint64_t{0}, std::uint64_t{20000}}) {
    SCOPED_TRACE(volumeSize);
    const std::string archive = Make("set" + std::to_string(volumeSize) + ".7z", volumeSize);
    const std::string password = PasswordFile("right one");
    // The password-file option is placed after, before and after the destination in the three
    // calls, so its position must not matter.
    const TVerb listed = RunVerb({"LIST", archive, "--password-file", password});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    // The name shows only once names are deciphered, since Make enciphers them.
    EXPECT_THAT(listed.out, HasSubstr("hidden-name.txt"));
    const TVerb tested = RunVerb({"TEST", "--password-file", password, archive});
    EXPECT_EQ(tested.exitCode, 0) << tested.err;
    EXPECT_THAT(tested.out, HasSubstr("2 files OK"));
    const std::string out = dir_ / ("out" + std::to_string(volumeSize) + "/");
    const TVerb extracted = RunVerb({"EXTRACT", archive, out, "--password-file", password});
    EXPECT_EQ(extracted.exitCode, 0) << extracted.err;
    // The source's whole path is kept below out, without its leading slash, so the file is
    // compared at that place.
    EXPECT_EQ(ReadFile(out + fs::path(source_).relative_path().string() + "noise.bin"), ReadFile(source_ + "noise.bin"));
  }
}

// Without the password: the sources are asked once, in order; with none, or
// with a wrong one, one line says what to do and nothing is written.
TEST_F(EncryptedArchiveTest, AMissingOrWrongPasswordIsOneLineAndWritesNothing) {
  const std::string archive = Make("a.7z");
  std::vector<std::string> asked;
  const TPasswordSources sources{[&](const std::string&) -> std::optional<std::string> {
                                   asked.push_back("terminal");
                                   return std::nullopt;
                                 },
                                 [&]() -> std::optional<std::string> {
                                   asked.push_back("keyring");
                                   return "right one";
                                 }};
  // TEST without a password file gets nothing from the first source and the right password from
  // the second.
  const TVerb fromKeyring = RunVerb({"TEST", archive}, sources);
  EXPECT_EQ(fromKeyring.exitCode, 0) << fromKeyring.err;
  EXPECT_EQ(asked, (std::vector<std::string>{"terminal", "keyring"}));

  // The arguments of one refused run and the text its one error line must contain.
  struct TCase {
    std::vector<std::string> arguments;
    std::string said;
  };
  const std::string out = dir_ / "out/";
  const std::string openFile = PasswordFile("right one", 0640);
  // Without a password file EXTRACT and LIST point to --password-file; a wrong password says so; a
  // group-readable file is named by its path; an empty first line is refused as empty.
  for (const TCase& row : {
           TCase{{"EXTRACT", archive, out}, "--password-file"},
           TCase{{"LIST", archive}, "--password-file"},
           TCase{{"EXTRACT", archive, out, "--password-file", PasswordFile("wrong")}, "password is wrong"},
           TCase{{"EXTRACT", archive, out, "--password-file", openFile}, openFile},
           TCase{{"EXTRACT", archive, out, "--password-file", PasswordFile("")}, "is empty"},
       }) {
    // The last argument tells the rows apart in the trace.
    SCOPED_TRACE(row.arguments.back());
    const TVerb refused = RunVerb(row.arguments);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_THAT(refused.err, HasSubstr(row.said));
    // One newline in all the error output: the whole refusal is a single line.
    EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
    EXPECT_FALSE(fs::exists(out));
  }
}

// A damaged byte of encrypted data is found by TEST and never restored as good.
TEST_F(EncryptedArchiveTest, ADamagedEncryptedEntryFailsTheTest) {
  // Enciphered and plain names, so both kinds of header are covered.
  for (const bool encryptNames : {true, false}) {
    SCOPED_TRACE(encryptNames);
    const std::string archive = Make(encryptNames ? "named.7z" : "plain-names.7z", 0, encryptNames);
    std::string bytes = ReadFile(archive);
    // The middle byte lies in the packed data, since compression strength 0 keeps the 60000 random
    // bytes at full size.
    bytes[bytes.size() / 2] ^= 0x20;
    WriteFile(archive, bytes);
    const std::string password = PasswordFile("right one");
    const TVerb tested = RunVerb({"TEST", archive, "--password-file", password});
    EXPECT_EQ(tested.exitCode, 2) << tested.out << tested.err;
    EXPECT_THAT(tested.out, HasSubstr("failed"));
    const std::string out = dir_ / (encryptNames ? "named/" : "plain/");
    const TVerb extracted = RunVerb({"EXTRACT", archive, out, "--password-file", password});
    EXPECT_EQ(extracted.exitCode, 2);
    // The damaged file must not be left at all, neither partly written nor unchecked.
    EXPECT_FALSE(fs::exists(out + fs::path(source_).relative_path().string() + "noise.bin"));
  }
}

}  // namespace
