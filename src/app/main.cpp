// The program entry: the start sequence up to the message loop.
#include <QApplication>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QTimer>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/DisplayPlatform.h"
#include "app/HelpAndVersion.h"
#include "app/MainForm.h"
#include "app/ProgramContext.h"
#include "app/ProgramExitCode.h"
#include "app/ProgramIcons.h"
#include "app/QtMessages.h"
#include "app/SessionEnd.h"
#include "app/SingleInstance.h"
#include "app/StartHandOver.h"
#include "config/FolderDefaults.h"
#include "config/Kript.h"
#include "config/SettingsStore.h"
#include "config/StoreValues.h"
#include "i18n/SelectLang.h"
#include "offsite/OffsiteCommand.h"
#include "platform/IniFile.h"
#include "platform/OthersAccess.h"
#include "platform/ProgramFolder.h"
#include "platform/RegFile.h"
#include "platform/RuntimeFolder.h"
#include "platform/StartDelay.h"
#include "remote/KnownHostsFile.h"
#include "remote/RemoteFetcher.h"
#include "restore/RestoreCommandLine.h"
#include "runs/ArchiverView.h"
#include "ui/translation/MessageBox.h"
#include "ui/translation/Translation.h"
#include "ui/update/WebUpdateForm.h"

namespace {

// Running copies that may end one after another while a START waits.
constexpr int kHandOverAttempts = 10;

// The program folder's files decide what is packed, where it goes and which
// servers are trusted: while another user could change one of them, none is
// followed.
std::string ProgramSettingsRefusal(const SettingsFiles& files) {
  for (const std::string& file : {files.Ini.FileName(), files.SourceListFile(), files.RemoteListFile(),
                                  KnownHostsFileIn(files.ProgramFolder)}) {
    if (const auto open = platform::FindOpenToOthers(file)) return open->Refusal(file);
  }
  return {};
}

// Where someone can see a box: a START answers on stderr alone.
void ShowRefusal(const std::string& refusal, QWidget* parent) {
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) return;
  ShowMessageBox(parent, QMessageBox::Warning, QString::fromStdString(refusal));
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (const auto answered = AnswerStandardOptions(arguments, std::cout, std::cerr)) return *answered;
  // LIST, TEST and EXTRACT need no window, no settings and no running copy.
  if (const auto exitCode = RunRestoreCommand(arguments, std::cout, std::cerr)) return *exitCode;
  const platform::TProgramFolder located = platform::LocateProgramFolder();
  const std::string& programFolder = located.Path;
  const bool firstStart = IsFirstStart(located);
  // Without its folder the program still runs on the defaults; saving reports the failure.
  platform::MakeProgramFolder(located);
  platform::HonourStartDelay(arguments);
  const bool startupArchive = IsStartupArchiveRequested(arguments);
  if (IsOffsiteCommand(arguments)) {
    platform::TMyIniFile settingsFile(programFolder + "Nolt2.ini");
    const TKript noPassword;  // the copy needs none of the settings' passwords
    const SettingsFiles files{settingsFile, programFolder, noPassword, DefaultArchiveFolder(located)};
    if (const std::string refusal = ProgramSettingsRefusal(files); !refusal.empty()) {
      std::cerr << refusal << '\n';
      return 1;
    }
    return RunOffsiteCommand(files, std::cout, std::cerr);
  }

  if (UseOffscreenPlatformWithoutDisplay() && startupArchive) KeepQtNotesOffStderr();
  QApplication application(argc, argv);
  QApplication::setApplicationDisplayName(QString::fromUtf8(kProgramTitle));
  QApplication::setWindowIcon(ProgramIcon());
  // Closing the window only hides it; the program ends through its exit.
  QApplication::setQuitOnLastWindowClosed(false);

  platform::TMyRegFile store;
  platform::TMyIniFile settingsFile(programFolder + "Nolt2.ini");
  TKript kript;
  kript.SetKod(ReadCipherKey(store));
  // Settings another user could have written are not followed; the user is told what to do.
  if (const std::string refusal = ProgramSettingsRefusal({settingsFile, programFolder, kript}); !refusal.empty()) {
    std::cerr << refusal << '\n';
    if (!startupArchive) ShowRefusal(refusal, nullptr);
    return 1;
  }
  if (!store.Refusal().empty()) std::cerr << store.Refusal() << '\n';
  tTranslation translation(LanguageFolders(programFolder));
  translation.SetLanguage(StartLanguageCode(ReadLanguage(store), translation.Languages(), UserMessagesLocale()));
  TProgramContext context{store, settingsFile, kript, programFolder, translation.CurrentCode(), arguments};
  context.DefaultArchiveFolder = DefaultArchiveFolder(located);
  context.FirstStart = firstStart;
  // Server keys are kept beside the settings, so cron and the desktop trust the same ones.
  TRemoteFetcher remoteFetch(KnownHostsFileIn(programFolder));
  context.ArchiverOptions.RemoteFetch = &remoteFetch;

  const platform::TRuntimeFolder meetingPlace = platform::UserRuntimeFolder();
  // Without it this copy still runs, but alone: two copies of one folder may then run.
  if (!meetingPlace.Problem.empty()) std::cerr << meetingPlace.Problem << '\n';
  TSingleInstance instance(programFolder, meetingPlace.Path);
  // A running copy that is ending lets the request go: the next claim finds
  // the copy after it, or makes this one the running copy.
  for (int attempt = 0; instance.Claim(QApplication::arguments().mid(1)) == TSingleInstance::Role::Second; ++attempt) {
    // The running copy shows itself, or makes the start-up archive asked of this one.
    if (!startupArchive) return 0;
    std::optional<TStartOutcome> outcome = AwaitStartAnswer(instance.RunningCopy(), NoAnswerText());
    if (!outcome && attempt + 1 == kHandOverAttempts) outcome = TStartOutcome{1, NoAnswerText()};
    if (!outcome) continue;
    PrintStartOutcome(*outcome);
    return outcome->ExitCode;
  }
  // Only the running copy ends at the session's end; until here the signals end the process.
  TSessionEnd sessionEnd;

  TMainForm mainForm(context);
  // Without a notification area the window is the only way to reach the program.
  if (!QSystemTrayIcon::isSystemTrayAvailable()) mainForm.OnInstanceStarted();
  QObject::connect(&instance, &TSingleInstance::InstanceStarted, &mainForm, &TMainForm::OnInstanceStarted);
  QObject::connect(&instance, &TSingleInstance::StartRequested, &mainForm, &TMainForm::OnStartHandedOver);
  QObject::connect(&sessionEnd, &TSessionEnd::Ending, &mainForm, &TMainForm::EndSession, Qt::QueuedConnection);
  // At once, not queued: an update check's transfer would hold the queue.
  QObject::connect(&sessionEnd, &TSessionEnd::Ending, &mainForm.WebUpdateForm(), &TWebUpdateForm::StopForExit);
  mainForm.WebUpdateForm().StartAutoCheck();
  instance.Listen();
  if (!store.Refusal().empty() && !startupArchive) {
    QTimer::singleShot(0, &mainForm, [&mainForm, &store] { ShowRefusal(store.Refusal(), &mainForm); });
  }

  QApplication::exec();
  if (!startupArchive) return 0;
  const TArchiver& archiver = mainForm.Archiver();
  const TStartOutcome outcome = DescribeStartOutcome(archiver.LastRun(), archiver.RunText);
  PrintStartOutcome(outcome);
  // The second copy once the archive is made; its failure costs the exit code 2.
  if (outcome.ExitCode == 1 || archiver.Settings.OffsiteDestination.empty()) return outcome.ExitCode;
  const TOffsiteCommandResult copy =
      CopyFromCommandLine(archiver.Settings, ArchivesAreEncrypted(settingsFile), archiver.OffsiteText);
  if (copy.ExitCode != 0) std::cerr << copy.Line << '\n';
  return copy.ExitCode != 0 ? 2 : outcome.ExitCode;
}
