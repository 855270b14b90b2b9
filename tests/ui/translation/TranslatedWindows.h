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
// settings that pack source/ into archive/, which holds an archive and its
// log, a store, and a fixed clock and disk, so that a window shows the same
// texts each time it is made.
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
  std::string Archive;  // archive/Data01.zip, with its log Data01.log beside it
};

// One window or box of the program as the translation tests make it. A
// window that shows texts outside its widgets (message tables, the tray
// hint) lists them in OtherTexts; one that lives across a change of language
// translates itself again (FollowsLanguageChange), the others are made anew.
struct TWindowFactory {
  std::string Name;
  std::function<std::unique_ptr<QWidget>(TWindowWorld&)> Make;
  std::function<QStringList(QWidget&)> OtherTexts;
  bool FollowsLanguageChange = false;
};

// Every window and box of the program. A new one joins the translation and
// layout tests, and the screenshots, with one line here.
const std::vector<TWindowFactory>& TranslatedWindows();
