#pragma once

#include <QProcess>
#include <QStringList>
#include <chrono>
#include <string>

#include "support/TempDir.h"

// The built program started as a person would start it, in a private world:
// its program folder, configuration, runtime folder and shutdown command all
// lie in a temporary folder, and it gets no display. The executable is linked
// in under a name of the world's own, so its copies meet only each other
// (copies are told apart by user and executable name).

class TProgramWorld {
 public:
  // The built program, with NOLT2_HOME naming its program folder.
  TProgramWorld();
  // An installed copy, linked under the world's name beside the installed
  // executable: no NOLT2_HOME, so it finds its folder by its own rule.
  explicit TProgramWorld(const std::string& installedExecutable);
  ~TProgramWorld();

  // The user's home and configuration home.
  std::string HomeFolder() const { return folder_ / "home/"; }
  std::string ConfigFolder() const { return folder_ / "config/"; }
  std::string ProgramFolder() const { return installed_ ? ConfigFolder() + "nolt2/" : folder_ / "program/"; }
  std::string ConfigFile() const { return ConfigFolder() + "Corvalen/Nolt2.conf"; }
  // Each time the program asks to switch the computer off, a line is added here.
  std::string ShutdownLog() const { return folder_ / "shutdown.log"; }
  std::string ArchiveFolder() const { return folder_ / "archive/"; }
  std::string Executable() const { return executable_; }
  // Settings that pack the files of source/ into archive/; source/ holds one
  // file unless asked to stay empty. More keys of the archiving section (lines
  // ended by CR LF) may follow.
  void ConfigureArchiving(bool withFile = true, const std::string& moreSettings = {}) const;
  // As above, with a regular run due at the first tick of the schedule and
  // the computer to be switched off after it.
  void ConfigureRegularRunWithShutdown() const;
  // Without a display the program runs on Qt's offscreen platform.
  QProcessEnvironment Environment(const QString& display = {}) const;
  // A variable every later copy gets, or does not get.
  void SetVariable(const QString& name, const QString& value) { variables_.insert(name, value); }
  void UnsetVariable(const QString& name) { unset_ << name; }
  // The locale the program is started in (LANG; LC_ALL and LC_MESSAGES are
  // unset): one without a language file of its own, unless a test says.
  std::string Locale = "C.UTF-8";

  // Starts a copy in the background.
  void Start(QProcess& process, const QStringList& arguments = {}, const QString& display = {}) const;
  // Runs a copy to its end; the exit code, or -1 when it did not end in time.
  int Run(const QStringList& arguments, std::chrono::milliseconds limit, const QString& display = {}) const;
  // The same, with what it printed on each channel.
  struct Ended {
    int exitCode = -1;
    std::string out;
    std::string err;
  };
  Ended RunToEnd(const QStringList& arguments, std::chrono::milliseconds limit) const;
  // True once the running copy has claimed the single-instance name.
  bool WaitUntilRunning(std::chrono::milliseconds limit) const;
  // Where the running copy listens: this path with ".socket", and its lock
  // with ".lock", once the program folder exists.
  std::string InstanceName() const;
  // The folder where the copies of every world meet.
  static std::string MeetingFolder();

 private:
  // A name no other world's copies take.
  std::string WorldName() const;

  testsupport::TempDir folder_;
  bool installed_ = false;
  std::string executable_;
  QProcessEnvironment variables_;
  QStringList unset_;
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
