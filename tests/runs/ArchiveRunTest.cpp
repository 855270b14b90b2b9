/*
 * Runs the archiver end to end through ArchiverFixture and checks what each run leaves: the
 * numbered archive, its CRLF log, the fake view's statuses, tray, balloons and command states, and
 * the catalogue. Archives are read back with outside tools (python3 zipfile, unzip, zip, zipinfo,
 * 7z) rather than with the program's own reader. Platform hooks make opens fail or files change
 * while read, forked children meet a file-size limit or are killed, flock stands for another
 * process's run, and IRemoteFetch fakes play the download step. Tests that loop clear or number
 * their archives per case.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include "platform/FileFacts.h"
#include "platform/InputFile.h"
#include "platform/ProcessorCount.h"
#include "runs/ArchiveNaming.h"
#include "runs/ArchiverFixture.h"
#include "support/ChangingFile.h"
#include "support/FilesRead.h"
#include "support/RandomBytes.h"

namespace {

using testsupport::RandomBytes;
using testsupport::ReadFile;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::WriteFile;

// The leading CRLF makes an empty line after the last packing line, e.g. "...passed\r\n" followed
// by this gives a blank line before the count.
const char* const kEndOfRun = "\r\nFound 0 errors!\r\n";

// Log lines end in CRLF, so each helper appends it to the line that LogBeginLine or LogEndLine
// builds for the given time.
std::string Begin(TDateTime at) { return LogBeginLine(at) + "\r\n"; }
std::string End(TDateTime at) { return LogEndLine(at) + "\r\n"; }

// Entry names with their compressed and full sizes, and the archive comment,
// as Python's zipfile reads them.
std::string PythonZipListing(const std::string& path) {
  // Prints comment= and the comment on the first line, then one line per entry with name,
  // compressed size and full size separated by spaces; tests search this text or cut sizes from
  // it.
  const std::string script =
      "import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "print('comment=' + z.comment.decode())\n"
      "for i in z.infolist(): print(i.filename, i.compress_size, i.file_size)\n";
  // Both the script and the path are shell-quoted, since the script holds quotes and newlines.
  return RunCommand("python3 -c " + ShellQuote(script) + " " + ShellQuote(path)).output;
}

// Works out the log's percentage as compressed over full times 100 with one decimal, and 0.0 for
// an empty file, e.g. 123 of 5004 bytes gives 2.5.
std::string Ratio(long long compressed, long long full) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", full == 0 ? 0.0 : 100.0 * compressed / full);
  return text;
}

class ArchiveRunTest : public ArchiverFixture {
 protected:
  // archive ends with '/', so a bare file name is appended to it.
  bool Exists(const std::string& name) const { return platform::GetFileFacts(archive + name).has_value(); }
  bool StatusShown(const std::string& text) const {
    return std::any_of(view.statuses.begin(), view.statuses.end(), [&](const auto& s) { return s.text == text; });
  }
  // What every finished run must leave: the timer scheduled again, Run and Pause offered, Stop
  // withdrawn, no progress bar and the archiver idle.
  void ExpectRunEndedCleanly() {
    EXPECT_TRUE(view.scheduleTimer);
    EXPECT_TRUE(view.commands[ArchiverCommand::Run]);
    EXPECT_TRUE(view.commands[ArchiverCommand::Pause]);
    EXPECT_FALSE(view.commands[ArchiverCommand::Stop]);
    EXPECT_FALSE(view.progressShown);
    EXPECT_FALSE(Archiver().Running());
  }
};

TEST(ChooseArchiveNumber, FirstNumberWithNoArchiveOfEitherKindAndNoLog) {
  struct Case {
    std::vector<const char*> existing;
    int number;
  };
  // In the third case another letter case still counts (Data01.ZIP, data02.7Z), but Data03.log.bak
  // is not a log, so 3 is free.
  const Case cases[] = {
      {{}, 1},
      {{"Data01.zip", "Data01.log", "Data02.log"}, 3},  // a lone log blocks its number
      {{"Data01.ZIP", "data02.7Z", "Data03.log.bak"}, 3},
      {{"Data01.zip", "Data02.zip", "Data04.7z"}, 3},  // freed numbers are used again
      {{"Data01.z01", "Data02.zip.0123abcd.tmp", "Data03.txt"}, 3},  // what a run would not own
  };
  for (const auto& c : cases) {
    testsupport::TempDir dir;
    for (const char* name : c.existing) WriteFile(dir / name, "");
    // The first existing name is streamed so a failure shows which case it was.
    EXPECT_EQ(ChooseArchiveNumber(dir.Path()), c.number) << (c.existing.empty() ? "" : c.existing[0]);
  }
  // The number is padded to two digits and grows past them: 7 gives Data07, 100 gives Data100.
  EXPECT_EQ(ArchiveBaseName(7) + ArchiveExtension(kArchiverSevenZip), "Data07.7z");
  EXPECT_EQ(ArchiveBaseName(100) + ArchiveExtension(kArchiverZip), "Data100.zip");
}

TEST(ConvertVolumeNames, NumberedPartsBecomeZipVolumes) {
  testsupport::TempDir dir;
  // Each part holds its own name, so the checks below show which part went where.
  for (const char* name : {"Data01.001", "Data01.002", "Data01.003"}) WriteFile(dir / name, name);
  // Given the last part, the highest number becomes Data01.zip and the others become .z01 and .z02
  // in order.
  ConvertVolumeNames(dir / "Data01.003");
  EXPECT_EQ(ReadFile(dir / "Data01.zip"), "Data01.003");
  EXPECT_EQ(ReadFile(dir / "Data01.z02"), "Data01.002");
  EXPECT_EQ(ReadFile(dir / "Data01.z01"), "Data01.001");
  ConvertVolumeNames(dir / "Data01.zip");  // already a ZIP name: nothing moves
  EXPECT_TRUE(platform::FileExists(dir / "Data01.zip"));
}

TEST_F(ArchiveRunTest, ZipRunWritesItsLogLineByLine) {
  WriteFile(source + "a.txt", std::string(5000, 'a') + "tail");
  WriteFile(source + "b.txt", "");
  // Together with the lone log and the 7z below, numbers 1 to 3 are all taken.
  PlaceArchive("Data01.zip", now - 1);
  WriteFile(archive + "Data02.log", "lone log");
  platform::SetLastWriteTime(archive + "Data02.log", now - 1);
  WriteFile(archive + "Data03.7z", "7z without a log");
  TArchiver& archiver = Archiver();
  archiver.Start();
  archiver.RunArchive("Ръчно създаден архив");

  ASSERT_TRUE(Exists("Data04.zip"));  // past the lone log and the 7z archive
  const std::string listing = PythonZipListing(archive + "Data04.zip");
  EXPECT_NE(listing.find("comment=Ръчно създаден архив\n"), std::string::npos) << listing;
  long long compressed = 0;
  // Stored names drop the leading '/'; the compressed size, the first number after a.txt's name in
  // the listing, depends on the compressor, so it is read back and passed to Ratio.
  const std::string storedA = source.substr(1) + "a.txt";
  ASSERT_EQ(std::sscanf(listing.substr(listing.find(storedA) + storedA.size()).c_str(), " %lld", &compressed), 1)
      << listing;
  // 5004 is the 5000 a's plus tail, and the empty b.txt gets 0.0 from Ratio's zero case; the lines
  // run begin, heading, one per file in order, test summary, count, end.
  EXPECT_EQ(ReadLog("Data04.log"), Begin(now) + "Ziping files...\r\n" + source + "a.txt - " +
                                        Ratio(compressed, 5004) + "% OK\r\n" + source + "b.txt - 0.0% OK\r\n" +
                                        "Archive tested: 2 files passed\r\n" + kEndOfRun + End(now));
  // unzip -t checks every entry's CRC; exit code 0 means all passed.
  EXPECT_EQ(RunCommand("unzip -tq " + ShellQuote(archive + "Data04.zip")).exitCode, 0);

  EXPECT_EQ(view.LastStatus().text, "В архива са добавени 2 файла");
  EXPECT_FALSE(view.LastStatus().red);
  EXPECT_EQ(view.LastStatus().image, StatusImage::Success);
  EXPECT_EQ(view.traySet, TrayIconSet::Normal);
  EXPECT_FALSE(view.trayCycling);
  EXPECT_TRUE(view.balloons.empty());
  ExpectRunEndedCleanly();
  EXPECT_EQ(archiver.Catalogue().Newest()->Item.Name, "Data04.zip");
}

TEST_F(ArchiveRunTest, LogKeepsItsDecimalPointUnderADecimalCommaLocale) {
  // A locale of our own whose decimal separator is a comma, as Bulgarian has;
  // the program takes the user's locale at start.
  WriteFile(dir / "comma.src", "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3\nEND LC_NUMERIC\n");
  mkdir((dir / "locales").c_str(), 0700);
  // localedef -c builds the source into a locale under dir/locales, and LOCPATH lets setlocale
  // find it under the name comma.
  RunCommand("localedef -c -i " + ShellQuote(dir / "comma.src") + " " + ShellQuote(dir / "locales/comma"));
  setenv("LOCPATH", (dir / "locales").c_str(), 1);
  // Only LC_NUMERIC is switched, the category that sets the decimal separator in printf-style
  // formatting.
  ASSERT_NE(std::setlocale(LC_NUMERIC, "comma"), nullptr);
  WriteFile(source + "a.txt", std::string(3000, 'a'));
  Archiver().RunArchive("c");
  // Put back right after the run, so the remaining checks and the following tests format in the C
  // locale.
  std::setlocale(LC_NUMERIC, "C");
  unsetenv("LOCPATH");
  const std::string log = ReadLog("Data01.log");
  const std::string line = source + "a.txt - ";
  const auto start = log.find(line);
  ASSERT_NE(start, std::string::npos) << log;
  const std::string ratio = log.substr(start + line.size(), log.find("% OK", start) - start - line.size());
  // One or more digits, a point and one digit, e.g. 0.4 and never 0,4.
  EXPECT_TRUE(std::regex_match(ratio, std::regex("[0-9]+\\.[0-9]"))) << ratio;
}

TEST_F(ArchiveRunTest, LockedFileIsTriedSixTimesThenSkipped) {
  WriteFile(source + "locked.txt", "busy");
  WriteFile(source + "open.txt", "free");
  const std::string locked = source + "locked.txt";
  // The hook fails every open of locked.txt and no other, so each attempt on it fails.
  platform::SetOpenFailureForTesting([&](const std::string& path) { return path == locked; });
  Archiver().RunArchive("c");
  platform::SetOpenFailureForTesting(nullptr);

  const std::string log = ReadLog("Data01.log");
  std::string retries;
  // Five numbered Retry lines and then Skipping make six attempts, and open.txt's line must come
  // directly after.
  for (int i = 1; i <= 5; ++i) retries += locked + " - Retry " + std::to_string(i) + "\r\n";
  EXPECT_NE(log.find(retries + locked + " - Skipping\r\n" + source + "open.txt - "), std::string::npos) << log;
  // The skipped file is the one counted error.
  EXPECT_NE(log.find("\r\n\r\nFound 1 errors!\r\n"), std::string::npos);

  EXPECT_EQ(view.LastStatus().text, "В архива са добавени 1 файла, но има 1 грешки!");
  EXPECT_TRUE(view.LastStatus().red);
  EXPECT_EQ(view.LastStatus().image, StatusImage::Error);
  // An error run switches the tray to its attention icons and keeps them cycling.
  EXPECT_EQ(view.traySet, TrayIconSet::Attention);
  EXPECT_TRUE(view.trayCycling);
  ASSERT_EQ(view.balloons.size(), 1u);  // the window is hidden
  EXPECT_EQ(view.balloons[0].title, "Внимание!");
  EXPECT_EQ(view.balloons[0].text, "Архива е създаден успешно,\rно са открити 1 грешки.");
  EXPECT_EQ(view.balloons[0].icon, BalloonIcon::Warning);
}

TEST_F(ArchiveRunTest, ExcludedAndMissingFilesOfAZipRun) {
  WriteFile(source + "keep.txt", "k");
  WriteFile(source + "skip.tmp", "t");
  TArchiver& archiver = Archiver();
  // Masks are matched against the files collected, so skip.tmp is collected and then passed over.
  archiver.Settings.ExcludeMasks = "*.tmp";
  archiver.Sources.push_back(source + "gone.txt");  // named, but not there
  archiver.Sources.push_back(source + "keep.txt");  // twice: the writer keeps the first
  archiver.RunArchive("c");
  const std::string log = ReadLog("Data01.log");
  // Excluded files are reported as skipped once, and not counted.
  EXPECT_NE(log.find(source + "skip.tmp - Retry 1\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find(source + "skip.tmp - Skipping"), std::string::npos);
  // A file named without a wildcard is missed, not passed over.
  EXPECT_NE(log.find(source + "gone.txt - Not found\r\n"), std::string::npos) << log;
  // keep.txt, named twice, also gets a Retry 1 line, yet the status below still counts one file
  // added.
  EXPECT_NE(log.find(source + "keep.txt - Retry 1\r\n"), std::string::npos);
  // Only gone.txt counts: neither the excluded file nor the duplicate adds an error.
  EXPECT_NE(log.find("Found 1 errors!"), std::string::npos);
  // The count of the collection keeps the duplicate; the bar runs over the three lines.
  EXPECT_TRUE(StatusShown("Скарине на файловете за архивиране... (4)"));
  EXPECT_FALSE(StatusShown("Скарине на файловете за архивиране... (5)"));
  EXPECT_EQ(view.LastStatus().text, "В архива са добавени 1 файла, но има 1 грешки!");
}

TEST_F(ArchiveRunTest, AFileChangedWhileItIsReadIsReadAgainOrReportedByEitherEngine) {
  const std::string changing = source + "changing.bin";
  // Shrinks the file to 100000 bytes.
  const auto truncate = [](const std::string& path) { std::filesystem::resize_file(path, 100000); };
  // Overwrites the first and the last MiB with the same random noise, so the 3 MiB size stays and
  // only the content changes.
  const auto rewriteEnds = [](const std::string& path) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    const std::string noise = RandomBytes(1 << 20, static_cast<unsigned>(std::rand()));
    file.write(noise.data(), static_cast<std::streamsize>(noise.size()));
    file.seekp(-static_cast<std::streamoff>(noise.size()), std::ios::end);
    file.write(noise.data(), static_cast<std::streamsize>(noise.size()));
  };
  struct Case {
    int type;
    const char* change;
    bool everyReading;
    const char* logged;  // empty: stored whole from a second reading
  };
  // A truncation happens once, so the ZIP writer's second reading sees a stable file and stores it
  // whole; a rewrite happens at every reading, so the ZIP run ends in the logged error.
  const Case cases[] = {
      {kArchiverZip, "truncated", false, ""},
      {kArchiverZip, "ends rewritten", true, " - Error: The file changed while it was read, also when it was read again"},
      // 7-Zip has taken in what it read: the change is told.
      {kArchiverSevenZip, "truncated", false, " File changed while it was read14"},
      {kArchiverSevenZip, "ends rewritten", true, " File changed while it was read14"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + c.change);
    std::filesystem::remove_all(archive);
    mkdir(archive.c_str(), 0700);
    WriteFile(changing, RandomBytes(3 << 20, 1));
    WriteFile(source + "other.txt", "other");
    // The last argument lets the change happen once or, with INT_MAX, at every reading, as the
    // case says.
    testsupport::ChangeDuringReading hook(changing, 1 << 20, std::string(c.change) == "truncated" ? truncate : rewriteEnds,
                                          c.everyReading ? INT_MAX : 1);
    // std::ref hands over the hook object itself, which lives until the hook is cleared below.
    platform::SetReadHookForTesting(std::ref(hook));
    Remake();
    Archiver().Settings.ArchiverType = c.type;
    Archiver().RunArchive("c");
    platform::SetReadHookForTesting(nullptr);

    const std::string name = c.type == kArchiverZip ? "Data01.zip" : "Data01.7z";
    const std::string log = ReadLog("Data01.log");
    // An empty logged text picks the cases whose change the ZIP writer absorbed by reading again.
    if (*c.logged == '\0') {
      EXPECT_NE(log.find("Found 0 errors!"), std::string::npos) << log;
      // unzip -p prints the stored entry; it must equal the file as it is now, after the
      // truncation.
      const auto stored = RunCommand("unzip -p " + ShellQuote(archive + name) + " " + ShellQuote(changing.substr(1)));
      EXPECT_TRUE(stored.output == ReadFile(changing));
      EXPECT_EQ(Archiver().LastRun().Outcome(), TRunOutcome::Archived);
    } else {
      EXPECT_NE(log.find("\r\n" + changing + c.logged), std::string::npos) << log;
      EXPECT_NE(log.find("Found 1 errors!"), std::string::npos) << log;
      EXPECT_EQ(Archiver().LastRun().Outcome(), TRunOutcome::ArchivedWithErrors);
    }
    // Whatever was logged, the archive itself must pass 7z's test.
    EXPECT_EQ(RunCommand("7z t " + ShellQuote(archive + name)).exitCode, 0);
  }
}

// The session ends while the window works just before the run begins: a run
// begun then would not hear it, so none begins.
TEST_F(ArchiveRunTest, ASessionEndJustBeforeTheRunBeginsMakesNoRun) {
  WriteFile(source + "a.txt", "a");
  TArchiver& archiver = Archiver();
  view.onProcessMessages = [&archiver] { archiver.EndProgram(); };
  // RunArchive returns false and neither log nor archive appears, so the end is noticed before the
  // log is opened.
  EXPECT_FALSE(archiver.RunArchive("c"));
  EXPECT_FALSE(Exists("Data01.log"));
  EXPECT_FALSE(Exists("Data01.zip"));
}

TEST_F(ArchiveRunTest, StopKeepsWhatWasWrittenAndLeavesTheFileBeingPackedAndTheRestOut) {
  const char* names[] = {"a", "b", "c", "d", "e", "f"};
  // Six random files of 200000 bytes, one seed each, so none compresses away.
  for (unsigned i = 0; i < 6; ++i) WriteFile(source + names[i] + ".bin", RandomBytes(200000, i));
  TArchiver& archiver = Archiver();
  view.onProcessMessages = [&] {
    // Stop is pressed from the message loop while the status names c.bin, that is while c.bin is
    // being packed.
    if (!view.statuses.empty() && view.statuses.back().text.ends_with("(c.bin)")) archiver.Stop();
  };
  archiver.RunArchive("stopped");

  const std::string log = ReadLog("Data01.log");
  // Each file left out is a counted line, so the run ends with errors.
  // The file being packed is left at once, not finished first.
  for (const char* left : {"c", "d", "e", "f"}) {
    EXPECT_NE(log.find("\n" + source + left + ".bin - Skipping: the run was stopped\r\n"), std::string::npos) << left;
  }
  // c, d, e and f make the four errors.
  EXPECT_NE(log.find("Found 4 errors!"), std::string::npos) << log;
  EXPECT_EQ(archiver.LastRun().Outcome(), TRunOutcome::ArchivedWithErrors);
  const std::string listing = PythonZipListing(archive + "Data01.zip");
  // a and b were stored before the stop; c was dropped although it was under way.
  EXPECT_NE(listing.find("b.bin"), std::string::npos);
  EXPECT_EQ(listing.find("c.bin"), std::string::npos);
  // Not shown as a success: files were left out.
  EXPECT_EQ(view.LastStatus().text, "Архивирането е спряно. В архива са добавени само 2 файла.");
  EXPECT_TRUE(view.LastStatus().red);
  // Stop is withdrawn once the run has ended.
  EXPECT_FALSE(view.commands[ArchiverCommand::Stop]);
}

TEST_F(ArchiveRunTest, RunThatArchivesNothingKeepsOnlyItsLog) {
  for (const int type : {kArchiverZip, kArchiverSevenZip}) {
    SCOPED_TRACE(type);
    std::filesystem::remove_all(archive);
    mkdir(archive.c_str(), 0700);
    Remake();
    TArchiver& archiver = Archiver();
    archiver.Settings.ArchiverType = type;
    archiver.Sources.clear();
    archiver.RunArchive("empty");

    // Neither engine keeps an archive when there was nothing to put in it.
    EXPECT_FALSE(Exists(type == kArchiverZip ? "Data01.zip" : "Data01.7z"));
    const std::string log = ReadLog("Data01.log");
    // The log still has its begin line, heading and end line.
    EXPECT_TRUE(log.starts_with(Begin(now) + "Ziping files...\r\n")) << log;
    EXPECT_TRUE(log.ends_with(End(now)));
    // Nothing was set to be archived: the words name the settings to fill.
    const std::string unset =
        "Не са архивирани никакви файлове: не е зададен нито един файл.\rПопълнете \"Файлове и папки за архивиране\" "
        "или \"Отдалечени файлове\" в Настройки.";
    EXPECT_EQ(view.LastStatus().text, unset);
    EXPECT_TRUE(view.LastStatus().red);
    ASSERT_EQ(view.balloons.size(), 1u);
    EXPECT_EQ(view.balloons[0].title, "Грешка!");
    EXPECT_EQ(view.balloons[0].text, unset);
    EXPECT_EQ(view.balloons[0].icon, BalloonIcon::Error);
    EXPECT_EQ(view.traySet, TrayIconSet::Attention);
    // The catalogue holds one entry, the log alone.
    ASSERT_EQ(archiver.Catalogue().Entries().size(), 1u);
    EXPECT_TRUE(archiver.Catalogue().Newest()->Item.IsLogOnly);
    ExpectRunEndedCleanly();
  }
}

TEST_F(ArchiveRunTest, ATranslationReachesTheNextRun) {
  WriteFile(source + "a.txt", "a");
  TArchiver& archiver = Archiver();
  // The new text is taken by the next run's final status, with %d filled from the count.
  archiver.InfoText.Replace(itAddedFiles, "%d files were added to the archive");
  archiver.RunArchive("c");
  // 1 is the one file archived.
  EXPECT_EQ(view.LastStatus().text, "1 files were added to the archive");
}

TEST_F(ArchiveRunTest, ShownWindowGetsNoBalloon) {
  view.visible = true;
  Archiver().Sources.clear();
  Archiver().RunArchive("c");
  EXPECT_TRUE(view.balloons.empty());
  // The last hint given to the tray is the plain name text.
  EXPECT_EQ(view.hints.back(), "Nolt 2");
}

TEST_F(ArchiveRunTest, FullDiskEndsTheRunCleanly) {
  WriteFile(source + "big.bin", RandomBytes(3 << 20));
  WriteFile(source + "small.txt", "s");
  // The archive cannot grow past 1 MB in a child process.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // Only the child runs the archiver, so the file-size limit cannot touch the test process.
  if (child == 0) {
    // Ignoring SIGXFSZ makes a write past RLIMIT_FSIZE fail with an error instead of killing the
    // child.
    std::signal(SIGXFSZ, SIG_IGN);
    // Soft and hard limits are both 1 MiB, below the 3 MiB of random data to pack.
    const rlimit limit{1 << 20, 1 << 20};
    setrlimit(RLIMIT_FSIZE, &limit);
    Archiver().RunArchive("full");
    const auto& status = view.LastStatus();
    // The child's view is gone once it exits, so the status text and then red, the image's number,
    // timer, Run command and progress are written as digits to a file.
    std::ofstream(dir / "seen") << status.text << "\n"
                                << status.red << static_cast<int>(status.image) << view.scheduleTimer
                                << view.commands[ArchiverCommand::Run] << view.progressShown;
    _exit(0);
  }
  int exitStatus = 0;
  waitpid(child, &exitStatus, 0);
  ASSERT_TRUE(WIFEXITED(exitStatus) && WEXITSTATUS(exitStatus) == 0);

  // The digits are, in order, red, the image's number, timer scheduled, Run offered and progress
  // shown.
  EXPECT_EQ(ReadFile(dir / "seen"), "Архивирането е прекъснато от грешка: Not enough room to write archive\n11110");
  const std::string log = ReadLog("Data01.log");
  // Anchored at the end with $, so the run must close with the error, the space needed, the count
  // of one and the end line.
  const std::regex end("\r\n" + archive + "Data01\\.zip - Error: Not enough room to write archive\r\n"
                       "Space needed: ([0-9]+) bytes\r\n\r\nFound 1 errors!\r\n" + End(now) + "$");
  std::smatch needed;
  ASSERT_TRUE(std::regex_search(log, needed, end)) << log;
  // More than the megabyte that fitted.
  EXPECT_GT(std::stoll(needed[1]), 1 << 20);
  // What is left in the archive folder after the run.
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(archive)) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"Data01.log"});  // the partial archive is gone
}

TEST_F(ArchiveRunTest, AMissingOrUnwritableFolderStopsTheRunBeforePacking) {
  WriteFile(source + "a.txt", "a");
  struct Case {
    std::string folder;
    bool chosen;
    std::string status;
  };
  const Case cases[] = {
      // An unmounted disk: nothing is created in its place.
      {dir / "no such folder/", true,
       "Папката с архивите " + dir / "no such folder/" + " не съществува. Монтиран ли е дискът?"},
      // A first start: no disk to mount, a folder to choose.
      {dir / "no such folder/", false,
       "Още не е избрана папка за архивите.\rИзберете я в Настройки: \"Папка в която да се създават архивите\"."},
      {"/sys/", true, "Log файлът /sys/Data01.log не може да бъде създаден: Permission denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder + (c.chosen ? "" : ", never chosen"));
    Remake();
    TArchiver& archiver = Archiver();
    archiver.Settings.ArchiveFolder = c.folder;
    archiver.Settings.ArchiveFolderChosen = c.chosen;
    archiver.RunArchive("c");
    EXPECT_EQ(view.LastStatus().text, c.status);
    EXPECT_TRUE(view.LastStatus().red);
    ASSERT_EQ(view.balloons.size(), 1u);
    EXPECT_EQ(view.balloons[0].text, c.status);
    EXPECT_EQ(archiver.LastRun().Outcome(), TRunOutcome::NoArchive);
    ExpectRunEndedCleanly();
  }
  // Checked after every case, the never-chosen one included.
  EXPECT_FALSE(platform::GetFileFacts(dir / "no such folder"));
}

TEST_F(ArchiveRunTest, AFolderAnotherRunWritesIntoIsLeftAlone) {
  WriteFile(source + "a.txt", "a");
  PlaceArchive("Data01.zip", now - 1);
  WriteFile(archive + "Data01.zip.0123abcd.tmp", "being written");
  TArchiver& archiver = Archiver();
  // A 1 MB allowance with 2 MB of growth expected.
  archiver.Settings.SpaceAllowanceMB = 1;
  archiver.Settings.GrowthUnit = kGrowthMB;
  archiver.Settings.GrowthValue = 2;  // the rotation would delete Data01
  // Another process's run, whatever its user or program folder, holds the folder.
  const int other = open(archive.c_str(), O_RDONLY | O_DIRECTORY);
  // LOCK_NB makes the test fail at once instead of waiting if the folder is already locked.
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  archiver.RunArchive("c");
  // The run stops before rotation and numbering: Data01, the foreign .tmp file and the absence of
  // a Data02 log show it.
  EXPECT_EQ(view.LastStatus().text, "Папката с архивите " + archive + " е заета от друго архивиране.");
  EXPECT_TRUE(view.LastStatus().red);
  EXPECT_TRUE(Exists("Data01.zip"));
  EXPECT_TRUE(Exists("Data01.zip.0123abcd.tmp"));
  EXPECT_FALSE(Exists("Data02.log"));
  ExpectRunEndedCleanly();

  close(other);
  // With the lock released, the same archiver runs normally.
  archiver.RunArchive("c");
  EXPECT_EQ(archiver.LastRun().Outcome(), TRunOutcome::Archived);
}

TEST_F(ArchiveRunTest, WhatAKilledRunLeftIsCountedThenRemovedByTheNextRun) {
  WriteFile(source + "big.bin", RandomBytes(3 << 20));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Killed while the writer is at work.
    view.onProcessMessages = [this] {
      // Stop is offered only while the writer works, so SIGKILL lands mid-write and leaves its
      // .tmp file.
      if (view.commands[ArchiverCommand::Stop]) raise(SIGKILL);
    };
    Archiver().RunArchive("killed");
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // The child must have died from the signal, not exited.
  ASSERT_TRUE(WIFSIGNALED(status));
  std::string leftover;
  for (const auto& entry : std::filesystem::directory_iterator(archive)) {
    if (entry.path().extension() == ".tmp") leftover = entry.path().filename();
  }
  // The leftover is the run's own temporary name for Data01.zip.
  ASSERT_TRUE(leftover.starts_with("Data01.zip.")) << leftover;
  const auto leftoverBytes = static_cast<std::int64_t>(std::filesystem::file_size(archive + leftover));
  // Names that only look alike are not the program's.
  const char* foreign[] = {"Data01.zip.0123abcd.tmp.keep", "Data01.zip.0123abc.tmp", "Notes.zip.0123abcd.tmp",
                           "Data01.txt"};
  // Each differs from the run's temporary name: an extra suffix, seven hex digits instead of
  // eight, another base name, another extension.
  for (const char* name : foreign) WriteFile(archive + name, "mine");

  TArchiver& archiver = Archiver();
  archiver.RescanCatalogue();
  // The total is the leftover's size plus the log's; the foreign files add nothing.
  EXPECT_EQ(archiver.Catalogue().TotalArchiveBytes(),
            leftoverBytes + static_cast<std::int64_t>(std::filesystem::file_size(archive + "Data01.log")));
  WriteFile(source + "big.bin", "small now");
  archiver.RunArchive("next");
  // The next run removes the leftover and writes Data02, as Data01's log still holds number 1.
  EXPECT_FALSE(Exists(leftover));
  for (const char* name : foreign) EXPECT_EQ(ReadFile(archive + name), "mine") << name;
  EXPECT_TRUE(Exists("Data02.zip"));
}

TEST_F(ArchiveRunTest, AFailedRunDeletesOnlyWhatItMade) {
  // Names that share Data01 but are none of the names a run makes.
  const char* foreign[] = {"Data01.txt", "Data01.zip.bak", "Data01.7z.part", "Data01"};
  for (const int type : {kArchiverZip, kArchiverSevenZip}) {
    SCOPED_TRACE(type);
    std::filesystem::remove_all(archive);
    mkdir(archive.c_str(), 0700);
    for (const char* name : foreign) WriteFile(archive + name, "mine");
    Remake();
    TArchiver& archiver = Archiver();
    archiver.Settings.ArchiverType = type;
    archiver.Sources.clear();
    // An empty source list makes the run fail, leaving only its log.
    archiver.RunArchive("nothing");
    EXPECT_FALSE(Exists("Data01.zip"));
    EXPECT_FALSE(Exists("Data01.7z"));
    EXPECT_TRUE(Exists("Data01.log"));
    for (const char* name : foreign) EXPECT_EQ(ReadFile(archive + name), "mine") << name;
  }
}

TEST_F(ArchiveRunTest, AZipRunWhoseNameIsTakenDuringTheBuildLeavesTheOtherFileAlone) {
  WriteFile(source + "a.txt", "a");
  // Another program writes the name while the archive is built under its temporary one.
  view.onProcessMessages = [&] {
    // Writes Data01.zip once, after a status starting with Архиване appears and while the name is
    // still free.
    if (!Exists("Data01.zip") && !view.statuses.empty() && view.statuses.back().text.starts_with("Архивиране ")) {
      WriteFile(archive + "Data01.zip", "not ours");
    }
  };
  Archiver().RunArchive("taken");
  EXPECT_EQ(ReadFile(archive + "Data01.zip"), "not ours");
  // The run keeps its hands off the other file, ends with no archive and logs an error against the
  // name.
  EXPECT_EQ(Archiver().LastRun().Outcome(), TRunOutcome::NoArchive);
  EXPECT_NE(ReadFile(archive + "Data01.log").find(archive + "Data01.zip - Error: "), std::string::npos);
}

TEST_F(ArchiveRunTest, ArchiveFolderWithoutItsSlashStillHoldsTheArchives) {
  WriteFile(source + "a.txt", "a");
  TArchiver& archiver = Archiver();
  // The folder is set without its trailing '/'.
  archiver.Settings.ArchiveFolder = archive.substr(0, archive.size() - 1);
  archiver.RunArchive("c");
  EXPECT_TRUE(Exists("Data01.zip"));
  ASSERT_EQ(archiver.Catalogue().Entries().size(), 1u);
  // The file name still has the slash between folder and name.
  EXPECT_EQ(archiver.Catalogue().Newest()->Item.FileName, archive + "Data01.zip");
}

TEST_F(ArchiveRunTest, RotationMakesRoomBeforeTheNumberIsChosen) {
  PlaceArchive("Data01.zip", now - 3, RandomBytes(400000, 1));
  PlaceArchive("Data02.zip", now - 2, RandomBytes(300000, 2));
  WriteFile(source + "a.txt", "a");
  TArchiver& archiver = Archiver();
  archiver.Settings.SpaceAllowanceMB = 1;  // 700 kB used, 300 kB needed: the oldest goes
  archiver.Settings.GrowthUnit = kGrowthBytes;
  archiver.Settings.GrowthValue = 0;
  archiver.Start();
  // Start alone announces the deletion; the text lists each name followed by a space.
  EXPECT_EQ(view.deletion.Text, "Data01.zip ");
  archiver.RunArchive("c");
  EXPECT_TRUE(Exists("Data01.zip"));  // the new archive under the freed number
  EXPECT_NE(ReadLog("Data01.log").find("Ziping files"), std::string::npos);
  EXPECT_TRUE(Exists("Data02.zip"));

  free = std::nullopt;  // free space unknown: nothing is deleted
  // Set again for the second run, which now sees unknown free space.
  archiver.Settings.SpaceAllowanceMB = 1;
  archiver.RunArchive("c");
  EXPECT_TRUE(Exists("Data02.zip"));
  // The space shown is marked as unknown.
  EXPECT_TRUE(view.space.FreeUnknown);
}

TEST_F(ArchiveRunTest, SplitArchiveCarriesItsComment) {
  WriteFile(source + "big.bin", RandomBytes(200000));
  TArchiver& archiver = Archiver();
  // These settings make the 200000 random bytes span volumes, as the .z01 check below shows.
  archiver.Settings.SolidArchive = false;
  archiver.Settings.BlockSize = 65536;
  archiver.RunArchive("split comment");
  ASSERT_TRUE(Exists("Data01.zip"));
  EXPECT_TRUE(Exists("Data01.z01"));
  const std::string joined = dir / "joined.zip";
  // zip -s 0 joins the volumes into one file that Python's zipfile can read.
  ASSERT_EQ(RunCommand("zip -q -s 0 " + ShellQuote(archive + "Data01.zip") + " --out " + ShellQuote(joined))
                .exitCode,
            0);
  EXPECT_NE(PythonZipListing(joined).find("comment=split comment\n"), std::string::npos);
  // Random bytes do not shrink, so the archive's bytes exceed the 200000 stored.
  EXPECT_GT(archiver.Catalogue().Newest()->ArchiveBytes, 200000);

  // Its comment is never rewritten: the volumes stay as they are.
  const auto edit = archiver.BeginCommentEdit(archiver.Catalogue().Entries()[0].Item);
  ASSERT_TRUE(edit);
  EXPECT_FALSE(edit->Editable);
  EXPECT_EQ(edit->Text, "Коментарът на архив от няколко тома не може да бъде променян.");
}

TEST_F(ArchiveRunTest, CommentCommandDuringARunLeavesTheBuildAlone) {
  WriteFile(source + "a.txt", "a");
  TArchiver& archiver = Archiver();
  // The first run makes Data01.zip, whose bytes are kept to compare after the second run.
  archiver.RunArchive("old");
  const std::string oldArchive = ReadFile(archive + "Data01.zip");
  WriteFile(source + "big.bin", RandomBytes(300000));
  archiver.Settings.SolidArchive = false;
  archiver.Settings.BlockSize = 65536;
  bool edited = false;
  view.onProcessMessages = [&] {
    if (!view.commands[ArchiverCommand::Stop] || edited) return;  // the writer is at work
    edited = true;  // the entry selected before the run still offers the command
    // The edit is only begun here, never committed.
    const auto edit = archiver.BeginCommentEdit(archiver.Catalogue().Entries()[0].Item);
    EXPECT_TRUE(edit && edit->Editable);
  };
  archiver.RunArchive("new");
  EXPECT_TRUE(edited);
  // Data01.zip is unchanged and the new run wrote its volumes as Data02.
  EXPECT_EQ(ReadFile(archive + "Data01.zip"), oldArchive);
  EXPECT_TRUE(Exists("Data02.z01"));
  EXPECT_FALSE(Exists("Data01.z01"));
}

TEST_F(ArchiveRunTest, MissingSevenZipLibraryFailsTheRunWithItsReason) {
  WriteFile(source + "a.txt", "a");
  // The factory builds the 7z engine on a library path that does not exist.
  options.MakeSevenZip = [] { return std::make_unique<TSevenZip>(std::vector<std::string>{"/nonexistent/7z.so"}); };
  TArchiver& archiver = Archiver();
  archiver.Settings.ArchiverType = kArchiverSevenZip;
  archiver.RunArchive("c");
  EXPECT_TRUE(view.LastStatus().red);
  EXPECT_TRUE(view.LastStatus().text.starts_with("Архивирането е прекъснато от грешка: ")) << view.LastStatus().text;
  const std::string log = ReadLog("Data01.log");
  EXPECT_NE(log.find(archive + "Data01.7z - Error: "), std::string::npos) << log;
  EXPECT_NE(log.find("Found 1 errors!"), std::string::npos);
  // No .7z file is left when the library could not be loaded.
  EXPECT_FALSE(Exists("Data01.7z"));
  ExpectRunEndedCleanly();
}

TEST_F(ArchiveRunTest, SevenZipRunWithCommentBlockAndSortedUniqueFiles) {
  WriteFile(source + "b.txt", "bee");
  WriteFile(source + "A.txt", "ay");
  WriteFile(source + "x.tmp", "excluded");
  TArchiver& archiver = Archiver();
  archiver.Settings.ArchiverType = kArchiverSevenZip;
  archiver.Settings.ExcludeMasks = "*.tmp";
  // b.txt is named alone and again through *.txt, yet is collected once.
  archiver.Sources = {source + "b.txt", source + "*.txt"};
  // 120 characters: 60 x, 30 y and 30 z.
  const std::string comment = std::string(60, 'x') + std::string(30, 'y') + std::string(30, 'z');
  archiver.RunArchive(comment);

  const std::string archived = ReadFile(archive + "Data01.7z");
  // Only the first 90 characters are written, after COMMENT: at the very end of the file, so the
  // 30 z's are lost.
  EXPECT_TRUE(archived.ends_with("COMMENT:" + comment.substr(0, 90)));
  const auto test = RunCommand("7z t " + ShellQuote(archive + "Data01.7z"));
  EXPECT_EQ(test.exitCode, 0) << test.output;
  const auto list = RunCommand("7z l -slt " + ShellQuote(archive + "Data01.7z"));
  EXPECT_NE(list.output.find("A.txt"), std::string::npos);
  EXPECT_EQ(list.output.find("x.tmp"), std::string::npos);
  const std::string log = ReadLog("Data01.log");
  EXPECT_NE(log.find("Ziping files...\r\n"), std::string::npos);
  EXPECT_NE(log.find("Found 0 errors!"), std::string::npos);
  EXPECT_EQ(view.LastStatus().image, StatusImage::Success);
  EXPECT_TRUE(StatusShown("Скарине на файловете за архивиране... (2)"));  // once each, the excluded not at all
  EXPECT_FALSE(StatusShown("Скарине на файловете за архивиране... (3)"));

  // The comment read back from the archive is the same 90 characters.
  archiver.ShowComment(0);
  EXPECT_EQ(view.LastStatus().text, comment.substr(0, 90));
  EXPECT_EQ(view.LastStatus().image, StatusImage::Working);
}

TEST_F(ArchiveRunTest, SevenZipRunKeepsEveryFileUnderItsExactName) {
  // Names that differ only in letter case, and names a mask would read as wildcards.
  for (const char* name : {"a.txt", "A.txt", "*/star.txt", "q?/what.txt", "we*rd.txt"}) WriteFile(source + name, name);
  TArchiver& archiver = Archiver();
  archiver.Settings.ArchiverType = kArchiverSevenZip;
  archiver.Sources = {source + "*/*.txt"};
  archiver.RunArchive("exact");

  const auto list = RunCommand("7z l -slt " + ShellQuote(archive + "Data01.7z"));
  for (const char* name : {"a.txt", "A.txt", "*/star.txt", "q?/what.txt", "we*rd.txt"}) {
    // Each entry keeps its exact name, letter case and wildcard characters included, without the
    // leading '/'.
    EXPECT_NE(list.output.find("Path = " + source.substr(1) + name + "\n"), std::string::npos)
        << name << "\n" << list.output;
  }
  EXPECT_NE(ReadLog("Data01.log").find("Found 0 errors!"), std::string::npos);
  // Five files added, the two case-different names counted apart.
  EXPECT_EQ(view.LastStatus().text, "В архива са добавени 5 файла");
}

TEST_F(ArchiveRunTest, DotSegmentsOfAMaskAreNotStoredAndNameNoSecondEntry) {
  WriteFile(source + "a.txt", "a");
  mkdir((source + "sub").c_str(), 0700);
  for (const int type : {kArchiverZip, kArchiverSevenZip}) {
    SCOPED_TRACE(type);
    Remake();
    TArchiver& archiver = Archiver();
    archiver.Settings.ArchiverType = type;
    // Three spellings of one file: with ./, through sub/.., and plain.
    archiver.Sources = {source + "./a.txt", source + "sub/../*.txt", source + "a.txt"};
    archiver.RunArchive("dots");
    // The 7z pass gets number 2, as the ZIP pass's Data01 files stay in the folder.
    const std::string name = type == kArchiverZip ? "Data01.zip" : "Data02.7z";
    const std::string listing =
        type == kArchiverZip ? RunCommand("zipinfo -1 " + ShellQuote(archive + name)).output
                             : RunCommand("7z l -ba -slt " + ShellQuote(archive + name) + " | grep '^Path = '").output;
    // One entry only, under the path without dots.
    EXPECT_EQ(listing, (type == kArchiverZip ? "" : "Path = ") + source.substr(1) + "a.txt\n");
    // No dot segment reaches the log either.
    EXPECT_EQ(ReadLog(platform::ChangeExtension(name, ".log")).find("/."), std::string::npos);
  }
}

TEST_F(ArchiveRunTest, StoppedSevenZipRunLeavesNoBrokenArchive) {
  // Four random files of 3 MiB, one seed each.
  for (int i = 0; i < 4; ++i) WriteFile(source + std::to_string(i) + ".bin", RandomBytes(3 << 20, i));
  TArchiver& archiver = Archiver();
  archiver.Settings.ArchiverType = kArchiverSevenZip;
  view.onProcessMessages = [&] {
    // Stop is pressed as soon as the message loop sees it offered.
    if (view.commands[ArchiverCommand::Stop]) archiver.Stop();
  };
  archiver.RunArchive("stopped");
  EXPECT_FALSE(Exists("Data01.7z"));
  const std::string log = ReadLog("Data01.log");
  EXPECT_NE(log.find(" User canceled operation6\r\n"), std::string::npos) << log;
  // What it wrote until then tells the next rotation how large the archive is.
  EXPECT_NE(log.find("\r\nSpace needed: "), std::string::npos) << log;
  // Not the failure of a run that found no files: the settings are fine.
  EXPECT_EQ(view.LastStatus().text, "Архивирането е прекратено. Не е създаден архив.");
  ASSERT_EQ(view.balloons.size(), 1u);
  EXPECT_EQ(view.balloons[0].text, "Архивирането е прекратено. Не е създаден архив.");
  EXPECT_EQ(view.balloons[0].icon, BalloonIcon::Warning);
  EXPECT_EQ(Archiver().LastRun().Outcome(), TRunOutcome::NoArchive);
  ExpectRunEndedCleanly();
}

// Writes lines and errors the way a connection to a server does.
class FakeRemoteFetch : public IRemoteFetch {
 public:
  explicit FakeRemoteFetch(std::string copy) : copy_(std::move(copy)) {}
  // Each call logs five lines as a connection would, adds two errors for the failed opens and
  // reports the one copy as fetched.
  void FetchRemoteFiles(TFetchContext& context) override {
    ++calls;
    context.ShowStatus("remote.txt");
    context.Log.WriteLine("Opening host - Ok");
    context.Log.WriteLine("Opening /srv - Ok");
    context.Log.WriteLine("remote.txt - Ok");
    context.Log.WriteLine("other.txt - Error open");
    context.Log.WriteLine("third.txt - Error open");
    context.ErrorCount += 2;
    fetched_ = std::vector<std::string>{copy_};
  }
  const std::optional<std::vector<std::string>>& FetchedFiles() const override { return fetched_; }
  // Clears the list, so FetchedFiles holds nothing until the next fetch.
  void ForgetFetchedFiles() override { fetched_.reset(); }
  int calls = 0;

 private:
  std::string copy_;
  std::optional<std::vector<std::string>> fetched_;
};

TEST_F(ArchiveRunTest, FetchedFilesFollowTheLocalOnesAndTheirErrorsCount) {
  WriteFile(source + "local.txt", "l");
  // The fetched copy lies under the archive folder's tmp/srv.
  const std::string copy = archive + "tmp/srv/remote.txt";
  WriteFile(copy, "r");
  for (const int type : {kArchiverZip, kArchiverSevenZip}) {
    SCOPED_TRACE(type);
    FakeRemoteFetch remote(copy);
    options.RemoteFetch = &remote;
    // Remade so the archiver takes this pass's fake fetch.
    Remake();
    TArchiver& archiver = Archiver();
    archiver.Settings.ArchiverType = type;
    archiver.Remote = {"/srv/remote.txt"};
    archiver.RunArchive("remote");
    EXPECT_EQ(remote.calls, 1);
    // The 7z pass writes Data02, as the ZIP pass's Data01.log remains.
    const std::string name = type == kArchiverZip ? "Data01.log" : "Data02.log";
    const std::string log = ReadLog(name);
    // The download section comes first, then an empty line, then the packing heading.
    EXPECT_TRUE(log.starts_with(Begin(now) + "Download files...\r\nOpening host - Ok\r\nOpening /srv - Ok\r\n"
                                             "remote.txt - Ok\r\nother.txt - Error open\r\nthird.txt - Error open\r\n"
                                             "\r\nZiping files...\r\n"))
        << log;
    if (type == kArchiverZip) {
      // In the ZIP log the local file comes before the fetched copy.
      EXPECT_LT(log.find(source + "local.txt"), log.find(copy));
    }
    // Both engines report the two failed downloads.
    EXPECT_NE(log.find("\r\n\r\nFound 2 errors!\r\n"), std::string::npos) << log;
    EXPECT_EQ(view.LastStatus().text, "В архива са добавени 2 файла, но има 2 грешки!");
      EXPECT_TRUE(StatusShown("Сваляне на файлове..."));
  }
}

// Copies that arrive one by one, each told to the run as soon as it is
// listed, as a connection gives them: one breaks off part way (its partial
// copy stays behind, not listed), and the user presses Stop once the second
// has come, so the last is not fetched. Before it ends, the fetch waits until
// what it told was read for packing.
class ArrivingCopies : public IRemoteFetch {
 public:
  ArrivingCopies(std::string folder, std::function<void()> pressStop, std::function<bool()> toldWereRead)
      : folder_(std::move(folder)), pressStop_(std::move(pressStop)), toldWereRead_(std::move(toldWereRead)) {}
  // Goes through four names: a.txt is listed, broken.bin is written but not listed, b.bin is
  // listed and then Stop is pressed, and c.txt finds the stop and is logged as not fetched.
  // broken.bin and c.txt make the two errors.
  void FetchRemoteFiles(TFetchContext& context) override {
    std::vector<std::string> listed;
    for (const std::string name : {"a.txt", "broken.bin", "b.bin", "c.txt"}) {
      if (context.StopRequested()) {
        context.Log.WriteLine(name + " - Error: not fetched: the download was stopped");
        ++context.ErrorCount;
        continue;
      }
      // b.bin has 300000 bytes and the others 1000, each seeded by the length of its name.
      WriteFile(folder_ + name, RandomBytes(name == "b.bin" ? 300000 : 1000, static_cast<unsigned>(name.size())));
      if (name == "broken.bin") {
        context.Log.WriteLine(name + " - Error: the connection was lost");
        ++context.ErrorCount;
        continue;
      }
      context.Log.WriteLine(name + " - Ok");
      // Listed may be empty, in which case the copy is only kept for the final list.
      if (context.Listed) context.Listed(folder_ + name);
      listed.push_back(folder_ + name);
      if (name == "b.bin") pressStop_();
    }
    // Waits at most 500 times 10 ms, five seconds, for the run to read a.txt and b.bin.
    for (int i = 0; i < 500 && !toldWereRead_(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    readDuringFetch = toldWereRead_();
    // The whole list is handed over only at the end, after the copies were told one by one.
    fetched_ = listed;
  }
  const std::optional<std::vector<std::string>>& FetchedFiles() const override { return fetched_; }
  void ForgetFetchedFiles() override { fetched_.reset(); }
  bool readDuringFetch = false;

 private:
  std::string folder_;
  std::function<void()> pressStop_;
  std::function<bool()> toldWereRead_;
  std::optional<std::vector<std::string>> fetched_;
};

TEST_F(ArchiveRunTest, CopiesPackedWhileTheFetchGoesOnAreArchivedAsTheFetchLeftThem) {
  WriteFile(source + "local.txt", "l");
  const std::string copies = archive + "tmp/srv/";
  testsupport::FilesRead read;
  // True once both listed copies have been read.
  const auto toldWereRead = [&] { return read.All(std::set<std::string>{copies + "a.txt", copies + "b.bin"}); };
  // Stop goes to the archiver running this test.
  ArrivingCopies remote(copies, [this] { Archiver().Stop(); }, toldWereRead);
  options.RemoteFetch = &remote;
  TArchiver& archiver = Archiver();
  archiver.Remote = {"/srv/*"};
  archiver.RunArchive("arriving");
  // Read for packing during the fetch, wherever more than one processor packs.
  if (platform::UsableProcessorCount() > 1) EXPECT_TRUE(remote.readDuringFetch);

  const std::string log = ReadLog("Data01.log");
  // The packing's lines: each listed copy after the local file, in order;
  // neither the broken copy nor the one the stop left out.
  std::istringstream zipping(log.substr(log.find("Ziping files...\r\n")));
  std::vector<std::string> packed;
  std::string text;
  std::getline(zipping, text);
  // Packing lines run until the test summary line.
  while (std::getline(zipping, text) && !text.starts_with("Archive tested")) {
    EXPECT_TRUE(text.ends_with("% OK\r")) << text;
    packed.push_back(text.substr(0, text.find(" - ")));
  }
  EXPECT_EQ(packed, (std::vector<std::string>{source + "local.txt", copies + "a.txt", copies + "b.bin"})) << log;
  EXPECT_EQ(text, "Archive tested: 3 files passed\r");
  EXPECT_NE(log.find("\r\n\r\nFound 2 errors!\r\n"), std::string::npos) << log;
  // The entries, with their full sizes, in the same order.
  const std::string listing = PythonZipListing(archive + "Data01.zip");
  // Replacing the first number between spaces removes the compressed size, e.g. "x 57 1000"
  // becomes "x 1000", so only names and full sizes are compared.
  EXPECT_EQ(std::regex_replace(listing.substr(listing.find('\n') + 1), std::regex(" [0-9]+ "), " "),
            (source + "local.txt").substr(1) + " 1\n" + (copies + "a.txt").substr(1) + " 1000\n" +
                (copies + "b.bin").substr(1) + " 300000\n")
      << listing;
  EXPECT_EQ(archiver.LastRun().Outcome(), TRunOutcome::ArchivedWithErrors);
  ExpectRunEndedCleanly();
}

// Reports as a fetch of many small files does, each file in a millisecond.
class ManySmallFiles : public IRemoteFetch {
 public:
  explicit ManySmallFiles(std::chrono::steady_clock::time_point& ticks) : ticks_(ticks) {}
  // Per file: two statuses and three progress calls with one message-processing turn between, then
  // the clock moves on 1 ms.
  void FetchRemoteFiles(TFetchContext& context) override {
    for (int file = 0; file < kFiles; ++file) {
      const std::string name = "f" + std::to_string(file);
      context.ShowStatus(name);
      context.ShowProgress(true, 0);
      context.ShowStatus(name + " (100/100)");
      context.ShowProgress(true, 100);
      context.ProcessMessages();
      context.ShowProgress(false, 0);
      ticks_ += std::chrono::milliseconds(1);
    }
    // An empty list, not none: the fetch ended with no copies.
    fetched_ = std::vector<std::string>{};
  }
  const std::optional<std::vector<std::string>>& FetchedFiles() const override { return fetched_; }
  void ForgetFetchedFiles() override { fetched_.reset(); }
  // 20000 files at 1 ms make 20 s on the clock.
  static constexpr int kFiles = 20000;

 private:
  std::chrono::steady_clock::time_point& ticks_;
  std::optional<std::vector<std::string>> fetched_;
};

TEST_F(ArchiveRunTest, AFetchOfManyFilesTellsTheWindowAFewTimesASecond) {
  WriteFile(source + "local.txt", "l");
  tickStep = std::chrono::steady_clock::duration::zero();  // only the files move the clock
  // The fake advances the fixture's ticks itself.
  ManySmallFiles remote(ticks);
  options.RemoteFetch = &remote;
  TArchiver& archiver = Archiver();
  archiver.Remote = {"/srv/*"};
  archiver.RunArchive("many");
  // 20 s of files: five updates a second, not five per file.
  const auto fetchStatuses = std::count_if(view.statuses.begin(), view.statuses.end(), [](const auto& status) {
    return status.image == StatusImage::Downloading;
  });
  // 20 s at five a second is 100; 90 to 110 leaves room at the start and end of the fetch.
  EXPECT_LE(fetchStatuses, 110);
  EXPECT_GE(fetchStatuses, 90);
  // Far fewer than the 60000 progress calls the fetch made.
  EXPECT_LE(view.progressChanges, 300);
  // The bar is hidden once the run ends.
  EXPECT_FALSE(view.progressShown);
}

TEST_F(ArchiveRunTest, CommentOfAZipArchiveIsChangedInPlace) {
  WriteFile(source + "a.txt", "a");
  TArchiver& archiver = Archiver();
  archiver.RunArchive("first");
  // The newest run's entry, the last in the catalogue.
  const std::size_t index = archiver.Catalogue().Entries().size() - 1;

  const tNoltItem item = archiver.Catalogue().Entries()[index].Item;
  const auto edit = archiver.BeginCommentEdit(item);
  ASSERT_TRUE(edit);
  EXPECT_TRUE(edit->Editable);
  EXPECT_EQ(edit->Text, "first");
  // Not while a run, here of another process, holds the folder.
  const std::string before = ReadFile(archive + "Data01.zip");
  const int other = open(archive.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  // With the folder locked, the commit returns the busy text and the archive's bytes stay as they
  // were.
  EXPECT_EQ(archiver.CommitCommentEdit(item, "второ"), "Папката с архивите " + archive + " е заета от друго архивиране.");
  EXPECT_EQ(ReadFile(archive + "Data01.zip"), before);
  close(other);
  // No text returned means the comment was written.
  EXPECT_EQ(archiver.CommitCommentEdit(item, "второ"), std::nullopt);
  EXPECT_NE(PythonZipListing(archive + "Data01.zip").find("comment=второ\n"), std::string::npos);
  // The archive's write time is set back to the one the catalogue holds, so the entry still
  // matches its file.
  EXPECT_EQ(platform::GetFileFacts(archive + "Data01.zip")->lastWriteNanos, item.WrittenNanos);

  archiver.ShowComment(index);
  EXPECT_EQ(view.LastStatus().text, "второ");
  EXPECT_EQ(view.LastStatus().image, StatusImage::Working);

  // A damaged archive shows the error image; a lone log nothing.
  // An end record whose directory is not there.
  WriteFile(archive + "Data01.zip", std::string(46, 'x') + std::string("PK\x05\x06\0\0\0\0\1\0\1\0\x2e\0\0\0\0\0\0\0\0\0", 22));
  // The damaged archive yields the error image instead of a comment.
  archiver.ShowComment(index);
  EXPECT_EQ(view.LastStatus().image, StatusImage::Error);
  WriteFile(archive + "Data02.log", "log");
  // Without a start in it, its time is the file's: on the archiver's clock.
  platform::SetLastWriteTime(archive + "Data02.log", now + platform::kOneSecond);
  archiver.RescanCatalogue();
  archiver.ShowComment(archiver.Catalogue().Entries().size() - 1);
  // A log-only entry shows no image and offers no comment edit.
  EXPECT_EQ(view.LastStatus().image, StatusImage::None);
  EXPECT_FALSE(archiver.BeginCommentEdit(archiver.Catalogue().Newest()->Item));
}

}  // namespace
