/*
 * Chooses an engine by the path's extension first, and by the file's leading bytes only when the
 * extension settles nothing, after checking that the file to open exists and is a regular file. A
 * ZIP volume is replaced by its set's last volume; a numbered 7z volume is passed on as it is. An
 * EZipException from the ZIP engine is rethrown as ERestoreError.
 */
#include "restore/OpenArchive.h"

#include <cstring>
#include <fstream>

#include "engines/zip/ZipErrors.h"
#include "platform/CaseInsensitive.h"
#include "platform/FileFacts.h"
#include "restore/RestoreError.h"
#include "restore/SevenZipArchiveEngine.h"
#include "restore/ZipArchiveEngine.h"

namespace {

enum class TKind { Zip, SevenZip, Unknown };

constexpr char kSevenZipSignature[] = "7z\xBC\xAF\x27\x1C";
constexpr char kZipSignature[] = "PK";

bool AllDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

std::string UpperExtension(const std::string& path) { return platform::ToUpperAscii(platform::ExtensionOf(path)); }

TKind KindBySignature(const std::string& path) {
  char start[6] = {};
  std::ifstream(path, std::ios::binary).read(start, sizeof start);
  if (std::memcmp(start, kSevenZipSignature, sizeof start) == 0) return TKind::SevenZip;
  // A file shorter than six bytes leaves the rest of start zero, so it can still pass the two-byte
  // ZIP check.
  if (std::memcmp(start, kZipSignature, 2) == 0) return TKind::Zip;
  return TKind::Unknown;
}

// The last volume of the ZIP set that a ".z01"-style volume belongs to.
std::string LastZipVolume(const std::string& volume) {
  const std::string base = platform::ChangeExtension(volume, "");
  // For "Data.z01" the base is "Data", and the three spellings of .zip are tried; the lower-case
  // one is returned when none exists, and the caller's existence check then rejects it.
  if (UpperExtension(base) == ".ZIP") return base;  // "Data01.zip.z01"
  for (const char* extension : {".zip", ".ZIP", ".Zip"}) {
    if (platform::FileExists(base + extension)) return base + extension;
  }
  return base + ".zip";
}

}  // namespace

std::unique_ptr<IArchiveEngine> OpenArchiveEngine(const std::string& path,
                                                  const std::function<void()>& processMessages,
                                                  const std::string& password, const ZipAesKeyMemo* knownKeys) {
  const std::string extension = UpperExtension(path);
  std::string archive = path;
  TKind kind = TKind::Unknown;
  if (extension == ".ZIP") {
    kind = TKind::Zip;
  } else if (extension.size() > 2 && extension[1] == 'Z' && AllDigits(extension.substr(2))) {
    kind = TKind::Zip;
    archive = LastZipVolume(path);
  } else if (extension == ".7Z") {
    kind = TKind::SevenZip;
  } else if (AllDigits(extension.substr(std::min<std::size_t>(1, extension.size())))) {
    kind = TKind::SevenZip;  // a volume of a 7z set; the engine finds the others
  }
  const auto facts = platform::GetFileFacts(archive);
  if (!facts) throw ERestoreError("The archive " + archive + " does not exist");
  if (!facts->isRegularFile) throw ERestoreError("The archive " + archive + " is not a regular file");
  if (kind == TKind::Unknown) kind = KindBySignature(archive);
  try {
    switch (kind) {
      case TKind::Zip:
        return std::make_unique<TZipArchiveEngine>(archive, processMessages, password, knownKeys);
      case TKind::SevenZip:
        return std::make_unique<TSevenZipArchiveEngine>(archive, password);
      case TKind::Unknown:
        break;
    }
  } catch (const EZipException& error) {
    throw ERestoreError("The archive " + archive + " cannot be read: " + error.what());
  }
  throw ERestoreError("The file " + archive + " is neither a ZIP nor a 7z archive");
}
