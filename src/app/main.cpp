// Start-up until the main window exists: fixes the program folder, honours the
// start delay, opens the stores and loads the settings.
#include <string>
#include <vector>

#include "config/ArchiverSettings.h"
#include "config/Kript.h"
#include "config/SettingsStore.h"
#include "config/StoreValues.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "platform/RegFile.h"
#include "platform/StartDelay.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const std::string programFolder = platform::FindProgramFolder();
  platform::HonourStartDelay(arguments);

  platform::TMyRegFile store;
  platform::TMyIniFile settingsFile(programFolder + "Nolt2.ini");
  TKript kript;
  kript.SetKod(ReadCipherKey(store));

  ArchiverSettings settings;
  SourceList sources;
  RemoteList remotes;
  LoadSettings({settingsFile, programFolder, kript}, settings, sources, remotes);
  return 0;
}
