// A fetch from a server that leaves the size or the time of a file out of
// its listing, as SFTP allows: nothing is lost and nothing passes unseen.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "remote/FetchRun.h"
#include "support/TempDir.h"

namespace {

using testsupport::ReadFile;

constexpr const char* kContent = "12345";

// A server folder "/srv" of the items given; every download gives kContent,
// but for a name that begins with "fail", which fails.
class TListedSource : public IFetchSource {
 public:
  TListedSource(TFetchReport& report, std::vector<TRemoteItem> items) : report_(report), items_(std::move(items)) {}

  std::vector<std::string> Downloaded;

  void Connect() override {}
  void Close() override {}
  bool IsConnected() const override { return true; }
  TRemoteListing ListFolder(const std::string&) override {
    TRemoteListing listing;
    for (const auto& item : items_) listing.Add(item);
    return listing;
  }
  TRemoteItem Resolve(const std::string&, const TRemoteItem& item) override { return item; }
  TFetchOutcome Download(const TRemoteFile& file, const TCopyFolder& into) override {
    Downloaded.push_back(file.Name);
    if (file.Name.starts_with("fail")) return TFetchOutcome::Failed;
    TPendingCopy copy = into.BeginCopy(file.Name);
    if (!copy.Write(kContent, 5)) return TFetchOutcome::Failed;
    return report_.Finish(copy, file, {});
  }

 private:
  TFetchReport& report_;
  std::vector<TRemoteItem> items_;
};

TRemoteItem File(const char* name, bool sizeKnown, bool modifiedKnown) {
  TRemoteItem item;
  item.Name = name;
  item.Kind = TRemoteItemKind::File;
  item.Size = sizeKnown ? 5 : 0;
  item.SizeKnown = sizeKnown;
  item.Modified = modifiedKnown ? 45000.5 : 0;
  item.ModifiedKnown = modifiedKnown;
  return item;
}

struct TFetchOnce {
  std::string Log;
  std::int64_t Errors = 0;
  std::vector<std::string> Downloaded;
  std::vector<std::string> Copies;  // as the run is given them
};

using TListed = std::function<void(const std::string& copy)>;

TFetchOnce Fetch(const std::string& archiveFolder, const RemoteList& remote,
                 std::vector<TRemoteItem> items = {File("whole.txt", true, true), File("timeless.txt", true, false),
                                                   File("sizeless.txt", false, true)},
                 TListed listed = {}) {
  ArchiverSettings settings;
  settings.ArchiveFolder = archiveFolder;
  settings.SkipUnchangedRemote = true;
  TRunLog log;
  const std::string logPath = archiveFolder + "fetch.log";
  // A log is made under a new name only.
  std::remove(logPath.c_str());
  log.Create(logPath);
  TFetchOnce once;
  TFetchContext context{settings,        remote, log, once.Errors, [](const std::string&) {}, [](bool, int) {}, [] {},
                        [] { return false; }, std::move(listed)};
  TFetchReport report(context, std::chrono::hours(1));
  TListedSource source(report, std::move(items));
  once.Copies = TFetchRun(context, source, report).Run().value_or(std::vector<std::string>{});
  log.Close();
  once.Log = ReadFile(logPath);
  once.Downloaded = source.Downloaded;
  return once;
}

TEST(FetchRunTest, AFileWithoutSizeOrTimeIsFetchedAndNeverTakenForUnchanged) {
  for (const auto& remote : {RemoteList{"/srv/*"}, RemoteList{"/srv/whole.txt", "/srv/timeless.txt", "/srv/sizeless.txt"}}) {
    SCOPED_TRACE(remote.front());
    const testsupport::TempDir folder;
    const std::string archiveFolder = folder / "archive/";
    ASSERT_TRUE(std::filesystem::create_directory(archiveFolder));
    const TFetchOnce first = Fetch(archiveFolder, remote);
    EXPECT_EQ(first.Downloaded, (std::vector<std::string>{"whole.txt", "timeless.txt", "sizeless.txt"})) << first.Log;
    EXPECT_EQ(first.Errors, 0);
    EXPECT_EQ(ReadFile(archiveFolder + "tmp/srv/sizeless.txt"), kContent);

    // The next connection keeps only the copy whose size and time the server told.
    const TFetchOnce second = Fetch(archiveFolder, remote);
    EXPECT_EQ(second.Downloaded, (std::vector<std::string>{"timeless.txt", "sizeless.txt"})) << second.Log;
    EXPECT_NE(second.Log.find("whole.txt - Not modified\r\n"), std::string::npos) << second.Log;
    EXPECT_EQ(second.Errors, 0);
  }
}

// A run of a hundred thousand files keeps every copy's path until the next
// connection: each one holds its length and no spare room.
TEST(FetchRunTest, TheCopiesAWildcardMadeAreKeptWithoutSpareRoom) {
  std::vector<TRemoteItem> items;
  for (int index = 0; index < 100; ++index) {
    const std::string name = "a-name-long-enough-for-the-heap-" + std::to_string(index) + ".txt";
    items.push_back(File(name.c_str(), true, true));
  }
  const testsupport::TempDir folder;
  const std::string archiveFolder = folder / "a-folder-whose-path-is-as-long-as-an-archive-folder-may-be/";
  ASSERT_TRUE(std::filesystem::create_directory(archiveFolder));
  const TFetchOnce once = Fetch(archiveFolder, {"/srv/*"}, items);
  ASSERT_EQ(once.Copies.size(), items.size()) << once.Log;
  EXPECT_EQ(once.Copies.capacity(), once.Copies.size());
  for (const std::string& copy : once.Copies) EXPECT_EQ(copy.capacity(), copy.size()) << copy;
}

// Each copy is told as soon as its place in the list is known, so that the
// run can pack it while the next ones arrive: once, in the order of the list
// the run gets at the end, whole on the disk when it is told, and never a
// copy that failed or a file the mask does not take. A name given on its own
// is told whether it came or not, as the list holds it: the packing says it
// is not there.
TEST(FetchRunTest, EachCopyIsToldOnceInTheOrderOfTheListAndWholeWhenItIsTold) {
  const testsupport::TempDir folder;
  const std::string archiveFolder = folder / "archive/";
  ASSERT_TRUE(std::filesystem::create_directory(archiveFolder));
  std::vector<std::string> told;
  const TFetchOnce once = Fetch(
      archiveFolder, {"/srv/*.txt", "/srv/b.log", "/srv/a.txt", "/srv/fail.log"},
      {File("a.txt", true, true), File("b.log", true, true), File("fail.txt", true, true), File("d.txt", true, true)},
      [&](const std::string& copy) {
        if (!copy.ends_with("fail.log")) EXPECT_EQ(ReadFile(copy), kContent) << copy;
        told.push_back(copy);
      });
  const std::string copies = archiveFolder + "tmp/srv/";
  EXPECT_EQ(told, (std::vector<std::string>{copies + "a.txt", copies + "d.txt", copies + "b.log", copies + "fail.log"}));
  EXPECT_EQ(once.Copies, told);
}

}  // namespace
