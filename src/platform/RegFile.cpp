/*
 * Wraps QSettings in native format as a store of section and ident keys holding strings, integers,
 * bools and integer lists. The constructor picks user or system scope, turns off fallbacks and
 * checks whether others can reach the file. If they can, it records a refusal, and from then on
 * reads give their defaults and writes fail. Each write or delete is synced to disk at once
 * through Commit, which also keeps the file owner-only. Integer, bool and list reads all go
 * through ReadString, so they share its refusal check and its joining of lists.
 */
#include "platform/RegFile.h"

#include <QSettings>
#include <QStringList>
#include <algorithm>

#include "platform/FileFacts.h"
#include "platform/IntegerText.h"
#include "platform/OthersAccess.h"
#include "platform/UserFolders.h"

namespace platform {
namespace {

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Sections may name subkeys the Windows way, with a backslash.
QString GroupPath(std::string_view section) { return FromUtf8(section).replace(QLatin1Char('\\'), QLatin1Char('/')); }

// Section "A\B" with ident "x" gives "A/B/x"; an empty section gives just "x".
QString KeyPath(std::string_view section, std::string_view ident) {
  const QString group = GroupPath(section);
  return group.isEmpty() ? FromUtf8(ident) : group + QLatin1Char('/') + FromUtf8(ident);
}

}  // namespace

TMyRegFile::TMyRegFile(Scope scope)
    : settings_(std::make_unique<QSettings>(
          QSettings::NativeFormat, scope == Scope::CurrentUser ? QSettings::UserScope : QSettings::SystemScope,
          QStringLiteral("Corvalen"), QStringLiteral("Nolt2"))),
      readOnly_(scope == Scope::LocalMachine) {
  // A per-user value never silently comes from the machine-wide file.
  settings_->setFallbacksEnabled(false);
  const std::string file = settings_->fileName().toStdString();
  // This check comes before any folder is made, so a store open to others creates nothing and
  // turns read-only.
  if (const auto open = FindOpenToOthers(file)) {
    refusal_ = open->Refusal(file);
    readOnly_ = true;
    return;
  }
  // Only the writable per-user store makes its folders; the machine-wide scope is read-only from
  // the initialiser on.
  if (!readOnly_) MakePrivateFolders(FolderPart(file));
}

TMyRegFile::~TMyRegFile() = default;

std::string TMyRegFile::ReadString(std::string_view section, std::string_view ident,
                                   std::string_view defaultValue) const {
  // Only a refusal hides stored values; the machine-wide store is read-only but still reads.
  if (!refusal_.empty()) return std::string(defaultValue);
  const QVariant value = settings_->value(KeyPath(section, ident));
  if (!value.isValid()) return std::string(defaultValue);
  // An unquoted text with commas, as a hand edit leaves it, reads as a list.
  if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(QLatin1Char(',')).toStdString();
  return value.toString().toStdString();
}

int TMyRegFile::ReadInteger(std::string_view section, std::string_view ident, int defaultValue) const {
  return ParseInteger(ReadString(section, ident, "")).value_or(defaultValue);
}

bool TMyRegFile::ReadBool(std::string_view section, std::string_view ident, bool defaultValue) const {
  // Stored "2" or "-1" reads true; only text that parses to 0 reads false, and text that does not
  // parse falls back to defaultValue.
  return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

bool TMyRegFile::ValueExists(std::string_view section, std::string_view ident) const {
  return refusal_.empty() && settings_->contains(KeyPath(section, ident));
}

bool TMyRegFile::WriteString(std::string_view section, std::string_view ident, std::string_view value) {
  // readOnly_ covers both the machine-wide scope and a refused store.
  if (readOnly_) return false;
  settings_->setValue(KeyPath(section, ident), FromUtf8(value));
  return Commit();
}

bool TMyRegFile::WriteInteger(std::string_view section, std::string_view ident, int value) {
  return WriteString(section, ident, std::to_string(value));
}

bool TMyRegFile::WriteBool(std::string_view section, std::string_view ident, bool value) {
  return WriteString(section, ident, value ? "1" : "0");
}

bool TMyRegFile::DeleteKey(std::string_view section, std::string_view ident) {
  if (readOnly_) return false;
  settings_->remove(KeyPath(section, ident));
  return Commit();
}

bool TMyRegFile::EraseSection(std::string_view section) {
  if (readOnly_) return false;
  settings_->remove(GroupPath(section));
  return Commit();
}

bool TMyRegFile::WriteIntegerList(std::string_view section, std::string_view ident, const std::vector<int>& values) {
  std::string text;
  for (const int value : values) {
    if (!text.empty()) text += ',';
    text += std::to_string(value);
  }
  return WriteString(section, ident, text);
}

std::vector<int> TMyRegFile::ReadIntegerList(std::string_view section, std::string_view ident, std::size_t count,
                                             const std::vector<int>& defaults) const {
  std::vector<int> result = defaults;
  // Clamping keeps result, which has the size of defaults, from being indexed past its end; count
  // 5 with 3 defaults reads at most 3.
  count = std::min(count, defaults.size());
  const std::string stored = ReadString(section, ident, "");
  std::string_view rest = stored;
  // Stored "4,x,7" with defaults {1,2,3} gives {4,2,7}; "4,,7" gives {4,2,3}, because the rest
  // ",7" is taken whole and fails to parse.
  for (std::size_t taken = 0; !rest.empty() && taken < count; ++taken) {
    const auto comma = rest.find(',');
    // A leading comma makes the whole rest one element, which is no number.
    const bool wholeRest = comma == std::string_view::npos || comma == 0;
    const std::string_view element = wholeRest ? rest : rest.substr(0, comma);
    result[taken] = ParseInteger(element).value_or(defaults[taken]);
    rest.remove_prefix(wholeRest ? rest.size() : comma + 1);
  }
  return result;
}

bool TMyRegFile::Commit() {
  // The sync comes first, so the mode is fixed on the file just written and status() reports the
  // outcome of this write.
  settings_->sync();
  // An existing file keeps its mode through the rewrite, a new one takes the umask's.
  KeepFromOthers(settings_->fileName().toStdString());
  return settings_->status() == QSettings::NoError;
}

}  // namespace platform
