/*
 * The settings dialog puts five tabs in a scroll area with OK and Cancel below, fills them from
 * the input, and restores its stored position, clamped onto a screen that is still present. OK has
 * each tab, in tab order, write its boxes into a fresh copy of the records; the first problem
 * switches to its tab and focuses the box, otherwise the archive folder is checked or made and the
 * choice kept. done() stores the window placement and either waits for or abandons a busy server
 * request. TakeOver then sets the language, swaps in the records, saves them, puts typed secrets
 * in the keyring and wipes them, and reports every failure in one warning.
 */
#include "config/ArchivePassword.h"
#include "config/KeyPassphrase.h"
#include "config/SecretMemory.h"
#include "ui/settings/SettingsForm.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
#include <tuple>

#include "config/StoreValues.h"
#include "config/WindowState.h"
#include "platform/FileFacts.h"
#include "runs/FormatText.h"
#include "ui/WaitCursor.h"
#include "ui/settings/DialogControls.h"
#include "ui/settings/FilesTab.h"
#include "ui/settings/GeneralTab.h"
#include "ui/settings/OffsiteTab.h"
#include "ui/settings/PeriodsTab.h"
#include "ui/settings/RemoteTab.h"
#include "ui/translation/ControlTexts.h"
#include "ui/translation/MessageBox.h"
#include "ui/translation/TranslateTexts.h"
#include "ui/translation/Translation.h"
#include "ui/translation/WidgetWalk.h"

namespace {

// Used both as the object name and as the key under which the window placement is read and
// written, so one value serves both.
constexpr char kFormName[] = "Form2";
// Pixels a window manager's frame takes on each side, at most.
constexpr int kFrameAllowance = 16;

// Only the protocol, the host and the remote list count; a change of user name, password or
// time-out keeps the fetched copies.
bool ServerOrListChanged(const TSettingsOwner& owner, const TSettingsChoice& choice) {
  return owner.Settings.RemoteProtocol != choice.Settings.RemoteProtocol ||
         owner.Settings.RemoteHost != choice.Settings.RemoteHost || owner.Remote != choice.Remote;
}

// Joins with a carriage return between lines, none at either end: {"a","b"} gives "a\rb", and no
// lines give an empty string.
std::string Lines(const std::vector<std::string>& lines) {
  std::string joined;
  for (const std::string& line : lines) joined += (joined.empty() ? "" : "\r") + line;
  return joined;
}

}  // namespace

// input_ is a copy of the struct, but its reference members still point at the caller's records,
// store and cipher, which must outlive the dialog.
TForm2::TForm2(const TSettingsDialogInput& input, QWidget* parent)
    : QDialog(parent, Qt::Dialog),
      input_(input),
      texts_(BuiltInSettingsTexts()),
      pickers_(*this) {
  setObjectName(QString::fromLatin1(kFormName));
  setWindowTitle(QStringLiteral("Настройки"));

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  general_ = new TGeneralTab(texts_, pickers_, PageControl1);
  periods_ = new TPeriodsTab(texts_, PageControl1);
  files_ = new TFilesTab(texts_, pickers_, PageControl1);
  remote_ = new TRemoteTab(texts_, input_, pickers_, PageControl1);
  offsite_ = new TOffsiteTab(texts_, PageControl1);
  PageControl1->addTab(general_, QStringLiteral("&Общи"));
  PageControl1->addTab(periods_, QStringLiteral("&Периоди и лимити"));
  PageControl1->addTab(files_, QStringLiteral("&Файлове за архивиране"));
  PageControl1->addTab(remote_, QStringLiteral("Отдалечени файлове"));
  PageControl1->addTab(offsite_, QStringLiteral("&Второ копие"));
  // The files tab follows the archiver chosen on the general tab.
  connect(general_, &TGeneralTab::ArchiverChanged, files_, &TFilesTab::ArchiverChanged);
  // While the remote tab's session waits on the server, OK is disabled and the cursor shows busy.
  connect(&remote_->Session(), &TRemoteSession::BusyChanged, this, &TForm2::SessionBusyChanged);

  btnOK = dialogcontrols::Button(this, "btnOK", QStringLiteral("OK"));
  btnOK->setDefault(true);
  btnCancel = dialogcontrols::Button(this, "btnCancel", QStringLiteral("Отказ"));
  connect(btnOK, &QPushButton::clicked, this, &TForm2::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  // On a small screen or at a large scale the tabs scroll; OK and Cancel
  // stay in sight.
  pages_ = new QScrollArea(this);
  pages_->setObjectName(QStringLiteral("PageScroller"));
  pages_->setWidget(PageControl1);
  pages_->setWidgetResizable(true);
  pages_->setFrameShape(QFrame::NoFrame);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_, 1);
  layout->addLayout(buttons);

  TranslateTexts();
  PageControl1->setCurrentIndex(0);
  // Fill comes before FitInto, so the size hint it uses reflects the filled boxes.
  Fill();
  // With no stored placement, or one whose top-left corner lies on no screen, the dialog is sized
  // for the primary screen and the window manager places it.
  const QScreen* screen = QGuiApplication::primaryScreen();
  std::optional<QPoint> position;
  if (const auto placement = ReadWindowPlacement(input_.Store, kFormName)) {
    // A position on a screen that is gone would hide the dialog.
    if (const QScreen* stored = QGuiApplication::screenAt({placement->Left, placement->Top})) {
      screen = stored;
      position = QPoint(placement->Left, placement->Top);
    }
  }
  if (screen != nullptr) FitInto(screen->availableGeometry());
  if (position && screen != nullptr) {
    // Placed whole on the screen: the title bar and OK stay within reach.
    const QRect available = screen->availableGeometry().adjusted(0, 0, -width(), -height());
    // The rectangle shrunk by the dialog's size holds the allowed top-left corners: on a 1920-wide
    // screen at x 0 with an 800-wide dialog, right is 1119, so a stored x of 1500 becomes 1119;
    // max keeps clamp's bounds ordered when the dialog is wider than the screen.
    move(std::clamp(position->x(), available.left(), std::max(available.left(), available.right())),
         std::clamp(position->y(), available.top(), std::max(available.top(), available.bottom())));
  }
}

void TForm2::FitInto(const QRect& available) {
  // The button row sits under the tabs, one layout spacing away.
  const int buttonsHeight = layout()->spacing() + btnOK->sizeHint().height();
  const QSize whole = PageControl1->sizeHint().grownBy(layout()->contentsMargins()) + QSize(0, buttonsHeight);
  // The window manager's frame and title bar lie outside the size.
  const QSize room = available.size() - QSize(2 * kFrameAllowance, 2 * kFrameAllowance + 2 * fontMetrics().height());
  // Each dimension is capped separately, so a wide but short screen limits only the height, and
  // the scroll area takes up the rest.
  resize(whole.boundedTo(room));
}

TForm2::~TForm2() = default;

void TForm2::TranslateTexts() {
  // Each message table is translated under its own name; then the connection caption and the
  // language list are refreshed from the new texts.
  TranslateForm(*this);
  TranslateTable(*this, "InfoText", texts_.InfoText);
  TranslateTable(*this, "CompressText", texts_.CompressText);
  TranslateTable(*this, "PriorityText", texts_.PriorityText);
  TranslateTable(*this, "btnConect", texts_.btnConect);
  TranslateTable(*this, "DialogText", texts_.DialogText);
  TranslateTable(*this, "ReasonText", texts_.ReasonText);
  TranslateTable(*this, "OffsiteText", texts_.OffsiteText);
  remote_->RefreshConnectCaption();
  general_->FillLanguages();
}

void TForm2::Fill() {
  const ArchiverSettings& settings = input_.Settings;
  periods_->Fill(settings);
  remote_->Fill(settings, input_.Remote);
  offsite_->Fill(settings);
  files_->Fill(settings, input_.Sources);
  general_->Fill(input_);
}

void TForm2::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Runs on every showing, after the base class has shown the dialog.
  periods_->SelectFirstRow();
  general_->RefreshLevelLabels();
}

void TForm2::SessionBusyChanged(bool busy) {
  // OK waits for the server; Cancel, Esc and closing give the request up.
  btnOK->setEnabled(!busy);
  if (busy) {
    setCursor(Qt::BusyCursor);
  } else {
    unsetCursor();
  }
}

void TForm2::done(int result) {
  TRemoteSession& session = remote_->Session();
  if (session.Busy()) {
    // A pending OK does nothing while the request runs; Cancel, Esc and closing abandon it and
    // close.
    if (result == QDialog::Accepted) return;
    session.Abandon();
  }
  // Nobody would read the destination test's result.
  offsite_->StopTest();
  // The placement is written on every close, accepted or not, always in the normal state.
  const QRect frame = geometry();
  WriteWindowPlacement(input_.Store, kFormName, {frame.x(), frame.y(), frame.width(), frame.height(), kWindowNormal});
  QDialog::done(result);
}

void TForm2::btnOKClick() {
  // Starting from copies of the input, each tab overwrites only its own fields, and the rest
  // carries over unchanged.
  TSettingsChoice choice;
  choice.Settings = input_.Settings;
  choice.Sources = input_.Sources;
  choice.Remote = input_.Remote;
  // In the order of the tabs, so the first bad box is the one shown.
  std::optional<TBoxProblem> problem = general_->Take(choice);
  if (!problem) problem = periods_->Take(choice);
  if (!problem) problem = files_->Take(choice);
  if (!problem) problem = remote_->Take(choice);
  if (!problem) problem = offsite_->Take(choice);
  // The choice is dropped and the dialog stays open, so nothing from the half-taken tabs reaches
  // the records.
  if (problem) {
    ShowProblem(*problem);
    return;
  }
  // The folder is asked about only after every box has passed.
  if (!ArchiveFolderReady(choice.Settings.ArchiveFolder)) return;
  // choice_ is set only here, so Choice() and TakeOver see a choice only after an accepted OK.
  choice_ = std::move(choice);
  accept();
}

void TForm2::ShowProblem(const TBoxProblem& problem) {
  // The tab whose page contains the box is selected; if no page contains it, the current tab
  // stays.
  for (int page = 0; page < PageControl1->count(); ++page) {
    if (PageControl1->widget(page)->isAncestorOf(problem.Box)) PageControl1->setCurrentIndex(page);
  }
  problem.Box->setFocus();
  // A line edit's text is selected, so typing replaces the bad value.
  if (auto* box = qobject_cast<QLineEdit*>(problem.Box)) box->selectAll();
  ShowMessageBox(this, QMessageBox::Warning, i18n::ToQt(problem.Message));
}

bool TForm2::ArchiveFolderReady(const std::string& folder) {
  if (platform::DirectoryExists(folder)) return true;
  const auto answer =
      ShowMessageBox(this, QMessageBox::Question, i18n::ToQt(FormatText(texts_.DialogText[dtCreateArchiveFolder], {folder})),
                     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel);
  // No: the folder may be on a disk that is not plugged in; runs report it missing.
  if (answer == QMessageBox::No) return true;
  if (answer != QMessageBox::Yes) return false;
  std::error_code error;
  // The error_code overload reports failure instead of throwing, and missing parent folders are
  // made as well.
  std::filesystem::create_directories(folder, error);
  if (!error) {
    // The archives are the user's own; ignored where the file system has no modes.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
    return true;
  }
  // The message names the folder and the system's error text.
  ShowMessageBox(this, QMessageBox::Critical,
                 i18n::ToQt(FormatText(texts_.DialogText[dtArchiveFolderNotMade], {folder, error.message()})));
  return false;
}

SaveSettingsResult TForm2::TakeOver(const TSettingsOwner& owner, const SettingsFiles& files,
                                    const TAutostartEntry& autostart) {
  SaveSettingsResult saved;
  {
    // The wait cursor lasts only for this block, so it is gone before any warning box opens.
    const TWaitCursor hourglass;
    if (choice_.LanguageCode) {
      tTranslation* translation = tTranslation::Current();
      // The open windows translate themselves when the language changes.
      if (translation != nullptr && translation->CurrentCode() != *choice_.LanguageCode) {
        translation->SetLanguage(*choice_.LanguageCode);
      }
      // The language is written to the store even when it was already the current one.
      WriteLanguage(input_.Store, *choice_.LanguageCode);
    }
    // Compared before the records are overwritten; after the assignments below, owner and choice
    // would always be equal.
    const bool forgetFetchedFiles = ServerOrListChanged(owner, choice_);
    owner.Settings = choice_.Settings;
    owner.Sources = choice_.Sources;
    owner.Remote = choice_.Remote;
    // A null Fetch means there are no fetched files to forget.
    if (forgetFetchedFiles && owner.Fetch != nullptr) owner.Fetch->ForgetFetchedFiles();
    saved = SaveSettings(files, owner.Settings, owner.Sources, owner.Remote, autostart, choice_.StartWithSession);
  }
  std::vector<std::string> problems;
  // Each entry gives the typed optional, its keyring name and the message for a failed store.
  for (const auto& [typed, keyringName, notStored] :
       {std::tuple{&choice_.ArchivePassword, kArchivePasswordSecret, dtArchivePasswordNotStored},
        std::tuple{&choice_.KeyPassphrase, kKeyPassphraseSecret, dtKeyPassphraseNotStored}}) {
    // Nothing typed: the secret already in the keyring is left as it is.
    if (!*typed) continue;
    std::string problem;
    if (!StoreSecretInKeyring(keyringName, **typed, files.ProgramFolder, problem)) {
      problems.push_back(FormatText(texts_.DialogText[notStored], {problem}));
    }
    // Wiped and emptied whether storing worked or not, so choice_ holds no secret after the
    // take-over.
    WipeText(**typed);
    typed->reset();
  }
  if (!saved.PasswordRefusal.empty()) {
    problems.push_back(FormatText(texts_.DialogText[dtPasswordNotStorable],
                                  {PasswordRefusalText(saved.PasswordRefusal, texts_.DialogText)}));
  }
  for (const std::string& file : saved.UnwrittenFiles) {
    problems.push_back(FormatText(texts_.DialogText[dtFileNotWritten], {file}));
  }
  if (!problems.empty()) {
    // One warning lists every problem, with the dialog's parent as owner, since the dialog has
    // already been accepted.
    ShowMessageBox(parentWidget(), QMessageBox::Warning,
                   i18n::ToQt(FormatText(texts_.DialogText[dtNotAllSaved], {Lines(problems)})));
  }
  return saved;
}
