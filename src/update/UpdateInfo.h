#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// The fields of an update server's information file.
namespace update {

inline constexpr const char* kProductTag = "mxProduct";
inline constexpr const char* kVersionTag = "mxVersion";
inline constexpr const char* kAuthorTag = "mxAuthor";
inline constexpr const char* kDownloadTag = "mxDownload";
inline constexpr const char* kLocalFileNameTag = "mxLocalFileName";
inline constexpr const char* kRedirectionTag = "mxRedirection";
inline constexpr const char* kRunParametersTag = "mxRunParameters";
inline constexpr const char* kFileSizeTag = "mxFileSize";
inline constexpr const char* kUpdateTimeTag = "mxUpdateTime";
// Base64 of the release statement and of its Ed25519 signature.
inline constexpr const char* kStatementTag = "mxStatement";
inline constexpr const char* kStatementSignatureTag = "mxStatementSignature";

class TUpdateInfo {
 public:
  // Empty when the file did not carry the tag.
  std::optional<std::string> Field(std::string_view tag) const;
  // The text of a field, empty when it is missing.
  std::string Text(std::string_view tag) const;
  // The information is usable: product and version are both there and not empty.
  bool HasProductAndVersion() const;
  // "mxFileSize" as a byte count; empty when missing or not a decimal number.
  std::optional<std::int64_t> FileSize() const;

  void Set(const std::string& tag, const std::string& value) { fields_[tag] = value; }

 private:
  std::map<std::string, std::string, std::less<>> fields_;
};

// Reads the "META NAME" lines of an information file (UTF-8, or Windows-1251
// when it is not valid UTF-8). A later line with the same tag wins; tags are
// compared exactly; a line whose tag or value is not closed by a quotation
// mark is passed over.
TUpdateInfo ParseUpdateInfo(std::string_view body);

}  // namespace update
