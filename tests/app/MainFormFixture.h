#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "app/MainForm.h"
#include "support/TempDir.h"
#include "ui/dialogs/TestApplication.h"

// A main window on a program folder and a store of its own.
class MainFormFixture : public ::testing::Test {
 protected:
  void SetUp() override { TestApplication(); }

  std::unique_ptr<TMainForm> MakeForm() { return std::make_unique<TMainForm>(context); }

  testsupport::TempDir folder;
  platform::TMyRegFile store;
  platform::TMyIniFile settingsFile{folder / "Nolt2.ini"};
  TKript kript;
  TProgramContext context{store, settingsFile, kript, folder.Path(), "BLG", {}};
};
