/*
 * Builds and runs the program's main window: menu bar and toolbar over the archive list, the info
 * dock, the status panels and the tray icon, all driven by the shared command actions. The
 * constructor's order matters: the window is built and the commands connected before texts are
 * translated, the settings loaded, the saved window state restored and the archiver started, and
 * only then are the check states of acInfo and the toolbar text modes read back from what was
 * restored. Closing normally only hides the window; CloseAllowed, set by the exit command or
 * EndSession, lets closeEvent stop the schedule timer and the update check and quit the
 * application.
 */
#include "app/MainForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QMenu>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include "app/ArchiveList.h"
#include "app/DisplayText.h"
#include "app/InfoPanel.h"
#include "app/MainFormState.h"
#include "app/MainMenuBar.h"
#include "app/MainToolbar.h"
#include "app/ProgramIcons.h"
#include "app/StatusPanels.h"
#include "app/TrayIcon.h"
#include "config/FolderDefaults.h"
#include "config/SettingsStore.h"
#include "config/WindowState.h"
#include "remote/KnownHostsFile.h"
#include "runs/FormatText.h"
#include "runs/OffsiteText.h"
#include "ui/WaitCursor.h"
#include "ui/dialogs/AboutForm.h"
#include "ui/settings/SettingsForm.h"
#include "ui/translation/MessageBox.h"
#include "ui/translation/TranslateTexts.h"
#include "ui/translation/Translation.h"
#include "ui/translation/WidgetWalk.h"
#include "ui/update/WebUpdateForm.h"
#include "ui/viewer/SharedProgressBar.h"
#include "ui/viewer/ViewerForm.h"

namespace {

constexpr int kListMargin = 6;

}  // namespace

// Members initialise in declaration order, which puts locale_ before archiver_, that is given it,
// and commands_ after both.
TMainForm::TMainForm(TProgramContext& context, QWidget* parent)
    : QMainWindow(parent),
      context_(context),
      locale_(context.Locale),
      archiver_(*this, locale_, context.ArchiverOptions),
      commands_(CreateMainCommands(this)) {
  setObjectName(QStringLiteral("MainForm"));
  BuildWindow();
  ConnectCommands();
  ConnectArchiveCommands();
  ChangeLanguage();
  // Without a current translation object no later language change is followed; the window as
  // context ends the connection with it.
  if (tTranslation* translation = tTranslation::Current()) {
    connect(translation, &tTranslation::LanguageChanged, this, [this] {
      ChangeLanguage();
      // The list, the totals and the tray hint show texts of the tables.
      if (!archiver_.Running()) {
        archiver_.RescanCatalogue();
        archiver_.RefreshSchedule(false);
      }
    });
  }
  // Fills the archiver's settings, sources and remote settings in place; a refused priority is
  // shown both as a red status and as a warning balloon.
  const LoadSettingsResult loaded = LoadSettings(
      {context_.SettingsFile, context_.ProgramFolder, context_.Kript, context_.DefaultArchiveFolder, true},
      archiver_.Settings, archiver_.Sources, archiver_.Remote);
  if (loaded.PriorityRefused) {
    const std::string& refusal = archiver_.RunText[rtPriorityRefused];
    ShowStatus(refusal, true, StatusImage::Error);
    ShowBalloon(archiver_.InfoText[itAttentionTitle], refusal, BalloonIcon::Warning, kBalloonSeconds);
  }
  // Restoring may show or hide the info panel and change the toolbar text mode, so the checkable
  // commands are synced here, afterwards.
  RestoreMainFormState(context_.Store, StateParts());
  commands_.acInfo->setChecked(!infoPanel_->isHidden());
  // When the mode equals one of the three constants, exactly one of the three commands ends up
  // checked.
  const int textMode = ToolbarTextMode(*toolbar_);
  commands_.acToolbarTextAll->setChecked(textMode == kToolbarTextAll);
  commands_.acToolbarTextSel->setChecked(textMode == kToolbarTextSome);
  commands_.acToolbarTextNone->setChecked(textMode == kToolbarTextNone);
  // Set before Start, so an archive made by the first run already starts the second copy.
  archiver_.OnArchiveMade = [this] { StartOffsiteCopy(); };
  archiver_.Start();
  // What waits for its second copy since the last time goes first.
  QTimer::singleShot(0, this, [this] { StartOffsiteCopy(); });
  UpdateArchiveCommands();
  tray_->SetDefaultItem(commands_.acShow);
  TWebUpdateFormOptions updateOptions;
  updateOptions.InstalledVersion = TAboutForm::ProgramVersion().toStdString();
  // acRun is disabled exactly while a run is in progress.
  updateOptions.RunActive = [this] { return !commands_.acRun->isEnabled(); };
  webUpdateForm_ = std::make_unique<TWebUpdateForm>(context_.Store, locale_, std::move(updateOptions));
  // A first start asks after the first schedule tick, whose start-up checks
  // show the window, so the dialog opens in front of it.
  if (context_.FirstStart) {
    // Qt::SingleShotConnection drops the connection after the first timeout, so the settings
    // dialog opens once; the inner zero-delay shot lets the tick's other handlers finish before
    // it.
    connect(
        &timer1_, &QTimer::timeout, this,
        [this] {
          QTimer::singleShot(0, this, [this] {
            acShowExecute();
            OpenSettingsDialog(SuggestedArchiveFolder());
          });
        },
        Qt::SingleShotConnection);
  }
}

TMainForm::~TMainForm() {
  // The copy ends with the program: the STARTs that wait for it hear so.
  const TMessageTable& texts = archiver_.OffsiteText;
  // Every waiting START gets the otFailed text filled with the second copy's destination and the
  // otStopped reason.
  startsAwaitingCopy_.AnswerAll(FormatText(texts[otFailed], {archiver_.Settings.OffsiteDestination, texts[otStopped]}));
}

void TMainForm::BuildWindow() {
  setWindowTitle(QStringLiteral("Corvalen Nolt 2"));
  setWindowIcon(ProgramIcon());
  setMenuBar(CreateMainMenuBar(this, commands_));
  toolbar_ = CreateMainToolbar(this, commands_);
  addToolBar(Qt::TopToolBarArea, toolbar_);

  auto* centre = new QWidget(this);
  auto* centreLayout = new QVBoxLayout(centre);
  // The list sits kListMargin pixels inside the central widget on all four sides.
  centreLayout->setContentsMargins(kListMargin, kListMargin, kListMargin, kListMargin);
  list_ = new TArchiveList(centre);
  centreLayout->addWidget(list_);
  setCentralWidget(centre);

  listMenu_ = new QMenu(this);
  listMenu_->addActions({commands_.acOpen, commands_.acComment, commands_.acOpenLog, commands_.acOpenFolder});
  listMenu_->addSeparator();
  listMenu_->addAction(commands_.acDelete);
  // With a custom policy the list emits customContextMenuRequested with a position in its
  // viewport's coordinates, hence the mapping through viewport() before popup.
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(list_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& position) { listMenu_->popup(list_->viewport()->mapToGlobal(position)); });

  infoPanel_ = new TInfoPanel(this);
  addDockWidget(Qt::RightDockWidgetArea, infoPanel_);
  // Starts the dock at its designed width; the panel can still grow for longer values.
  resizeDocks({infoPanel_}, {TInfoPanel::kDockedWidth}, Qt::Horizontal);

  statusPanels_ = new TStatusPanels(*statusBar());

  auto* trayMenu = new QMenu(this);
  trayMenu->addActions({commands_.acRun, commands_.acPause, commands_.acStop});
  trayMenu->addSeparator();
  trayMenu->addAction(commands_.acConfig);
  trayMenu->addSeparator();
  trayMenu->addActions({commands_.acShow, commands_.acHide});
  trayMenu->addSeparator();
  trayMenu->addAction(commands_.acExit);
  tray_ = new TTrayIcon(trayMenu, this);
}

void TMainForm::ChangeLanguage() {
  TranslateForm(*this);
  TranslateTable(*this, "InfoText", archiver_.InfoText);
  TranslateTable(*this, "RunText", archiver_.RunText);
  TranslateTable(*this, "OffsiteText", archiver_.OffsiteText);
  TranslateTable(*this, "MainText", MainText);
  ApplyToolbarTextMode(*toolbar_);
  // What a screen reader says of the controls that show no caption.
  if (list_ != nullptr) list_->setAccessibleName(DisplayText(MainText[mtArchiveListName]));
  if (statusPanels_ != nullptr) {
    statusPanels_->ProgressBar()->setAccessibleName(DisplayText(MainText[mtProgressName]));
  }
  // The walk put back the hints the selection may have replaced.
  if (list_ != nullptr) UpdateArchiveCommands();
}

void TMainForm::ConnectCommands() {
  connect(commands_.acExit, &QAction::triggered, this, &TMainForm::acExitExecute);
  connect(commands_.acShow, &QAction::triggered, this, &TMainForm::acShowExecute);
  connect(commands_.acHide, &QAction::triggered, this, &TMainForm::acHideExecute);
  connect(commands_.acInfo, &QAction::triggered, this, &TMainForm::acInfoExecute);
  // setChecked emits toggled, not triggered, so unchecking here does not run acInfoExecute on the
  // panel that is already closed.
  connect(infoPanel_, &TInfoPanel::Closed, commands_.acInfo, [this] { commands_.acInfo->setChecked(false); });
  connect(commands_.acOpenFolder, &QAction::triggered, this, &TMainForm::acOpenFolderExecute);
  connect(commands_.acAbout, &QAction::triggered, this, &TMainForm::acAboutExecute);
  connect(commands_.acConfig, &QAction::triggered, this, [this] { OpenSettingsDialog(); });
  connect(commands_.acWebUpdate, &QAction::triggered, this, &TMainForm::RunUpdateDialog);
  connect(commands_.acToolbarTextAll, &QAction::triggered, this, [this] { SetToolbarText(kToolbarTextAll); });
  connect(commands_.acToolbarTextSel, &QAction::triggered, this, [this] { SetToolbarText(kToolbarTextSome); });
  connect(commands_.acToolbarTextNone, &QAction::triggered, this, [this] { SetToolbarText(kToolbarTextNone); });
  connect(tray_, &TTrayIcon::Clicked, this, &TMainForm::TrayClick);
  connect(tray_, &TTrayIcon::BalloonClicked, this, &TMainForm::acShowExecute);
  // toggled rather than triggered, so the setChecked after the settings dialog, and any made while
  // restoring the window state (which runs after this connection), also reach the archiver's flag.
  connect(commands_.acShutDown, &QAction::toggled, this,
          [this](bool checked) { archiver_.ShutDownAfterRegularRun = checked; });
}

TMainFormParts TMainForm::StateParts() const {
  // The cast lets this const method hand out the mutable window that RestoreMainFormState changes.
  return {const_cast<TMainForm&>(*this), *list_, *toolbar_, *commands_.acShutDown};
}

void TMainForm::OnInstanceStarted() {
  // A visible window is left as it is.
  if (isHidden() || isMinimized()) acShowExecute();
}

void TMainForm::EndSession() {
  // A run would hold the end until it was done, past the grace the system
  // gives before it kills: it stops now, and leaves the older archives as
  // they were.
  archiver_.EndProgram();
  // CloseAllowed is set before close(), so closeEvent quits rather than hiding.
  offsiteCopy_.Stop();
  CloseAllowed = true;
  close();
}

void TMainForm::acExitExecute() {
  if (SilentExit) {
    CloseAllowed = true;
  } else {
    const auto answer = ShowMessageBox(this, QMessageBox::Warning, DisplayText(archiver_.InfoText[itExitQuestion]),
                                       QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    CloseAllowed = answer == QMessageBox::Ok;
    if (!CloseAllowed) return;
  }
  close();
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // Saved on every close, including those that only hide.
  SaveMainFormState(context_.Store, StateParts());
  if (CloseAllowed) {
    event->accept();
    // The program is ending: no tick may show the window again or start a run,
    // and no update check may keep it alive.
    timer1_.stop();
    webUpdateForm_->StopForExit();
    QCoreApplication::quit();
    return;
  }
  // A close that is not allowed becomes a hide: to the tray, or minimised when there is no
  // notification area.
  event->ignore();
  acHideExecute();
}

void TMainForm::acShowExecute() {
  // Showing puts the tray back to the normal icon set, not cycling.
  archiver_.SetTrayIcons(TrayIconSet::Normal, false);
  // Clears only the minimised flag, so show() brings the window back instead of leaving it
  // minimised.
  setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
}

void TMainForm::acHideExecute() {
  // Hidden without a notification area, the program could not be reached again.
  if (HasNotificationArea()) {
    hide();
  } else {
    showMinimized();
  }
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  archiver_.MainWindowShown();
  tray_->SetDefaultItem(commands_.acHide);
}

void TMainForm::hideEvent(QHideEvent* event) {
  QMainWindow::hideEvent(event);
  // Spontaneous hides come from the window system; only the program's own hides save the state,
  // make acShow the tray's default and tell the archiver.
  if (event->spontaneous()) return;  // minimised: changeEvent sends it to the tray
  SaveMainFormState(context_.Store, StateParts());
  tray_->SetDefaultItem(commands_.acShow);
  archiver_.MainWindowHidden();
}

void TMainForm::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // The hide is queued, so it runs after the state change has been handled rather than inside it.
  if (event->type() == QEvent::WindowStateChange && isMinimized() && HasNotificationArea()) {
    QTimer::singleShot(0, this, &TMainForm::acHideExecute);
  }
}

bool TMainForm::event(QEvent* event) {
  if (event->type() == QEvent::StatusTip) return true;
  return QMainWindow::event(event);
}

bool TMainForm::RaiseOpenWindow() {
  // Null when no modal window of the program is open.
  QWidget* open = QApplication::activeModalWidget();
  if (open == nullptr) return false;
  if (isHidden() || isMinimized()) acShowExecute();
  open->raise();
  open->activateWindow();
  return true;
}

void TMainForm::TrayClick() {
  // Hiding the window under a question or a dialog would leave that one
  // alone on the screen: it comes to the front instead.
  if (RaiseOpenWindow()) return;
  if (isVisible()) {
    acHideExecute();
  } else {
    acShowExecute();
  }
}

// The checked state of acInfo and the panel's visibility follow each other.
void TMainForm::acInfoExecute(bool checked) { infoPanel_->setVisible(checked); }

void TMainForm::SetToolbarText(int mode) {
  // The mode is stored first, then applied to the buttons.
  SetToolbarTextMode(*toolbar_, mode);
  ApplyToolbarTextMode(*toolbar_);
}

void TMainForm::acOpenFolderExecute() {
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(archiver_.Settings.ArchiveFolder)));
}

void TMainForm::acAboutExecute() {
  TAboutForm about(this);
  about.exec();
}

void TMainForm::OpenSettingsDialog(const std::string& suggestedArchiveFolder) {
  // One dialog at a time: the tray menu stays reachable while it is open.
  if (settingsDialogOpen_ || archiver_.Running()) return;
  const TAutostartEntry autostart = TAutostartEntry::ForThisProgram();
  const TSettingsDialogInput input{archiver_.Settings,
                                   archiver_.Sources,
                                   archiver_.Remote,
                                   autostart.IsEnabled(),
                                   commands_.acShutDown->isChecked(),
                                   suggestedArchiveFolder,
                                   KnownHostsFileIn(context_.ProgramFolder),
                                   context_.Kript,
                                   context_.Store,
                                   locale_};
  TForm2 dialog(input, this);
  settingsDialogOpen_ = true;
  const bool confirmed = dialog.exec() == QDialog::Accepted;
  settingsDialogOpen_ = false;
  if (!confirmed) return;
  // Only an accepted dialog writes anything: TakeOver hands its values to the archiver's settings,
  // sources and remote settings and saves them.
  const SaveSettingsResult saved =
      dialog.TakeOver({archiver_.Settings, archiver_.Sources, archiver_.Remote, context_.ArchiverOptions.RemoteFetch},
                      {context_.SettingsFile, context_.ProgramFolder, context_.Kript, {}, true}, autostart);
  commands_.acShutDown->setChecked(dialog.Choice().ShutDown);
  {
    // The wait cursor lasts only for the block, while the archiver takes up the new settings.
    const TWaitCursor hourglass;
    archiver_.SettingsConfirmed();
  }
  // What panel 2 said (a folder missing, say) was of the old settings.
  ShowSelectedComment();
  if (saved.PriorityRefused) {
    const std::string& refusal = archiver_.RunText[rtPriorityRefused];
    ShowStatus(refusal, true, StatusImage::Error);
    ShowMessageBox(this, QMessageBox::Warning, DisplayText(refusal));
  }
}

void TMainForm::OpenViewer(std::string fileName) {
  // The status bar's progress bar is shared with the viewer, which learns through the lambda
  // whether a run is in progress.
  TSharedProgressBar progress(*statusPanels_->ProgressBar(), [this] { return archiver_.Running(); });
  ViewFile(this, fileName, {context_.Store, locale_, progress});
}

void TMainForm::RunUpdateDialog() { webUpdateForm_->RunUpdateDialog(); }
