/*
 * Checks how an extraction treats files already at the destination: an answer per file, one answer
 * for all, stopping, nobody to ask, a folder in the way and a name archived twice. SetUp builds a
 * four-entry ZIP and pre-writes three of its files with older bytes. Extract installs an
 * OnExistingFile callback that records each path asked and hands out the given answers in turn,
 * leaving the counts in summary.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "RestoreTestTools.h"
#include "restore/Restore.h"

using testing::ElementsAre;

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

// An archive of four files over a folder that holds three of them already.
class OverwriteTest : public testing::Test {
 protected:
  void SetUp() override {
    restoretest::MakeZipWithPython(archive, {"a.txt|file|new a", "b.txt|file|new b", "c.txt|file|new c",
                                             "d/e.txt|file|new e"});
    // c.txt is left out, so it is written without a question wherever this tree is kept.
    WriteFile(destination + "a.txt", "old a");
    WriteFile(destination + "b.txt", "old b");
    WriteFile(destination + "d/e.txt", "old e");
  }
  // Extracts everything, answering the questions in turn; the paths asked about.
  std::vector<std::string> Extract(std::vector<TOverwriteChoice> answers) {
    std::vector<std::string> asked;
    // Starting from the recorded events keeps OnItem reports flowing into recorded while questions
    // are answered here.
    TRestoreEvents events = recorded.Events();
    events.OnExistingFile = [&](const std::string& path) {
      asked.push_back(path);
      // Answers are used front first, one per question, so a test passes exactly as many answers
      // as the questions it expects.
      const TOverwriteChoice answer = answers.front();
      answers.erase(answers.begin());
      return answer;
    };
    summary = TRestore(archive).Extract({}, destination, events);
    return asked;
  }

  // Members initialize in declaration order, so dir exists before archive and destination are
  // built from it.
  testsupport::TempDir dir;
  std::string archive = dir / "a.zip";
  std::string destination = dir / "dest/";
  restoretest::TRecordedReports recorded;
  TRestoreSummary summary;
};

TEST_F(OverwriteTest, EachFileThatIsThereGetsItsOwnAnswer) {
  using enum TOverwriteAnswer;
  // Trace: a is replaced, b's new bytes go to the next free name b (2).txt, d/e is skipped and c
  // is new, so three pass and one is skipped.
  EXPECT_THAT(Extract({{Replace, false}, {KeepBoth, false}, {Skip, false}}), ElementsAre("a.txt", "b.txt", "d/e.txt"));
  EXPECT_EQ(ReadFile(destination + "a.txt"), "new a");
  EXPECT_EQ(ReadFile(destination + "b.txt"), "old b");
  EXPECT_EQ(ReadFile(destination + "b (2).txt"), "new b");
  EXPECT_EQ(ReadFile(destination + "c.txt"), "new c");
  EXPECT_EQ(ReadFile(destination + "d/e.txt"), "old e");
  EXPECT_EQ(summary.Passed, 3);
  EXPECT_EQ(summary.Skipped, 1);
  EXPECT_EQ(summary.Failed, 0);
  EXPECT_THAT(restoretest::TemporaryFiles(destination), testing::IsEmpty());
}

TEST_F(OverwriteTest, AnAnswerForAllIsAskedOnceAndKeepsBothUnderTheNextFreeNumber) {
  // With a (2).txt taken, the kept copy of a must go to a (3).txt.
  WriteFile(destination + "a (2).txt", "an earlier copy");
  EXPECT_THAT(Extract({{TOverwriteAnswer::KeepBoth, true}}), ElementsAre("a.txt"));
  EXPECT_EQ(ReadFile(destination + "a.txt"), "old a");
  EXPECT_EQ(ReadFile(destination + "a (2).txt"), "an earlier copy");
  EXPECT_EQ(ReadFile(destination + "a (3).txt"), "new a");
  EXPECT_EQ(ReadFile(destination + "d/e (2).txt"), "new e");
  EXPECT_EQ(summary.Passed, 4);
}

TEST_F(OverwriteTest, StopAtTheQuestionWritesNothingAndNoQuestionKeepsEveryFile) {
  const std::set<std::string> before = restoretest::TreeListing(destination);
  // Stopping at the first question leaves even c.txt unwritten, which the unchanged listing shows.
  Extract({{TOverwriteAnswer::Stop, false}});
  EXPECT_TRUE(summary.Stopped);
  EXPECT_EQ(restoretest::TreeListing(destination), before);

  // Without anybody to ask, as on the command line: a file that is there stays.
  summary = TRestore(archive).Extract({}, destination, recorded.Events());
  EXPECT_EQ(ReadFile(destination + "a.txt"), "old a");
  EXPECT_EQ(ReadFile(destination + "c.txt"), "new c");
  // Without OnExistingFile, a, b and d/e each count as skipped.
  EXPECT_EQ(summary.Skipped, 3);
}

TEST_F(OverwriteTest, AFolderInTheWayIsNeverReplacedAndOfTwoEntriesTheLaterComesBack) {
  fs::remove_all(destination);
  fs::create_directories(destination + "c.txt");
  restoretest::MakeZipWithPython(archive, {"c.txt|file|a file where a folder is", "twice.txt|file|first",
                                           "twice.txt|file|second"});
  // No answers are given, so neither the folder in the way nor the repeated name may raise a
  // question.
  EXPECT_THAT(Extract({}), testing::IsEmpty());
  EXPECT_EQ(ReadFile(destination + "twice.txt"), "second");
  EXPECT_EQ(recorded.FailureOf("c.txt"), "a folder of that name is in the way");
  EXPECT_TRUE(fs::is_directory(destination + "c.txt"));
  EXPECT_EQ(summary.Passed, 1);
  EXPECT_EQ(summary.Skipped, 1);
}

}  // namespace
