/*
 * Works out the volume files of a split 7z archive from the name of any one of them. SetNameOf
 * strips a numeric extension of at least three digits to get the set's name. SevenZipVolumesOf
 * then probes .001, .002 and so on until one is absent. MissingSevenZipVolumes reads the archive's
 * whole length from the first volume's start header and divides it by that volume's size to name
 * the volumes still absent.
 */
#include "engines/sevenzip/SevenZipVolumeNames.h"

#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/FileFacts.h"

namespace {

constexpr std::size_t kLeastDigits = 3;
constexpr std::size_t kStartHeaderSize = 32;
constexpr char kSignature[] = "7z\xBC\xAF\x27\x1C";
// A forged start header must not have thousands of names listed.
constexpr std::uint64_t kMostVolumesNamed = 16;

std::uint64_t Little64(const unsigned char* p) {
  std::uint64_t value = 0;
  // Reads from the last byte down, so p[0] ends as the lowest byte: bytes 01 00 00 00 00 00 00 00
  // give 1.
  for (int i = 7; i >= 0; --i) value = value << 8 | p[i];
  return value;
}

// The length the start header gives the whole archive; 0 when it gives none.
std::uint64_t ArchiveLength(const std::string& firstVolume) {
  unsigned char header[kStartHeaderSize] = {};
  std::ifstream file(firstVolume, std::ios::binary);
  // A short file, or one without the signature, gives 0, which the caller treats as no length.
  if (!file.read(reinterpret_cast<char*>(header), sizeof header) || std::memcmp(header, kSignature, 6) != 0) return 0;
  const std::uint64_t nextHeaderOffset = Little64(header + 12);
  const std::uint64_t nextHeaderSize = Little64(header + 20);
  if (nextHeaderOffset > UINT64_MAX / 2 || nextHeaderSize > UINT64_MAX / 2) return 0;
  return kStartHeaderSize + nextHeaderOffset + nextHeaderSize;
}

// The archive name of a volume's name: without its "." and number.
std::string SetNameOf(const std::string& path) {
  const auto dot = path.rfind('.');
  // Refused cases are no dot, fewer than three characters after it, or a '/' after it, which means
  // the dot was in a folder name. For example "a/b.7z.0012" gives "a/b.7z", and "a.1" gives empty.
  if (dot == std::string::npos || path.size() - dot - 1 < kLeastDigits || path.find('/', dot) != std::string::npos) {
    return {};
  }
  for (std::size_t i = dot + 1; i < path.size(); ++i) {
    if (path[i] < '0' || path[i] > '9') return {};
  }
  return path.substr(0, dot);
}

}  // namespace

std::string SevenZipVolumeName(const std::string& archivePath, std::size_t partNumber) {
  char number[24];
  // The format pads to at least three digits and widens beyond: part 7 gives ".007", part 1234
  // gives ".1234".
  std::snprintf(number, sizeof number, ".%0*zu", static_cast<int>(kLeastDigits), partNumber);
  return archivePath + number;
}

std::vector<std::string> SevenZipVolumesOf(const std::string& path) {
  const std::string set = SetNameOf(path);
  if (set.empty() || !platform::FileExists(SevenZipVolumeName(set, 1))) return {path};
  std::vector<std::string> volumes;
  // Counting stops at the first gap: with .001, .002 and .004 present, only the first two are
  // returned.
  for (std::size_t part = 1;; ++part) {
    std::string volume = SevenZipVolumeName(set, part);
    if (!platform::FileExists(volume)) break;
    volumes.push_back(std::move(volume));
  }
  return volumes;
}

std::vector<std::string> MissingSevenZipVolumes(const std::string& path) {
  const std::string set = SetNameOf(path);
  if (set.empty()) return {};
  const std::vector<std::string> present = SevenZipVolumesOf(path);
  const auto firstSize = present.front() == SevenZipVolumeName(set, 1) ? platform::GetFileFacts(present.front())
                                                                       : std::nullopt;
  std::uint64_t presentLength = 0;
  for (const std::string& volume : present) {
    const auto facts = platform::GetFileFacts(volume);
    presentLength += facts ? facts->size : 0;
  }
  const std::uint64_t length = firstSize ? ArchiveLength(present.front()) : 0;
  // With no readable first volume, the first is what is missing. An empty first volume would leave
  // no size to divide by.
  if (!firstSize || firstSize->size == 0) return {SevenZipVolumeName(set, 1)};
  // A length of 0, when no header was found, also returns here and names nothing.
  if (length <= presentLength) return {};
  // Division rounded up: a 250-byte archive in 100-byte volumes needs 3.
  const std::uint64_t needed = (length + firstSize->size - 1) / firstSize->size;
  std::vector<std::string> missing;
  // Starts just past the unbroken run found, skips names that exist, and lists at most
  // kMostVolumesNamed.
  for (std::uint64_t part = present.size() + 1; part <= needed && missing.size() < kMostVolumesNamed; ++part) {
    std::string volume = SevenZipVolumeName(set, part);
    if (!platform::FileExists(volume)) missing.push_back(std::move(volume));
  }
  return missing;
}
