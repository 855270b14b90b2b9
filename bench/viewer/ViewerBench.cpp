// Times the viewer's loading of an archive of 100 000 entries (reading the
// directory and filling the sorted list, on the offscreen platform) against
// `unzip -l` and `7z l` on the same archive, alternating, and prints the
// medians and ratios. Then opens a log of a million lines, which no peer tool
// shows, and prints how long that took, the longest time the program's
// windows waited for their events meanwhile, and how long Find next error
// takes to jump from the top to the last failure.
// Run: viewer_bench [entries] [rounds]; nothing is left behind.
#include <unistd.h>

#include <QApplication>
#include <QProgressBar>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/RegFile.h"
#include "runs/LocaleFormat.h"
#include "support/ManyEntriesZip.h"
#include "ui/viewer/EntryListModel.h"
#include "ui/viewer/SharedProgressBar.h"
#include "ui/viewer/ViewerForm.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double SecondsOf(const std::function<void()>& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void RunTool(const std::string& command) {
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const int entries = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The store of window state must not be the user's.
  const fs::path work = fs::temp_directory_path() / ("nolt2-viewer-bench-" + std::to_string(getpid()));
  fs::create_directories(work);
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((work / "config").string()));
  QApplication application(argc, argv);

  const std::string archive = (work / "Data01.zip").string();
  testsupport::WriteManyEntriesZip(archive, entries);
  std::printf("archive of %d entries, %.1f MB\n", entries, static_cast<double>(fs::file_size(archive)) / 1e6);

  platform::TMyRegFile store;
  TFixedLocaleFormat locale;
  QProgressBar bar;
  TSharedProgressBar progress(bar, [] { return false; });
  const std::string quoted = "'" + archive + "'";
  std::vector<double> viewer, unzip, sevenZip;
  for (int round = 0; round < rounds; ++round) {
    viewer.push_back(SecondsOf([&] {
      TForm4 form({store, locale, progress});
      const TViewerLoad load = form.Load(archive);
      if (!load.Viewable || form.Entries().rowCount() != entries) std::fprintf(stderr, "the viewer listed too little\n");
    }));
    unzip.push_back(SecondsOf([&] { RunTool("unzip -l " + quoted + " > /dev/null"); }));
    sevenZip.push_back(SecondsOf([&] { RunTool("7z l " + quoted + " > /dev/null"); }));
  }
  const double ours = Median(viewer);
  std::printf("median of %d rounds: viewer %.3f s, unzip -l %.3f s, 7z l %.3f s\n", rounds, ours, Median(unzip),
              Median(sevenZip));
  std::printf("ratio viewer / unzip -l: %.2f (target <= 1.5)\n", ours / Median(unzip));
  std::printf("ratio viewer / 7z l:     %.2f\n", ours / Median(sevenZip));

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
  TForm4 logForm({store, locale, progress});
  lastTick = Clock::now();
  const double logSeconds = SecondsOf([&] { logForm.Load(logPath); });
  tick.stop();
  const double jumpSeconds = SecondsOf([&] { logForm.FindError(); });
  std::printf("log of 1 000 000 lines (%.1f MB): opened in %.2f s, the windows waited at most %.0f ms; "
              "find error to the last line %.1f ms\n",
              static_cast<double>(log.size()) / 1e6, logSeconds, longestWait * 1000, jumpSeconds * 1000);
  std::fflush(stdout);
  std::system("uptime");
  fs::remove_all(work);
  return 0;
}
