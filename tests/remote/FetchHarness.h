#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "config/ArchiverSettings.h"
#include "remote/RemoteFetcher.h"
#include "support/TempDir.h"

// A remote fetch as a run makes it, into a temporary archive folder, with a
// log file of its own; it records what the window is shown.
class TFetchHarness {
  // First, as the fetcher's known_hosts file lies in it.
  testsupport::TempDir folder_;
  std::string knownHosts_;

 public:
  explicit TFetchHarness(const TFetchLimits& limits = {});

  ArchiverSettings Settings;
  RemoteList Remote;
  TRemoteFetcher Fetcher;
  std::int64_t Errors = 0;
  int Transfers = 0;  // downloads begun (the progress bar was hidden after each)
  bool StopRequested = false;
  // Called after each block of a transfer.
  std::function<void()> OnBlock;

  // One fetch; the log lines it wrote.
  std::string Fetch();
  // How long the last fetch took.
  std::chrono::steady_clock::duration Took{};

  std::string Tmp() const { return Settings.ArchiveFolder + "tmp/"; }
  std::string Tmp2() const { return Settings.ArchiveFolder + "tmp2/"; }
  // Where the copies of a folder of this machine go under "tmp".
  std::string CopyOf(const std::string& path) const;
  const std::string& KnownHosts() const { return knownHosts_; }
  // A folder for the files the server gives out.
  std::string Served() const { return folder_ / "served/"; }
};

// Limits under which a whole fetch takes as long as so many time-outs.
TFetchLimits FetchOfTimeouts(std::uint32_t timeouts);

// The permission bits of a path (links not followed).
unsigned ModeOf(const std::string& path);

// How often a text occurs.
int CountOf(const std::string& text, const std::string& part);

// The files and sockets this process has open.
int OpenDescriptors();
