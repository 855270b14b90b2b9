/*
 * Builds the product key, the server name and the version-tagged download address with plain
 * string operations, finding only "://", "/" and "f.php" rather than parsing addresses in full.
 */
#include "update/UpdateAddresses.h"

#include <algorithm>

#include "platform/CaseInsensitive.h"

namespace update {

namespace {

constexpr std::string_view kInformationFile = "/webupdate.txt";
constexpr std::string_view kScript = "f.php";

std::string WithInformationFile(std::string key) {
  // "Nolt 2" becomes "nolt2", then "nolt2/webupdate.txt"; a key already holding "/" is kept as it
  // is.
  if (key.find('/') == std::string::npos) key += kInformationFile;
  return key;
}

std::string HexOf(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    hex += kDigits[byte >> 4];
    // Each byte becomes two upper-case digits: "@" (0x40) gives "40".
    hex += kDigits[byte & 0x0F];
  }
  return hex;
}

// Where "f.php" ends the path: followed by the query, a fragment or nothing.
std::size_t ScriptEnd(std::string_view address) {
  // The search resumes after every match, so in "x/f.php.bak/f.php" the later one is found;
  // "a/f.phpx" has none.
  for (std::size_t at = address.find(kScript); at != std::string_view::npos; at = address.find(kScript, at + 1)) {
    const std::size_t end = at + kScript.size();
    if (end == address.size() || address[end] == '?' || address[end] == '#') return end;
  }
  return std::string_view::npos;
}

}  // namespace

std::string ProductKeyFromTitle(std::string_view title) {
  std::string key(title);
  key.erase(std::remove(key.begin(), key.end(), ' '), key.end());
  return WithInformationFile(platform::ToLowerAscii(key));
}

std::string ServerDisplayName(std::string_view baseAddress) {
  const std::size_t scheme = baseAddress.find("://");
  const std::string_view rest = scheme == std::string_view::npos ? baseAddress : baseAddress.substr(scheme + 3);
  return std::string(rest.substr(0, rest.find('/')));
}

std::string WithInstalledVersion(std::string_view downloadAddress, std::string_view installedVersion) {
  std::string address(downloadAddress);
  const std::size_t end = ScriptEnd(address);
  if (end == std::string::npos) return address;
  const std::string parameter = "inf=" + HexOf("@@" + std::string(installedVersion) + "@@@") + "&";
  // With a query, "f.php?x=1" becomes "f.php?inf=...&x=1"; otherwise "?inf=...&" goes before a
  // fragment or at the very end.
  if (end < address.size() && address[end] == '?') return address.insert(end + 1, parameter);
  return address.insert(end, "?" + parameter);
}

}  // namespace update
