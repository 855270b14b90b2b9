/*
 * Tests how the program's settings folder is chosen, located from the environment and created.
 * ChooseProgramFolder takes the named folder, the executable's folder and the configuration folder
 * as arguments, so its cases form a table. LocateProgramFolder reads NOLT2_HOME, XDG_CONFIG_HOME
 * and HOME, which ScopedVariable sets or unsets for each case. MakeProgramFolder creates only the
 * per-user kind, and creates it private.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileFacts.h"
#include "platform/ProgramFolder.h"
#include "support/ScopedVariable.h"
#include "support/TempDir.h"

using platform::ProgramFolderKind;
using testsupport::ScopedVariable;

namespace {

unsigned ModeOf(const std::string& path) {
  struct stat st {};
  // Gives 0 for a path that cannot be stat'ed; the Named check relies on this to show nothing was
  // made.
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

TEST(ProgramFolder, IsTheVariableThenAPortableCopyThenThePerUserFolder) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "portable/Nolt2.ini", "");
  testsupport::WriteFile(dir / "installed/bin/nolt2", "");
  testsupport::WriteFile(dir / "odd/Nolt2.ini/settings", "");
  // Ends in a slash, so the per-user folder is config + "nolt2/".
  const std::string config = dir / "config/";
  // A non-empty variable wins and gains a trailing slash, while an empty one counts as unset. An
  // executable folder holding a regular Nolt2.ini is portable, with or without a trailing slash. A
  // folder without that file, one where Nolt2.ini is a directory, one that cannot be written, and
  // an unknown executable folder all fall back to the per-user folder.
  const struct {
    const char* name;
    std::string named;
    std::string executableFolder;
    std::string folder;
    ProgramFolderKind kind;
  } cases[] = {
      {"variable set", "/srv/nolt", dir / "portable/", "/srv/nolt/", ProgramFolderKind::Named},
      {"variable empty", "", dir / "portable/", dir / "portable/", ProgramFolderKind::Portable},
      {"portable copy", "", dir / "portable", dir / "portable/", ProgramFolderKind::Portable},
      {"installed copy", "", dir / "installed/bin/", config + "nolt2/", ProgramFolderKind::PerUser},
      // Not even root may write here; nothing is tried beside the executable.
      {"unwritable executable folder", "", "/proc/", config + "nolt2/", ProgramFolderKind::PerUser},
      {"a folder named Nolt2.ini", "", dir / "odd/", config + "nolt2/", ProgramFolderKind::PerUser},
      {"executable unknown", "", "", config + "nolt2/", ProgramFolderKind::PerUser},
  };
  for (const auto& c : cases) {
    const auto chosen = platform::ChooseProgramFolder(c.named, c.executableFolder, config);
    EXPECT_EQ(chosen.Path, c.folder) << c.name;
    EXPECT_EQ(chosen.Kind, c.kind) << c.name;
  }
}

TEST(ProgramFolder, ThisProgramFindsItsFolderFromTheEnvironment) {
  testsupport::TempDir dir;
  // The account's home from the password database, which the "no home" case expects when HOME is
  // unset.
  const std::string accountHome = getpwuid(getuid())->pw_dir;
  // A nullopt stands for an unset variable. A relative XDG_CONFIG_HOME is ignored like an unset
  // one, so HOME + "/.config/nolt2/" is taken.
  const struct {
    const char* name;
    std::optional<std::string> named, configHome, home;
    std::string folder;
  } cases[] = {
      {"variable", "/srv/nolt", dir / "config", dir / "home", "/srv/nolt/"},
      {"configuration home", std::nullopt, dir / "config", dir / "home", dir / "config/nolt2/"},
      {"relative configuration home", std::nullopt, "config", dir / "home", dir / "home/.config/nolt2/"},
      {"no configuration home", std::nullopt, std::nullopt, dir / "home", dir / "home/.config/nolt2/"},
      {"no home", std::nullopt, std::nullopt, std::nullopt,
       platform::WithTrailingSlash(accountHome) + ".config/nolt2/"},
  };
  for (const auto& c : cases) {
    const ScopedVariable named("NOLT2_HOME", c.named), configHome("XDG_CONFIG_HOME", c.configHome),
        home("HOME", c.home);
    EXPECT_EQ(platform::LocateProgramFolder().Path, c.folder) << c.name;
  }
  // The test executable's folder holds no settings file: it is an installed copy.
  EXPECT_NE(platform::ExecutablePath().find("/platform_tests"), std::string::npos);
}

TEST(ProgramFolder, ThePerUserFolderIsMadePrivateAndOtherFoldersAreLeftAlone) {
  testsupport::TempDir dir;
  const mode_t savedMask = umask(0);  // the mode must not depend on the umask
  // The missing parent config is made as well, and both come out 0700.
  EXPECT_TRUE(platform::MakeProgramFolder({dir / "config/nolt2/", ProgramFolderKind::PerUser}));
  EXPECT_EQ(ModeOf(dir / "config"), 0700u);
  EXPECT_EQ(ModeOf(dir / "config/nolt2"), 0700u);

  // A folder the user made keeps the mode the user gave it.
  mkdir((dir / "own").c_str(), 0755);
  EXPECT_TRUE(platform::MakeProgramFolder({dir / "own/", ProgramFolderKind::PerUser}));
  EXPECT_EQ(ModeOf(dir / "own"), 0755u);
  // The umask is restored before the remaining checks.
  umask(savedMask);

  // The named folder and a portable copy's are the user's to make.
  EXPECT_TRUE(platform::MakeProgramFolder({dir / "named/", ProgramFolderKind::Named}));
  // The Named kind reports success but creates nothing, so ModeOf gives 0.
  EXPECT_EQ(ModeOf(dir / "named"), 0u);
  // No new folder can be made under /proc, so the call returns false.
  EXPECT_FALSE(platform::MakeProgramFolder({"/proc/nolt2-test/nolt2/", ProgramFolderKind::PerUser}));
}
