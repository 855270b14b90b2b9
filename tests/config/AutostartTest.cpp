/*
 * Checks that TAutostartEntry writes, reads back and removes an autostart desktop entry in a user
 * folder, weighed against an entry in a system folder. Each test builds an entry over temporary
 * folders and calls Write(true) or Write(false), then checks IsEnabled and the files' text or
 * permissions. Some tests run real processes: a shell script reached through the Exec line the
 * entry writes, and the probe program, copied as if installed and then replaced while it runs.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QProcess>
#include <filesystem>

#include "config/Autostart.h"
#include "platform/FileFacts.h"
#include "support/ScopedUmask.h"
#include "support/TempDir.h"

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// Expected file text: three fixed header lines followed by the given lines, which the caller ends
// with a newline.
std::string DesktopEntry(const std::string& lines) { return "[Desktop Entry]\nType=Application\nName=Nolt 2\n" + lines; }

}  // namespace

TEST(Autostart, WritesAQuotedExecAndReadsItBack) {
  testsupport::TempDir dir;
  const struct {
    const char* path;
    const char* exec;
  } cases[] = {
      {"/opt/nolt2/nolt2", "Exec=\"/opt/nolt2/nolt2\"\n"},
      {"/home/иван/My Programs/nolt2", "Exec=\"/home/иван/My Programs/nolt2\"\n"},
      {"/opt/50%/a\"b$c`d\\e", "Exec=\"/opt/50%%/a\\\\\"b\\\\$c\\\\`d\\\\\\\\e\"\n"},
  };
  for (const auto& c : cases) {
    const TAutostartEntry entry(dir / "user/autostart", dir / "system", c.path);
    EXPECT_FALSE(entry.IsEnabled()) << c.path;
    // Each pass ends with Write(false) removing the user file, so the next case starts again with
    // no entry.
    ASSERT_TRUE(entry.Write(true));
    EXPECT_EQ(ReadFile(dir / "user/autostart/nolt2.desktop"), DesktopEntry(c.exec));
    EXPECT_TRUE(entry.IsEnabled()) << c.path;
    ASSERT_TRUE(entry.Write(false));
    EXPECT_FALSE(platform::FileExists(entry.UserFile()));
    EXPECT_FALSE(entry.IsEnabled()) << c.path;
  }
}

TEST(Autostart, TheFolderIsMadeOnlyForAnEntryAndThenPrivateWhateverTheUmask) {
  // With umask 002 new folders would be group-writable, so the 0700 and 0600 checks show the entry
  // sets its modes itself.
  const testsupport::ScopedUmask groupShared(002);
  testsupport::TempDir dir;
  const TAutostartEntry entry(dir / "user/autostart", dir / "system", "/opt/nolt2/nolt2");
  // Starting with the session off, with no entry to hide: the folder is left alone.
  ASSERT_TRUE(entry.Write(false));
  // Write(false) with nothing to hide succeeds without creating even the parent folder.
  EXPECT_FALSE(std::filesystem::exists(dir / "user"));
  ASSERT_TRUE(entry.Write(true));
  EXPECT_EQ(testsupport::PermissionsOf((dir / "user").c_str()), 0700u);
  EXPECT_EQ(testsupport::PermissionsOf((dir / "user/autostart").c_str()), 0700u);
  EXPECT_EQ(testsupport::PermissionsOf(entry.UserFile().c_str()), 0600u);
}

TEST(Autostart, RecognisesEntriesMadeElsewhere) {
  testsupport::TempDir dir;
  // The program path has mixed case, so the "letter case" case expects a match that ignores case;
  // the user entry decides whenever it exists, even against an enabled system entry.
  const TAutostartEntry entry(dir / "user", dir / "system", "/opt/Nolt2/nolt2");
  const struct {
    const char* name;
    const char* user;    // nullptr: no user's entry
    const char* system;  // nullptr: no system entry
    bool enabled;
  } cases[] = {
      {"system entry", nullptr, "Exec=/opt/Nolt2/nolt2\n", true},
      {"letter case", nullptr, "Exec=\"/OPT/nolt2/NOLT2\"\n", true},
      {"another program", nullptr, "Exec=/usr/bin/other\n", false},
      {"with arguments", "Exec=/opt/Nolt2/nolt2 START\n", nullptr, true},
      {"user hides system", "Hidden=true\n", "Exec=/opt/Nolt2/nolt2\n", false},
      {"user overrides system", "Exec=/usr/bin/other\n", "Exec=/opt/Nolt2/nolt2\n", false},
      {"hidden system", nullptr, "Exec=/opt/Nolt2/nolt2\nHidden=true\n", false},
  };
  for (const auto& c : cases) {
    // Clears both files between cases; removing a missing file just fails.
    std::remove(entry.UserFile().c_str());
    std::remove(entry.SystemFile().c_str());
    if (c.user) WriteFile(entry.UserFile(), DesktopEntry(c.user));
    if (c.system) WriteFile(entry.SystemFile(), DesktopEntry(c.system));
    EXPECT_EQ(entry.IsEnabled(), c.enabled) << c.name;
  }
}

TEST(Autostart, SwitchingOffHidesASystemEntry) {
  testsupport::TempDir dir;
  const TAutostartEntry entry(dir / "user", dir / "system", "/opt/nolt2/nolt2");
  WriteFile(entry.SystemFile(), DesktopEntry("Exec=/opt/nolt2/nolt2\n"));
  ASSERT_TRUE(entry.IsEnabled());
  ASSERT_TRUE(entry.Write(false));
  EXPECT_FALSE(entry.IsEnabled());
  // Switching off must leave the system file byte for byte, yet IsEnabled must turn false.
  EXPECT_EQ(ReadFile(entry.SystemFile()), DesktopEntry("Exec=/opt/nolt2/nolt2\n"));
  ASSERT_TRUE(entry.Write(true));
  EXPECT_TRUE(entry.IsEnabled());
}

// A copy started with NOLT2_HOME starts with it at the next log-in, and a
// shell reads the quoting as the desktop does.
TEST(Autostart, ACopyWithANamedProgramFolderStartsWithIt) {
  testsupport::TempDir dir;
  const std::string program = dir / "my programs/nolt2";
  // The script writes the NOLT2_HOME it sees into "<its path>.home", so running the Exec command
  // shows the variable the entry sets.
  WriteFile(program, "#!/bin/sh\nprintf '%s' \"$NOLT2_HOME\" > \"$0.home\"\n");
  chmod(program.c_str(), 0755);
  // The second folder holds a quote, $HOME, backticks and a backslash, none of which the shell may
  // expand.
  for (const std::string& home : {dir / "settings/", dir / "иван's \"$HOME\" `x` \\ folder/"}) {
    SCOPED_TRACE(home);
    const TAutostartEntry entry(dir / "user", dir / "system", program, home);
    ASSERT_TRUE(entry.Write(true));
    EXPECT_TRUE(entry.IsEnabled());
    // Entries without that home or with another home do not count this entry as theirs.
    EXPECT_FALSE(TAutostartEntry(dir / "user", dir / "system", program).IsEnabled());
    EXPECT_FALSE(TAutostartEntry(dir / "user", dir / "system", program, dir / "other/").IsEnabled());

    const std::string text = ReadFile(entry.UserFile());
    const auto exec = text.find("Exec=");
    ASSERT_NE(exec, std::string::npos);
    std::string command;
    // Drops one level of backslash escaping, leaving what a shell gets; for example \\$ becomes
    // \$.
    for (std::size_t i = exec + 5; i < text.size() && text[i] != '\n'; ++i) {
      if (text[i] == '\\') ++i;  // the string escape of the format
      command += text[i];
    }
    // Removes the last run's output so a stale file cannot pass the check.
    std::remove((program + ".home").c_str());
    ASSERT_EQ(testsupport::RunCommand(command).exitCode, 0) << command;
    EXPECT_EQ(ReadFile(program + ".home"), home);
  }
  // Switching off in a copy of another folder leaves this copy's entry.
  const TAutostartEntry settings(dir / "user", dir / "system", program, dir / "settings/");
  ASSERT_TRUE(settings.Write(true));
  ASSERT_TRUE(TAutostartEntry(dir / "user", dir / "system", program, dir / "other/").Write(false));
  EXPECT_TRUE(settings.IsEnabled());
  ASSERT_TRUE(settings.Write(false));
  EXPECT_FALSE(platform::FileExists(settings.UserFile()));
}

// The user path follows XDG_CONFIG_HOME from the test environment; the system path is fixed.
TEST(Autostart, ThisProgramsEntryLivesInTheConfigurationFolder) {
  const TAutostartEntry entry = TAutostartEntry::ForThisProgram();
  EXPECT_EQ(entry.UserFile(), std::string(std::getenv("XDG_CONFIG_HOME")) + "/autostart/nolt2.desktop");
  EXPECT_EQ(entry.SystemFile(), "/etc/xdg/autostart/nolt2.desktop");
}

TEST(Autostart, AnInstalledCopyNamesItsOwnPathEvenAfterAnUpgradeReplacedIt) {
  testsupport::TempDir dir;
  const std::string installed = dir / "usr/bin/nolt2";
  std::filesystem::create_directories(dir / "usr/bin");
  std::filesystem::copy_file(AUTOSTART_PROBE, installed);
  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("XDG_CONFIG_HOME", QString::fromStdString(dir / "config"));
  environment.remove("NOLT2_HOME");  // an installed copy finds its folder by itself
  program.setProcessEnvironment(environment);
  program.start(QString::fromStdString(installed), {});
  // Waits for the probe's "started" line before replacing its file.
  ASSERT_TRUE(program.waitForReadyRead(10000));

  // A package upgrade puts the new file in place of the running one.
  WriteFile(installed + ".dpkg-new", "new version");
  std::filesystem::rename(installed + ".dpkg-new", installed);
  // The newline releases the probe, which only then writes its entry.
  program.write("\n");
  ASSERT_TRUE(program.waitForFinished(10000));
  EXPECT_EQ(program.exitCode(), 0);
  const std::string written = ReadFile(dir / "config/autostart/nolt2.desktop");
  // The Exec line must name the installed path although that file now holds other content.
  EXPECT_EQ(written, DesktopEntry("Exec=\"" + installed + "\"\n"));
  EXPECT_TRUE(TAutostartEntry(dir / "config/autostart", dir / "system", installed).IsEnabled());
}
