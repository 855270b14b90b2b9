// The tray program's entry: the start sequence up to the message loop. The
// command `nolt2` starts it for every command line without a verb; given a
// verb it serves it as `nolt2` does, without ever making the application.
#include <QApplication>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QTimer>
#include <iostream>
#include <string>
#include <vector>

#include "app/DisplayPlatform.h"
#include "app/MainForm.h"
#include "app/ProgramContext.h"
#include "app/ProgramIcons.h"
#include "app/core/HelpAndVersion.h"
#include "app/core/ProgramSettingsCheck.h"
#include "app/core/SessionEnd.h"
#include "app/core/SingleInstance.h"
#include "app/core/VerbTable.h"
#include "config/FolderDefaults.h"
#include "config/Kript.h"
#include "config/SettingsStore.h"
#include "config/StoreValues.h"
#include "i18n/SelectLang.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "platform/RegFile.h"
#include "platform/RuntimeFolder.h"
#include "platform/StartDelay.h"
#include "remote/KnownHostsFile.h"
#include "remote/RemoteFetcher.h"
#include "runs/ArchiverView.h"
#include "ui/translation/MessageBox.h"
#include "ui/translation/Translation.h"
#include "ui/update/WebUpdateForm.h"

namespace {

// Where someone can see a box.
void ShowRefusal(const std::string& refusal, QWidget* parent) {
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) return;
  ShowMessageBox(parent, QMessageBox::Warning, QString::fromStdString(refusal));
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (const auto answered = AnswerStandardOptions(arguments, std::cout, std::cerr)) return *answered;
  if (const auto exitCode = RunVerb(argc, argv)) return *exitCode;
  const platform::TProgramFolder located = platform::LocateProgramFolder();
  const std::string& programFolder = located.Path;
  const bool firstStart = IsFirstStart(located);
  // Without its folder the program still runs on the defaults; saving reports the failure.
  platform::MakeProgramFolder(located);
  platform::HonourStartDelay(arguments);
  UseOffscreenPlatformWithoutDisplay();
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
    ShowRefusal(refusal, nullptr);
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
  // The running copy shows itself; a START without a window makes way for this copy.
  if (instance.ClaimToShow(QApplication::arguments().mid(1)) == TSingleInstance::Role::Second) return 0;
  // Only the running copy ends at the session's end; until here the signals end the process.
  TSessionEnd sessionEnd;
  QObject::connect(&application, &QGuiApplication::commitDataRequest, &sessionEnd, &TSessionEnd::Ending);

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
  if (!store.Refusal().empty()) {
    QTimer::singleShot(0, &mainForm, [&mainForm, &store] { ShowRefusal(store.Refusal(), &mainForm); });
  }

  QApplication::exec();
  return 0;
}
