/*
 * Reads and writes the off-site copy notes kept after a run log's END line. ReadOffsiteRecord
 * reads a bounded tail through ReadFileEnds, finds the last END line and counts the copy and
 * failure notes after it. ArchivesAwaitingCopy applies that record to the newest catalogue
 * archives. AppendLogNote writes one note ending in CR LF.
 */
#include "runs/OffsiteLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "platform/ControlCharacters.h"
#include "platform/FileFacts.h"
#include "platform/OwnerOnlyFile.h"
#include "runs/LogFileEnds.h"
#include "runs/RunLogFormat.h"

namespace {

constexpr std::string_view kCopiedStart = "Off-site copy verified: ";
constexpr std::string_view kFailedStart = "Off-site copy failed: ";
constexpr std::string_view kTestedStart = "Archive tested: ";
constexpr std::string_view kTestFailed = " failed";

bool IsPassedTestLine(std::string_view line) {
  // A tested line with " failed" anywhere in it counts as not passed.
  return line.starts_with(kTestedStart) && line.find(kTestFailed) == std::string_view::npos;
}

}  // namespace

std::string LogOffsiteCopiedLine(const std::string& destination) {
  return std::string(kCopiedStart) + destination;
}

std::string LogOffsiteFailedLine(const std::string& destination, const std::string& reason) {
  return std::string(kFailedStart) + destination + ": " + reason;
}

TOffsiteRecord ReadOffsiteRecord(const std::string& logPath, const std::string& destination, bool testRequired) {
  TOffsiteRecord record;
  const auto ends = ReadFileEnds(logPath, kLogLinesSearchedForEnd, kLogBytesSearchedForEnd);
  // An unreadable log gives the default record: not eligible, not copied.
  if (!ends) return record;
  const auto& lines = ends->LastLines;
  // Searching from the back finds the last END line, so only notes after it count.
  const auto end = std::find_if(lines.rbegin(), lines.rend(), IsLogEndLine);
  if (end == lines.rend()) return record;
  const auto endIndex = static_cast<std::size_t>(lines.rend() - end) - 1;
  // The test line is the first of the log's closing lines, kLogClosingLineCount - 1 above END. The
  // clamp to 0 only keeps the index in range; the check on the next line guards its use.
  const std::size_t noteIndex = endIndex >= kLogClosingLineCount - 1 ? endIndex - (kLogClosingLineCount - 1) : 0;
  // Without testRequired, any log that has an END line is eligible.
  record.Eligible = !testRequired || (endIndex >= kLogClosingLineCount - 1 && IsPassedTestLine(lines[noteIndex]));
  const std::string copied = LogOffsiteCopiedLine(destination);
  const std::string failedStart = std::string(kFailedStart) + destination + ": ";
  for (std::size_t n = endIndex + 1; n < lines.size(); ++n) {
    // A copy must match exactly. A failure matches by prefix including ": ", so destination "r:a"
    // does not count lines written for "r:ab".
    if (lines[n] == copied) record.Copied = true;
    if (lines[n].starts_with(failedStart)) ++record.Failures;
  }
  return record;
}

bool AppendLogNote(const std::string& logPath, const std::string& line) {
  const int fd = platform::OpenOwnerOnlyFile(logPath, O_WRONLY | O_APPEND);
  if (fd < 0) return false;
  // PrintableText keeps a reason's control characters from splitting or corrupting the line.
  const std::string text = platform::PrintableText(line) + "\r\n";
  // A short write or a failed fsync makes the result false.
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
  // close runs before written is tested, so the descriptor is closed even after a failed write.
  return close(fd) == 0 && written;
}

std::vector<const TCatalogueEntry*> ArchivesAwaitingCopy(const TCatalogue& catalogue, const std::string& destination,
                                                         std::size_t kept, bool testRequired) {
  std::vector<const TCatalogueEntry*> archives;
  for (const auto& entry : catalogue.Entries()) {
    // Log-only entries are removed before the cut, so they take no place among the newest kept.
    if (!entry.Item.IsLogOnly) archives.push_back(&entry);
  }
  // Keeps the last `kept` entries in catalogue order; a kept of 0 leaves none.
  if (archives.size() > kept) archives.erase(archives.begin(), archives.end() - static_cast<std::ptrdiff_t>(kept));
  std::erase_if(archives, [&](const TCatalogueEntry* entry) {
    if (!entry->Item.IsGood()) return true;
    // Each remaining archive's log is read once here, so the cost grows with kept.
    const TOffsiteRecord record = ReadOffsiteRecord(entry->Item.LogName, destination, testRequired);
    return !record.Eligible || record.Copied;
  });
  return archives;
}
