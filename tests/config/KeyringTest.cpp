/*
 * Exercises secrets kept in the keyring. It covers a raw write, read and delete by a key built
 * from a label and the program folder. It covers moving an enciphered remote password out of the
 * settings file into the keyring on save. It also covers finding the archive password and the SSH
 * key passphrase through the keyring entry of the program folder. Each test gets a fresh temporary
 * program folder, so entries never match those of another folder. The archive test also runs the
 * real command program against the same entry.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

#include "config/ArchivePassword.h"
#include "config/KeyPassphrase.h"
#include "config/Keyring.h"
#include "config/SettingsStore.h"
#include "engines/sevenzip/SevenZip.h"
#include "remote/FetchHarness.h"
#include "restore/RestoreCommandLine.h"
#include "support/RemoteServers.h"
#include "support/ScopedVariable.h"
#include "support/TempDir.h"

using testing::HasSubstr;
using testing::StartsWith;
using testsupport::ReadFile;
using testsupport::WriteFile;

// Run on a private session bus with a Secret Service of its own (see
// with-private-keyring.sh); every entry is keyed by a temporary folder.
namespace {

class KeyringTest : public ::testing::Test {
 protected:
  // Creates the program folder owner-only before each test; folder_ can use dir_ because members
  // are initialized in declaration order.
  KeyringTest() { mkdir(folder_.c_str(), 0700); }

  testsupport::TempDir dir_;
  std::string folder_ = dir_ / "program/";
};

TEST_F(KeyringTest, ASecretIsWrittenReadAndDeleted) {
  const std::string key = KeyringKey("test secret", folder_);
  std::string problem;
  // The secret holds non-ASCII letters, a newline and a control byte, so the check shows that the
  // bytes come back unchanged.
  ASSERT_EQ(WriteKeyringSecret(key, "pässwörd\n\x01", problem), TKeyringStatus::Done) << problem;
  const TKeyringRead read = ReadKeyringSecret(key);
  ASSERT_EQ(read.Status, TKeyringStatus::Done) << read.Problem;
  EXPECT_EQ(read.Secret, "pässwörd\n\x01");
  // The same label with another folder misses, because the folder is part of the key.
  EXPECT_EQ(ReadKeyringSecret(KeyringKey("test secret", folder_ + "other/")).Status, TKeyringStatus::NotFound);
  ASSERT_EQ(DeleteKeyringSecret(key, problem), TKeyringStatus::Done) << problem;
  EXPECT_EQ(ReadKeyringSecret(key).Status, TKeyringStatus::NotFound);
}

// A settings file of an earlier version keeps working; saving moves its
// password into the keyring and the file keeps none.
TEST_F(KeyringTest, SavingMovesTheRemotePasswordOfAnOldFileIntoTheKeyring) {
  platform::TMyIniFile ini(folder_ + "Nolt2.ini");
  TKript kript;
  kript.SetKod("pelk07rd");
  // This is the stored form an older settings file would hold; value() would throw if Encipher
  // refused the password.
  const std::string stored = kript.Encipher("S3cr.t!").Stored.value();
  WriteFile(folder_ + "Nolt2.ini", "[Архивиране]\r\nHost SSH=h\r\nPass SSH=" + stored + "\r\n");
  SettingsFiles files{ini, folder_, kript};
  // UseKeyring is set so that saving puts the password in the keyring.
  files.UseKeyring = true;
  ArchiverSettings settings;
  SourceList sources;
  RemoteList remotes;
  LoadSettings(files, settings, sources, remotes);
  EXPECT_EQ(settings.RemotePassword, "S3cr.t!");

  TAutostartEntry autostart(dir_ / "autostart/", dir_ / "system-autostart/", "/opt/nolt2/nolt2");
  ASSERT_TRUE(SaveSettings(files, settings, sources, remotes, autostart, false).Saved());
  // The key stays in the file with an empty value; the default "?" tells an empty value from a
  // missing key.
  EXPECT_EQ(ini.ReadString("Архивиране", "Pass SSH", "?"), "");
  EXPECT_THAT(ReadFile(folder_ + "Nolt2.ini"), testing::Not(HasSubstr(stored)));
  ArchiverSettings reloaded;
  LoadSettings(files, reloaded, sources, remotes);
  EXPECT_EQ(reloaded.RemotePassword, "S3cr.t!");

  reloaded.RemotePassword.clear();  // a cleared password leaves no entry
  ASSERT_TRUE(SaveSettings(files, reloaded, sources, remotes, autostart, false).Saved());
  // Clearing the password deletes the entry rather than storing an empty one.
  EXPECT_EQ(ReadKeyringSecret(KeyringKey("remote password", folder_)).Status, TKeyringStatus::NotFound);
}

// The password typed in the settings encrypts the run's archive and opens it
// for the verbs, with no file and no terminal.
TEST_F(KeyringTest, TheArchivePasswordComesFromTheKeyringEntryOfTheProgramFolder) {
  std::string problem;
  // The entry is stored under the archive-password label for this folder; default settings name no
  // password file, so the lookup has to use the keyring.
  ASSERT_TRUE(StoreSecretInKeyring(kArchivePasswordSecret, "from the keyring", folder_, problem)) << problem;
  ArchiverSettings settings;
  const TArchivePassword found = LookUpArchivePassword(settings, folder_);
  ASSERT_TRUE(found.Password) << found.Problem;
  EXPECT_EQ(*found.Password, "from the keyring");

  WriteFile(dir_ / "src/a.txt", "alpha");
  TSevenZip engine;
  engine.SZFileName = dir_ / "a.7z";
  engine.Files = {dir_ / "src/a.txt"};
  // The archive is encrypted with the password just found, so extracting it later proves that the
  // same entry is reached again.
  engine.Password = *found.Password;
  engine.AddOptions = AddEncryptFilename;
  ASSERT_EQ(engine.Add(), 0);

  // NOLT2_HOME points the restore command at this program folder, whose keyring entry holds the
  // password.
  const testsupport::ScopedVariable home("NOLT2_HOME", folder_);
  // The sources hold only the standard keyring lookup, so the password has no other way in.
  const TPasswordSources keyringOnly{{}, StandardPasswordSources().Keyring};
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(RunRestoreCommand({"EXTRACT", dir_ / "a.7z", dir_ / "out/"}, out, err, keyringOnly), 0) << err.str();
  // Extraction recreates the absolute source path under out/, so the expected file is out/
  // followed by that path.
  EXPECT_EQ(ReadFile(dir_ / "out" + dir_ / "src/a.txt"), "alpha");

  // The command program reaches the same entry through the keyring module it loads.
  const testsupport::CommandResult tested =
      testsupport::RunCommand("NOLT2_HOME=" + testsupport::ShellQuote(folder_) + " " +
                              testsupport::ShellQuote(NOLT2_EXECUTABLE) + " TEST " +
                              testsupport::ShellQuote(dir_ / "a.7z") + " </dev/null 2>&1");
  // Standard input comes from /dev/null and standard error is merged into the output, so a
  // password prompt fails instead of waiting and any message is shown on failure.
  EXPECT_EQ(tested.exitCode, 0) << tested.output;
  EXPECT_THAT(tested.output, HasSubstr("1 files OK")) << tested.output;
}

// A key with a passphrase logs in with the keyring's entry of the program
// folder; a wrong or missing entry says what to do, and a named file wins.
TEST_F(KeyringTest, TheKeyPassphraseComesFromTheKeyringEntryOfTheProgramFolder) {
  const testsupport::ScopedVariable home("NOLT2_HOME", folder_);
  TSshServer server;
  TFetchHarness fetch;
  const std::string key = dir_ / "locked.key";
  // The key is made with a passphrase, so the SFTP login cannot open it without one.
  ASSERT_EQ(testsupport::RunCommand("ssh-keygen -q -t ed25519 -N 'pass phrase' -f " + testsupport::ShellQuote(key))
                .exitCode,
            0);
  server.Authorize(key + ".pub");
  const std::string served = fetch.Served() + "srv";
  WriteFile(served + "/a.txt", "alpha");
  fetch.Remote = {served + "/a.txt"};
  fetch.Settings.RemoteProtocol = kProtocolSftp;
  fetch.Settings.RemoteHost = server.Address();
  fetch.Settings.RemoteUser = TSshServer::UserName();
  fetch.Settings.RemotePrivateKey = key;
  fetch.Settings.SkipUnchangedRemote = false;
  const std::string file = dir_ / "key.pass";
  WriteFile(file, "pass phrase\n");
  chmod(file.c_str(), 0600);
  // Expected logs use CR LF line ends; opened is the whole log of a successful fetch of one file,
  // and refused is the start of the failure line.
  const std::string opened = "Opening " + server.Address() + " - Ok\r\nOpening " + served + " - Ok\r\na.txt - Ok\r\n";
  const std::string refused = "Opening " + server.Address() + " - Error: cannot read the private key " + key + ": ";
  const struct {
    const char* entry;  // none: the keyring holds none
    std::string passphraseFile, log;
  } cases[] = {
      {nullptr, "", refused + "it is protected by a passphrase; type it in the settings or name a file that holds it "
                              "(no password file is named and the keyring holds no such entry)\r\n"},
      {"pass phrase", "", opened},
      {"wrong", "", refused + "the passphrase in the keyring does not open it\r\n"},
      {"wrong", file, opened},
  };
  // The cases run in order on the same folder, so each stored entry replaces the one before. The
  // last case keeps the wrong entry but names a file, and the file's passphrase wins.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry ? c.entry : "no entry");
    std::string problem;
    if (c.entry) {
      ASSERT_TRUE(StoreSecretInKeyring(kKeyPassphraseSecret, c.entry, folder_, problem)) << problem;
    }
    fetch.Settings.RemoteKeyPassphraseFile = c.passphraseFile;
    const std::string log = fetch.Fetch();
    EXPECT_EQ(log, c.log);
    // The passphrase itself must never appear in the log.
    EXPECT_EQ(log.find("pass phrase"), std::string::npos);
  }
}

}  // namespace
