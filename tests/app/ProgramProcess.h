#pragma once

#include <QProcess>
#include <QStringList>
#include <chrono>
#include <string>

#include "support/TempDir.h"

// The built program started as a person would start it, in a private world:
// its program folder, configuration, runtime folder (so the single-instance
// socket is its own) and shutdown command all lie in a temporary folder, and
// it gets no display.
class TProgramWorld {
 public:
  TProgramWorld();

  std::string ProgramFolder() const { return folder_ / "program/"; }
  std::string ConfigFile() const { return folder_ / "config/Corvalen/Nolt2.conf"; }
  // Each time the program asks to switch the computer off, a line is added here.
  std::string ShutdownLog() const { return folder_ / "shutdown.log"; }
  std::string ArchiveFolder() const { return folder_ / "archive/"; }
  // Settings that pack the files of source/ into archive/ (which does not
  // exist yet); source/ holds one file unless asked to stay empty.
  void ConfigureArchiving(bool withFile = true) const;
  // As above, with a regular run due at the first tick of the schedule and
  // the computer to be switched off after it.
  void ConfigureRegularRunWithShutdown() const;
  // Without a display the program runs on Qt's offscreen platform.
  QProcessEnvironment Environment(const QString& display = {}) const;
  // The locale the program is started in (LANG; LC_ALL and LC_MESSAGES are
  // unset): one without a language file of its own, unless a test says.
  std::string Locale = "C.UTF-8";

  // Starts a copy in the background.
  void Start(QProcess& process, const QStringList& arguments = {}, const QString& display = {}) const;
  // Runs a copy to its end; the exit code, or -1 when it did not end in time.
  int Run(const QStringList& arguments, std::chrono::milliseconds limit, const QString& display = {}) const;
  // True once the running copy has claimed the single-instance name.
  bool WaitUntilRunning(std::chrono::milliseconds limit) const;

 private:
  testsupport::TempDir folder_;
};

// A copy running in the background; killed at the end if a failing test
// left it running.
class TRunningCopy {
 public:
  explicit TRunningCopy(const TProgramWorld& world, const QStringList& arguments = {}, const QString& display = {});
  ~TRunningCopy();
  TRunningCopy(const TRunningCopy&) = delete;
  TRunningCopy& operator=(const TRunningCopy&) = delete;

  QProcess& Process() { return process_; }

 private:
  QProcess process_;
};
