/*
 * Plays the compression library's part by hand against TMyArchiveUpdateCallback to check when
 * opened files are announced, which per-file position each progress report carries, and how
 * streams and properties answer by item index. SetUp writes two files and an empty one inside a
 * folder, gathers them as items, and hooks the engine's add and progress events so they record
 * into the fixture. PlayLibrary runs a scripted sequence of calls inside RunUpdate. Completed
 * waits until its report's event has been raised, and that wait keeps the recorded order fixed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engines/sevenzip/ItemTable.h"
#include "engines/sevenzip/MyArchiveUpdateCallback.h"
#include "engines/sevenzip/SevenZip.h"
#include "support/TempDir.h"

using namespace lib7z;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// The library's side of the conversation, played by hand on a thread of the
// library's so that the order of stream requests and progress reports is
// fixed: each report waits until the calling thread has raised it.
class UpdateCallback : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir / "first", "1111");
    WriteFile(dir / "second", "22");
    WriteFile(dir / "folder/empty", "");
    const std::atomic<bool> noCancel{false};
    // The tests use index 0 for first and 1 for second, and expect index 4 to be refused as past
    // the end.
    const auto items = GatherItems({dir / "first", dir / "second", dir / "folder", dir / "folder/empty"}, {}, noCancel);
    callback = MakeCom<TMyArchiveUpdateCallback>(engine, items, TNamingRules{}, "");
    engine.OnAddfile = [this](const std::string& name, std::int64_t size) {
      announced.push_back(name + ":" + std::to_string(size));
    };
    engine.OnProgress = [this](const std::string&, std::int64_t, std::int64_t filePosition) {
      perFile.push_back(filePosition);
      ++raised;
    };
  }

  void PlayLibrary(const std::function<void()>& play) {
    EXPECT_EQ(callback->RunUpdate([&] {
      play();
      return S_OK;
    }),
              S_OK);
  }

  TComPtr<ISequentialInStream> Stream(std::uint32_t index) {
    ISequentialInStream* stream = nullptr;
    EXPECT_EQ(callback->GetStream(index, &stream), S_OK);
    return TComPtr<ISequentialInStream>::Adopt(stream);
  }

  // Spins until the progress handler, running on the calling thread, bumps the atomic counter, so
  // announced and perFile are up to date before the script goes on.
  void Completed(std::uint64_t bytes) {
    const int before = raised;
    EXPECT_EQ(callback->SetCompleted(&bytes), S_OK);
    while (raised == before) std::this_thread::yield();
  }

  TempDir dir;
  TSevenZip engine;
  TComPtr<TMyArchiveUpdateCallback> callback;
  std::vector<std::string> announced;
  std::vector<std::int64_t> perFile;
  std::atomic<int> raised = 0;
};

TEST_F(UpdateCallback, AnnouncesEveryOpenedFileOnceAtTheNextReport) {
  PlayLibrary([&] {
    Completed(0);
    EXPECT_TRUE(announced.empty()) << "no item has been opened yet";
    const auto first = Stream(0);
    const auto second = Stream(1);
    // Both files were opened before this report, so it announces both with their sizes; the report
    // of 6 that follows announces neither again.
    Completed(0);
    Completed(6);
  });
  EXPECT_EQ(announced, (std::vector<std::string>{dir / "first:4", dir / "second:2"}));
}

TEST_F(UpdateCallback, AnnouncesTheFilesNeverOpenedOnlyWhenTheUpdateSucceeds) {
  PlayLibrary([&] {
    const auto first = Stream(0);
    Completed(4);
  });
  callback->FinishUpdate(false);
  EXPECT_EQ(announced, std::vector<std::string>{dir / "first:4"});

  // The library opens no empty file and may end without a report after the
  // last file it opened; folders are not files.
  callback->FinishUpdate(true);
  EXPECT_EQ(announced, (std::vector<std::string>{dir / "first:4", dir / "second:2", dir / "folder/empty:0"}));
}

TEST_F(UpdateCallback, ReportsTheBytesOfTheCurrentItem) {
  PlayLibrary([&] {
    const auto first = Stream(0);
    Completed(3);
    Completed(4);
    const auto second = Stream(1);
    // Six bytes in all, four of them from the first file, so the second file's position is 6 - 4 =
    // 2.
    Completed(6);
  });
  EXPECT_EQ(perFile, (std::vector<std::int64_t>{3, 4, 2}));
}

TEST_F(UpdateCallback, StreamsReadTheItemAndAnswerPropertiesByIndex) {
  const auto stream = Stream(1);
  char buffer[8] = {};
  std::uint32_t got = 0;
  EXPECT_EQ(stream->Read(buffer, sizeof buffer, &got), S_OK);
  EXPECT_EQ(std::string(buffer, got), "22");
  EXPECT_EQ(stream->Read(buffer, sizeof buffer, &got), S_OK);
  EXPECT_EQ(got, 0u);

  PROPVARIANT size{};
  EXPECT_EQ(callback->GetProperty(0, kpidSize, &size), S_OK);
  EXPECT_EQ(size.vt, VT_UI8);
  EXPECT_EQ(size.uhVal, 4u);
  PROPVARIANT unknown{};
  EXPECT_EQ(callback->GetProperty(0, 999, &unknown), S_OK);
  EXPECT_EQ(unknown.vt, VT_EMPTY);
  EXPECT_EQ(callback->GetProperty(4, kpidSize, &size), E_INVALIDARG);
}

}  // namespace
