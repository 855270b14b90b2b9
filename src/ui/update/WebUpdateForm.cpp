/*
 * Builds the update window and drives it as a four-state button (Check, Download, Install, Stop)
 * over a web update object whose callbacks, wired in ConnectEvents, report each phase back into
 * the window. SetState alone sets the button's caption and enabled flag, the progress bar and
 * lblBytes' advice, and the state and outcome it stores are replayed by RunActivityChanged and
 * ShowStateTexts. lblFile's text is kept as a function so a change of language can rebuild it. A
 * single-shot timer runs the automatic check, which may hand over to RunUpdateDialog, the loop
 * that shows the window and starts the verified setup.
 */
#include "ui/update/WebUpdateForm.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>

#include "platform/DateTime.h"
#include "platform/FileFacts.h"
#include "runs/FormatText.h"
#include "ui/translation/ControlTexts.h"
#include "ui/translation/MessageBox.h"
#include "ui/translation/TranslateTexts.h"
#include "ui/translation/WidgetWalk.h"
#include "update/AutoCheck.h"
#include "update/OutdatedDownloads.h"
#include "update/UpdateAddresses.h"
#include "update/VersionCompare.h"

using namespace update;

namespace {

// The download speed is worked out again at most once per second.
constexpr auto kSpeedInterval = std::chrono::seconds(1);
// Between speed updates, the byte counts are redrawn at most every 100 ms, so a stream of small
// blocks does not repaint the labels on each one.
constexpr auto kDisplayInterval = std::chrono::milliseconds(100);
// Width and height, in pixels, of the application icon shown in the product group box.
constexpr int kIconSize = 32;

// Every label gets an object name, which the translation walk uses as its key.
QLabel* NewLabel(const char* name, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  // Server fields are shown as they came, never as markup.
  label->setTextFormat(Qt::PlainText);
  return label;
}

// A label the window fills itself: the walk leaves it alone.
QLabel* NewValue(const char* name, const QString& text, QWidget* parent, bool bold = false) {
  // Excluded labels keep the texts this window sets; bold is used for the product, author and
  // version values.
  QLabel* label = NewLabel(name, text, parent);
  ExcludeFromTranslation(*label);
  if (bold) {
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
  }
  return label;
}

// The application's display name serves as product name, window title and the title put into the
// update question.
QString Title() { return QApplication::applicationDisplayName(); }

// The product key is the title's, for the automatic check and the window alike.
std::string ProductKey() { return ProductKeyFromTitle(Title().toStdString()); }

// Swallows the repeats of a key held down.
class TIgnoreAutoRepeat : public QObject {
 protected:
  // Returning true drops the event. ShortcutOverride is caught as well as presses and releases, so
  // a repeat of a held key cannot reach a shortcut or a default button either.
  bool eventFilter(QObject*, QEvent* event) override {
    const bool keyEvent = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease ||
                          event->type() == QEvent::ShortcutOverride;
    return keyEvent && static_cast<QKeyEvent*>(event)->isAutoRepeat();
  }
};

// The progress bar counts in int: large files are scaled down.
void SetProgress(QProgressBar& bar, std::int64_t total, std::int64_t received) {
  // Dividing by a scale keeps the maximum within int. Example: total 5,000,000,000 gives
  // 5,000,000,000 / 2,147,483,647 + 1 = 3, so the maximum is 1,666,666,666. Below INT_MAX the
  // scale is 1, and a total of 0 gives scale 1 and maximum 0.
  const std::int64_t scale = total / INT_MAX + 1;
  bar.setMaximum(static_cast<int>(total / scale));
  // received is capped at total, so the bar never goes past its maximum.
  bar.setValue(static_cast<int>(std::min(received, total) / scale));
}

update::TWebUpdateOptions WebOptions(const TWebUpdateFormOptions& form, const update::TUpdateSettings& settings) {
  update::THttpOptions http;
  // The User-Agent sent to the servers carries the installed version.
  http.UserAgent = "Nolt2/" + form.InstalledVersion;
  // The last option is a callback that runs pending Qt events.
  return {form.InstalledVersion, settings.PublicKey, form.Folder, http, [] { QCoreApplication::processEvents(); }};
}

}  // namespace

// What lblBytes advises in a state of the button.
const std::string& TWebUpdateForm::Advice(ButtonState state, Outcome outcome) const {
  // Download and Install give their advice whatever the outcome. Stop never gets here, because
  // SetState returns before asking for advice in that state.
  if (state == ButtonState::Download) return InfoText[wiPressDownload];
  if (state == ButtonState::Install) return InfoText[wiPressInstall];
  if (outcome == Outcome::Unreachable) return NoticeText[ntCheckNetwork];
  if (outcome == Outcome::Error) return InfoText[wiTryLater];
  // Outcome::None, the state before any check, asks the user to press Check.
  return InfoText[outcome == Outcome::NoUpdate ? wiCheckAnotherTime : wiPressCheck];
}

// web_ is built from options_ and settings_ in the initializer list, which works only because the
// header declares both before web_.
TWebUpdateForm::TWebUpdateForm(platform::TMyRegFile& store, const ILocaleFormat& locale,
                               TWebUpdateFormOptions options, QWidget* parent)
    : tBaseTranslatedForm(parent),
      store_(store),
      locale_(locale),
      options_(std::move(options)),
      settings_(ReadUpdateSettings(store)),
      web_(WebOptions(options_, settings_)),
      productKey_(ProductKey()) {
  // The window is built before the callbacks and SetState run, as both use its labels and button.
  BuildWindow();
  ConnectEvents();
  SetState(ButtonState::Check);
  Loaded();
}

void TWebUpdateForm::ChangeLanguage() {
  // The base walk runs first, then the four tables, and ShowStateTexts last, so the texts it
  // rebuilds come from the tables already translated.
  tBaseTranslatedForm::ChangeLanguage();
  TranslateTable(*this, "ButtonText", ButtonText);
  TranslateTable(*this, "InfoText", InfoText);
  TranslateTable(*this, "MsgText", MsgText);
  TranslateTable(*this, "NoticeText", NoticeText);
  ShowStateTexts();
}

// The captions set here are the designed texts; the walk can replace them through the object
// names, while labels made by NewValue are left alone.
void TWebUpdateForm::BuildWindow() {
  setObjectName(QStringLiteral("WebUpdateForm"));
  setWindowTitle(QStringLiteral("Обновяване на продукта"));

  auto* product = new QGroupBox(QStringLiteral(" Информация за продукта "), this);
  product->setObjectName(QStringLiteral("GroupBox1"));
  auto* icon = NewLabel("Image1", QString(), product);
  icon->setPixmap(QApplication::windowIcon().pixmap(kIconSize, kIconSize));
  icon->setAlignment(Qt::AlignTop);
  lblProductName_ = NewValue("lblProductName", Title(), product, true);
  lblAuthor_ = NewValue("lblAuthor", QStringLiteral("Corvalen, Ltd."), product, true);
  lblYourVersion_ = NewValue("lblYourVersion", QString::fromStdString(options_.InstalledVersion), product, true);
  lblWebVersion_ = NewValue("lblWebVersion", QString(), product, true);
  lblVersionTime_ = NewValue("lblVersionTime", QString(), product);
  auto* webVersion = new QHBoxLayout;
  webVersion->addWidget(lblWebVersion_);
  webVersion->addWidget(lblVersionTime_);
  webVersion->addStretch();
  auto* productGrid = new QGridLayout(product);
  productGrid->addWidget(icon, 0, 0, 4, 1);
  productGrid->addWidget(NewLabel("Label1", QStringLiteral("Продукт:"), product), 0, 1);
  productGrid->addWidget(lblProductName_, 0, 2);
  productGrid->addWidget(NewLabel("Label2", QStringLiteral("Автор:"), product), 1, 1);
  productGrid->addWidget(lblAuthor_, 1, 2);
  productGrid->addWidget(NewLabel("Label3", QStringLiteral("Текуща версия:"), product), 2, 1);
  productGrid->addWidget(lblYourVersion_, 2, 2);
  productGrid->addWidget(NewLabel("Label4", QStringLiteral("В интернет:"), product), 3, 1);
  productGrid->addLayout(webVersion, 3, 2);
  productGrid->setColumnStretch(2, 1);

  auto* result = new QGroupBox(QStringLiteral(" Резултат "), this);
  result->setObjectName(QStringLiteral("GroupBox2"));
  lblFile_ = NewValue("lblFile", QString(), result);
  progressBar_ = new QProgressBar(result);
  progressBar_->setObjectName(QStringLiteral("ProgressBar1"));
  progressBar_->setTextVisible(false);
  lblBytes_ = NewValue("lblBytes", QString(), result);
  lblPercent_ = NewValue("lblPercent", QString(), result);
  lblPercent_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  auto* counts = new QHBoxLayout;
  counts->addWidget(lblBytes_, 1);
  counts->addWidget(lblPercent_);
  auto* resultLayout = new QVBoxLayout(result);
  resultLayout->addWidget(lblFile_);
  resultLayout->addWidget(progressBar_);
  resultLayout->addLayout(counts);

  autoCheckCombo_ = new QComboBox(this);
  autoCheckCombo_->setObjectName(QStringLiteral("AutoCheckCombo"));
  autoCheckCombo_->addItems({QStringLiteral("Без автоматична проверка"), QStringLiteral("Проверка един път месечно"),
                             QStringLiteral("Проверка един път седмично"), QStringLiteral("Проверка един път дневно")});
  // The combo starts on the weekly check and stays hidden until StartAutoCheck loads the stored
  // choice and shows it.
  autoCheckCombo_->setCurrentIndex(kCheckWeekly);
  autoCheckCombo_->hide();
  btnUpdate_ = new QPushButton(QStringLiteral("&Проверка"), this);
  btnUpdate_->setObjectName(QStringLiteral("btnUpdate"));
  btnUpdate_->setDefault(true);
  auto* btnExit = new QPushButton(QStringLiteral("Изход"), this);
  btnExit->setObjectName(QStringLiteral("btnExit"));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(autoCheckCombo_);
  buttons->addStretch();
  buttons->addWidget(btnUpdate_);
  buttons->addWidget(btnExit);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(product);
  layout->addWidget(result);
  layout->addLayout(buttons);

  timer1_.setObjectName(QStringLiteral("Timer1"));
  // Single-shot: Timer1Timer rearms it only to wait for a run or a modal window to end.
  timer1_.setSingleShot(true);
  connect(&timer1_, &QTimer::timeout, this, &TWebUpdateForm::Timer1Timer);
  connect(btnUpdate_, &QPushButton::clicked, this, &TWebUpdateForm::btnUpdateClick);
  // Exit rejects the dialog, so closing also goes through done.
  connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

void TWebUpdateForm::ConnectEvents() {
  web_.OnBeforeGetInfo = [this] { BeforeGetInfo(); };
  web_.OnAfterGetInfo = [this] { AfterGetInfo(); };
  // Each result callback sets lblFile through a function, so the text follows a change of
  // language, and each one returns the button to the state the user acts on next.
  web_.OnDownloadError = [this] {
    ShowFileText([this] { return i18n::ToQt(InfoText[wiInformationError]); });
    SetState(ButtonState::Check, Outcome::Error);
  };
  web_.OnNoUpdateFound = [this] {
    ShowFileText([this] { return i18n::ToQt(InfoText[wiNoNewerVersion]); });
    SetState(ButtonState::Check, Outcome::NoUpdate);
  };
  web_.OnNoSignedUpdate = [this] {
    ShowFileText([this] { return i18n::ToQt(NoticeText[ntNoSignedUpdate]); });
    SetState(ButtonState::Check, Outcome::Error);
  };
  // canUpdate is set to false, so the download starts only when the user presses Download
  // (DownloadSetup).
  web_.OnUpdateAvailable = [this](const std::string&, const std::string&, bool& canUpdate) {
    // The size the release key signs.
    lblVersionTime_->setText(QString::fromStdString("  (" + FormatKilobytes(locale_, web_.Release()->Size) + " KB)"));
    ShowFileText([this] { return i18n::ToQt(InfoText[wiNewerVersion]); });
    SetState(ButtonState::Download);
    canUpdate = false;
  };
  web_.OnBeforeDownload = [this](const std::string& localFile) { BeforeDownload(localFile); };
  web_.OnDownload = [this](std::int64_t total, std::int64_t received) { DownloadProgress(total, received); };
  web_.OnAfterDownload = [this](const std::string&, bool complete) { AfterDownload(complete); };
}

// The state and outcome are stored first, so RunActivityChanged and ShowStateTexts can replay them
// later.
void TWebUpdateForm::SetState(ButtonState state, Outcome outcome) {
  state_ = state;
  outcome_ = outcome;
  const bool checking = state == ButtonState::Check;
  // The first state keeps the designed caption with its shortcut until another
  // caption has shown.
  if (!checking || outcome != Outcome::None || captionReplaced_) {
    // The caption is looked up by the enum's value, so ButtonState's order must match the table:
    // Check 0, Download 1, Install 2, Stop 3.
    btnUpdate_->setText(i18n::ToQt(ButtonText[static_cast<std::size_t>(state)]));
    captionReplaced_ = true;
  }
  if (checking) progressBar_->setValue(0);
  // The bar is hidden while the button checks and is reset to 0 there, so the next fetch starts
  // empty.
  progressBar_->setVisible(!checking);
  // While fetching, lblBytes shows the byte counts.
  if (state == ButtonState::Stop) {
    // Stop stays enabled even while a run is active, so a fetch can always be stopped.
    btnUpdate_->setEnabled(true);
    return;
  }
  const bool runActive = options_.RunActive();
  btnUpdate_->setEnabled(!runActive);
  // While a run is active, the run notice takes the place of the advice and the button is
  // disabled.
  lblBytes_->setText(i18n::ToQt(runActive ? NoticeText[ntRunActive] : Advice(state, outcome)));
  lblPercent_->clear();
}

void TWebUpdateForm::ShowInitialState() {
  // Clears the result text as well, so an error caused by stopping the automatic check is not
  // shown.
  ShowFileText({});
  SetState(ButtonState::Check);
}

void TWebUpdateForm::RunActivityChanged() {
  // A fetch under way keeps its Stop; the rest follows when it ends.
  if (state_ != ButtonState::Stop) SetState(state_, outcome_);
}

void TWebUpdateForm::ShowStateTexts() {
  // The stored function is called again, now with the translated tables.
  ShowFileText(fileText_);
  SetState(state_, outcome_);
}

void TWebUpdateForm::ShowFileText(std::function<QString()> text) {
  fileText_ = std::move(text);
  // An empty function means an empty label.
  lblFile_->setText(fileText_ ? fileText_() : QString());
}

void TWebUpdateForm::StartAutoCheck() {
  // Old downloads are removed before anything else, so a file that is no longer newer than the
  // installed version is not offered later.
  RemoveOutdatedDownloads(options_.Folder, options_.InstalledVersion);
  autoCheckCombo_->setCurrentIndex(ReadAutoCheck(store_));
  autoCheckCombo_->show();
  lastCheck_ = ReadLastCheck(store_);
  // From now on done stores the combo's choice. Before this point, the default weekly index would
  // overwrite the stored choice.
  autoCheckLoaded_ = true;
  timer1_.start(settings_.CheckDelay);
}

void TWebUpdateForm::StopForExit() {
  // exiting_ is set first, so code that unwinds from the stopped fetch sees it and shows nothing
  // more.
  exiting_ = true;
  timer1_.stop();
  if (web_.Busy()) web_.Stop();
  if (isVisible()) reject();
}

void TWebUpdateForm::Timer1Timer() {
  // A check that is not due returns below without rearming the timer, so it does not run again
  // until StartAutoCheck is called.
  timer1_.stop();
  // A question box or a download now would stall the run under it, or stack
  // on a window that waits for the user (the shutdown countdown among them).
  if (options_.RunActive() || QApplication::activeModalWidget() != nullptr) {
    timer1_.start(options_.RunWaitInterval);
    return;
  }
  const int today = DayNumber(platform::Now());
  // IsCheckDue decides from the combo's interval, the day of the last check and today.
  if (!IsCheckDue(autoCheckCombo_->currentIndex(), lastCheck_, today)) return;
  // A failed check counts too: it is not repeated before the next due day.
  lastCheck_ = today;
  WriteLastCheck(store_, today);
  // silent_ marks a check the user did not ask for; RunUpdateDialog clears it.
  silent_ = true;
  bool found = false;
  try {
    found = CheckServers();
  } catch (const std::exception& error) {
    ShowUnexpectedError(error);
  }
  // StopForExit may have run during the fetch; after it, nothing more is shown.
  if (exiting_) return;
  // Set by RunUpdateDialog when it was called during this check: it stopped the fetch and waits
  // for this point to open the window.
  if (openAfterCheck_) {
    openAfterCheck_ = false;
    // The user stopped the check by opening the window: nothing failed.
    ShowInitialState();
    RunUpdateDialog();
    return;
  }
  // When no update was found, or the user opened the window during the check, no question is
  // asked.
  if (!found || !silent_) return;
  // The check let the window work: a run or a window may have begun since.
  // The update stays offered in this window.
  if (options_.RunActive() || QApplication::activeModalWidget() != nullptr) return;
  // The table's "~" marked the title for a window of long ago; shown, it is noise.
  std::string pattern = MsgText[mtUpdateQuestion];
  // Every '~' is removed before the title is put into the pattern.
  pattern.erase(std::remove(pattern.begin(), pattern.end(), '~'), pattern.end());
  const QString question = i18n::ToQt(FormatText(pattern, {Title().toStdString()}));
  // The box has no parent window, because the update window is hidden at this point.
  if (ShowMessageBox(nullptr, QMessageBox::Information, question, QMessageBox::Ok | QMessageBox::Cancel) ==
      QMessageBox::Ok) {
    RunUpdateDialog();
  }
}

void TWebUpdateForm::RunUpdateDialog() {
  // After StopForExit the window never opens.
  if (exiting_) return;
  timer1_.stop();
  silent_ = false;
  // The automatic check is fetching beneath this call and would hold the
  // window's fetches until it closed: it stops, and the window opens once it
  // has unwound.
  if (web_.Busy()) {
    web_.Stop();
    openAfterCheck_ = true;
    return;
  }
  while (true) {
    installConfirmed_ = false;
    // installConfirmed_ is reset before each exec. Only ConfirmInstall sets it, just before
    // accept, so closing any other way ends the loop.
    exec();
    if (!installConfirmed_ || exiting_) return;
    // A run that began meanwhile keeps the install waiting; the window says so.
    if (options_.RunActive()) {
      SetState(ButtonState::Install);
      // The window opens again in the Install state; SetState shows the run notice and disables
      // the button until the run ends.
      continue;
    }
    if (StartSetup()) {
      // ExitProcess is called with 1 once the setup program has started.
      options_.ExitProcess(1);
      return;
    }
    // The file changed since it was verified, or could not be started.
    ShowFileText([this] { return i18n::ToQt(InfoText[wiDownloadFailed]); });
    // The window reopens on the next pass in the Download state, so the file can be fetched again.
    SetState(ButtonState::Download);
  }
}

bool TWebUpdateForm::StartSetup() {
  const std::optional<TSignedRelease>& release = web_.Release();
  // A release that is not newer than the installed version is never started.
  if (!release || !IsNewerVersion(web_.InstalledVersion(), release->Version)) return false;
  const std::optional<TOpenedFile> verified = web_.OpenVerifiedSetup();
  // Only a file that OpenVerifiedSetup returns is started, and it starts with the release's run
  // parameters.
  return verified && StartSetupProgram(*verified, web_.LocalFileName(), release->RunParameters);
}

void TWebUpdateForm::done(int result) {
  // Closing the window ends what it was doing.
  if (web_.Busy()) web_.Stop();
  // The choice is written only when StartAutoCheck loaded it.
  if (autoCheckLoaded_) WriteAutoCheck(store_, autoCheckCombo_->currentIndex());
  QDialog::done(result);
}

void TWebUpdateForm::btnUpdateClick() {
  // During a run every state except Stop only refreshes the notice and leaves the button disabled.
  if (state_ != ButtonState::Stop && options_.RunActive()) {
    RunActivityChanged();
    return;
  }
  try {
    switch (state_) {
      case ButtonState::Check:
        CheckServers();
        break;
      case ButtonState::Download:
        DownloadSetup();
        break;
      case ButtonState::Install:
        ConfirmInstall();
        break;
      case ButtonState::Stop:
        web_.Stop();
        break;
    }
  } catch (const std::exception& error) {
    ShowUnexpectedError(error);
  }
}

void TWebUpdateForm::ShowUnexpectedError(const std::exception& error) {
  // The message is copied into the function, so a change of language shows it unchanged.
  ShowFileText([text = QString::fromUtf8(error.what())] { return text; });
  SetState(ButtonState::Check, Outcome::Error);
}

bool TWebUpdateForm::CheckServers() {
  const TServersChecked checked = update::CheckServers(
      web_, settings_.Servers, productKey_, [this](const std::string& serverName) { serverName_ = serverName; });
  if (!checked.UnreachableReason.empty()) {
    // The user can mend the network, not the servers.
    ShowFileText([this, reason = checked.UnreachableReason] {
      return i18n::ToQt(FormatText(NoticeText[ntServersUnreachable], {reason}));
    });
    // Unreachable replaces whatever state the callbacks set during the check, so lblBytes advises
    // checking the network.
    SetState(ButtonState::Check, Outcome::Unreachable);
  }
  return checked.UpdateFound;
}

void TWebUpdateForm::DownloadSetup() {
  // A local file that already has the expected size leads to a question. Any answer but Yes skips
  // the download and goes straight to Install.
  if (web_.LocalFileHasExpectedSize() &&
      ShowMessageBox(this, QMessageBox::Question, i18n::ToQt(MsgText[mtDownloadAgain]),
                     QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
    SetState(ButtonState::Install);
    return;
  }
  web_.Download();
}

void TWebUpdateForm::ConfirmInstall() {
  // A held Return went through the question, Download and Install: the last
  // step before a setup program runs takes a fresh key press, and says No
  // unless told otherwise.
  const auto box = MakeMessageBox(this, QMessageBox::Warning, i18n::ToQt(MsgText[mtRestart]),
                                  QMessageBox::Yes | QMessageBox::No);
  // No is the default button, so a key press that arrives unasked declines the install.
  box->setDefaultButton(QMessageBox::No);
  TIgnoreAutoRepeat ignoreHeldKeys;
  // The filter is installed on the whole application, because the box's own widgets receive the
  // keys. It is a local object and must be removed before it goes out of scope.
  qApp->installEventFilter(&ignoreHeldKeys);
  const int answer = box->exec();
  qApp->removeEventFilter(&ignoreHeldKeys);
  if (answer != QMessageBox::Yes) return;
  installConfirmed_ = true;
  // accept ends exec in RunUpdateDialog, which then starts the setup.
  accept();
}

void TWebUpdateForm::BeforeGetInfo() {
  // The server name is copied now, so the text keeps naming this server after the next one is
  // tried.
  ShowFileText([this, server = serverName_] { return i18n::ToQt(FormatText(InfoText[wiChecking], {"(" + server + ")"})); });
  lblBytes_->clear();
  // Stop is offered from the start: a server that never answers sends no block.
  SetState(ButtonState::Stop);
}

void TWebUpdateForm::AfterGetInfo() {
  // Product, author and date stay the program's: unsigned server text could
  // say anything in the program's own voice ("install now").
  lblYourVersion_->setText(QString::fromStdString(web_.InstalledVersion()));
  // Only the version is taken from the server's info, and the labels show it as plain text.
  lblWebVersion_->setText(QString::fromStdString(web_.Info().Text(kVersionTag)));
  lblVersionTime_->clear();
  ShowFileText({});
  lblBytes_->clear();
  lblPercent_->clear();
}

void TWebUpdateForm::DownloadProgress(std::int64_t total, std::int64_t received) {
  SetProgress(*progressBar_, total, received);
  const Clock::time_point now = Clock::now();
  // The first block (lblBytes was cleared by BeforeDownload) and the last block are always shown,
  // so the final counts read 100%.
  if (lblBytes_->text().isEmpty() || received == total) {
    ShowByteCounts(total, received);
  } else if (now - speedTime_ >= kSpeedInterval) {
    const double seconds = std::chrono::duration<double>(now - downloadStart_).count();
    // The speed is the average since the download started, not the rate of the last second.
    // Example: 3,000,000 bytes after 2.0 s gives 1,500,000 bytes/sec, which is passed to
    // FormatKilobytes.
    speed_ = seconds > 0 ? std::llround(static_cast<double>(received) / seconds) : 0;
    speedTime_ = now;
    ShowByteCounts(total, received);
  } else if (now - displayTime_ >= kDisplayInterval) {
    ShowByteCounts(total, received);
  }
}

void TWebUpdateForm::ShowByteCounts(std::int64_t total, std::int64_t received) {
  std::string counts = FormatKilobytes(locale_, received) + " / " + FormatKilobytes(locale_, total) + " KB";
  // The speed stays hidden until the first one-second update sets it.
  if (speed_ != 0) counts += " (" + FormatKilobytes(locale_, speed_) + " KB/sec)";
  lblBytes_->setText(QString::fromStdString(counts));
  // With a total of 0 the percentage is left as it was. Example: 1,234 of 4,096 bytes is 30.13 and
  // shows as 30%.
  if (total != 0) {
    const double percent = static_cast<double>(received) * 100.0 / static_cast<double>(total);
    lblPercent_->setText(QString::number(std::llround(percent)) + QLatin1Char('%'));
  }
  displayTime_ = Clock::now();
}

void TWebUpdateForm::BeforeDownload(const std::string& localFile) {
  ShowFileText([this, file = platform::FileNamePart(localFile)] {
    return i18n::ToQt(FormatText(InfoText[wiDownloading], {file}));
  });
  // All three clocks start here, so the speed and display intervals are measured from this
  // download.
  downloadStart_ = speedTime_ = displayTime_ = Clock::now();
  speed_ = 0;
  lblBytes_->clear();
  SetState(ButtonState::Stop);
}

void TWebUpdateForm::AfterDownload(bool complete) {
  // A refusal to use the folder replaces the download result in lblFile and is shown as given, not
  // from a table.
  if (!web_.FolderRefusal().empty()) {
    // The user can mend the folder, not the download.
    ShowFileText([refusal = QString::fromStdString(web_.FolderRefusal())] { return refusal; });
  } else {
    ShowFileText([this, complete] { return i18n::ToQt(InfoText[complete ? wiDownloaded : wiDownloadFailed]); });
  }
  // Only a complete download offers Install; otherwise the button offers Download again.
  SetState(complete ? ButtonState::Install : ButtonState::Download);
  // The clocks and the speed are cleared, so the next download starts its measurements from zero.
  downloadStart_ = speedTime_ = displayTime_ = Clock::time_point();
  speed_ = 0;
}
