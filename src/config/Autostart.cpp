/*
 * Reads and writes this copy's autostart desktop entry. Write builds the Exec value with
 * QuotedArgument. IsEnabled and Write classify an existing entry through KindOfEntry, which parses
 * Exec back with ExecArguments and StartedCopy and compares the started program and NOLT2_HOME
 * with this copy's. The user's entry is consulted before the system-wide one. Every write goes
 * through WriteUserEntry.
 */
#include "config/Autostart.h"

#include <filesystem>
#include <optional>
#include <utility>
#include <vector>
#include <system_error>

#include "platform/AtomicFile.h"
#include "platform/CaseInsensitive.h"
#include "platform/FileFacts.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "platform/UserFolders.h"

namespace {

constexpr std::string_view kEntryName = "nolt2.desktop";
constexpr std::string_view kGroup = "Desktop Entry";
constexpr std::string_view kHeader = "[Desktop Entry]\nType=Application\nName=Nolt 2\n";

// The "=" is part of the prefix, so a variable that merely begins with the same name does not
// match, and the value starts right after it.
constexpr std::string_view kHomeVariable = "NOLT2_HOME=";

// One argument of an Exec value, quoted, with the escapes of the desktop
// entry format ("%%" for a percent sign, backslash before the characters that
// are special inside quotes, then the string escape of every backslash).
std::string QuotedArgument(std::string_view argument) {
  // Example: a"b% becomes "a\"b%%" after the first loop, then "a\\"b%%" once backslashes are
  // doubled; ExecArguments turns that back into a"b%.
  std::string quoted = "\"";
  for (const char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  std::string value;
  for (const char c : quoted) {
    if (c == '\\') value += '\\';
    value += c;
  }
  return value;
}

// The arguments of an Exec value, unquoted.
std::vector<std::string> ExecArguments(std::string_view value) {
  // Undoes the string escapes: \s, \t, \n and \r become their characters, and any other escaped
  // character, a backslash included, stands for itself.
  std::string unescaped;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      const char next = value[++i];
      unescaped += next == 's' ? ' ' : next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    } else {
      unescaped += value[i];
    }
  }
  std::vector<std::string> arguments;
  std::string argument;
  bool quoted = false;
  bool started = false;
  // Splits on spaces outside quotes only; a quoted empty string still counts as one argument,
  // because started is set by its opening quote.
  for (std::size_t i = 0; i < unescaped.size(); ++i) {
    const char c = unescaped[i];
    if (!quoted && c == ' ') {
      if (started) arguments.push_back(std::exchange(argument, {}));
      started = false;
      continue;
    }
    started = true;
    if (c == '"') {
      quoted = !quoted;
    } else if (quoted && c == '\\' && i + 1 < unescaped.size()) {
      argument += unescaped[++i];
    } else if (c == '%' && i + 1 < unescaped.size() && unescaped[i + 1] == '%') {
      argument += unescaped[++i];
    } else {
      argument += c;
    }
  }
  if (started) arguments.push_back(argument);
  return arguments;
}

// The program an Exec value starts and the program folder it names.
struct TStartedCopy {
  std::string Program;
  std::string Home;
};

// Example: env "NOLT2_HOME=/x" "/usr/bin/nolt2" gives Home /x and Program /usr/bin/nolt2; without
// a leading env, Home stays empty.
TStartedCopy StartedCopy(std::string_view exec) {
  const std::vector<std::string> arguments = ExecArguments(exec);
  std::size_t next = 0;
  TStartedCopy copy;
  if (!arguments.empty() && (arguments[0] == "env" || arguments[0].ends_with("/env"))) {
    for (next = 1; next < arguments.size() && arguments[next].find('=') != std::string::npos; ++next) {
      if (arguments[next].starts_with(kHomeVariable)) copy.Home = arguments[next].substr(kHomeVariable.size());
    }
  }
  if (next < arguments.size()) copy.Program = arguments[next];
  return copy;
}

enum class EntryKind { Missing, Hidden, ThisCopy, AnotherCopy };

EntryKind KindOfEntry(const std::string& path, const std::string& executablePath, const std::string& programHome) {
  if (!platform::FileExists(path)) return EntryKind::Missing;
  const platform::TMyIniFile entry(path);
  // Hidden=true decides before Exec is read, so a hiding entry is never this copy's.
  if (entry.ReadString(kGroup, "Hidden", "false") == "true") return EntryKind::Hidden;
  const TStartedCopy copy = StartedCopy(entry.ReadString(kGroup, "Exec", ""));
  // The program is compared ignoring case, but the home must match exactly: an entry without
  // NOLT2_HOME matches only a copy whose program home is empty.
  const bool thisCopy = platform::EqualsIgnoringCase(copy.Program, executablePath) && copy.Home == programHome;
  return thisCopy ? EntryKind::ThisCopy : EntryKind::AnotherCopy;
}

}  // namespace

// Trailing slashes let UserFile and SystemFile append the entry name directly.
TAutostartEntry::TAutostartEntry(std::string userFolder, std::string systemFolder, std::string executablePath,
                                 std::string programHome)
    : userFolder_(platform::WithTrailingSlash(userFolder)),
      systemFolder_(platform::WithTrailingSlash(systemFolder)),
      executablePath_(std::move(executablePath)),
      programHome_(std::move(programHome)) {}

TAutostartEntry TAutostartEntry::ForThisProgram() {
  const platform::TProgramFolder folder = platform::LocateProgramFolder();
  // The command `nolt2` beside the tray program starts it, and names it in
  // the entries of earlier versions.
  const std::string command = platform::FolderPart(platform::ExecutablePath()) + "nolt2";
  // The program home is written into entries only for a named program folder; otherwise the
  // started copy finds its folder itself.
  return TAutostartEntry(platform::ConfigHomeFolder() + "autostart/", "/etc/xdg/autostart/", command,
                         folder.Kind == platform::ProgramFolderKind::Named ? folder.Path : std::string());
}

std::string TAutostartEntry::UserFile() const { return userFolder_ + std::string(kEntryName); }

std::string TAutostartEntry::SystemFile() const { return systemFolder_ + std::string(kEntryName); }

bool TAutostartEntry::IsEnabled() const {
  const EntryKind user = KindOfEntry(UserFile(), executablePath_, programHome_);
  // Any user's entry, a hiding one included, overrides the system-wide entry.
  if (user != EntryKind::Missing) return user == EntryKind::ThisCopy;
  return KindOfEntry(SystemFile(), executablePath_, programHome_) == EntryKind::ThisCopy;
}

bool TAutostartEntry::Write(bool enabled) const {
  if (enabled) {
    std::string exec = "Exec=";
    // Example: program home /x gives Exec=env "NOLT2_HOME=/x" followed by the quoted executable
    // path.
    if (!programHome_.empty()) exec += "env " + QuotedArgument(std::string(kHomeVariable) + programHome_) + " ";
    exec += QuotedArgument(executablePath_) + "\n";
    return WriteUserEntry(std::string(kHeader) + exec);
  }
  // A hiding entry replaces whatever user's entry exists, since deleting it alone would let the
  // system-wide entry start this copy again.
  if (KindOfEntry(SystemFile(), executablePath_, programHome_) == EntryKind::ThisCopy) {
    return WriteUserEntry(std::string(kHeader) + "Hidden=true\n");
  }
  // An entry that starts another copy (another program folder) is that copy's.
  if (KindOfEntry(UserFile(), executablePath_, programHome_) == EntryKind::AnotherCopy) return true;
  std::error_code error;
  // A missing file counts as success; a Hidden user's entry is also removed here when the
  // system-wide entry is not this copy's.
  return !std::filesystem::exists(UserFile(), error) || std::filesystem::remove(UserFile(), error);
}

bool TAutostartEntry::WriteUserEntry(const std::string& content) const {
  // The folder is the session's, shared with other programs: made only for
  // an entry, and then private like everything the program makes.
  return platform::MakePrivateFolders(userFolder_) &&
         platform::WriteFileAtomically(UserFile(), content, platform::kPrivateFileMode);
}
