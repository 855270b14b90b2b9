/*
 * Turns how an rclone call ended, and what rclone wrote, into a failure kind, and a failure kind
 * into the user's words. ClassifyRcloneFailure settles the endings that need no reading first,
 * then searches the lowered error text for the table's phrases. Whatever matches no phrase keeps
 * rclone's last error line as its detail. DescribeFailure maps each kind to its message, filling
 * in the detail where the message names something.
 */
#include "offsite/OffsiteFailure.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <utility>

#include "runs/OffsiteText.h"
#include "platform/ControlCharacters.h"
#include "runs/FormatText.h"

namespace offsite {
namespace {

// Cap on the detail kept from rclone's words; the cut is counted in bytes, not characters.
constexpr std::size_t kDetailBytes = 300;

// Lower-case phrases of rclone's and its backends' errors, the first match
// deciding: a missing remote first, as rclone then says little else.
const std::array<std::pair<std::string_view, TFailureKind>, 30> kPhrases{{
    {"didn't find section in config file", TFailureKind::NoSuchRemote},
    {"no space left", TFailureKind::NoSpace},
    {"insufficient storage", TFailureKind::NoSpace},
    {"quota", TFailureKind::NoSpace},
    {"disk full", TFailureKind::NoSpace},
    {"file too large", TFailureKind::NoSpace},
    {"too big for remaining disk space", TFailureKind::NoSpace},
    {"permission denied", TFailureKind::AccessDenied},
    {"access denied", TFailureKind::AccessDenied},
    {"accessdenied", TFailureKind::AccessDenied},
    {"read-only file system", TFailureKind::ReadOnly},
    {"method not allowed", TFailureKind::ReadOnly},
    {"unable to authenticate", TFailureKind::AccessDenied},
    {"authentication failed", TFailureKind::AccessDenied},
    {"invalidaccesskeyid", TFailureKind::AccessDenied},
    {"signaturedoesnotmatch", TFailureKind::AccessDenied},
    {"unauthorized", TFailureKind::AccessDenied},
    {"forbidden", TFailureKind::AccessDenied},
    {"i/o timeout", TFailureKind::TimedOut},
    {"deadline exceeded", TFailureKind::TimedOut},
    {"timed out", TFailureKind::TimedOut},
    {"connection refused", TFailureKind::Unreachable},
    {"no such host", TFailureKind::Unreachable},
    {"network is unreachable", TFailureKind::Unreachable},
    {"no route to host", TFailureKind::Unreachable},
    {"connection reset", TFailureKind::Unreachable},
    {"couldn't connect", TFailureKind::Unreachable},
    {"directory not found", TFailureKind::NotFound},
    {"nosuchbucket", TFailureKind::NotFound},
    {"object not found", TFailureKind::NotFound},
}};

// Lowers byte by byte through unsigned char so bytes above 0x7F never reach tolower as negative
// values; with the table all lower-case, the phrase search ignores case.
std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// rclone's last line that says ERROR or Failed, else its last line.
std::string LastErrorLine(const std::string& errors) {
  // Empty lines are skipped, so a trailing newline never leaves the result empty: "NOTICE a\nERROR
  // b\nNOTICE c\n" gives "ERROR b", and without the ERROR line it gives "NOTICE c". Unlike the
  // phrase search, "ERROR" and "Failed" are matched case-sensitively.
  std::string last;
  std::string lastError;
  std::size_t begin = 0;
  while (begin < errors.size()) {
    std::size_t end = errors.find('\n', begin);
    if (end == std::string::npos) end = errors.size();
    std::string line = errors.substr(begin, end - begin);
    if (!line.empty()) {
      if (line.find("ERROR") != std::string::npos || line.find("Failed") != std::string::npos) lastError = line;
      last = std::move(line);
    }
    // At the last line this passes the end of the text, which ends the loop.
    begin = end + 1;
  }
  // Made printable first and only then cut to kDetailBytes.
  std::string chosen = platform::PrintableText(lastError.empty() ? last : lastError);
  if (chosen.size() > kDetailBytes) chosen.resize(kDetailBytes);
  return chosen;
}

}  // namespace

// Time-outs, cancels and a missing rclone are settled before any text is read; every other ending,
// answered or not, is judged by its error text.
TFailure ClassifyRcloneFailure(const TRcloneReply& reply, const std::string& remoteName) {
  switch (reply.End) {
    case TCallEnd::NotInstalled:
      return {TFailureKind::NotInstalled, {}};
    case TCallEnd::TimedOut:
      return {TFailureKind::TimedOut, {}};
    case TCallEnd::Cancelled:
      return {TFailureKind::Stopped, {}};
    default:
      break;
  }
  // The whole text is searched, so the table's order decides, not where a phrase stands: a text
  // with both "permission denied" and "quota" is NoSpace, as the quota entry comes first.
  const std::string errors = Lower(reply.Error);
  for (const auto& [phrase, kind] : kPhrases) {
    if (errors.find(phrase) != std::string::npos) {
      // Only a missing remote carries a detail, the remote's name; other matched kinds have fixed
      // words.
      return {kind, kind == TFailureKind::NoSuchRemote ? remoteName : std::string()};
    }
  }
  // The detail keeps rclone's own letter case, taken from the unlowered text.
  return {TFailureKind::Other, LastErrorLine(reply.Error)};
}

std::string DescribeFailure(const TFailure& failure, const TMessageTable& texts) {
  switch (failure.Kind) {
    case TFailureKind::NotInstalled:
      return texts[otNotInstalled];
    case TFailureKind::NoSuchRemote:
      // Kinds that name something fill the one placeholder of their message with Detail.
      return FormatText(texts[otNoSuchRemote], {failure.Detail});
    case TFailureKind::AccessDenied:
      return texts[otAccessDenied];
    case TFailureKind::ReadOnly:
      return texts[otReadOnly];
    case TFailureKind::NoSpace:
      return texts[otNoSpace];
    case TFailureKind::TimedOut:
      return texts[otTimedOut];
    case TFailureKind::Unreachable:
      return texts[otUnreachable];
    case TFailureKind::NotFound:
      return texts[otNotFound];
    case TFailureKind::NotVerified:
      return FormatText(texts[otNotVerified], {failure.Detail});
    case TFailureKind::FolderMissing:
      return FormatText(texts[otFolderMissing], {failure.Detail});
    case TFailureKind::ArchiveMissing:
      return FormatText(texts[otArchiveMissing], {failure.Detail});
    case TFailureKind::Stopped:
      return texts[otStopped];
    case TFailureKind::BadDestination:
      return FormatText(texts[otBadDestination], {failure.Detail});
    case TFailureKind::FolderFailed:
      return FormatText(texts[otFolderFailed], {failure.Detail});
    case TFailureKind::CannotVerify:
      return FormatText(texts[otCannotVerify], {failure.Detail});
    // Other, and any value outside the enum, falls through to the message that quotes rclone's
    // line.
    case TFailureKind::Other:
      break;
  }
  return FormatText(texts[otRcloneSaid], {failure.Detail});
}

}  // namespace offsite
