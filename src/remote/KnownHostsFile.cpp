#include "remote/KnownHostsFile.h"

#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/TextCodec.h"

namespace {

std::string_view FirstField(std::string_view line) { return line.substr(0, line.find_first_of(" \t")); }

// The host field may list several names separated by commas.
bool NamesHost(std::string_view hostField, std::string_view host) {
  while (!hostField.empty()) {
    const auto comma = hostField.find(',');
    if (hostField.substr(0, comma) == host) return true;
    if (comma == std::string_view::npos) break;
    hostField.remove_prefix(comma + 1);
  }
  return false;
}

std::string WithoutLineEnd(std::string line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

// Empty when the file is missing or cannot be read.
std::optional<std::vector<std::string>> LinesOf(const std::string& path) {
  if (!std::filesystem::exists(path)) return std::vector<std::string>{};
  const auto content = platform::ReadFileBytes(path);
  if (!content) return std::nullopt;
  return platform::SplitLines(*content);
}

}  // namespace

std::optional<std::string> StoredHostKey(const std::string& path, const std::string& entryLine) {
  const std::string_view host = FirstField(entryLine);
  for (const auto& line : LinesOf(path).value_or(std::vector<std::string>{})) {
    // A line cut short after its host field holds no key: it is passed over.
    const auto blank = line.find_first_of(" \t");
    if (blank != std::string::npos && NamesHost(FirstField(line), host)) return line.substr(blank + 1);
  }
  return std::nullopt;
}

bool StoreKnownHost(const std::string& path, const std::string& entryLine) {
  const std::string entry = WithoutLineEnd(entryLine);
  const std::string_view host = FirstField(entry);
  // A file that is there but cannot be read is not written over: the keys
  // of the other hosts would be lost.
  const auto lines = LinesOf(path);
  if (!lines) return false;
  std::string content;
  for (const auto& line : *lines) {
    if (line.empty() || NamesHost(FirstField(line), host)) continue;
    content += line + "\n";
  }
  content += entry + "\n";
  return platform::WriteFileAtomically(path, content, platform::kPrivateFileMode);
}
