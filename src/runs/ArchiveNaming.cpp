#include "runs/ArchiveNaming.h"

#include <cstdio>
#include <unordered_set>

#include "config/ArchiverSettings.h"
#include "platform/CaseInsensitive.h"
#include "platform/FileFacts.h"
#include "platform/FileSearch.h"
#include "runs/ArchiveFiles.h"

namespace {

std::string Numbered(const char* format, int number) {
  char text[32];
  std::snprintf(text, sizeof text, format, number);
  return text;
}

// Refuses to replace an existing file, which rename() would do silently.
void RenameUnlessTaken(const std::string& from, const std::string& to) {
  if (platform::GetFileFacts(to)) return;
  std::rename(from.c_str(), to.c_str());
}

}  // namespace

std::string ArchiveBaseName(int number) { return Numbered("Data%02d", number); }

std::string ArchiveExtension(int archiverType) {
  return archiverType == kArchiverSevenZip ? ".7z" : ".zip";
}

int ChooseArchiveNumber(const std::string& archiveFolder) {
  // Base names that any file of an archive holds: an orphan volume too, so
  // everything under the chosen name is the run's own and its cleanup takes
  // nothing it did not make.
  std::unordered_set<std::string> taken;
  for (const auto& entry : platform::ListFolder(archiveFolder)) {
    const std::string baseName = entry.name.substr(0, entry.name.find('.'));
    if (ArchiveFileKindOf(baseName, entry.name)) taken.insert(platform::ToUpperAscii(baseName));
  }
  for (int number = 1;; ++number) {
    if (!taken.contains(platform::ToUpperAscii(ArchiveBaseName(number)))) return number;
  }
}

void ConvertVolumeNames(const std::string& finalName) {
  if (finalName.size() < 4) return;
  const std::string extension = finalName.substr(finalName.size() - 4);
  if (platform::EqualsIgnoringCase(extension, ".zip")) return;
  if (extension[0] != '.' || extension.find_first_not_of("0123456789", 1) != std::string::npos) return;
  const int lastPart = std::stoi(extension.substr(1));
  const std::string base = finalName.substr(0, finalName.size() - 4);
  RenameUnlessTaken(finalName, base + ".zip");
  for (int part = lastPart - 1; part >= 1; --part) {
    RenameUnlessTaken(base + Numbered(".%03d", part), base + Numbered(".z%02d", part));
  }
}
