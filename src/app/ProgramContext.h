#pragma once

#include <QLocale>
#include <string>
#include <vector>

#include "config/Kript.h"
#include "platform/IniFile.h"
#include "platform/RegFile.h"
#include "platform/Shutdown.h"
#include "runs/Archiver.h"

// The process-wide objects of the start sequence that the main window uses;
// they live from start-up to exit.
struct TProgramContext {
  platform::TMyRegFile& Store;
  platform::TMyIniFile& SettingsFile;
  const TKript& Kript;
  std::string ProgramFolder;  // ends with "/"
  std::string Language;       // the code of the language set at start
  std::vector<std::string> Arguments;  // after the program path
  TArchiverOptions ArchiverOptions{.RequestShutdown = [] { return platform::RequestShutdown(); }};
  // What a settings file without an archive folder means; empty: the program folder.
  std::string DefaultArchiveFolder{};
  // An installed copy without a settings file: the settings dialog opens once
  // the window is up.
  bool FirstStart = false;
  // The user's formats of dates, times and numbers.
  QLocale Locale = QLocale::system();
};
