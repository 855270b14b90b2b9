#include "app/core/StartVerb.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>
#include <iostream>
#include <optional>

#include "app/core/HeadlessView.h"
#include "app/core/LazyRemoteFetch.h"
#include "app/core/ProgramSettingsCheck.h"
#include "app/core/QtLocaleFormat.h"
#include "app/core/QtMessages.h"
#include "app/core/SessionEnd.h"
#include "app/core/SingleInstance.h"
#include "app/core/StartHandOver.h"
#include "app/core/StartOutcome.h"
#include "config/FolderDefaults.h"
#include "config/Kript.h"
#include "config/SettingsStore.h"
#include "config/StoreValues.h"
#include "i18n/LanguageDictionary.h"
#include "i18n/SelectLang.h"
#include "offsite/OffsiteCommand.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "platform/RegFile.h"
#include "platform/RuntimeFolder.h"
#include "platform/StartDelay.h"
#include "remote/KnownHostsFile.h"
#include "runs/Archiver.h"

namespace {

// Running copies that may end one after another while a START waits.
constexpr int kHandOverAttempts = 10;
// The schedule's tick, as the tray program's.
constexpr int kTickMilliseconds = 1000;

// The key prefix the tray program's main window translates the tables under.
void TranslateTables(TLanguageDictionary& dictionary, TArchiver& archiver) {
  dictionary.TranslateTable("MainForm.InfoText", archiver.InfoText);
  dictionary.TranslateTable("MainForm.RunText", archiver.RunText);
  dictionary.TranslateTable("MainForm.OffsiteText", archiver.OffsiteText);
}

// The outcome of a running copy that took the START; empty when this
// process is the running copy now.
std::optional<TStartOutcome> HandOver(TSingleInstance& instance, const std::string& noAnswer) {
  // A running copy that is ending lets the request go: the next claim finds
  // the copy after it, or makes this one the running copy.
  for (int attempt = 0; instance.Claim(QCoreApplication::arguments().mid(1)) == TSingleInstance::Role::Second;
       ++attempt) {
    std::optional<TStartOutcome> outcome = AwaitStartAnswer(instance.RunningCopy(), noAnswer);
    if (!outcome && attempt + 1 == kHandOverAttempts) outcome = TStartOutcome{1, noAnswer, {}};
    if (outcome) return outcome;
  }
  return std::nullopt;
}

}  // namespace

int RunStartVerb(int argc, char** argv, const std::vector<std::string>& arguments) {
  const platform::TProgramFolder located = platform::LocateProgramFolder();
  const std::string& programFolder = located.Path;
  // Without its folder the run still goes on the defaults and fails with a reason.
  platform::MakeProgramFolder(located);
  platform::HonourStartDelay(arguments);
  // The shell hears the outcome line alone.
  KeepQtNotesOffStderr();
  QCoreApplication application(argc, argv);

  platform::TMyRegFile store;
  platform::TMyIniFile settingsFile(programFolder + "Nolt2.ini");
  TKript kript;
  kript.SetKod(ReadCipherKey(store));
  // The keyring, with its bus and libraries, is asked only by a run that fetches (below).
  const SettingsFiles files{settingsFile, programFolder, kript, DefaultArchiveFolder(located), false};
  if (const std::string refusal = ProgramSettingsRefusal(files); !refusal.empty()) {
    std::cerr << refusal << '\n';
    return 1;
  }
  if (!store.Refusal().empty()) std::cerr << store.Refusal() << '\n';

  // Server keys are kept beside the settings, so cron and the desktop trust the same ones.
  TLazyRemoteFetch remoteFetch(KnownHostsFileIn(programFolder));
  const TQtLocaleFormat locale;
  THeadlessView view([] { QCoreApplication::quit(); });
  TArchiver archiver(view, locale, {.RemoteFetch = &remoteFetch});
  {
    // The run keeps the texts alone: the language files' memory is the packing's.
    TLanguageDictionary dictionary(LanguageFolders(programFolder));
    dictionary.SetLanguage(StartLanguageCode(ReadLanguage(store), dictionary.Languages(), UserMessagesLocale()));
    TranslateTables(dictionary, archiver);
  }

  const platform::TRuntimeFolder meetingPlace = platform::UserRuntimeFolder();
  // Without it this copy still runs, but alone: two copies of one folder may then run.
  if (!meetingPlace.Problem.empty()) std::cerr << meetingPlace.Problem << '\n';
  TSingleInstance instance(programFolder, meetingPlace.Path);
  if (const auto outcome = HandOver(instance, archiver.RunText[rtNoAnswer])) {
    PrintStartOutcome(*outcome);
    return outcome->ExitStatus();
  }
  // Only the running copy ends at the session's end; until here the signals end the process.
  TSessionEnd sessionEnd;

  if (LoadSettings(files, archiver.Settings, archiver.Sources, archiver.Remote).PriorityRefused) {
    std::cerr << archiver.RunText[rtPriorityRefused] << '\n';
  }
  if (!archiver.Remote.empty()) ReadRemotePasswordFromKeyring(files, archiver.Settings);
  archiver.StartupArchiveRequested = true;
  QObject::connect(
      &sessionEnd, &TSessionEnd::Ending, &application,
      [&archiver] {
        archiver.EndProgram();
        QCoreApplication::quit();
      },
      Qt::QueuedConnection);
  QObject::connect(&instance, &TSingleInstance::StartRequested, &application,
                   [&archiver](QLocalSocket* laterCopy) {
                     TStartRequest request(laterCopy);
                     request.Answer(MakeHandedOverArchive(archiver, request));
                   });
  // The tray program, started meanwhile, comes up instead of being handed to a copy without a window.
  instance.YieldToPlainStarts();
  instance.Listen();
  archiver.Start();
  // The first tick comes as soon as the program runs, not a second later.
  QTimer schedule;
  QObject::connect(&schedule, &QTimer::timeout, &application, [&archiver] { archiver.SchedulerTick(); });
  schedule.start(kTickMilliseconds);
  QTimer::singleShot(0, &application, [&archiver] { archiver.SchedulerTick(); });
  QCoreApplication::exec();

  const TStartOutcome outcome = DescribeStartOutcome(archiver.LastRun(), archiver.RunText);
  PrintStartOutcome(outcome);
  // The second copy once the archive is made; its failure costs the exit code 2.
  if (outcome.ExitCode == 1 || archiver.Settings.OffsiteDestination.empty()) return outcome.ExitCode;
  const TOffsiteCommandResult copy =
      CopyFromCommandLine(archiver.Settings, archiver.Settings.EncryptArchives, archiver.OffsiteText);
  if (copy.ExitCode != 0) std::cerr << copy.Line << '\n';
  return copy.ExitCode != 0 ? 2 : outcome.ExitCode;
}
