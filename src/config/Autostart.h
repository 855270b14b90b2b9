#pragma once

#include <string>

// Starting the program with the desktop session: a desktop entry "nolt2.desktop"
// in the user's autostart folder whose Exec is the quoted full path of the
// executable. A system-wide entry of the same name is recognised too; the
// user's entry, when there is one, overrides it, as desktop sessions do.
class TAutostartEntry {
 public:
  TAutostartEntry(std::string userFolder, std::string systemFolder, std::string executablePath);
  // $XDG_CONFIG_HOME/autostart/ (or ~/.config/autostart/), /etc/xdg/autostart/
  // and the running executable.
  static TAutostartEntry ForThisProgram();

  // True when the session starts this executable; paths are compared without
  // regard to letter case.
  bool IsEnabled() const;
  // Enabled: writes the user's entry. Disabled: removes it, or, when a
  // system-wide entry would still start the program, writes a user's entry
  // that hides it. False when the user's autostart folder cannot be written.
  bool Write(bool enabled) const;

  std::string UserFile() const;
  std::string SystemFile() const;

 private:
  std::string userFolder_;
  std::string systemFolder_;
  std::string executablePath_;
};
