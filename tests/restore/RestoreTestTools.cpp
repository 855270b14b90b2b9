/*
 * Helpers for restore tests that build inputs and compare results. TreeListing gives a sorted,
 * slash-terminated view of a tree; TemporaryFiles, MakeSourceTree and ExpectRestoredTree are built
 * on it. MakeSourceTree fills a folder with varied file kinds, modes and distinct times, and
 * ExpectRestoredTree compares a restored copy to it under TTreeChecks. ZIP archives are made by
 * running a Python zipfile script through the shell. TRecordedReports collects item reports
 * through a callback, and RunVerb captures a command-line verb's streams.
 */
#include "RestoreTestTools.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <sstream>

#include "platform/FileFacts.h"
#include "support/RandomBytes.h"

namespace fs = std::filesystem;

namespace restoretest {
namespace {

// Keeps permission and sticky bits but drops set-user-id and set-group-id, which a restore is
// expected not to bring back.
constexpr mode_t kWithoutSetIdBits = 07777 & ~(S_ISUID | S_ISGID);

std::string Text(std::size_t size) {
  std::string text;
  // Lines are appended until size is reached and the tail is cut, so the result is exactly size
  // bytes; size 0 gives an empty string.
  for (int line = 0; text.size() < size; ++line) text += "Line " + std::to_string(line) + " of a text that packs well\n";
  text.resize(size);
  return text;
}

void SetTime(const std::string& path, time_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  // AT_SYMLINK_NOFOLLOW sets the link's own times rather than its target's.
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

}  // namespace

std::set<std::string> TreeListing(const std::string& root) {
  std::set<std::string> names;
  // symlink_status lets a dangling link as root count as existing, while a missing root yields an
  // empty set.
  if (!fs::exists(fs::symlink_status(root))) return names;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string relative = it->path().lexically_relative(root).string();
    // is_directory follows links, so the link check keeps a link to a folder from getting a
    // trailing slash.
    names.insert(it->is_directory() && !it->is_symlink() ? relative + "/" : relative);
  }
  return names;
}

std::vector<std::string> TemporaryFiles(const std::string& root) {
  std::vector<std::string> found;
  for (const std::string& name : TreeListing(root)) {
    // Folder names end in "/", so their filename() is empty and only files and links can match the
    // prefix.
    if (fs::path(name).filename().string().starts_with(".nolt2-")) found.push_back(name);
  }
  return found;
}

void MakeSourceTree(const std::string& root, bool nonUtf8) {
  using testsupport::WriteFile;
  WriteFile(root + "docs/readme.txt", Text(20000));
  WriteFile(root + "docs/empty.txt", "");
  WriteFile(root + "bin/tool.sh", "#!/bin/sh\necho tool\n");
  WriteFile(root + "bin/setuid", "runs as its owner");
  WriteFile(root + "data/random.bin", testsupport::RandomBytes(150000, 7));
  WriteFile(root + "data/large.txt", Text(400000));
  WriteFile(root + "Папка/файл.txt", "кирилица");
  if (nonUtf8) WriteFile(root + "data/caf\xE9.txt", "Latin-1 name");
  fs::create_directories(root + "empty");
  fs::create_symlink("docs/readme.txt", root + "link");
  chmod((root + "docs/readme.txt").c_str(), 0640);
  chmod((root + "bin/tool.sh").c_str(), 0755);
  chmod((root + "bin/setuid").c_str(), 04755);
  // Starting odd and adding 2 gives every name its own odd second, which a 2-second timestamp
  // cannot hold exactly.
  time_t past = 1500000001;
  for (const std::string& name : TreeListing(root)) SetTime(root + name, past += 2);
}

void ExpectRestoredTree(const std::string& source, const std::string& restored, const TTreeChecks& checks) {
  for (const std::string& name : TreeListing(source)) {
    SCOPED_TRACE(name);
    const std::string original = source + name;
    const std::string copy = restored + name;
    struct stat want {}, got {};
    ASSERT_EQ(lstat(original.c_str(), &want), 0);
    // Empty folders are skipped when the archive is not expected to hold them.
    if (S_ISDIR(want.st_mode) && !checks.emptyFolders && fs::is_empty(original)) continue;
    if (S_ISLNK(want.st_mode) && !checks.links) {
      // A link restored as a plain file must hold the bytes of the file the original link names.
      EXPECT_EQ(testsupport::ReadFile(copy), testsupport::ReadFile(original));
      continue;
    }
    ASSERT_EQ(lstat(copy.c_str(), &got), 0) << "missing";
    EXPECT_EQ(got.st_mode & S_IFMT, want.st_mode & S_IFMT);
    if (S_ISREG(want.st_mode)) {
      EXPECT_TRUE(testsupport::ReadFile(copy) == testsupport::ReadFile(original));
    } else if (S_ISLNK(want.st_mode)) {
      EXPECT_EQ(fs::read_symlink(copy), fs::read_symlink(original));
    }
    if (checks.modes && !S_ISLNK(want.st_mode)) {
      // Example: a source mode of 04755 must come back as 0755.
      EXPECT_EQ(got.st_mode & 07777, want.st_mode & kWithoutSetIdBits);
    }
    // A folder gets its time back only where the archive holds the folder.
    if (!S_ISDIR(want.st_mode) || checks.emptyFolders) {
      EXPECT_LE(std::abs(got.st_mtim.tv_sec - want.st_mtim.tv_sec), checks.timeTolerance);
    }
  }
}

testsupport::CommandResult Python(const std::string& script, const std::vector<std::string>& arguments) {
  std::string command = "python3 -c " + testsupport::ShellQuote(script);
  for (const std::string& argument : arguments) command += " " + testsupport::ShellQuote(argument);
  return testsupport::RunCommand(command);
}

void MakeZipWithPython(const std::string& archive, const std::vector<std::string>& entries) {
  // Each entry is split at its first two bars only, so the data may itself contain "|".
  // create_system 3 marks Unix attributes, and the mode goes into the high 16 bits of
  // external_attr.
  static const char* const script = R"(
import stat, sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    for entry in sys.argv[2:]:
        name, kind, data = entry.split('|', 2)
        info = zipfile.ZipInfo(name)
        info.create_system = 3
        info.external_attr = ((stat.S_IFLNK | 0o777) if kind == 'link' else (stat.S_IFREG | 0o644)) << 16
        info.compress_type = zipfile.ZIP_STORED if kind == 'stored' else zipfile.ZIP_DEFLATED
        z.writestr(info, data)
)";
  // The archive path comes first so the script finds it in sys.argv[1] and the entries after it.
  std::vector<std::string> arguments{archive};
  arguments.insert(arguments.end(), entries.begin(), entries.end());
  const auto made = Python(script, arguments);
  ASSERT_EQ(made.exitCode, 0) << made.output;
}

TRestoreEvents TRecordedReports::Events() {
  TRestoreEvents events;
  // The callback captures this, so the recorder must outlive any extraction that uses these
  // events; reports keep their arrival order.
  events.OnItem = [this](const TItemReport& report) { reports.push_back(report); };
  return events;
}

std::string TRecordedReports::FailureOf(const std::string& name) const {
  for (const TItemReport& report : reports) {
    // The first failed report with that name wins; successes with the name are passed over.
    if (report.Name == name && report.Outcome == TItemOutcome::Failed) return report.Reason;
  }
  return {};
}

std::string TestNameOf(const std::string& description) {
  std::string name;
  for (const char c : description) {
    // The cast keeps a negative char away from isalnum; "level 6, parallel" becomes
    // "level6parallel".
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  }
  return name;
}

TVerbResult RunVerb(const std::vector<std::string>& arguments, const TPasswordSources& sources) {
  std::ostringstream out;
  std::ostringstream err;
  const std::optional<int> exitCode = RunRestoreCommand(arguments, out, err, sources);
  // A missing exit code becomes -1, while both streams are still returned.
  return {exitCode.value_or(-1), out.str(), err.str()};
}

}  // namespace restoretest
