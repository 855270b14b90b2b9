#pragma once

#include <QTimer>
#include <chrono>
#include <exception>
#include <functional>
#include <string>

#include "platform/RegFile.h"
#include "runs/LocaleFormat.h"
#include "runs/MessageTable.h"
#include "ui/translation/BaseTranslatedForm.h"
#include "ui/update/WebUpdateTexts.h"
#include "update/SetupLaunch.h"
#include "update/UpdateSettings.h"
#include "update/WebUpdate.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

struct TWebUpdateFormOptions {
  std::string InstalledVersion;
  // A run is in progress: the automatic check waits, the button rests and no
  // setup program starts.
  std::function<bool()> RunActive = [] { return false; };
  // Called with 1 once the setup program runs.
  std::function<void(int exitCode)> ExitProcess = update::EndProcessAtOnce;
  // How often an automatic check looks again whether the run or a modal window ended.
  std::chrono::milliseconds RunWaitInterval{5000};
  std::string Folder = update::DefaultUpdateFolder();
};

// "Обновяване на продукта": asks the update servers for a newer version,
// downloads its setup program, verifies it and, when the user agrees, starts it
// and ends the program. Made hidden at start; checks by itself when due.
class TWebUpdateForm : public tBaseTranslatedForm {
  Q_OBJECT

 public:
  // What the button does now; in the order of its captions in ButtonText.
  enum class ButtonState { Check, Download, Install, Stop };

  TWebUpdateForm(platform::TMyRegFile& store, const ILocaleFormat& locale, TWebUpdateFormOptions options,
                 QWidget* parent = nullptr);

  TMessageTable ButtonText = update::BuiltInButtonText();
  TMessageTable InfoText = update::BuiltInInfoText();
  TMessageTable MsgText = update::BuiltInMsgText();
  TMessageTable NoticeText = update::BuiltInNoticeText();

  // Once at start: removes downloads that are no longer newer, shows the
  // choice list with the stored choice and arms the automatic check.
  void StartAutoCheck();
  // The program is ending: a check or download in progress stops at once, and
  // nothing follows it (no further server, question, window or setup program).
  void StopForExit();
  // A run began or ended: while it runs the button rests and says why, as a
  // check or download now would stall the run for the whole transfer.
  void RunActivityChanged();
  // Shows the window modally; when the user confirmed the install, starts the
  // verified setup program and ends the program.
  void RunUpdateDialog();
  // The texts of the current state again, after the tables were translated.
  void ShowStateTexts();

  ButtonState State() const { return state_; }
  const QTimer& Timer1() const { return timer1_; }
  QComboBox* AutoCheckCombo() const { return autoCheckCombo_; }
  QPushButton* btnUpdate() const { return btnUpdate_; }
  QLabel* lblFile() const { return lblFile_; }
  QLabel* lblBytes() const { return lblBytes_; }
  QLabel* lblPercent() const { return lblPercent_; }
  QLabel* lblProductName() const { return lblProductName_; }
  QLabel* lblWebVersion() const { return lblWebVersion_; }
  QLabel* lblVersionTime() const { return lblVersionTime_; }
  QProgressBar* ProgressBar1() const { return progressBar_; }

  void done(int result) override;

 protected:
  // The walk, the three tables, then the texts of the current state.
  void ChangeLanguage() override;

 private:
  // The text lblBytes shows while the button checks.
  enum class Outcome { None, Error, Unreachable, NoUpdate };

  void BuildWindow();
  void ConnectEvents();
  void SetState(ButtonState state, Outcome outcome = Outcome::None);
  // lblFile's text, made again from the tables after a change of language.
  void ShowFileText(std::function<QString()> text);
  const std::string& Advice(ButtonState state, Outcome outcome) const;
  // The state the window first opens in, with no result shown.
  void ShowInitialState();
  void Timer1Timer();
  void btnUpdateClick();
  // Nothing may cross the event loop: the window says what went wrong.
  void ShowUnexpectedError(const std::exception& error);
  bool CheckServers();
  void DownloadSetup();
  void ConfirmInstall();
  bool StartSetup();

  void BeforeGetInfo();
  void AfterGetInfo();
  void DownloadProgress(std::int64_t total, std::int64_t received);
  void ShowByteCounts(std::int64_t total, std::int64_t received);
  void BeforeDownload(const std::string& localFile);
  void AfterDownload(bool complete);

  platform::TMyRegFile& store_;
  const ILocaleFormat& locale_;
  TWebUpdateFormOptions options_;
  update::TUpdateSettings settings_;
  update::TWebUpdate web_;
  QTimer timer1_;

  ButtonState state_ = ButtonState::Check;
  Outcome outcome_ = Outcome::None;
  std::string productKey_;
  std::string serverName_;
  int lastCheck_ = 0;
  bool autoCheckLoaded_ = false;
  bool silent_ = false;
  bool openAfterCheck_ = false;
  bool installConfirmed_ = false;
  bool exiting_ = false;
  // The button shows a caption of ButtonText, no longer its designed one.
  bool captionReplaced_ = false;
  using Clock = std::chrono::steady_clock;
  Clock::time_point downloadStart_;
  Clock::time_point speedTime_;
  Clock::time_point displayTime_;
  std::int64_t speed_ = 0;

  QLabel* lblProductName_ = nullptr;
  QLabel* lblAuthor_ = nullptr;
  QLabel* lblYourVersion_ = nullptr;
  QLabel* lblWebVersion_ = nullptr;
  QLabel* lblVersionTime_ = nullptr;
  QLabel* lblFile_ = nullptr;
  std::function<QString()> fileText_;  // what lblFile says; empty: nothing
  QLabel* lblBytes_ = nullptr;
  QLabel* lblPercent_ = nullptr;
  QProgressBar* progressBar_ = nullptr;
  QComboBox* autoCheckCombo_ = nullptr;
  QPushButton* btnUpdate_ = nullptr;
};
