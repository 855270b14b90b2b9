/*
 * Tells the files of an archive folder apart by name against a base name such as "Data01". The
 * part after the base, lower-cased, picks archive, log or volume; a temporary name is unwrapped
 * once and counts only when its final name would be an archive or a volume. ArchiveFilesOf filters
 * a folder listing with that test, and the run-name checks apply it after cutting the base name at
 * the first dot.
 */
#include "runs/ArchiveFiles.h"

#include <algorithm>

#include "platform/CaseInsensitive.h"
#include "platform/TemporaryBeside.h"

namespace {

constexpr std::string_view kZipExtension = ".zip";

// Empty text passes only when atLeast is 0.
bool IsDigits(std::string_view text, std::size_t atLeast) {
  return text.size() >= atLeast && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// ".z01" of the sets the writer makes, ".zip.z01" of earlier versions, and
// ".001" of a numbered set whose names were not converted.
bool IsVolumeExtension(std::string_view lowered) {
  // Tried before ".z": ".zip.z05" would otherwise leave "ip.z05", which is no digits; here
  // substr(6) gives "05".
  if (lowered.starts_with(".zip.z")) return IsDigits(lowered.substr(6), 2);
  if (lowered.starts_with(".z")) return IsDigits(lowered.substr(2), 2);
  // Exactly three digits: ".001" is a volume, ".0001" is not.
  return lowered.starts_with('.') && lowered.size() == 4 && IsDigits(lowered.substr(1), 3);
}

// "Data" and at least two digits, the base names the runs give.
bool IsRunBaseName(std::string_view baseName) {
  // "DATA01" passes, "Data7" does not: at least two digits must follow.
  return baseName.size() >= 4 && platform::EqualsIgnoringCase(baseName.substr(0, 4), "Data") &&
         IsDigits(baseName.substr(4), 2);
}

}  // namespace

std::optional<ArchiveFileKind> ArchiveFileKindOf(std::string_view baseName, std::string_view fileName) {
  // The bare base name, with nothing after it, is no file of the archive.
  if (fileName.size() <= baseName.size() ||
      !platform::EqualsIgnoringCase(fileName.substr(0, baseName.size()), baseName)) {
    return std::nullopt;
  }
  const std::string rest = platform::ToLowerAscii(fileName.substr(baseName.size()));
  if (rest == kZipExtension || rest == ".7z") return ArchiveFileKind::Archive;
  if (rest == ".log") return ArchiveFileKind::Log;
  if (IsVolumeExtension(rest)) return ArchiveFileKind::Volume;
  // An archive or a volume still being written, or left so by a killed run.
  const auto written = platform::FinalNameOfTemporary(fileName);
  if (!written) return std::nullopt;
  // A temporary of a log, or of another temporary, yields Temporary or Log here and so counts as
  // nothing.
  const auto kind = ArchiveFileKindOf(baseName, *written);
  if (kind == ArchiveFileKind::Archive || kind == ArchiveFileKind::Volume) return ArchiveFileKind::Temporary;
  return std::nullopt;
}

std::vector<const TFolderSnapshot::File*> ArchiveFilesOf(const TFolderSnapshot& folder,
                                                         const std::string& baseName,
                                                         std::initializer_list<ArchiveFileKind> kinds) {
  std::vector<const TFolderSnapshot::File*> files;
  for (const auto* file : folder.FilesWithBaseName(baseName)) {
    const auto kind = ArchiveFileKindOf(baseName, file->Name);
    if (kind && std::find(kinds.begin(), kinds.end(), *kind) != kinds.end()) files.push_back(file);
  }
  return files;
}

namespace {

std::optional<ArchiveFileKind> RunArchiveFileKindOf(std::string_view fileName) {
  // Without a dot the whole name is the base, and ArchiveFileKindOf then refuses it as no longer
  // than that base.
  const std::string_view baseName = fileName.substr(0, fileName.find('.'));
  if (!IsRunBaseName(baseName)) return std::nullopt;
  return ArchiveFileKindOf(baseName, fileName);
}

}  // namespace

bool IsLeftoverTemporary(std::string_view fileName) {
  // An empty result compares unequal, so an unrelated name gives false.
  return RunArchiveFileKindOf(fileName) == ArchiveFileKind::Temporary;
}

bool IsRunArchiveFile(std::string_view fileName) { return RunArchiveFileKindOf(fileName).has_value(); }
