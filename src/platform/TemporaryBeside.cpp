/*
 * Creates archive files under random temporary names beside the final name and recognises such
 * names. It also moves a finished file to its final name, or else to a kept name beside it.
 * Creation tries up to 100 random names and stops at once on any error other than a taken name.
 * The kept name reuses the eight digits of the temporary name.
 */
#include "platform/TemporaryBeside.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <random>

#include "platform/FileFacts.h"
#include "platform/OwnerOnlyFile.h"
#include "platform/RenameWithoutReplacing.h"

namespace platform {
namespace {

constexpr std::string_view kTemporaryExtension = ".tmp";
constexpr std::size_t kDigits = 8;
constexpr int kAttempts = 100;

std::string Digits(std::uint32_t random) {
  char digits[kDigits + 1];
  // Zero-padded lowercase hex of the 32-bit value, always eight digits: 0x123abc gives "00123abc".
  std::snprintf(digits, sizeof digits, "%0*x", static_cast<int>(kDigits), static_cast<unsigned>(random));
  return digits;
}

// The eight digits of a temporary name, which the kept name takes over.
std::string_view DigitsOf(std::string_view temporaryName) {
  // Expects a name that ends in eight digits and ".tmp", as the names CreateTemporaryBeside makes
  // do.
  return temporaryName.substr(temporaryName.size() - kTemporaryExtension.size() - kDigits, kDigits);
}

}  // namespace

std::optional<TTemporaryFile> CreateTemporaryBeside(const std::string& finalPath) {
  std::random_device seed;
  std::mt19937 random(seed());
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    TTemporaryFile file;
    file.Path = finalPath + "." + Digits(random()) + std::string(kTemporaryExtension);
    file.Descriptor = OpenOwnerOnlyFile(file.Path, O_RDWR | O_EXCL);
    if (file.Descriptor >= 0) return file;
    // Only a taken name is worth another try; any other error ends the search with errno as open
    // left it.
    if (errno != EEXIST) return std::nullopt;
  }
  errno = EEXIST;
  return std::nullopt;
}

std::optional<std::string_view> FinalNameOfTemporary(std::string_view fileName) {
  const std::size_t suffix = 1 + kDigits + kTemporaryExtension.size();
  // The suffix is 13 characters, so the name must be longer than that: ".0123abcd.tmp" alone has
  // no final name.
  if (fileName.size() <= suffix || !fileName.ends_with(kTemporaryExtension)) return std::nullopt;
  const std::string_view dotAndDigits = fileName.substr(fileName.size() - suffix, 1 + kDigits);
  // Only lowercase hex matches, as Digits writes it.
  if (dotAndDigits[0] != '.' || dotAndDigits.find_first_not_of("0123456789abcdef", 1) != std::string_view::npos) {
    return std::nullopt;
  }
  return fileName.substr(0, fileName.size() - suffix);
}

TFinalName GiveFinalName(const std::string& temporaryPath, const std::string& finalPath) {
  if (RenameWithoutReplacing(temporaryPath, finalPath)) return {finalPath, 0};
  // errno is saved before the second rename can overwrite it.
  const int error = errno;
  const std::string kept =
      ChangeExtension(finalPath, "-" + std::string(DigitsOf(temporaryPath)) + ExtensionOf(finalPath));
  if (RenameWithoutReplacing(temporaryPath, kept)) return {kept, error};
  return {temporaryPath, error};
}

}  // namespace platform
