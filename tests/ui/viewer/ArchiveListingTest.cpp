/*
 * Tests how the viewer lists ZIP and 7z archives: the window title with the archive comment, the
 * file count, the sorted rows, the per-column text and the progress reported while listing. Each
 * test builds or damages an archive under the fixture's folder, loads it into a fresh form from
 * MakeForm, and then checks the form and the fixture's progress recorder. Source files are written
 * into a separate temporary folder and stamped with kWritten, so every row's date is predictable.
 * The open-failure hook set by one case is cleared after that case and again in TearDown.
 */
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <QProgressBar>
#include <QTimer>
#include <filesystem>

#include "app/ModalAnswer.h"
#include "engines/zip/ZipReader.h"
#include "engines/zip/ZipWriter.h"
#include "platform/DateTime.h"
#include "platform/FileFacts.h"
#include "platform/InputFile.h"
#include "runs/SevenZipComment.h"
#include "support/ManyEntriesZip.h"
#include "ui/viewer/LogFile.h"
#include "ui/viewer/LogView.h"
#include "ui/viewer/SharedProgressBar.h"
#include "ui/viewer/ViewerFixture.h"

using testing::ElementsAre;
using testing::HasSubstr;

namespace {

class ArchiveListingTest : public ViewerFixture {
 protected:
  // Clears the open-failure hook so a failing case cannot make later tests' opens fail.
  void TearDown() override { platform::SetOpenFailureForTesting({}); }

  // Written at kWritten.
  std::string Source(const std::string& relative, const std::string& content) {
    // Stamps each source with kWritten so a row's date column reads 01.03.2026 08:00:00 regardless
    // of when the test runs.
    testsupport::WriteFile(sourceFolder / relative, content);
    platform::SetLastWriteTime(sourceFolder / relative, kWritten);
    return sourceFolder / relative;
  }

  // Initialized when the fixture is constructed, so Source can use it even though it is declared
  // after Source.
  const TDateTime kWritten = platform::EncodeDateTime({2026, 3, 1, 8, 0, 0, 0});

  // Our writer's archive of a text file in a folder, three files beside it
  // (one empty), with a comment.
  std::string ZipWithComment(const std::string& comment) {
    const std::string path = folder / "Data01.zip";
    TZipWriter writer;
    writer.SetZipName(path);
    // With paths stored, each entry name is the source's full path minus its leading "/", which is
    // what Stored builds.
    writer.StorePaths = true;
    // Four sources, one of them empty; their mixed case checks that the listing sorts without
    // regard to case.
    writer.FilesList = {Source("Docs/DATA.TXT", std::string(30000, 'a')), Source("b.txt", "bee"),
                        Source("A.txt", "ay"), Source("empty.txt", "")};
    writer.SetArchiveComment(comment);
    writer.BuildArchive();
    return path;
  }

  // Our stored name of a source file: its path without the leading "/".
  std::string Stored(const std::string& relative) const { return (sourceFolder / relative).substr(1); }

  // A separate folder from the fixture's folder, so the archive is not itself among the sources.
  testsupport::TempDir sourceFolder;
};

// Returns the file's bytes with the last bytes removed, which cuts into whatever the file ends
// with.
std::string Shortened(const std::string& path, std::size_t bytes) {
  std::string content = testsupport::ReadFile(path);
  content.resize(content.size() - bytes);
  return content;
}

std::string WithoutSignatures(std::string content) {
  // For each of the two four-byte signatures, every occurrence has its first two bytes overwritten
  // with "XX", so the archive keeps its length but no header can be matched.
  for (const std::string& signature : {std::string("PK\x01\x02", 4), std::string("PK\x03\x04", 4)}) {
    // Searching again from the same offset is enough, because the overwritten occurrence no longer
    // matches.
    for (auto at = content.find(signature); at != std::string::npos; at = content.find(signature, at)) {
      content.replace(at, 2, "XX");
    }
  }
  return content;
}

}  // namespace

TEST_F(ArchiveListingTest, ZipArchiveShowsItsCommentInTheCaptionAndEveryEntrySortedWithoutRegardToCase) {
  const std::string archive = ZipWithComment("Ръчно създаден архив\r\nвтори ред\r\n");
  const auto form = MakeForm();
  const TViewerLoad load = form->Load(archive);

  EXPECT_TRUE(load.Viewable);
  EXPECT_EQ(load.Message, QString());
  // The comment's CR LF line breaks become single spaces, and the trailing one is dropped.
  EXPECT_EQ(form->windowTitle().toStdString(), archive + " - Ръчно създаден архив втори ред");
  EXPECT_EQ(form->StatusText(), QStringLiteral(" 4 файла"));
  // Archives are shown only in the list, so the text view stays hidden.
  EXPECT_TRUE(form->RichEdit1()->isHidden());
  // The shared sourceFolder prefix makes the order depend only on the relative names: A, b, Docs,
  // empty.
  EXPECT_THAT(Names(*form), ElementsAre(Stored("A.txt"), Stored("b.txt"), Stored("Docs/DATA.TXT"), Stored("empty.txt")));

  TZipReader reader;
  reader.SetZipName(archive);
  reader.LoadDirectory();
  std::map<std::string, std::uint64_t> packed;
  // Reads the packed sizes back with the reader so the expected row does not depend on how well
  // the writer compresses.
  for (int i = 0; i < reader.EntryCount(); ++i) packed[reader.EntryFullName(i)] = reader.EntryCompressedSize(i);
  const std::uint64_t text = packed[Stored("Docs/DATA.TXT")];
  char percent[32];
  // The ratio column is packed size over the 30000-byte original, to one decimal: for example, 150
  // packed bytes give "0.5".
  std::snprintf(percent, sizeof percent, "%.1f", static_cast<double>(text) * 100.0 / 30000.0);
  // Columns are joined by "|": name, size with a space as thousands separator, packed size, ratio,
  // method and date.
  EXPECT_EQ(RowText(*form, 2), Stored("Docs/DATA.TXT") + "|30 000|" + std::to_string(text) + "|" + percent +
                                   "|DEF|01.03.2026 08:00:00");
  // An empty entry: 0, its packed size as stored, and no percentage.
  EXPECT_EQ(RowText(*form, 3),
            Stored("empty.txt") + "|0|" + std::to_string(packed[Stored("empty.txt")]) + "|-|DEF|01.03.2026 08:00:00");
  // The main window's bar went from 0 towards 100, once per changed percent.
  EXPECT_THAT(progress.starts, ElementsAre(false));
  // The bar is started once without a marquee, because the entry count is known up front.
  EXPECT_FALSE(progress.running);
  // With four entries each listed entry adds 25 percent, and the recorded steps are 25, 50 and 75.
  EXPECT_EQ(progress.steps, std::vector<int>({25, 50, 75}));
}

TEST_F(ArchiveListingTest, SevenZipArchiveCountsFilesAndFoldersAndNeverShowsAComment) {
  Source("dir/Sub/x.txt", std::string(5000, 'x'));
  Source("dir/a.txt", "a");
  Source("dir/B.txt", "");
  const std::string archive = folder / "Data02.7z";
  // Runs the 7z tool from inside sourceFolder, so the stored names start at "dir" rather than at
  // the full path.
  const auto made = testsupport::RunCommand("cd " + testsupport::ShellQuote(sourceFolder.Path()) + " && 7z a -t7z " +
                                            testsupport::ShellQuote(archive) + " dir");
  ASSERT_EQ(made.exitCode, 0) << made.output;
  // Runs append their comment after the archive.
  ASSERT_TRUE(AppendSevenZipComment(archive, "Планов архив"));

  const auto form = MakeForm();
  const TViewerLoad load = form->Load(archive);
  EXPECT_TRUE(load.Viewable);
  // Even with a comment appended, the 7z title is the bare path.
  EXPECT_EQ(form->windowTitle().toStdString(), archive);
  // The count includes the two folders, dir and dir/Sub, as well as the three files.
  EXPECT_EQ(form->StatusText(), QStringLiteral(" 5 файла и папки"));
  ASSERT_THAT(Names(*form), ElementsAre("dir", "dir/a.txt", "dir/B.txt", "dir/Sub", "dir/Sub/x.txt"));
  // For 7z entries the packed size and ratio columns show "-", and the method only has to start
  // with LZMA.
  EXPECT_THAT(RowText(*form, 4), testing::MatchesRegex("dir/Sub/x\\.txt\\|5 000\\|-\\|-\\|LZMA.*"));
  EXPECT_EQ(RowText(*form, 2), "dir/B.txt|0|-|-|None|01.03.2026 08:00:00");
  // The number of items comes only at the end: the bar runs as a marquee.
  EXPECT_THAT(progress.starts, ElementsAre(true));
  EXPECT_FALSE(progress.running);
}

// What cannot be shown, or not whole, is said before anything is shown.
TEST_F(ArchiveListingTest, DamagedOrUnreadableFilesTellTheUserWhy) {
  // The comment is long enough that cutting 5 bytes from the end damages only the comment, so that
  // case still lists all 4 entries.
  const std::string whole = ZipWithComment("a comment long enough to be cut");
  struct Case {
    std::string name;
    std::function<std::string()> make;  // the path to view
    bool viewable;
    std::string message;
    int rows;
  };
  const std::vector<Case> cases = {
      {"a copy cut in half",
       [&] {
         const std::string content = testsupport::ReadFile(whole);
         // Keeping the first half drops the end of the file, so the expected message reports no
         // end record.
         testsupport::WriteFile(folder / "half.zip", content.substr(0, content.size() / 2));
         return folder / "half.zip";
       },
       false, "е повреден (it has no end record", 0},
      {"a text file under a ZIP name",
       [&] {
         testsupport::WriteFile(folder / "text.zip", "just text");
         return folder / "text.zip";
       },
       false, "е повреден (it has no end record", 0},
      {"no header left to read",
       [&] {
         // The end record survives, but no entry header can be matched, which gives the "Not a
         // valid zip file!" message.
         testsupport::WriteFile(folder / "headless.zip", WithoutSignatures(testsupport::ReadFile(whole)));
         return folder / "headless.zip";
       },
       false, "Not a valid zip file!", 0},
      {"a comment cut short",
       [&] {
         testsupport::WriteFile(folder / "cut.zip", Shortened(whole, 5));
         return folder / "cut.zip";
       },
       true, "е повреден (its comment runs past the end", 4},
      {"a 7z name over text",
       [&] {
         testsupport::WriteFile(folder / "text.7z", "just text");
         return folder / "text.7z";
       },
       false, "text.7z не може да бъде отворен.", 0},
      {"a missing file", [&] { return folder / "Data09.zip"; }, false, "Data09.zip не може да бъде прочетен: No such file", 0},
      {"a FIFO under an archive's name",
       [&] {
         // A FIFO exists under an archive's name; the expected message rejects it as not a regular
         // file.
         mkfifo((folder / "fifo.7z").c_str(), 0600);
         return folder / "fifo.7z";
       },
       false, "fifo.7z не може да бъде прочетен: не е обикновен файл", 0},
      {"a log larger than a document takes",
       [&] {
         testsupport::WriteFile(folder / "Data02.log", "");
         std::filesystem::resize_file(folder / "Data02.log", kMaxLogBytes + 1);  // sparse: nothing is written
         return folder / "Data02.log";
       },
       false, "Data02.log е твърде голям", 0},
      {"a log that cannot be opened",
       [&] {
         testsupport::WriteFile(folder / "Data01.log", "BEGIN\r\n");
         // Every open of a ".log" path fails with the permission error, although the file exists.
         platform::SetOpenFailureForTesting([](const std::string& path) { return path.ends_with(".log"); });
         return folder / "Data01.log";
       },
       false, "Data01.log не може да бъде прочетен: Permission denied", 0},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const auto form = MakeForm();
    // make creates the damaged input at this point, so each case starts from its own file.
    const TViewerLoad load = form->Load(test.make());
    EXPECT_EQ(load.Viewable, test.viewable);
    EXPECT_THAT(load.Message.toStdString(), HasSubstr(test.message));
    EXPECT_EQ(form->Entries().rowCount(), test.rows);
    // A failed load must also leave the progress bar stopped.
    EXPECT_FALSE(progress.running);
    // Cleared after every case, so only the last case is affected by its hook.
    platform::SetOpenFailureForTesting({});
  }
}

TEST_F(ArchiveListingTest, ADamagedArchiveIsReportedInABoxAndNoViewerOpens) {
  const std::string archive = ZipWithComment("");
  // Overwrites the headers of an archive with an empty comment, giving the damage that produces
  // "Not a valid zip file!".
  testsupport::WriteFile(archive, WithoutSignatures(testsupport::ReadFile(archive)));
  QString shown;
  // Presses OK in the next message box and keeps its text in shown.
  PressInNextMessageBox(QMessageBox::Ok, &shown);
  bool viewerOpened = false;
  QTimer guard;
  // Every 20 ms, if a viewer has become modal, the timer records that and closes it, so a wrongly
  // opened viewer fails the test instead of blocking it.
  QObject::connect(&guard, &QTimer::timeout, [&] {
    if (auto* viewer = qobject_cast<TForm4*>(QApplication::activeModalWidget())) {
      viewerOpened = true;
      viewer->reject();
    }
  });
  guard.start(20);
  // ViewFile is called with no parent window; it returns only after the message box is answered.
  ViewFile(nullptr, archive, {store, locale, progress});
  EXPECT_EQ(shown, QStringLiteral("Not a valid zip file!"));
  EXPECT_FALSE(viewerOpened);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// 100 000 entries: the windows keep being painted, the bar moves, and the
// listing ends with every entry.
TEST_F(ArchiveListingTest, ALargeArchiveKeepsTheWindowsPaintedWhileItIsListed) {
  const std::string archive = folder / "Data01.zip";
  // Enough entries that even a fast machine lists them over several pumps.
  testsupport::WriteManyEntriesZip(archive, 400000);

  QProgressBar bar;
  // Counts paint events, so the test can check the main window keeps being repainted during the
  // load.
  TBusyWindow mainWindow;
  std::vector<int> values;
  // valueChanged fires only when the value changes, so values holds the distinct steps in order.
  QObject::connect(&bar, &QProgressBar::valueChanged, [&values](int value) { values.push_back(value); });
  // Wraps the real bar with a callback that always returns false.
  TSharedProgressBar shared(bar, [] { return false; });

  TForm4 form({store, locale, shared});
  const TViewerLoad load = form.Load(archive);
  ASSERT_TRUE(load.Viewable) << load.Message.toStdString();
  EXPECT_EQ(form.StatusText(), QStringLiteral(" 400000 файла"));
  ASSERT_EQ(form.Entries().rowCount(), 400000);
  // The first row has no size, no ratio, STOR as its method and the 01.01.1980 date.
  EXPECT_EQ(RowText(form, 0), "home/user/Documents/Project0/sub0/file0.txt|0|0|-|STOR|01.01.1980 00:00:00");
  EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
  // At least 100 recorded changes, ending at 100, shows the bar moved in many steps rather than
  // jumping.
  EXPECT_GE(values.size(), 100u);
  EXPECT_EQ(values.back(), 100);
  // Painted again and again while listed.
  EXPECT_GE(mainWindow.paints, 2);
  EXPECT_TRUE(bar.isHidden());
}
