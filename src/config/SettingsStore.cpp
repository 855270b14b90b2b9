/*
 * Loads and saves the archiver settings, both list files and the remote password. Both directions
 * walk the same table, kArchivingKeys: each row pairs a key with a member pointer or the password
 * marker, and Overloaded dispatches each row on its kind. This keeps key order and value types the
 * same for reading and writing. Loading reads the lists, then the archiving keys, then migrates
 * the legacy period before reading the periods section. Saving first collects the archiving keys
 * and periods in a single edit and commits it. Only then are the priority, the lists and the
 * autostart entry handled.
 */
#include "config/SettingsStore.h"

#include <algorithm>
#include <variant>

#include "config/Keyring.h"
#include "config/Periods.h"
#include "config/Priority.h"
#include "config/TimeText.h"
#include "platform/FileFacts.h"
#include "platform/TextCodec.h"

namespace {

// These are section and key names exactly as they appear in the file. Renaming one makes existing
// files fall back to the default for that value.
constexpr std::string_view kArchiving = "Архивиране";
constexpr std::string_view kPeriods = "Периоди";
constexpr std::string_view kArchiveFolderKey = "Път до архивите";
constexpr std::string_view kPeriodsHaveEndKey = "Час до";
// PeriodKey appends a period's index to these prefixes. Period n is therefore stored under both
// prefixes followed by n, starting at 0.
constexpr std::string_view kFromPrefix = "От_";
constexpr std::string_view kToPrefix = "До_";
// Keys of older versions, read only to migrate them.
constexpr std::string_view kLegacyStartKey = "Начало на архивиране";
constexpr std::string_view kLegacyEndKey = "Край на архивиране";
constexpr std::string_view kLegacySubFoldersKey = "Под-папки";
// These values replace a legacy start or end key that exists but whose text is not a time.
constexpr TDateTime kLegacyStartDefault = 2.0 / 24.0;
constexpr TDateTime kLegacyEndDefault = 0.999999;
// KeyringKey joins this name with the program folder, so each program folder has an entry of its
// own.
constexpr const char* kRemotePasswordSecret = "remote password";

// The password is stored through the cipher.
struct EncipheredPassword {};
using Field = std::variant<int ArchiverSettings::*, bool ArchiverSettings::*, std::string ArchiverSettings::*,
                           EncipheredPassword>;

// A table row: the key in the archiving section and the field it maps to.
struct KeyField {
  std::string_view Key;
  Field Member;
};

// The keys of section "Архивиране" in the order the file is written.
const KeyField kArchivingKeys[] = {
    {kArchiveFolderKey, &ArchiverSettings::ArchiveFolder},
    {"Изчакване", &ArchiverSettings::WaitSeconds},
    {"Предоставено дисково пространство", &ArchiverSettings::SpaceAllowanceMB},
    {"Нарастване на архива", &ArchiverSettings::GrowthValue},
    {"Нарастване на архива (тип)", &ArchiverSettings::GrowthUnit},
    {"Файлове без компресия", &ArchiverSettings::NoCompressMasks},
    {"Файлове без архивиране", &ArchiverSettings::ExcludeMasks},
    {"Не сваля непромемени файлове", &ArchiverSettings::SkipUnchangedRemote},
    {"Ниво на компресия", &ArchiverSettings::CompressionLevel},
    {"Приоритет", &ArchiverSettings::Priority},
    {"Солиден архив", &ArchiverSettings::SolidArchive},
    {"Тип на блока", &ArchiverSettings::BlockType},
    {"Размер на блока", &ArchiverSettings::BlockSize},
    {"Protocol", &ArchiverSettings::RemoteProtocol},
    {"Host SSH", &ArchiverSettings::RemoteHost},
    {"User SSH", &ArchiverSettings::RemoteUser},
    {"Pass SSH", EncipheredPassword{}},
    {"PrivKey SSH", &ArchiverSettings::RemotePrivateKey},
    {"Файл с паролата на ключа", &ArchiverSettings::RemoteKeyPassphraseFile},
    {"TimeOut", &ArchiverSettings::RemoteTimeout},
    {"FTP активен режим", &ArchiverSettings::RemoteFtpActiveMode},
    {"Архиватор", &ArchiverSettings::ArchiverType},
    {kPeriodsHaveEndKey, &ArchiverSettings::PeriodsHaveEnd},
    {"Тестване на архива", &ArchiverSettings::TestArchiveAfterRun},
    {"Шифроване", &ArchiverSettings::EncryptArchives},
    {"Файл с паролата", &ArchiverSettings::ArchivePasswordFile},
    {"Второ копие", &ArchiverSettings::OffsiteDestination},
    {"Второ копие (брой)", &ArchiverSettings::OffsiteKeptCount},
};

// One lambda for each alternative of Field; std::visit picks the lambda by overload resolution on
// the alternative the variant holds.
template <class... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};

std::string PeriodKey(std::string_view prefix, std::size_t index) {
  return std::string(prefix) + std::to_string(index);
}

// A list file that cannot be read gives an empty list rather than an error.
std::vector<std::string> ReadList(const std::string& path) {
  return platform::ReadTextLines(path).value_or(std::vector<std::string>{});
}

void ReadArchivingKeys(const SettingsFiles& files, ArchiverSettings& settings) {
  // Defaults come from a default-constructed record. The archive folder is the exception, because
  // its default depends on the program folder.
  ArchiverSettings defaults;
  // With no DefaultArchiveFolder set, a file without the folder key means the program folder
  // itself.
  defaults.ArchiveFolder = files.DefaultArchiveFolder.empty() ? files.ProgramFolder : files.DefaultArchiveFolder;
  for (const auto& [key, member] : kArchivingKeys) {
    std::visit(Overloaded{
                   [&](int ArchiverSettings::*field) {
                     settings.*field = files.Ini.ReadInteger(kArchiving, key, defaults.*field);
                   },
                   [&](bool ArchiverSettings::*field) {
                     settings.*field = files.Ini.ReadBool(kArchiving, key, defaults.*field);
                   },
                   [&](std::string ArchiverSettings::*field) {
                     settings.*field = files.Ini.ReadString(kArchiving, key, defaults.*field);
                   },
                   [&](EncipheredPassword) {
                     // A missing value, or one that does not decipher, gives an empty password.
                     // The keyring step below can then fill it.
                     settings.RemotePassword = files.Kript.Decipher(files.Ini.ReadString(kArchiving, key, ""));
                   },
               },
               member);
  }
  // This must come after the table loop, because the keyring lookup only fills a password that the
  // file left empty.
  if (files.UseKeyring) ReadRemotePasswordFromKeyring(files, settings);
  // The key is read again without a default. Chosen is therefore true only when the file itself
  // names a folder; the default filled in above does not count.
  settings.ArchiveFolderChosen = !files.Ini.ReadString(kArchiving, kArchiveFolderKey, "").empty();
  // This makes a folder typed without a final slash read the same as one typed with it.
  settings.ArchiveFolder = platform::WithTrailingSlash(settings.ArchiveFolder);
  // A negative stored count becomes 0.
  settings.OffsiteKeptCount = std::max(0, settings.OffsiteKeptCount);
}

// Older versions kept one period as two keys of the archiving section.
void MigrateLegacyPeriod(platform::TMyIniFile& ini) {
  // Both old keys must exist. If only one does, nothing is migrated and that key stays.
  if (!ini.ValueExists(kArchiving, kLegacyStartKey) || !ini.ValueExists(kArchiving, kLegacyEndKey)) return;
  // An old key whose text is not a time is still migrated, with the fixed default written in its
  // place.
  const TDateTime from = ParseTimeText(ini.ReadString(kArchiving, kLegacyStartKey, "")).value_or(kLegacyStartDefault);
  const TDateTime to = ParseTimeText(ini.ReadString(kArchiving, kLegacyEndKey, "")).value_or(kLegacyEndDefault);
  // The old keys go only once the new ones are stored, so nothing is lost
  // when a write fails.
  if (ini.WriteString(kPeriods, PeriodKey(kFromPrefix, 0), FormatTimeText(from)) &&
      ini.WriteString(kPeriods, PeriodKey(kToPrefix, 0), FormatTimeText(to))) {
    ini.DeleteKey(kArchiving, kLegacyStartKey);
    ini.DeleteKey(kArchiving, kLegacyEndKey);
  }
}

// Only the values are kept, in file order. ReadPeriods pairs them by position, so the key names
// play no part.
std::vector<TPeriod> ReadStoredPeriods(const platform::TMyIniFile& ini) {
  std::vector<std::string> values;
  for (auto& entry : ini.ReadSectionValues(kPeriods)) values.push_back(std::move(entry.Value));
  return ReadPeriods(values);
}

// Older versions had one switch that made every mask take sub-folders; now a
// mask takes them through a "*" folder before its name part.
void MigrateSubFolderSwitch(const SettingsFiles& files, SourceList& sources) {
  // When the old switch is not set, the masks stay as they are.
  if (!files.Ini.ReadBool(kArchiving, kLegacySubFoldersKey, false)) return;
  for (auto& mask : sources) {
    // A mask that has its sub-folder marker already was converted before
    // (the list was stored, the switch could not be cleared): never twice.
    if (mask.find('*') == std::string::npos || platform::FolderPart(mask).find('*') != std::string::npos) continue;
    // Masks without any "*" were skipped above, so only wildcard masks gain the sub-folder marker.
    mask = platform::FolderPart(mask) + "*/" + platform::FileNamePart(mask);
  }
  // The switch is cleared only once the rewritten list is stored: a list
  // left unconverted would silently lose the sub-folders on the next start.
  if (platform::WriteTextLines(files.SourceListFile(), sources)) {
    // If this write fails, the switch stays set. The next load then finds every wildcard mask
    // already marked, so nothing is converted twice.
    files.Ini.WriteBool(kArchiving, kLegacySubFoldersKey, false);
  }
}

// True when the keyring took the password (none: its entry is gone).
bool KeepRemotePasswordInKeyring(const SettingsFiles& files, const std::string& password) {
  // False makes the caller store the password through the cipher instead.
  if (!files.UseKeyring) return false;
  const std::string key = KeyringKey(kRemotePasswordSecret, files.ProgramFolder);
  std::string problem;
  // An empty password deletes the entry. NotFound also counts as taken, since the keyring holds no
  // password either way.
  if (password.empty()) return DeleteKeyringSecret(key, problem) != TKeyringStatus::Unreachable;
  // Any status other than Done, NotFound included, falls back to storing the password through the
  // cipher in the file.
  return WriteKeyringSecret(key, password, problem) == TKeyringStatus::Done;
}

// The problem texts of the keyring calls are not passed on; only the cipher's refusal reaches the
// caller, through refusal.
bool WriteArchivingKeys(platform::TMyIniEdit& edit, const SettingsFiles& files, const ArchiverSettings& settings,
                        std::string& refusal) {
  // With &=, a failed write does not stop the loop: every key is still tried, and any failure
  // makes the result false.
  bool written = true;
  for (const auto& [key, member] : kArchivingKeys) {
    written &= std::visit(Overloaded{
                              [&](int ArchiverSettings::*field) { return edit.WriteInteger(kArchiving, key, settings.*field); },
                              [&](bool ArchiverSettings::*field) { return edit.WriteBool(kArchiving, key, settings.*field); },
                              [&](std::string ArchiverSettings::*field) {
                                return edit.WriteString(kArchiving, key, settings.*field);
                              },
                              [&](EncipheredPassword) {
                                // When the keyring took the password, the key is still written,
                                // but empty. This way no enciphered copy from an earlier save
                                // stays in the file.
                                if (KeepRemotePasswordInKeyring(files, settings.RemotePassword)) {
                                  return edit.WriteString(kArchiving, key, "");
                                }
                                auto enciphered = files.Kript.Encipher(settings.RemotePassword);
                                refusal = std::move(enciphered.Refusal);
                                // A refused password is written as an empty value. The non-empty
                                // refusal then makes Saved() false for the caller.
                                return edit.WriteString(kArchiving, key, enciphered.Stored.value_or(""));
                              },
                          },
                          member);
  }
  return written;
}

bool WritePeriods(platform::TMyIniEdit& edit, const ArchiverSettings& settings) {
  // The section is rebuilt from scratch and replaced as a whole, so periods removed in the dialog
  // leave no old keys behind.
  std::vector<platform::TMyIniFile::Entry> entries;
  for (std::size_t n = 0; n < settings.Periods.size(); ++n) {
    const TPeriod& period = settings.Periods[n];
    entries.push_back({PeriodKey(kFromPrefix, n), FormatTimeText(period.From)});
    // When ends are not stored, each end key is written empty. On load, ReadPeriods turns that
    // into a one-second period, and DerivePeriodEnds then overwrites its end.
    entries.push_back({PeriodKey(kToPrefix, n), settings.PeriodsHaveEnd ? FormatTimeText(period.To) : std::string()});
  }
  return edit.ReplaceSection(kPeriods, entries);
}

}  // namespace

void ReadRemotePasswordFromKeyring(const SettingsFiles& files, ArchiverSettings& settings) {
  // A file of an earlier version keeps its password until the next save.
  if (!settings.RemotePassword.empty()) return;
  // Any status other than Done leaves the password empty without a message, whether the entry is
  // missing or the keyring cannot be reached.
  TKeyringRead read = ReadKeyringSecret(KeyringKey(kRemotePasswordSecret, files.ProgramFolder));
  if (read.Status == TKeyringStatus::Done) settings.RemotePassword = std::move(read.Secret);
}

LoadSettingsResult LoadSettings(const SettingsFiles& files, ArchiverSettings& settings, SourceList& sources,
                                RemoteList& remotes) {
  // The lists are read first because MigrateSubFolderSwitch, at the end, rewrites and stores the
  // source list.
  sources = ReadList(files.SourceListFile());
  remotes = ReadList(files.RemoteListFile());
  ReadArchivingKeys(files, settings);
  // This runs before the periods section is read, so an old file's period has already been written
  // there by the time it is read.
  MigrateLegacyPeriod(files.Ini);
  settings.Periods = ReadStoredPeriods(files.Ini);
  // When PeriodsHaveEnd is set, the stored ends are kept as they are. Otherwise each end is
  // derived from the next period's start.
  if (!settings.PeriodsHaveEnd && !settings.Periods.empty()) DerivePeriodEnds(settings.Periods);
  MigrateSubFolderSwitch(files, sources);
  // Raising the priority needs a privilege the user may not have.
  return {.PriorityRefused = !SetProcessPriority(settings.Priority)};
}

SaveSettingsResult SaveSettings(const SettingsFiles& files, const ArchiverSettings& settings,
                                const SourceList& sources, const RemoteList& remotes,
                                const TAutostartEntry& autostart, bool startWithSession) {
  SaveSettingsResult result;
  // Writes go into the edit and reach the file only at Commit, as one replacement.
  platform::TMyIniEdit edit(files.Ini);
  bool written = WriteArchivingKeys(edit, files, settings, result.PasswordRefusal);
  written &= WritePeriods(edit, settings);
  // Commit is evaluated first, so it runs even when a key failed. The file counts as unwritten if
  // either the commit or any key write failed.
  if (!(edit.Commit() && written)) result.UnwrittenFiles.push_back(files.Ini.FileName());
  // The priority is applied after the file is written, so a refused priority never keeps the
  // settings from being saved.
  result.PriorityRefused = !SetProcessPriority(settings.Priority);
  // Each list is written as a file of its own, outside the settings replacement. A failure on one
  // does not stop the other.
  for (const auto& [path, list] : {std::pair{files.SourceListFile(), &sources}, std::pair{files.RemoteListFile(), &remotes}}) {
    if (!platform::WriteTextLines(path, *list)) result.UnwrittenFiles.push_back(path);
  }
  // The autostart entry is written last; if it cannot be written, its user file is reported.
  if (!autostart.Write(startWithSession)) result.UnwrittenFiles.push_back(autostart.UserFile());
  return result;
}
