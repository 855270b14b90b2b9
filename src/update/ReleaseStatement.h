#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "update/UpdateInfo.h"

// What the release manager signs about a setup program: the information
// file's own fields are the server's word, this is the release key's.
namespace update {

struct TSignedRelease {
  // The product key the information is asked for ("nolt2/webupdate.txt").
  std::string Product;
  // Dotted numbers.
  std::string Version;
  // A plain file name.
  std::string FileName;
  std::int64_t Size = 0;
  // Lower-case hexadecimal.
  std::string Sha256;
  std::string RunParameters;
};

// The statement as scripts/sign-update.sh writes it: the line
// "nolt2 release statement 1", then "product=", "version=", "file=", "size=",
// "sha256=" and "parameters=" lines in this order, each ended by a line feed.
// Any other text, or a value out of its form, is no statement.
std::optional<TSignedRelease> ParseReleaseStatement(std::string_view text);

// The release the information's "mxStatement" states, when
// "mxStatementSignature" verifies it under publicKey (Base64), it names the
// product asked for, and the information's version, file name, size and run
// parameters are the ones it signs, so what the window shows is what runs.
std::optional<TSignedRelease> SignedRelease(const TUpdateInfo& info, const std::string& publicKey,
                                            std::string_view productKey);

}  // namespace update
