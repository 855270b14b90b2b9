/*
 * Tests the settings dialog opened by the main window's configuration command. OK applies the
 * changes, stores settings that the loader reads back, and clears an earlier red status. Cancel
 * leaves every file and stored value as it was. A priority the system refuses is reported, and the
 * dialog cannot be opened while an archive run is going. Each test answers the modal dialog
 * through WhenDialogOpens, armed before the command is triggered, because the trigger blocks in
 * the dialog's own event loop until the dialog closes.
 */
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <unistd.h>

#include <filesystem>

#include "app/MainFormFixture.h"
#include "app/ModalAnswer.h"
#include "app/StatusPanels.h"
#include "config/Priority.h"
#include "config/StoreValues.h"
#include "platform/ProcessPriority.h"
#include "platform/TextCodec.h"
#include "support/MessageBoxAnswers.h"
#include "ui/settings/SettingsForm.h"

namespace {

// Adds two helpers to the shared fixture: one drives the dialog with fixed changes, the other
// snapshots a file's bytes.
class MainFormSettingsTest : public MainFormFixture {
 protected:
  // Opens the settings from the window, changes the allowance and the
  // shut-down box, and presses the button.
  static void ChangeSettings(TMainForm& form, const char* button) {
    // Armed before the trigger below, because that trigger does not return until the dialog is
    // closed. Any other modal window, such as a message box, is passed over.
    WhenDialogOpens([button](QWidget* dialog) {
      auto* settings = qobject_cast<TForm2*>(dialog);
      if (settings == nullptr) return;
      // The "77" typed here is what the tests expect back as SpaceAllowanceMB 77.
      settings->findChild<QLineEdit*>("LabeledEdit3")->setText("77");
      settings->findChild<QCheckBox*>("CheckBox2")->setChecked(true);
      settings->findChild<QPushButton*>(button)->click();
    });
    form.Commands().acConfig->trigger();
  }

  // A missing file reads as "(none)". A file absent both before and after therefore compares
  // equal, while one created in between does not.
  std::string Bytes(const std::string& path) const { return platform::ReadFileBytes(path).value_or("(none)"); }
};

TEST_F(MainFormSettingsTest, OkSwapsInTheNewRecordAndStoresWhatTheLoaderReadsBack) {
  const auto form = MakeForm();
  ChangeSettings(*form, "btnOK");
  EXPECT_EQ(form->Archiver().Settings.SpaceAllowanceMB, 77);
  EXPECT_TRUE(form->Commands().acShutDown->isChecked());
  ArchiverSettings loaded;
  SourceList sources;
  RemoteList remote;
  // The values are read back through the loader rather than compared as text, so what was written
  // must parse to exactly the record now in use.
  LoadSettings({settingsFile, folder.Path(), kript}, loaded, sources, remote);
  EXPECT_EQ(loaded, form->Archiver().Settings);
  EXPECT_EQ(sources, form->Archiver().Sources);
}

TEST_F(MainFormSettingsTest, AFailureOfTheOldSettingsLeavesPanelTwoOnOk) {
  // With the archive folder gone, the run below fails and leaves a red status naming that folder.
  std::filesystem::remove(archive);
  const auto form = MakeForm();
  form->Commands().acShow->trigger();
  form->Archiver().RunArchive("");
  ASSERT_TRUE(form->StatusPanels().StatusIsRed());
  ASSERT_TRUE(form->StatusPanels().StatusText().contains(QString::fromStdString(archive)));
  // The dialog's question made the folder.
  std::filesystem::create_directory(archive);
  // The folder exists again, so the check that runs on OK succeeds and the old failure is cleared.
  ChangeSettings(*form, "btnOK");
  EXPECT_FALSE(form->StatusPanels().StatusIsRed());
  EXPECT_EQ(form->StatusPanels().StatusText(), QString());
}

// While it lives the process acts as a user without the privilege to raise
// its priority; the saved user id gives it back, and the normal priority.
class TWithoutPrivilege {
 public:
  // The saved user id stays 0, which is what lets the destructor switch back. The destructor acts
  // only when the switch succeeded.
  TWithoutPrivilege() : dropped_(setresuid(65534, 65534, 0) == 0) {}
  ~TWithoutPrivilege() {
    // Resetting the nice value puts the test process back at normal priority for the tests that
    // follow.
    if (dropped_ && setresuid(0, 0, 0) == 0) platform::SetProcessNiceValue(platform::kNiceNormal);
  }
  bool Dropped() const { return dropped_; }

 private:
  bool dropped_;
};

TEST_F(MainFormSettingsTest, APriorityTheSystemRefusesOnOkIsSaid) {
  // setresuid needs root both ways, so the test cannot run otherwise.
  if (geteuid() != 0) GTEST_SKIP() << "the test takes the privilege to raise the priority away and back";
  // Starting at idle makes the move to normal a raise of priority, which an unprivileged user is
  // refused.
  Configure([](ArchiverSettings& settings) { settings.Priority = kPriorityIdle; });
  const auto form = MakeForm();
  QStringList told;
  {
    const TWithoutPrivilege withoutPrivilege;
    ASSERT_TRUE(withoutPrivilege.Dropped());
    // This user cannot see into the test's folder: the archive folder's
    // question is answered "not now", every other box closed.
    TMessageBoxAnswers boxes(QMessageBox::No);
    WhenDialogOpens([](QWidget* dialog) {
      auto* settings = qobject_cast<TForm2*>(dialog);
      if (settings == nullptr) return;
      settings->findChild<QSlider*>("TrackBar2")->setValue(kPriorityNormal);
      settings->findChild<QPushButton*>("btnOK")->click();
    });
    form->Commands().acConfig->trigger();
    // The texts are copied while the answerer still exists. Leaving the block after this line
    // restores the privilege before the checks run.
    told = boxes.Texts;
  }
  const QString refusal = QStringLiteral("Системата не разреши смяната на приоритета на програмата; той остава непроменен.");
  EXPECT_TRUE(told.contains(refusal)) << told.join('|').toStdString();
  // The refusal is shown as a message and also stays in the status panel, in red.
  EXPECT_EQ(form->StatusPanels().StatusText(), refusal);
  EXPECT_TRUE(form->StatusPanels().StatusIsRed());
}

TEST_F(MainFormSettingsTest, CancelChangesNoFileAndNoStoredValue) {
  const auto form = MakeForm();
  const ArchiverSettings before = form->Archiver().Settings;
  const std::string ini = Bytes(folder / "Nolt2.ini");
  const std::string sources = Bytes(folder / "Nolt.lst");
  const std::string remote = Bytes(folder / "NoltSSH.lst");
  ChangeSettings(*form, "btnCancel");
  EXPECT_EQ(form->Archiver().Settings, before);
  // The dialog checked the shut-down box, but Cancel must not pass that on to the command.
  EXPECT_FALSE(form->Commands().acShutDown->isChecked());
  EXPECT_EQ(Bytes(folder / "Nolt2.ini"), ini);
  EXPECT_EQ(Bytes(folder / "Nolt.lst"), sources);
  EXPECT_EQ(Bytes(folder / "NoltSSH.lst"), remote);
  EXPECT_FALSE(std::filesystem::exists(TAutostartEntry::ForThisProgram().UserFile()));
  EXPECT_FALSE(ReadLanguage(store).has_value());
}

TEST_F(MainFormSettingsTest, TheSettingsCannotBeOpenedDuringARun) {
  // Twenty files of 1 << 20 = 1,048,576 bytes each make the run last long enough for the 1 ms
  // watch timer to see it in progress.
  for (int i = 0; i < 20; ++i) testsupport::WriteFile(source + "f" + std::to_string(i) + ".bin", std::string(1 << 20, 'z'));
  const auto form = MakeForm();
  bool duringRun = false;
  bool enabledDuringRun = false;
  bool opened = false;
  // A settings dialog that opened anyway is noted and closed, so the run goes on.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* settings = qobject_cast<TForm2*>(QApplication::activeModalWidget())) {
      opened = true;
      settings->reject();
    }
  });
  closer.start(1);
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    // Ticks before the run starts are ignored, so duringRun proves at least one check happened
    // mid-run.
    if (!form->Archiver().Running()) return;
    duringRun = true;
    // Accumulated with |=, so a single tick that found the command enabled fails the test.
    enabledDuringRun |= form->Commands().acConfig->isEnabled();
    // Would block on a modal dialog if one opened.
    form->Commands().acConfig->trigger();
  });
  watch.start(1);
  // Accepts the modal window the run command opens first, so the run actually starts.
  WhenDialogOpens([](QWidget* dialog) { qobject_cast<QDialog*>(dialog)->accept(); });
  // The timers fire from within this call while the run goes on. The checks after it see the run
  // finished and the command enabled again.
  form->Commands().acRun->trigger();
  watch.stop();
  ASSERT_TRUE(duringRun);
  EXPECT_FALSE(enabledDuringRun);
  EXPECT_FALSE(opened);
  EXPECT_TRUE(form->Commands().acConfig->isEnabled());
}

}  // namespace
