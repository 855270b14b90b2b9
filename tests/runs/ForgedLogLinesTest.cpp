#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <string>

#include "runs/ArchiverFixture.h"
#include "runs/RunLog.h"

namespace {

using testsupport::ReadFile;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::WriteFile;

TEST(RunLog, WritesControlCharactersAsQuestionMarks) {
  testsupport::TempDir dir;
  TRunLog log;
  ASSERT_TRUE(log.Create(dir / "run.log"));
  log.Write("a\r\nb");
  log.WriteLine(" - Ok\x1b\t\x7f");
  log.Close();
  EXPECT_EQ(ReadFile(dir / "run.log"), "a??b - Ok???\r\n");
}

std::string RegexQuoted(const std::string& text) {
  return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

class ForgedLogLinesTest : public ArchiverFixture {};

// Linux names may hold line feeds: a file planted in a source folder must not
// add lines of its own, such as a success for a file that is in no archive.
TEST_F(ForgedLogLinesTest, ANameWithLineBreaksStaysOneLineAndIsStoredAsItIs) {
  const std::string forging = "x\n- Ok\nfake.txt";
  WriteFile(source + forging, "forged");
  ASSERT_EQ(symlink((dir / "nowhere").c_str(), (source + "y\r\nz.txt - 100.0% OK").c_str()), 0);
  for (const int type : {kArchiverZip, kArchiverSevenZip}) {
    SCOPED_TRACE(type);
    Remake();
    TArchiver& archiver = Archiver();
    archiver.Settings.ArchiverType = type;
    archiver.RunArchive("forged");
    const std::string log = ReadFile(archiver.LastRun().LogPath());
    const std::string shown = RegexQuoted(source + "x?- Ok?fake.txt");
    const std::string packedLine = type == kArchiverZip ? shown + " - [0-9]+\\.[0-9]% OK" : shown;
    EXPECT_TRUE(std::regex_search(log, std::regex("\r\n" + packedLine + "\r\n"))) << log;
    EXPECT_NE(log.find("\r\n" + source + "y??z.txt - 100.0% OK - Not found\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("\n- Ok"), std::string::npos) << log;
    EXPECT_EQ(log.find("\nfake.txt"), std::string::npos) << log;
    EXPECT_NE(log.find("Found 1 errors!"), std::string::npos) << log;

    // The archive keeps the real name: a tool nobody here wrote gives the file back under it.
    const std::string out = dir / ("out" + std::to_string(type) + "/");
    const auto extract =
        RunCommand("7z x -y -o" + ShellQuote(out) + " " + ShellQuote(archiver.LastRun().ArchivePath()));
    EXPECT_EQ(ReadFile(out + source.substr(1) + forging), "forged") << extract.output;
  }
}

}  // namespace
