#pragma once

#include <set>
#include <string>
#include <vector>

#include "restore/Restore.h"
#include "restore/RestoreCommandLine.h"
#include "support/TempDir.h"

namespace restoretest {

// Every name below root, relative and "/" separated; a folder's ends in "/".
// Links are listed, never followed.
std::set<std::string> TreeListing(const std::string& root);
// The names below root that a restore leaves only while it works.
std::vector<std::string> TemporaryFiles(const std::string& root);

// What the files of a source tree look like after a round trip.
struct TTreeChecks {
  int timeTolerance = 0;  // seconds: 2 for DOS time stamps
  bool modes = true;      // the archive keeps Unix modes
  bool links = false;     // links come back as links, not as the files they name
  bool emptyFolders = false;
};

// A tree of the kinds of files a backup meets: text in folders, an empty
// file, an executable, a set-user-id file, random bytes, a Cyrillic name, an
// empty folder and a link; with nonUtf8 also a name in Latin-1 bytes. Times
// are set to odd seconds of the past.
void MakeSourceTree(const std::string& root, bool nonUtf8);
// Every file, link and folder of the source tree is below restored, alike in
// bytes, mode (without set-id bits) and time as the checks say.
void ExpectRestoredTree(const std::string& source, const std::string& restored, const TTreeChecks& checks);

// Runs a Python script with the arguments; its output and exit code.
testsupport::CommandResult Python(const std::string& script, const std::vector<std::string>& arguments);
// Writes a ZIP archive with Python's zipfile, which keeps any name as it is
// given. Each entry is "name|kind|data": kind "file" (deflated), "stored", or
// "link" (a link whose target is the data).
void MakeZipWithPython(const std::string& archive, const std::vector<std::string>& entries);

// Everything an extraction or a test reported.
struct TRecordedReports {
  std::vector<TItemReport> reports;
  TRestoreEvents Events();
  // The reason given for the item shown as name; empty when none failed so.
  std::string FailureOf(const std::string& name) const;
};

// What a command-line verb printed and its exit code (-1: not a verb).
struct TVerbResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};
// Runs a verb as the command line would; an encrypted archive's password is
// found only where sources has one (by default nowhere).
TVerbResult RunVerb(const std::vector<std::string>& arguments, const TPasswordSources& sources = {});

// A table case's description as a test name: its letters and digits.
std::string TestNameOf(const std::string& description);

}  // namespace restoretest
