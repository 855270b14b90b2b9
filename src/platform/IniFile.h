#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The program's INI file with the semantics of the Windows private-profile
// functions the stored files come from: section and key names are found
// without regard to letter case, a missing file or key yields the default,
// and every write reaches the file at once. Files are written as UTF-8 with
// CR LF, atomically and readable by the owner only (they hold the enciphered
// password); files in Windows-1251 from the Windows program still read.
class TMyIniFile {
 public:
  // Longest value a read gives, in bytes, cut at a character boundary.
  static constexpr std::size_t kMaxValueBytes = 2047;

  struct Entry {
    std::string Key;
    std::string Value;
    bool operator==(const Entry&) const = default;
  };

  explicit TMyIniFile(std::string fileName);

  const std::string& FileName() const { return fileName_; }

  std::string ReadString(std::string_view section, std::string_view ident,
                         std::string_view defaultValue) const;
  // Decimal, or hexadecimal after "0x"; anything else gives the default.
  int ReadInteger(std::string_view section, std::string_view ident, int defaultValue) const;
  // Read as an integer; any value other than 0 is true.
  bool ReadBool(std::string_view section, std::string_view ident, bool defaultValue) const;
  bool ValueExists(std::string_view section, std::string_view ident) const;
  // The key names of a section, in file order.
  std::vector<std::string> ReadSection(std::string_view section) const;
  // Every key=value line of a section, in file order.
  std::vector<Entry> ReadSectionValues(std::string_view section) const;

  // Writes return false when the file cannot be read or replaced, or when a
  // name or value cannot be stored in a line of its own.
  bool WriteString(std::string_view section, std::string_view ident, std::string_view value);
  bool WriteInteger(std::string_view section, std::string_view ident, int value);
  bool WriteBool(std::string_view section, std::string_view ident, bool value);
  bool DeleteKey(std::string_view section, std::string_view ident);
  bool EraseSection(std::string_view section);

 private:
  std::string fileName_;
};

// Several changes of one INI file, read once and written by Commit in one
// atomic replacement: a kill leaves the file with all of them or none.
class TMyIniEdit {
 public:
  explicit TMyIniEdit(const TMyIniFile& file);

  // False when a name or value cannot be stored in a line of its own; the
  // edit then stays as it was.
  bool WriteString(std::string_view section, std::string_view ident, std::string_view value);
  bool WriteInteger(std::string_view section, std::string_view ident, int value);
  bool WriteBool(std::string_view section, std::string_view ident, bool value);
  void DeleteKey(std::string_view section, std::string_view ident);
  void EraseSection(std::string_view section);
  // The section holds these lines in this order and nothing else; it moves
  // to the end of the file.
  bool ReplaceSection(std::string_view section, const std::vector<TMyIniFile::Entry>& entries);

  // Writes the file when something changed. False when the file could not be
  // read when the edit began (it is never replaced then) or not be replaced.
  bool Commit();

 private:
  std::string fileName_;
  std::optional<std::vector<std::string>> lines_;  // none: the file could not be read
  bool changed_ = false;
};

}  // namespace platform
