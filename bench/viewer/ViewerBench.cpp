// Times the viewer's loading of archives of 100 000 entries (reading the
// directory and filling the sorted list, on the offscreen platform) side by
// side with the tools a user would list them with: a ZIP archive against
// `unzip -l` and `7z l`, a 7z archive against `7z l`. Then opens a log of a
// million lines, which no peer tool shows, and prints how long that took, the
// longest time the program's windows waited for their events meanwhile, and
// how long Find next error takes to jump from the top to the last failure.
// Run: viewer_bench [--entries N] [--rounds N] [--part zip|7z|log|all];
// nothing is left behind.
#include <unistd.h>

#include <QApplication>
#include <QProgressBar>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchCompare.h"
#include "platform/RegFile.h"
#include "runs/LocaleFormat.h"
#include "support/ManyEntriesZip.h"
#include "ui/viewer/EntryListModel.h"
#include "ui/viewer/SharedProgressBar.h"
#include "ui/viewer/ViewerForm.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// The viewer as the main window makes it, for one file at a time.
class Viewer {
 public:
  Viewer() : progress_(bar_, [] { return false; }) {}

  // From the making of the window to the list shown, as the user waits for
  // it; the window is freed after, when the user has closed it. A 7z archive
  // lists its folders too, so there may be more rows than files.
  bench::Cost Load(const std::string& archive, int files) {
    std::unique_ptr<TForm4> form;
    const bench::Cost cost = bench::TimeOf([&] {
      form = std::make_unique<TForm4>(TViewerContext{store_, locale_, progress_});
      if (!form->Load(archive).Viewable) std::exit(1);
    });
    if (form->Entries().rowCount() < files) {
      std::fprintf(stderr, "the viewer listed %d rows for %d files\n", form->Entries().rowCount(), files);
      std::exit(1);
    }
    return cost;
  }
  void TimeLog(const fs::path& work);

 private:
  platform::TMyRegFile store_;
  TFixedLocaleFormat locale_;
  QProgressBar bar_;
  TSharedProgressBar progress_;
};

bench::Side Tool(const std::string& name, std::vector<std::string> command, const fs::path& work) {
  return {name, [command, work] { return bench::RunCommand(command, work, bench::InheritedEnvironment()); }};
}

void CompareZip(Viewer& viewer, const fs::path& work, int entries, int rounds) {
  const std::string archive = (work / "Data01.zip").string();
  std::vector<bench::Side> sides{
      Tool("unzip -l", {"unzip", "-l", archive}, work),
      {"viewer, ZIP", [&] { return viewer.Load(archive, entries); }, 1.0},
      Tool("7z l", {"7z", "l", archive}, work),
  };
  bench::Compare("ZIP archive of " + std::to_string(entries) + " entries", sides, rounds);
  std::printf("  ratio viewer, ZIP / 7z l: %.3f\n", bench::MedianRatio(sides[1], sides[2]));
}

void CompareSevenZip(Viewer& viewer, const fs::path& work, int entries, int rounds) {
  // The same entries, unpacked and packed again as a solid 7z archive.
  const fs::path files = work / "files";
  fs::create_directories(files);
  bench::RunCommand({"unzip", "-q", (work / "Data01.zip").string()}, files, bench::InheritedEnvironment());
  const std::string archive = (work / "Data02.7z").string();
  bench::RunCommand({"7z", "a", "-t7z", "-ms=on", archive, "."}, files, bench::InheritedEnvironment());
  fs::remove_all(files);
  std::vector<bench::Side> sides{
      Tool("7z l", {"7z", "l", archive}, work),
      {"viewer, 7z", [&] { return viewer.Load(archive, entries); }, 1.2},
  };
  bench::Compare("7z archive of " + std::to_string(entries) + " files", sides, rounds);
}

}  // namespace

void Viewer::TimeLog(const fs::path& work) {
  std::string log;
  for (int line = 0; line < 1000000; ++line) {
    log += "/home/user/Documents/Project" + std::to_string(line % 300) + "/file" + std::to_string(line);
    log += line == 999000 ? ".txt - Error: Input/output error\r\n" : ".txt - 45.3% OK\r\n";
  }
  const std::string logPath = (work / "Data01.log").string();
  std::FILE* file = std::fopen(logPath.c_str(), "wb");
  std::fwrite(log.data(), 1, log.size(), file);
  std::fclose(file);
  // A timer of the main window: how long it had to wait at most.
  double longestWait = 0;
  auto lastTick = Clock::now();
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const auto now = Clock::now();
    longestWait = std::max(longestWait, std::chrono::duration<double>(now - lastTick).count());
    lastTick = now;
  });
  tick.start(1);
  TForm4 logForm({store_, locale_, progress_});
  lastTick = Clock::now();
  const double logSeconds = bench::TimeOf([&] { logForm.Load(logPath); }).seconds;
  tick.stop();
  const double jumpSeconds = bench::TimeOf([&] { logForm.FindError(); }).seconds;
  std::printf("\nlog of 1 000 000 lines (%.1f MB): opened in %.2f s, the windows waited at most %.0f ms; "
              "find error to the last line %.1f ms (%s)\n",
              static_cast<double>(log.size()) / 1e6, logSeconds, longestWait * 1000, jumpSeconds * 1000,
              bench::LoadAverage().c_str());
}

int main(int argc, char** argv) {
  const bench::Arguments arguments(argc, argv);
  const int entries = std::atoi(arguments.Value("entries", "100000").c_str());
  const int rounds = arguments.Rounds(5);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The store of window state must not be the user's.
  const fs::path work = fs::temp_directory_path() / ("nolt2-viewer-bench-" + std::to_string(getpid()));
  fs::create_directories(work);
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((work / "config").string()));
  QApplication application(argc, argv);
  testsupport::WriteManyEntriesZip((work / "Data01.zip").string(), entries);

  Viewer viewer;
  if (arguments.Runs("zip")) CompareZip(viewer, work, entries, rounds);
  if (arguments.Runs("7z")) CompareSevenZip(viewer, work, entries, rounds);
  if (arguments.Runs("log")) viewer.TimeLog(work);
  fs::remove_all(work);
  return 0;
}
