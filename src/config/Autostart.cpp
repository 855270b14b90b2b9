#include "config/Autostart.h"

#include <filesystem>
#include <optional>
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

// The Exec value: the path quoted as one argument, with the escapes of the
// desktop entry format ("%%" for a percent sign, backslash before the
// characters that are special inside quotes, then the string escape of every
// backslash).
std::string QuotedExec(std::string_view path) {
  std::string quoted = "\"";
  for (const char c : path) {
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

// The program an Exec value starts: its first argument, unquoted.
std::string ProgramOfExec(std::string_view value) {
  std::string unescaped;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      const char next = value[++i];
      unescaped += next == 's' ? ' ' : next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    } else {
      unescaped += value[i];
    }
  }
  std::string program;
  const bool quoted = !unescaped.empty() && unescaped.front() == '"';
  for (std::size_t i = quoted ? 1 : 0; i < unescaped.size(); ++i) {
    const char c = unescaped[i];
    if (quoted && c == '"') break;
    if (!quoted && c == ' ') break;
    if (quoted && c == '\\' && i + 1 < unescaped.size()) {
      program += unescaped[++i];
    } else if (c == '%' && i + 1 < unescaped.size() && unescaped[i + 1] == '%') {
      program += unescaped[++i];
    } else {
      program += c;
    }
  }
  return program;
}

// Whether the entry at the path starts the executable; empty when there is no entry.
std::optional<bool> EntryStarts(const std::string& path, const std::string& executablePath) {
  if (!platform::FileExists(path)) return std::nullopt;
  const platform::TMyIniFile entry(path);
  if (entry.ReadString(kGroup, "Hidden", "false") == "true") return false;
  return platform::EqualsIgnoringCase(ProgramOfExec(entry.ReadString(kGroup, "Exec", "")), executablePath);
}

}  // namespace

TAutostartEntry::TAutostartEntry(std::string userFolder, std::string systemFolder, std::string executablePath)
    : userFolder_(platform::WithTrailingSlash(userFolder)),
      systemFolder_(platform::WithTrailingSlash(systemFolder)),
      executablePath_(std::move(executablePath)) {}

TAutostartEntry TAutostartEntry::ForThisProgram() {
  return TAutostartEntry(platform::ConfigHomeFolder() + "autostart/", "/etc/xdg/autostart/", platform::ExecutablePath());
}

std::string TAutostartEntry::UserFile() const { return userFolder_ + std::string(kEntryName); }

std::string TAutostartEntry::SystemFile() const { return systemFolder_ + std::string(kEntryName); }

bool TAutostartEntry::IsEnabled() const {
  if (const auto user = EntryStarts(UserFile(), executablePath_)) return *user;
  return EntryStarts(SystemFile(), executablePath_).value_or(false);
}

bool TAutostartEntry::Write(bool enabled) const {
  std::error_code error;
  std::filesystem::create_directories(userFolder_, error);
  if (enabled) {
    const std::string content = std::string(kHeader) + "Exec=" + QuotedExec(executablePath_) + "\n";
    return platform::WriteFileAtomically(UserFile(), content, platform::kPublicFileMode);
  }
  if (EntryStarts(SystemFile(), executablePath_).value_or(false)) {
    return platform::WriteFileAtomically(UserFile(), std::string(kHeader) + "Hidden=true\n", platform::kPublicFileMode);
  }
  return !std::filesystem::exists(UserFile(), error) || std::filesystem::remove(UserFile(), error);
}
