#pragma once

#include <string>

// Starting the program with the desktop session: a desktop entry "nolt2.desktop"
// in the user's autostart folder whose Exec is the quoted full path of the
// executable, after "env NOLT2_HOME=..." for a copy started with its program
// folder named, so the session starts it with the same settings. A
// system-wide entry of the same name is recognised too; the user's entry,
// when there is one, overrides it, as desktop sessions do.
class TAutostartEntry {
 public:
  // An empty program home: the copy finds its folder by itself.
  TAutostartEntry(std::string userFolder, std::string systemFolder, std::string executablePath,
                  std::string programHome = {});
  // $XDG_CONFIG_HOME/autostart/ (or ~/.config/autostart/), /etc/xdg/autostart/,
  // the command `nolt2` beside the running executable and the program folder
  // NOLT2_HOME names.
  static TAutostartEntry ForThisProgram();

  // True when the session starts this executable with this program home;
  // paths of the executable are compared without regard to letter case.
  bool IsEnabled() const;
  // Enabled: writes the user's entry. Disabled: removes it when it starts
  // this copy (an entry of another program folder stays), or, when a
  // system-wide entry would still start the program, writes a user's entry
  // that hides it. False when the user's autostart folder cannot be written.
  bool Write(bool enabled) const;

  std::string UserFile() const;
  std::string SystemFile() const;

 private:
  bool WriteUserEntry(const std::string& content) const;

  std::string userFolder_;
  std::string systemFolder_;
  std::string executablePath_;
  std::string programHome_;
};
