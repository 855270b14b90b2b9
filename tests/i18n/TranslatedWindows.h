#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ProgramContext.h"
#include "config/Kript.h"
#include "platform/IniFile.h"
#include "platform/RegFile.h"
#include "runs/LocaleFormat.h"
#include "support/TempDir.h"

// What the program's windows need to be made in a test: a program folder with
// settings that pack source/ into archive/, a store, and a fixed clock and
// disk, so that a window shows the same texts each time it is made.
struct TWindowWorld {
  TWindowWorld();

  testsupport::TempDir Folder;
  platform::TMyRegFile Store;
  platform::TMyIniFile SettingsFile{Folder / "Nolt2.ini"};
  TKript Kript;
  TProgramContext Context{Store, SettingsFile, Kript, Folder.Path(), "BLG", {}};
  // The settings dialog is opened over records of its own: their paths would
  // differ from world to world.
  ArchiverSettings DialogSettings;
  SourceList DialogSources;
  RemoteList DialogRemote;
  TFixedLocaleFormat Locale;
};

// One window of the program as the translation tests make it. A window that
// shows texts outside its widgets (message tables, the tray hint) lists them
// in OtherTexts.
struct TWindowFactory {
  std::string Name;
  std::function<std::unique_ptr<QWidget>(TWindowWorld&)> Make;
  std::function<QStringList(QWidget&)> OtherTexts;
};

// Every window of the program. A new window joins the translation tests
// with one line here.
const std::vector<TWindowFactory>& TranslatedWindows();
