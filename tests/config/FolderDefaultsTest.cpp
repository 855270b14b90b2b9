/*
 * Checks what archive folder the settings give when the file names none, and when a start counts
 * as the first one, for each way the program folder was found. Each case resets the settings file
 * in one shared temporary program folder. It then asks IsFirstStart and loads the settings with
 * the default that DefaultArchiveFolder picks for that folder kind.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "config/FolderDefaults.h"
#include "config/SettingsStore.h"
#include "platform/FileFacts.h"
#include "support/ScopedVariable.h"
#include "support/TempDir.h"

using platform::ProgramFolderKind;

// What a settings file without an archive folder means, by how the program
// folder was found, and whether the start asks for the settings.
TEST(FolderDefaults, OnlyAnInstalledCopyKeepsArchivesOutOfItsProgramFolder) {
  testsupport::TempDir dir;
  // HOME points into the temporary folder, so the suggested folder comes from it and the real home
  // folder is left alone.
  const testsupport::ScopedVariable home("HOME", dir / "home");
  const std::string program = dir / "program/";
  const std::string suggested = dir / "home/Backups/Nolt2/";
  EXPECT_EQ(SuggestedArchiveFolder(), suggested);
  const struct {
    ProgramFolderKind kind;
    const char* settings;  // nullptr: no settings file
    std::string archiveFolder;
    bool firstStart;
  } cases[] = {
      {ProgramFolderKind::Named, nullptr, program, false},
      {ProgramFolderKind::Portable, "", program, false},
      {ProgramFolderKind::PerUser, nullptr, suggested, true},
      {ProgramFolderKind::PerUser, "", suggested, false},
      {ProgramFolderKind::PerUser, "[Архивиране]\r\nПът до архивите=/media/backup\r\n", "/media/backup/", false},
  };
  for (const auto& c : cases) {
    // The file is removed first so that a file from an earlier case cannot leak into a case that
    // has none; the result of remove is ignored because the file is often missing.
    std::remove((program + "Nolt2.ini").c_str());
    if (c.settings) testsupport::WriteFile(program + "Nolt2.ini", c.settings);
    const platform::TProgramFolder folder{program, c.kind};
    // The label gives the kind as its integer value followed by the settings text, so a failing
    // case can be told apart.
    const std::string label = std::to_string(static_cast<int>(c.kind)) + (c.settings ? c.settings : " no file");
    EXPECT_EQ(IsFirstStart(folder), c.firstStart) << label;

    platform::TMyIniFile ini(program + "Nolt2.ini");
    TKript kript;
    ArchiverSettings settings;
    SourceList sources;
    RemoteList remotes;
    LoadSettings({ini, program, kript, DefaultArchiveFolder(folder)}, settings, sources, remotes);
    // In the table, only a per-user copy with no settings file uses the suggested folder and
    // counts as a first start. A folder named in the file comes back with a trailing slash added.
    EXPECT_EQ(settings.ArchiveFolder, c.archiveFolder) << label;
  }
  // Nothing is made before the user confirms.
  EXPECT_FALSE(platform::DirectoryExists(dir / "home"));
}
