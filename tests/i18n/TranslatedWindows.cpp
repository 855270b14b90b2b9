/*
 * Makes each of the program's windows inside a fixed test world so that the translation tests can
 * read every text a window shows. TWindowWorld saves settings into a temporary program folder and
 * pins the clock and the free disk space. TranslatedWindows returns a table of factories that is
 * built once. Each factory makes one window from a world and, where the window shows texts outside
 * its widgets, reads them from its message tables or its tray hint. The tests compare windows by
 * their position in the table.
 */
#include "i18n/TranslatedWindows.h"

#include <sys/stat.h>

#include <QComboBox>

#include "app/MainForm.h"
#include "app/TrayIcon.h"
#include "config/SettingsStore.h"
#include "config/dialog/RemoteTab.h"
#include "config/dialog/SettingsForm.h"
#include "remote/browser/RemoteBrowser.h"
#include "ui/dialogs/AboutForm.h"
#include "ui/dialogs/ShutdownConfirmation.h"
#include "ui/viewer/OverwriteQuestion.h"
#include "ui/viewer/ViewerForm.h"
#include "update/WebUpdateForm.h"

namespace {

// Reads the table by index from 0 to Count() - 1, keeping its order so that two runs can be
// compared entry by entry.
QStringList TableTexts(const TMessageTable& table) {
  QStringList texts;
  for (std::size_t i = 0; i < table.Count(); ++i) texts << QString::fromStdString(table[i]);
  return texts;
}

QStringList WebUpdateFormTexts(QWidget& window) {
  // The cast holds only because the table pairs this function with the factory that makes a
  // TWebUpdateForm, and each texts function below likewise relies on that pairing.
  auto& form = static_cast<TWebUpdateForm&>(window);
  return TableTexts(form.ButtonText) + TableTexts(form.InfoText) + TableTexts(form.MsgText);
}

QStringList Form4Texts(QWidget& window) { return TableTexts(static_cast<TForm4&>(window).ViewerText); }

QStringList OverwriteFormTexts(QWidget& window) {
  return TableTexts(static_cast<TOverwriteForm&>(window).QuestionText);
}

// The viewer's progress goes nowhere here: it reads no file.
struct TNoProgress : IListingProgress {
  void Start(bool) override {}
  void Step(int) override {}
  void Finish() override {}
};

QStringList MainFormTexts(QWidget& window) {
  auto& form = static_cast<TMainForm&>(window);
  // The tray hint comes first, then the archiver's info texts and run texts, and this order is
  // part of what the tests compare.
  return QStringList{form.Tray().Hint()} + TableTexts(form.Archiver().InfoText) + TableTexts(form.Archiver().RunText);
}

// The settings dialog with a remote browser open. Its language box lists the
// languages by their own names, which are no texts of the window.
std::unique_ptr<QWidget> MakeSettingsForm(TWindowWorld& world) {
  const TSettingsDialogInput input{world.DialogSettings, world.DialogSources, world.DialogRemote, false, false, {},
                                   world.Folder / "known_hosts", world.Kript, world.Store, world.Locale};
  auto form = std::make_unique<TForm2>(input);
  // The remote browser is opened so that its texts are among those shown.
  form->RemoteTab().OpenBrowser();
  form->findChild<QComboBox*>(QStringLiteral("ComboBox2"))->clear();
  return form;
}

QStringList SettingsFormTexts(QWidget& window) {
  const TSettingsTexts& texts = static_cast<TForm2&>(window).Texts();
  return TableTexts(texts.InfoText) + TableTexts(texts.CompressText) + TableTexts(texts.PriorityText) +
         TableTexts(texts.btnConect) + TableTexts(texts.DialogText);
}

}  // namespace

TWindowWorld::TWindowWorld() {
  // Makes source/ and archive/ so that the settings saved next point at folders that exist.
  mkdir((Folder / "source").c_str(), 0700);
  mkdir((Folder / "archive").c_str(), 0700);
  ArchiverSettings settings;
  settings.ArchiveFolder = Folder / "archive/";
  SaveSettings({SettingsFile, Folder.Path(), Kript}, settings, {Folder / "source/*.*"}, {},
               TAutostartEntry::ForThisProgram(), false);
  // A fixed clock, so a window that shows a date or time shows the same text each time it is made.
  Context.ArchiverOptions.Now = [] { return 45000.5; };
  // Reports 1 << 34 bytes (16 GiB) free on every path, so free-space texts do not depend on the
  // machine.
  Context.ArchiverOptions.FreeBytes = [](const std::string&) { return std::optional<std::int64_t>(std::int64_t{1} << 34); };
}

const std::vector<TWindowFactory>& TranslatedWindows() {
  // The table is built on the first call only, and the tests index it by position, so a window's
  // place here decides which of its earlier texts it is compared with.
  static const std::vector<TWindowFactory> windows = {
      {"MainForm", [](TWindowWorld& world) { return std::make_unique<TMainForm>(world.Context); }, MainFormTexts},
      {"AboutForm", [](TWindowWorld&) { return std::make_unique<TAboutForm>(); }, {}},
      {"Form3", [](TWindowWorld&) { return std::make_unique<TForm3>(); }, {}},
      {"WebUpdateForm",
       [](TWindowWorld& world) {
         return std::make_unique<TWebUpdateForm>(world.Store, world.Locale, TWebUpdateFormOptions{});
       },
       WebUpdateFormTexts},
      {"Form2", MakeSettingsForm, SettingsFormTexts},
      {"Form4",
       [](TWindowWorld& world) {
         // This progress object is static, so it outlives every viewer made here.
         static TNoProgress progress;
         return std::make_unique<TForm4>(TViewerContext{world.Store, world.Locale, progress});
       },
       Form4Texts},
      {"OverwriteForm", [](TWindowWorld&) { return std::make_unique<TOverwriteForm>(); }, OverwriteFormTexts},
  };
  return windows;
}
