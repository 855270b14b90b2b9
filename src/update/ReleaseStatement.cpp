/*
 * Parses and checks the release statement that the release key signs. SignedRelease decodes the
 * statement, its signature and the key from Base64, and verifies the signature over the
 * statement's exact bytes before anything in them is parsed. ParseReleaseStatement then relies on
 * StatementValues to split the text into seven lines with their keys in a fixed order, and checks
 * each value's form. Last, the information file's own version, file name, size and run parameters
 * must equal the signed ones.
 */
#include "update/ReleaseStatement.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/ControlCharacters.h"
#include "platform/TextCodec.h"
#include "update/Ed25519Signature.h"
#include "update/UpdateFolder.h"

namespace update {

namespace {

constexpr std::string_view kHeader = "nolt2 release statement 1";
// The order in which the lines must appear; values[i] belongs to kKeys[i], and
// ParseReleaseStatement reads them by index.
constexpr std::array<std::string_view, 6> kKeys = {"product", "version", "file", "size", "sha256", "parameters"};
constexpr std::size_t kSha256HexDigits = 64;
// Eighteen digits reach at most 999,999,999,999,999,999, below the int64 maximum of about 9.22e18,
// so the sum in PositiveSize cannot overflow.
constexpr std::size_t kMaxSizeDigits = 18;

bool AllOf(std::string_view text, bool (*allowed)(char)) { return std::all_of(text.begin(), text.end(), allowed); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLowerHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f'); }

// "2", "2.1", "2.10.0": the signed version also names a folder.
bool IsDottedNumber(std::string_view version) {
  // Rejects "", ".2" and "2.".
  if (version.empty() || version.front() == '.' || version.back() == '.') return false;
  // "2..1" is rejected; with only digits and dots allowed, the version can never be "." or "..",
  // nor hold a "/", when it names a folder.
  if (version.find("..") != std::string_view::npos) return false;
  return AllOf(version, [](char c) { return IsDigit(c) || c == '.'; });
}

std::optional<std::int64_t> PositiveSize(std::string_view text) {
  // A leading zero rejects both "0" and "012", so each size is positive and has a single spelling.
  if (text.empty() || text.size() > kMaxSizeDigits || text.front() == '0' || !AllOf(text, IsDigit)) {
    return std::nullopt;
  }
  std::int64_t size = 0;
  for (const char digit : text) size = size * 10 + (digit - '0');
  return size;
}

bool IsPlainText(std::string_view text) { return platform::IsValidUtf8(text) && !platform::HasControlCharacter(text); }

// The values of the six lines, when the text has exactly the statement's shape.
std::optional<std::array<std::string, kKeys.size()>> StatementValues(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // A text that does not end in a line feed is refused: "a\nb" fails at "b".
    if (end == std::string_view::npos) return std::nullopt;  // every line ends with a line feed
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  // A header and six lines make seven; a trailing empty line ("...\n\n") adds an eighth and fails
  // the count.
  if (lines.size() != kKeys.size() + 1 || lines.front() != kHeader) return std::nullopt;
  std::array<std::string, kKeys.size()> values;
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    const std::string_view line = lines[i + 1];
    const std::string prefix = std::string(kKeys[i]) + "=";
    // Each key must sit in its own position: "version=2" on the product line fails.
    if (line.substr(0, prefix.size()) != prefix) return std::nullopt;
    values[i] = std::string(line.substr(prefix.size()));
    if (!IsPlainText(values[i])) return std::nullopt;
  }
  return values;
}

}  // namespace

std::optional<TSignedRelease> ParseReleaseStatement(std::string_view text) {
  const auto values = StatementValues(text);
  if (!values) return std::nullopt;
  TSignedRelease release;
  release.Product = (*values)[0];
  release.Version = (*values)[1];
  release.FileName = (*values)[2];
  const std::optional<std::int64_t> size = PositiveSize((*values)[3]);
  release.Sha256 = (*values)[4];
  release.RunParameters = (*values)[5];
  // An upper-case digest is refused, since only 0-9 and a-f pass.
  if (release.Product.empty() || !IsDottedNumber(release.Version) || !IsPlainFileName(release.FileName) || !size ||
      release.Sha256.size() != kSha256HexDigits || !AllOf(release.Sha256, IsLowerHex)) {
    return std::nullopt;
  }
  release.Size = *size;
  return release;
}

std::optional<TSignedRelease> SignedRelease(const TUpdateInfo& info, const std::string& publicKey,
                                            std::string_view productKey) {
  const std::optional<std::string> statement = DecodeBase64(info.Text(kStatementTag));
  const std::optional<std::string> signature = DecodeBase64(info.Text(kStatementSignatureTag));
  const std::optional<std::string> key = DecodeBase64(publicKey);
  // Any value that fails to decode, or a signature that does not verify, gives no release before
  // any parsing is done.
  if (!statement || !signature || !key || !VerifyEd25519(*statement, *signature, *key)) return std::nullopt;
  std::optional<TSignedRelease> release = ParseReleaseStatement(*statement);
  if (!release || release->Product != productKey) return std::nullopt;
  // A server changing any of these fields after signing makes the whole release unusable.
  const bool agrees = info.Text(kVersionTag) == release->Version && info.Text(kLocalFileNameTag) == release->FileName &&
                      info.FileSize() == release->Size && info.Text(kRunParametersTag) == release->RunParameters;
  if (!agrees) return std::nullopt;
  return release;
}

}  // namespace update
