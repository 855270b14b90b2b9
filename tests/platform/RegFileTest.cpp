/*
 * Tests TMyRegFile, a key and value store over QSettings files. The per-user store lives under
 * XDG_CONFIG_HOME/Corvalen/Nolt2.conf, and the machine store is read-only. Writes reach the file
 * at once, so a second instance reads them. A section path may use "\\" or "/" between levels, and
 * "" is the top level. The file also tests integer lists stored as comma-separated text, the
 * store's file modes, and NormaliseName.
 */
#include <gtest/gtest.h>

#include <QSettings>
#include <QStandardPaths>
#include <cstdlib>
#include <filesystem>

#include "platform/FileFacts.h"
#include "platform/NormaliseName.h"
#include "platform/RegFile.h"
#include "support/ScopedUmask.h"
#include "support/TempDir.h"

using platform::TMyRegFile;

namespace {

std::string UserStorePath() { return std::string(std::getenv("XDG_CONFIG_HOME")) + "/Corvalen/Nolt2.conf"; }

}  // namespace

TEST(RegFile, StoresValuesInTheUsersConfigurationFolder) {
  TMyRegFile reg;
  ASSERT_TRUE(reg.WriteString("", "Language", "ENG"));
  // Written with a backslash, then read back with a slash, and the reverse for Options: both
  // separators name the same section.
  ASSERT_TRUE(reg.WriteString("MainForm\\Toolbar1", "Caption", "Създай архив, сега"));
  ASSERT_TRUE(reg.WriteInteger("MainForm/Toolbar1", "Options", 2));
  ASSERT_TRUE(reg.WriteBool("", "Shutdown", true));
  EXPECT_TRUE(platform::FileExists(UserStorePath()));

  // A second store sees what the first wrote: it went to the file at once.
  const TMyRegFile other;
  EXPECT_EQ(other.ReadString("", "Language", "BLG"), "ENG");
  EXPECT_EQ(other.ReadString("MainForm/Toolbar1", "Caption", ""), "Създай архив, сега");
  EXPECT_EQ(other.ReadInteger("MainForm\\Toolbar1", "Options", 1), 2);
  EXPECT_TRUE(other.ReadBool("", "Shutdown", false));
  // Caption holds text, so reading it as an integer gives the default 7.
  EXPECT_EQ(other.ReadInteger("MainForm/Toolbar1", "Caption", 7), 7);
  EXPECT_EQ(other.ReadString("Nowhere", "Language", "BLG"), "BLG");

  ASSERT_TRUE(reg.DeleteKey("", "Shutdown"));
  EXPECT_FALSE(reg.ValueExists("", "Shutdown"));
  EXPECT_TRUE(reg.ValueExists("", "Language"));
  // Erasing MainForm also removes the nested MainForm/Toolbar1 values, while top-level keys stay.
  ASSERT_TRUE(reg.EraseSection("MainForm"));
  EXPECT_FALSE(reg.ValueExists("MainForm/Toolbar1", "Options"));
  EXPECT_EQ(reg.ReadString("", "Language", ""), "ENG");
}

TEST(RegFile, ReadsIntegerListsElementByElement) {
  TMyRegFile reg;
  const std::vector<int> defaults{10, 20, 30};
  // Elements are parsed one by one: a non-numeric element keeps that position's default, and count
  // limits how many are read. For "1,2,3" with count 1 only the 1 is taken, giving {1,20,30}. The
  // result never grows past the defaults' length, and missing elements are filled from the
  // defaults.
  const struct {
    const char* stored;
    std::size_t count;
    std::vector<int> expected;
  } cases[] = {
      {"120,,80", 3, {120, 20, 30}},  // the rest after "120," starts with a comma: one element, no number
      {"1,2,3,4,5", 3, {1, 2, 3}},
      {"1,x,3", 3, {1, 20, 3}},
      {"7", 3, {7, 20, 30}},
      {"", 3, {10, 20, 30}},
      {"1,2,3", 1, {1, 20, 30}},
      {"1,2,3,4", 9, {1, 2, 3}},  // never more numbers than defaults
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(reg.WriteString("Form4", "ListView1", c.stored));
    EXPECT_EQ(reg.ReadIntegerList("Form4", "ListView1", c.count, defaults), c.expected) << c.stored;
  }
  EXPECT_EQ(reg.ReadIntegerList("Form4", "Missing", 3, defaults), defaults);

  ASSERT_TRUE(reg.WriteIntegerList("Form4", "ListView1", {120, -1, 80}));
  // The list is written as plain comma text, and the negative value keeps its sign.
  EXPECT_EQ(reg.ReadString("Form4", "ListView1", ""), "120,-1,80");
  EXPECT_EQ(reg.ReadIntegerList("Form4", "ListView1", 3, defaults), (std::vector<int>{120, -1, 80}));
}

TEST(RegFile, MachineStoreIsOnlyRead) {
  testsupport::TempDir systemFolder;
  // Points QSettings' system scope at a temporary folder, so the machine store reads a file the
  // test wrote.
  QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, QString::fromStdString(systemFolder.Path()));
  testsupport::WriteFile(systemFolder / "Corvalen/Nolt2.conf", "[General]\nLanguage=RUS\n");

  TMyRegFile machine(TMyRegFile::Scope::LocalMachine);
  EXPECT_EQ(machine.ReadString("", "Language", "BLG"), "RUS");
  EXPECT_FALSE(machine.WriteString("", "Language", "ENG"));
  EXPECT_FALSE(machine.DeleteKey("", "Language"));
  // The file's bytes are unchanged after the refused write and delete.
  EXPECT_EQ(testsupport::ReadFile(systemFolder / "Corvalen/Nolt2.conf"), "[General]\nLanguage=RUS\n");

  // The per-user store never takes a value from the machine's file.
  TMyRegFile user;
  // With the user's own key deleted, reading returns the default rather than the machine file's
  // RUS.
  ASSERT_TRUE(user.DeleteKey("", "Language"));
  EXPECT_EQ(user.ReadString("", "Language", "BLG"), "BLG");
}

TEST(RegFile, TheStoreIsPrivateWhateverTheUmask) {
  // A umask of 002 would leave group write on new files. The folder is removed first, so the store
  // must create it, and both the folder and the file are expected private.
  const testsupport::ScopedUmask groupShared(002);
  const std::string folder = platform::FolderPart(UserStorePath());
  std::filesystem::remove_all(folder);
  TMyRegFile reg;
  ASSERT_TRUE(reg.WriteString("", "Language", "ENG"));
  EXPECT_EQ(testsupport::PermissionsOf(folder.c_str()), 0700u);
  EXPECT_EQ(testsupport::PermissionsOf(UserStorePath().c_str()), 0600u);
  std::filesystem::remove_all(folder);
}

TEST(NormaliseName, CutsATrailingInstanceNumber) {
  // A trailing underscore followed by an integer, a sign allowed, is cut together with the
  // underscore, as in "Form4_-1" to "Form4". Only the last one is cut: "a_b_2" gives "a_b".
  // Without digits the name stays whole, and "_3" leaves an empty name.
  const struct {
    const char* name;
    const char* expected;
  } cases[] = {
      {"Form4_1", "Form4"}, {"Form4_12", "Form4"},     {"Form4", "Form4"},   {"frSSH_x", "frSSH_x"},
      {"a_b_2", "a_b"},     {"Form4_", "Form4_"},      {"_3", ""},           {"Form4_-1", "Form4"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::NormaliseName(c.name), c.expected) << c.name;
}
