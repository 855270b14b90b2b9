/*
 * Implements TFetchHarness, which runs one remote fetch outside a full archiver run, into an
 * archive folder inside its own temporary directory. Fetch builds a TFetchContext whose callbacks
 * count transfers, pass block progress to OnBlock and report StopRequested. It then times the
 * fetch and returns the log text. The free functions are helpers for the fetch tests.
 */
#include "remote/FetchHarness.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <iterator>

#include "remote/RemoteEntry.h"
#include "runs/RunLog.h"

// Fetcher is built from knownHosts_, which is set first because it is declared before Fetcher in
// the class.
TFetchHarness::TFetchHarness(const TFetchLimits& limits)
    : knownHosts_(folder_ / "known_hosts"), Fetcher(knownHosts_, limits) {
  Settings.ArchiveFolder = folder_ / "archive/";
  Settings.RemoteTimeout = 10000;
  // Both folders are made owner-only; the mkdir results are not checked.
  mkdir(Settings.ArchiveFolder.c_str(), 0700);
  mkdir(Served().c_str(), 0700);
}

std::string TFetchHarness::Fetch() {
  const std::string logPath = folder_ / "fetch.log";
  TRunLog log;
  // A log is made under a new name only.
  std::remove(logPath.c_str());
  log.Create(logPath);
  TFetchContext context{
      Settings,
      Remote,
      log,
      Errors,
      [](const std::string&) {},
      [this](bool shown, int position) {
        if (!shown) ++Transfers;
        // OnBlock runs only once progress is shown with a position above zero, so the initial
        // report at zero does not trigger it.
        if (shown && position > 0 && OnBlock) OnBlock();
      },
      [] {},
      [this] { return StopRequested; },
  };
  const auto start = std::chrono::steady_clock::now();
  Fetcher.FetchRemoteFiles(context);
  // Measured with the steady clock, so a change of wall-clock time does not skew Took.
  Took = std::chrono::steady_clock::now() - start;
  log.Close();
  return testsupport::ReadFile(logPath);
}

TFetchLimits FetchOfTimeouts(std::uint32_t timeouts) {
  TFetchLimits limits;
  limits.TimeoutsPerFetch = timeouts;
  limits.ShortestFetch = std::chrono::milliseconds(0);
  return limits;
}

std::string TFetchHarness::CopyOf(const std::string& path) const { return Tmp() + LocalFolderOf(path); }

unsigned ModeOf(const std::string& path) {
  struct stat facts {};
  // If lstat fails, facts stays zeroed, so a missing path gives 0.
  lstat(path.c_str(), &facts);
  return facts.st_mode & 07777;
}

int CountOf(const std::string& text, const std::string& part) {
  int count = 0;
  // Each search restarts after the end of the previous match, so matches do not overlap: "aa" in
  // "aaaaa" counts 2.
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

int OpenDescriptors() {
  // Counts the entries of /proc/self/fd; the descriptor the listing itself opens is among them on
  // every call.
  return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                        std::filesystem::directory_iterator()));
}
