#pragma once

#include <QFileSystemWatcher>
#include <QMainWindow>
#include <QSystemTrayIcon>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/MainCommands.h"
#include "app/MainTexts.h"
#include "app/ProgramContext.h"
#include "app/core/QtLocaleFormat.h"
#include "app/core/StartHandOver.h"
#include "offsite/BackgroundCopy.h"
#include "runs/Archiver.h"
#include "ui/dialogs/CommentDialog.h"

class QLocalSocket;
class QMenu;
class QToolBar;
class TArchiveList;
class TInfoPanel;
class TStatusPanels;
class TTrayIcon;
class TWebUpdateForm;
struct TMainFormParts;

// "Corvalen Nolt 2", the program's only permanent window: the archive list,
// the info panel, the status bar and the tray icon with every command. What
// it does besides drawing, the archiver does; the window shows what it is told.
class TMainForm : public QMainWindow, public IArchiverView {
  Q_OBJECT

 public:
  explicit TMainForm(TProgramContext& context, QWidget* parent = nullptr);
  ~TMainForm() override;

  // A close really ends the program; while false, closing hides the window.
  bool CloseAllowed = false;
  // The exit command skips its confirmation.
  bool SilentExit = false;
  // One step of the countdown before switching the computer off.
  std::chrono::milliseconds ShutdownCountdownTick = std::chrono::seconds(1);
  // Whether the desktop shows a notification area now (one may come or go).
  std::function<bool()> HasNotificationArea = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };

  // A later copy of the program was started.
  void OnInstanceStarted();
  // A later copy was started with START: the archive is made as by the New
  // archive command, without its comment box, and the outcome goes back.
  void OnStartHandedOver(QLocalSocket* laterCopy);
  // The session ends or the process is told to terminate: no question, and a
  // run in progress is abandoned.
  void EndSession();

  const TMainCommands& Commands() const { return commands_; }
  TMessageTable MainText = BuiltInMainText();
  // What the boxes of acRun and acComment ask, in the current language.
  TCommentQuestion NewArchiveQuestion() const;
  TCommentQuestion CommentQuestion(const tNoltItem& item, const std::string& comment) const;
  TArchiver& Archiver() { return archiver_; }
  TArchiveList& ListView1() const { return *list_; }
  TInfoPanel& InfoPanel() const { return *infoPanel_; }
  TStatusPanels& StatusPanels() const { return *statusPanels_; }
  TTrayIcon& Tray() const { return *tray_; }
  QToolBar& Toolbar1() const { return *toolbar_; }
  QMenu& ListMenu() const { return *listMenu_; }
  const QTimer& Timer1() const { return timer1_; }
  // Made hidden with the window; it lives until the program ends.
  TWebUpdateForm& WebUpdateForm() const { return *webUpdateForm_; }

  // What the archiver shows.
  void ShowStatus(const std::string& text, bool red, StatusImage image) override;
  void ShowCatalogueTotals(const TCatalogueTotals& totals) override;
  void ShowProgressBar(bool shown) override;
  void SetProgress(int position, int maximum) override;
  void SetTrayIcons(TrayIconSet set, bool cycling) override;
  void SetTrayHint(const std::string& hint) override;
  void ShowBalloon(const std::string& title, const std::string& text, BalloonIcon icon, int seconds) override;
  void EnableCommand(ArchiverCommand command, bool enabled) override;
  bool IsMainWindowVisible() const override;
  void EnableScheduleTimer(bool enabled) override;
  void SetCountdownBlinking(bool blinking) override;
  void ShowSpaceFigures(const TSpaceFigures& figures) override;
  void ShowDeletionNotice(const TDeletionNotice& notice) override;
  void ShowStartTime(const std::string& text) override;
  void ShowRemaining(const std::string& text) override;
  void CatalogueChanged(const TCatalogue& catalogue) override;
  void ShowMainWindow() override;
  void CloseProgram() override;
  bool ConfirmShutdown() override;
  void ProcessMessages() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;
  // Status tips of the commands would cover the three panels, the run's
  // progress and outcome among them; the hints show as tool tips.
  bool event(QEvent* event) override;

 private:
  void BuildWindow();
  // Translates the window's texts and its message tables (also sent to itself
  // while it is made, before the settings are loaded).
  void ChangeLanguage();
  void ConnectCommands();
  void ConnectArchiveCommands();
  TMainFormParts StateParts() const;
  const tNoltItem* SelectedItem() const;
  void WatchArchiveFolder();

  void acExitExecute();
  void acShowExecute();
  void acHideExecute();
  void acInfoExecute(bool checked);
  void acOpenFolderExecute();
  void acAboutExecute();
  void SetToolbarText(int mode);
  void TrayClick();
  // A modal window of the program (a dialog, a question) and the window
  // under it come to the front; false when none is open.
  bool RaiseOpenWindow();

  void acRunExecute();
  void acStopExecute();
  // The second copy of what waits, beside the window's work.
  void StartOffsiteCopy();
  void ShowOffsiteProgress(const std::string& text, int position, int maximum);
  void OffsiteCopyFinished(const offsite::TOffsiteOutcome& outcome);
  void ShowOffsiteOutcome(const offsite::TOffsiteOutcome& outcome);
  // The copy's failure as START says it; empty when it did its work.
  std::string OffsiteFailureLine(const offsite::TOffsiteOutcome& outcome) const;
  void acOpenExecute();
  void acOpenLogExecute();
  void acDeleteExecute();
  void acCommentExecute();
  void Timer1Timer();
  void UpdateArchiveCommands();
  void ListSelectionChanged();
  // Panel 2 shows the selected archive's comment, until a run or a command
  // shows a status of its own.
  void ShowSelectedComment();
  void BlinkTimerTimer();

  void RunUpdateDialog();
  // Not during a run, which works on the settings. A first start suggests an
  // archive folder; it is made only when the user confirms.
  void OpenSettingsDialog(const std::string& suggestedArchiveFolder = {});
  // The archive and log viewer on a copy of the name: the catalogue may be
  // rebuilt while the file is read.
  void OpenViewer(std::string fileName);

  TProgramContext& context_;
  TQtLocaleFormat locale_;
  TArchiver archiver_;
  offsite::TBackgroundCopy offsiteCopy_;
  // An archive was made while a copy ran, which does not copy it.
  bool offsiteCopyAgain_ = false;
  TStartsAwaitingCopy startsAwaitingCopy_;

  TMainCommands commands_;
  QToolBar* toolbar_ = nullptr;
  TArchiveList* list_ = nullptr;
  QMenu* listMenu_ = nullptr;
  TInfoPanel* infoPanel_ = nullptr;
  TStatusPanels* statusPanels_ = nullptr;
  TTrayIcon* tray_ = nullptr;

  QTimer timer1_;        // the schedule, every second
  QTimer blinkTimer_;    // the countdown's last seconds
  QTimer commentTimer_;  // the selected archive's comment, half a second after the selection
  QFileSystemWatcher folderWatcher_;
  std::unique_ptr<TWebUpdateForm> webUpdateForm_;
  bool settingsDialogOpen_ = false;
  // The archive whose comment panel 2 shows; empty while it shows a status.
  std::optional<std::string> commentShownFor_;
};
