#pragma once

#include <string>
#include <vector>

#include "config/ArchiverSettings.h"
#include "config/Autostart.h"
#include "config/Kript.h"
#include "platform/IniFile.h"

// Where the settings live: "Nolt2.ini" through the settings file object, the
// list files "Nolt.lst" and "NoltSSH.lst" in the program folder, and the
// cipher of the stored password.
struct SettingsFiles {
  platform::TMyIniFile& Ini;
  std::string ProgramFolder;  // ends with "/"
  const TKript& Kript;
  // What a file without an archive folder means; empty: the program folder.
  std::string DefaultArchiveFolder{};
  // The remote password lives in the desktop keyring where one is reachable;
  // the file then keeps none.
  bool UseKeyring = false;

  std::string SourceListFile() const { return ProgramFolder + "Nolt.lst"; }
  std::string RemoteListFile() const { return ProgramFolder + "NoltSSH.lst"; }
};

// What loading has to tell the user.
struct LoadSettingsResult {
  bool PriorityRefused = false;  // the system kept the priority the process had
};

// Fills the record and both lists, runs the one-time migrations of older
// files and applies the priority. Missing files and values that cannot be
// read give the defaults; loading never stops on bad input.
LoadSettingsResult LoadSettings(const SettingsFiles& files, ArchiverSettings& settings, SourceList& sources,
                                RemoteList& remotes);

// The remote password from the keyring, where the file kept none: for
// settings loaded without the keyring, once a run is known to need it.
void ReadRemotePasswordFromKeyring(const SettingsFiles& files, ArchiverSettings& settings);


// What saving could not do; the window words it for the user.
struct SaveSettingsResult {
  // The cipher's refusal of the password, which was then stored empty.
  std::string PasswordRefusal;
  // The files that could not be written, in the order they were written.
  std::vector<std::string> UnwrittenFiles;
  bool PriorityRefused = false;  // not a failure to save: the system kept the priority
  bool Saved() const { return PasswordRefusal.empty() && UnwrittenFiles.empty(); }
};

// Writes the settings file in one atomic replacement (a kill leaves the old
// settings or the new ones, never a part), applies the priority, writes both
// lists and the autostart entry. With UseKeyring the remote password goes to
// the keyring and the file keeps none; where no keyring is reachable it is
// stored through the cipher, and a password the cipher refuses is stored empty.
SaveSettingsResult SaveSettings(const SettingsFiles& files, const ArchiverSettings& settings,
                                const SourceList& sources, const RemoteList& remotes,
                                const TAutostartEntry& autostart, bool startWithSession);
