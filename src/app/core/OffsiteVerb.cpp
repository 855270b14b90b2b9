/*
 * Serves OFFSITE without the tray program. It finds the program folder and checks its settings as
 * the tray program does, refusing with 1 and the reason on stderr. It then picks the user's
 * language for the built-in texts and hands the work to RunOffsiteCommand. The QCoreApplication is
 * made only after the check, so a refusal ends without one.
 */
#include "app/core/OffsiteVerb.h"

#include <QCoreApplication>
#include <iostream>

#include "app/core/ProgramSettingsCheck.h"
#include "config/FolderDefaults.h"
#include "config/Kript.h"
#include "config/SettingsStore.h"
#include "config/StoreValues.h"
#include "i18n/LanguageDictionary.h"
#include "i18n/SelectLang.h"
#include "offsite/OffsiteCommand.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "platform/RegFile.h"
#include "runs/OffsiteText.h"

int RunOffsiteVerb(int argc, char** argv, const std::vector<std::string>&) {
  const platform::TProgramFolder located = platform::LocateProgramFolder();
  const std::string& programFolder = located.Path;
  platform::TMyRegFile store;
  platform::TMyIniFile settingsFile(programFolder + "Nolt2.ini");
  const TKript noPassword;  // the copy needs none of the settings' passwords
  // One files value serves both the check and the command, so both work on the same folder and
  // default archive folder.
  const SettingsFiles files{settingsFile, programFolder, noPassword, DefaultArchiveFolder(located)};
  if (const std::string refusal = ProgramSettingsRefusal(files); !refusal.empty()) {
    std::cerr << refusal << '\n';
    return 1;
  }
  TLanguageDictionary dictionary(LanguageFolders(programFolder));
  dictionary.SetLanguage(StartLanguageCode(ReadLanguage(store), dictionary.Languages(), UserMessagesLocale()));
  // The built-in texts are the base; the dictionary then translates them under the
  // "MainForm.OffsiteText" name in the chosen language.
  TMessageTable texts = BuiltInOffsiteText();
  dictionary.TranslateTable("MainForm.OffsiteText", texts);
  // rclone's remote control is reached through Qt's network, which needs it.
  QCoreApplication application(argc, argv);
  return RunOffsiteCommand(files, texts, std::cout, std::cerr);
}
