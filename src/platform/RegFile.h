#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QSettings;

namespace platform {

// The program's small per-user store (language, window state, stored choices),
// an INI-like view in which a section is a group below the store's key
// ("MainForm/Toolbar1"; an empty section is the key itself). It lives in
// $XDG_CONFIG_HOME/Corvalen/Nolt2.conf; the machine-wide store, readable only,
// in the system configuration folder.
//
// The store says which servers the update check asks and which key it
// trusts, so a store that another user could change is not used at all: it
// reads as empty and takes no writes, and Refusal() says why. Its folder is
// made 0700 and its file kept 0600, whatever the umask.
class TMyRegFile {
 public:
  enum class Scope { CurrentUser, LocalMachine };

  explicit TMyRegFile(Scope scope = Scope::CurrentUser);
  ~TMyRegFile();
  TMyRegFile(const TMyRegFile&) = delete;
  TMyRegFile& operator=(const TMyRegFile&) = delete;

  std::string ReadString(std::string_view section, std::string_view ident,
                         std::string_view defaultValue) const;
  int ReadInteger(std::string_view section, std::string_view ident, int defaultValue) const;
  bool ReadBool(std::string_view section, std::string_view ident, bool defaultValue) const;
  bool ValueExists(std::string_view section, std::string_view ident) const;

  // Writes reach the file at once; false when it cannot be written, and
  // always on the machine-wide store.
  bool WriteString(std::string_view section, std::string_view ident, std::string_view value);
  // Empty when the store is used; else what keeps it from use and what to do.
  const std::string& Refusal() const { return refusal_; }
  bool WriteInteger(std::string_view section, std::string_view ident, int value);
  bool WriteBool(std::string_view section, std::string_view ident, bool value);
  bool DeleteKey(std::string_view section, std::string_view ident);
  bool EraseSection(std::string_view section);

  // Integers stored as decimal text joined by "," without spaces.
  bool WriteIntegerList(std::string_view section, std::string_view ident, const std::vector<int>& values);
  // Starts from the defaults and takes at most count numbers (no more than
  // there are defaults) from the stored text in order; an element that is not
  // an integer keeps its position's default.
  std::vector<int> ReadIntegerList(std::string_view section, std::string_view ident, std::size_t count,
                                   const std::vector<int>& defaults) const;

 private:
  bool Commit();

  std::unique_ptr<QSettings> settings_;
  bool readOnly_;
  std::string refusal_;
};

}  // namespace platform
