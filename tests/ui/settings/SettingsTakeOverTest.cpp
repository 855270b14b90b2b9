/*
 * Tests what the settings dialog's TakeOver does after OK. It writes the settings and the source
 * and remote lists through SettingsFiles, sets the autostart entry and language, and decides
 * whether the fetch's remembered copies are dropped. The fixture starts from a remote host with a
 * port, a password, one remote file and a TFetchCopies holding one copy. ConfirmAndTakeOver
 * presses OK, which must raise no box and accept, then runs TakeOver on the fixture's records and
 * returns the texts of the boxes shown meanwhile. Results are read back through LoadSettings, the
 * ini and the fetch.
 */
#include <QCheckBox>
#include <QComboBox>

#include "config/StoreValues.h"
#include "ui/settings/SettingsFormFixture.h"
#include "ui/translation/Translation.h"

namespace {

// Counts what the take-over asks of the run's fetch.
class TFetchCopies : public IRemoteFetch {
 public:
  // Does nothing; only the remembered list matters to these tests.
  void FetchRemoteFiles(TFetchContext&) override {}
  // Tests check has_value to tell whether TakeOver dropped the copies.
  const std::optional<std::vector<std::string>>& FetchedFiles() const override { return copies_; }
  void ForgetFetchedFiles() override { copies_.reset(); }
  // Sets one path so has_value is true; ForgetFetchedFiles resets it to empty.
  void Remember() { copies_ = std::vector<std::string>{"/archive/tmp/srv/a.txt"}; }

 private:
  std::optional<std::vector<std::string>> copies_;
};

class SettingsTakeOverTest : public SettingsFormFixture {
 protected:
  // A host with a port and a password, so tests can change either and see what the fetch keeps.
  SettingsTakeOverTest() {
    settings.RemoteHost = "server:2222";
    settings.RemotePassword = "old!pw";
    remote = {"/srv/a.txt"};
    fetch.Remember();
  }

  // OK, then the take-over into the records the dialog was opened with.
  QStringList ConfirmAndTakeOver() {
    // OK's own boxes would fail this expectation; only TakeOver's boxes are returned.
    EXPECT_TRUE(ClickAnswering("btnOK").isEmpty());
    EXPECT_TRUE(Accepted());
    // Made after OK so only the boxes TakeOver raises are collected.
    TMessageBoxAnswers boxes;
    // Tests read the results from these fixture fields afterwards.
    Form().TakeOver({settings, sources, remote, &fetch}, files, autostart);
    return boxes.Texts;
  }

  // The ini file, the folder and kript together make up what TakeOver writes and LoadSettings
  // reads.
  platform::TMyIniFile ini{folder / "Nolt2.ini"};
  SettingsFiles files{ini, folder.Path(), kript};
  // Both autostart paths lie in the temp folder, so enabling autostart writes nothing outside it.
  TAutostartEntry autostart{folder / "autostart", folder / "system-autostart", "/usr/bin/nolt2"};
  TFetchCopies fetch;
};

TEST_F(SettingsTakeOverTest, OkWritesWhatTheLoaderReadsBackAsTheDialogShowedIt) {
  Type("LabeledEdit3", QStringLiteral("250"));
  Type("edtPassword", QStringLiteral("new!Pw7"));
  Type("LabeledEdit2", QStringLiteral("*.tmp;cache/*"));
  Find<QCheckBox>("CheckBox1").setChecked(true);
  // A period from 22:00 to 02:00 that crosses midnight, added by btnAdd.
  SetTime("dtpFrom", 22, 0);
  SetTime("dtpTo", 2, 0);
  ClickAnswering("btnAdd");
  const QStringList told = ConfirmAndTakeOver();
  EXPECT_TRUE(told.isEmpty()) << told.join(' ').toStdString();
  EXPECT_EQ(settings.SpaceAllowanceMB, 250);
  EXPECT_EQ(settings.RemotePassword, "new!Pw7");
  // Exactly the one added period.
  ASSERT_EQ(settings.Periods.size(), 1u);

  ArchiverSettings loaded;
  SourceList loadedSources;
  RemoteList loadedRemote;
  // Reads everything back into fresh records; equality shows each changed field was written and
  // loaded the same way.
  LoadSettings(files, loaded, loadedSources, loadedRemote);
  EXPECT_EQ(loaded, settings);
  EXPECT_EQ(loadedSources, sources);
  EXPECT_EQ(loadedRemote, remote);
  EXPECT_TRUE(autostart.IsEnabled());
  // Only the password changed: the last connection's copies still stand for the list.
  EXPECT_TRUE(fetch.FetchedFiles().has_value());
}

// Each change runs on a fresh form with the copy remembered again: a host with another port,
// another protocol, and a new remote file added through edt1 and btn2.
TEST_F(SettingsTakeOverTest, AnotherServerOrListForgetsTheLastCopies) {
  for (const auto& change : std::vector<std::function<void()>>{
           [this] { Type("edtHost", QStringLiteral("server:22")); },
           [this] { Find<QComboBox>("cbProtocol").setCurrentIndex(kProtocolFtp); },
           [this] { Type("edt1", QStringLiteral("/srv/b.txt")), Click("btn2"); }}) {
    ResetForm();
    fetch.Remember();
    change();
    ConfirmAndTakeOver();
    EXPECT_FALSE(fetch.FetchedFiles().has_value());
  }
}

TEST_F(SettingsTakeOverTest, AnAutostartEntryThatCannotBeWrittenIsToldAfterTheSettingsAreSaved) {
  // A file where the autostart folder should be, so writing the entry fails.
  testsupport::WriteFile(folder / "autostart", "a file where the folder should be");
  Find<QCheckBox>("CheckBox1").setChecked(true);
  Type("LabeledEdit1", QStringLiteral("90"));
  const QStringList told = ConfirmAndTakeOver();
  ASSERT_EQ(told.size(), 1);
  // One box after saving, naming the autostart file that could not be written.
  EXPECT_TRUE(told[0].startsWith("Настройките са приети, но не всичко беше записано:")) << told[0].toStdString();
  EXPECT_TRUE(told[0].contains(QString::fromStdString(autostart.UserFile())));
  // The value typed in LabeledEdit1 is in the ini anyway, so the failure did not stop the save.
  EXPECT_EQ(ini.ReadInteger("Архивиране", "Изчакване", 0), 90);
}

TEST_F(SettingsTakeOverTest, TheChosenLanguageIsSetAndStoredAndAnUnknownOneStays) {
  tTranslation translation({SHIPPED_LANGUAGE_FOLDER});
  translation.SetLanguage("BLG");
  QComboBox& languages = Find<QComboBox>("ComboBox2");
  // Two language files are shipped.
  ASSERT_EQ(languages.count(), 2);
  EXPECT_EQ(languages.currentText(), "Bulgarian (Български)");
  languages.setCurrentIndex(languages.findText("English"));
  ConfirmAndTakeOver();
  EXPECT_EQ(translation.CurrentCode(), "ENG");
  EXPECT_EQ(ReadLanguage(store), "ENG");

  // A code without a file selects nothing, and OK keeps it.
  translation.SetLanguage("XXX");
  ResetForm();
  // An unknown code leaves the combo box with no selection (-1).
  EXPECT_EQ(Find<QComboBox>("ComboBox2").currentIndex(), -1);
  ConfirmAndTakeOver();
  EXPECT_EQ(translation.CurrentCode(), "XXX");
  // With nothing selected, OK neither changes the current code nor the stored one.
  EXPECT_EQ(ReadLanguage(store), "ENG");
}

}  // namespace

namespace {

// The password is typed twice; where no keyring takes it (the tests reach
// none), the user is told to name a password file, and the setting is saved.
TEST_F(SettingsTakeOverTest, ThePasswordTypedTwiceMustMatchAndAMissingKeyringIsTold) {
  // Encryption turned on, so both password boxes are checked.
  Click("cbEncrypt");
  Type("edtArchivePassword", QStringLiteral("one"));
  Type("edtArchivePasswordAgain", QStringLiteral("two"));
  const QStringList differ = ClickAnswering("btnOK");
  ASSERT_EQ(differ.size(), 1);
  EXPECT_TRUE(differ[0].contains(QStringLiteral("различават"))) << differ[0].toStdString();
  // A mismatch keeps the dialog open.
  EXPECT_FALSE(Accepted());

  Type("edtArchivePasswordAgain", QStringLiteral("one"));
  // Surrounding spaces are trimmed, while the "~" is stored as typed.
  Type("edtArchivePasswordFile", QStringLiteral(" ~/archive.pass "));
  const QStringList told = ConfirmAndTakeOver();
  ASSERT_EQ(told.size(), 1);
  EXPECT_TRUE(told[0].contains(QStringLiteral("Файл с паролата"))) << told[0].toStdString();
  EXPECT_TRUE(settings.EncryptArchives);
  EXPECT_EQ(settings.ArchivePasswordFile, "~/archive.pass");
  // The encryption flag is written to the ini as "1".
  EXPECT_EQ(ini.ReadString("Архивиране", "Шифроване", ""), "1");
}

}  // namespace

namespace {

// The key's passphrase is typed without being shown and never lands in the
// settings file; where no keyring takes it, the passphrase file is named.
TEST_F(SettingsTakeOverTest, TheKeyPassphraseIsNeverShownOrWrittenAndAMissingKeyringIsTold) {
  // The passphrase box hides what is typed and starts empty.
  QLineEdit& passphrase = Find<QLineEdit>("edtKeyPassphrase");
  EXPECT_EQ(passphrase.echoMode(), QLineEdit::Password);
  EXPECT_TRUE(passphrase.text().isEmpty());
  Type("edtKeyPassphrase", QStringLiteral("key pass phrase"));
  const QStringList told = ConfirmAndTakeOver();
  ASSERT_EQ(told.size(), 1);
  EXPECT_TRUE(told[0].contains(QStringLiteral("Файл с паролата на ключа"))) << told[0].toStdString();
  EXPECT_FALSE(told[0].contains(QStringLiteral("key pass phrase")));
  // The passphrase text appears neither in the box shown nor anywhere in the ini.
  EXPECT_EQ(testsupport::ReadFile(folder / "Nolt2.ini").find("key pass phrase"), std::string::npos);
}

}  // namespace
