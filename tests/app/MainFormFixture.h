#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <memory>

#include "app/MainForm.h"
#include "config/SettingsStore.h"
#include "support/TempDir.h"
#include "support/TestApplication.h"

// A main window on a program folder and a store of its own; its archives go
// to archive/ and it packs the files of source/.
class MainFormFixture : public ::testing::Test {
 protected:
  MainFormFixture() {
    mkdir(source.c_str(), 0700);
    mkdir(archive.c_str(), 0700);
    // The store is the process's: each window starts as on a first start.
    store.EraseSection("MainForm");
    store.DeleteKey("", "Shutdown");
    Configure([](ArchiverSettings&) {});
  }

  void SetUp() override { TestApplication(); }

  // Stores settings as the settings dialog would, before the window is made.
  void Configure(const std::function<void(ArchiverSettings&)>& change) {
    ArchiverSettings settings;
    settings.ArchiveFolder = archive;
    settings.SpaceAllowanceMB = 0;
    change(settings);
    SaveSettings({settingsFile, folder.Path(), kript}, settings, {source + "*.*"}, {},
                 TAutostartEntry::ForThisProgram(), false);
  }

  // On a desktop with a notification area, unless the test says otherwise.
  std::unique_ptr<TMainForm> MakeForm(bool notificationArea = true) {
    auto form = std::make_unique<TMainForm>(context);
    form->HasNotificationArea = [notificationArea] { return notificationArea; };
    return form;
  }

  testsupport::TempDir folder;
  const std::string source = folder / "source/";
  const std::string archive = folder / "archive/";
  platform::TMyRegFile store;
  platform::TMyIniFile settingsFile{folder / "Nolt2.ini"};
  TKript kript;
  TProgramContext context{store, settingsFile, kript, folder.Path(), "BLG", {}};
};
