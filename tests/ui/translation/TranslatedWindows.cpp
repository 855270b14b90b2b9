/*
 * Builds the list of program windows that the translation tests walk. TWindowWorld sets up the
 * data these windows need: a temporary program folder with saved settings, a zipped source file
 * and its log, a fixed clock and fixed free space, and update servers that fail at once. Each
 * TWindowFactory entry pairs a name with a maker that builds its window from a world. It can also
 * give a function that lists texts kept in message tables rather than in widgets. Windows are only
 * built from a world, so the same factory shows the same texts every time it runs.
 */
#include "ui/translation/TranslatedWindows.h"

#include <sys/stat.h>

#include <QComboBox>
#include <QPushButton>

#include "app/DisplayText.h"
#include "app/MainForm.h"
#include "app/TrayIcon.h"
#include "config/SettingsStore.h"
#include "runs/RunLogFormat.h"
#include "ui/dialogs/AboutForm.h"
#include "ui/dialogs/CommentDialog.h"
#include "ui/dialogs/ShutdownConfirmation.h"
#include "ui/remote-browser/RemoteBrowser.h"
#include "ui/settings/RemoteTab.h"
#include "ui/settings/SettingsForm.h"
#include "ui/translation/MessageBox.h"
#include "ui/update/WebUpdateForm.h"
#include "ui/viewer/OverwriteQuestion.h"
#include "ui/viewer/ViewerForm.h"
#include "update/UpdateSettings.h"

namespace {

// The single instant used by the archiver's clock and by the log's begin and end lines, so any
// dates a window shows are the same in every world.
constexpr TDateTime kNow = 45000.5;

// Converts the table's entries to QStrings in index order; a table with no entries gives an empty
// list.
QStringList TableTexts(const TMessageTable& table) {
  QStringList texts;
  for (std::size_t i = 0; i < table.Count(); ++i) texts << QString::fromStdString(table[i]);
  return texts;
}

// The update window after a failed check: its status line says so.
std::unique_ptr<QWidget> MakeCheckedUpdateForm(TWindowWorld& world) {
  auto form = std::make_unique<TWebUpdateForm>(world.Store, world.Locale, TWebUpdateFormOptions{});
  // Clicking Update runs the check against the loopback servers set in TWindowWorld, so the status
  // line already holds the failure text when the texts are read.
  form->btnUpdate()->click();
  return form;
}

QStringList WebUpdateFormTexts(QWidget& window) {
  // The static_cast holds only because this function is paired with MakeCheckedUpdateForm in the
  // list below.
  auto& form = static_cast<TWebUpdateForm&>(window);
  return TableTexts(form.ButtonText) + TableTexts(form.InfoText) + TableTexts(form.MsgText) +
         TableTexts(form.NoticeText);
}

QStringList OverwriteFormTexts(QWidget& window) {
  return TableTexts(static_cast<TOverwriteForm&>(window).QuestionText);
}

// The viewer's progress goes nowhere here.
struct TNoProgress : IListingProgress {
  void Start(bool) override {}
  void Step(int) override {}
  void Finish() override {}
};

std::unique_ptr<QWidget> MakeViewer(TWindowWorld& world, const std::string& fileName) {
  // Static, so the progress object outlives every viewer made here, whatever the viewer keeps of
  // its context.
  static TNoProgress progress;
  auto viewer = std::make_unique<TForm4>(TViewerContext{world.Store, world.Locale, progress});
  // Called with the zip archive for Form4 and with its log for Form4Log.
  viewer->Load(fileName);
  return viewer;
}

QStringList Form4Texts(QWidget& window) { return TableTexts(static_cast<TForm4&>(window).ViewerText); }

QStringList MainFormTexts(QWidget& window) {
  auto& form = static_cast<TMainForm&>(window);
  // The tray hint and the archiver's three tables are outside the widget tree, so they are listed
  // here for the language checks.
  return QStringList{form.Tray().Hint()} + TableTexts(form.Archiver().InfoText) + TableTexts(form.Archiver().RunText) +
         TableTexts(form.Archiver().OffsiteText);
}

// The settings dialog with a remote browser open. Its language box lists the
// languages by their own names, which are no texts of the window.
std::unique_ptr<QWidget> MakeSettingsForm(TWindowWorld& world) {
  // The dialog gets the world's separate Dialog records and a known_hosts path inside the
  // temporary folder.
  const TSettingsDialogInput input{world.DialogSettings, world.DialogSources, world.DialogRemote, false, false, {},
                                   world.Folder / "known_hosts", world.Kript, world.Store, world.Locale};
  auto form = std::make_unique<TForm2>(input);
  // Opening the remote browser puts its texts into the window before the walk.
  form->RemoteTab().OpenBrowser();
  form->findChild<QComboBox*>(QStringLiteral("ComboBox2"))->clear();
  return form;
}

QStringList SettingsFormTexts(QWidget& window) {
  const TSettingsTexts& texts = static_cast<TForm2&>(window).Texts();
  return TableTexts(texts.InfoText) + TableTexts(texts.CompressText) + TableTexts(texts.PriorityText) +
         TableTexts(texts.btnConect) + TableTexts(texts.DialogText) + TableTexts(texts.ReasonText);
}

// The boxes the main window asks with, worded by its tables.
std::unique_ptr<QWidget> MakeNewArchiveBox(TWindowWorld& world) {
  const TMainForm form(world.Context);
  // The form only supplies the question's wording from its tables; it lives just for this call.
  return std::make_unique<TCommentDialog>(form.NewArchiveQuestion());
}

std::unique_ptr<QWidget> MakeCommentBox(TWindowWorld& world) {
  const TMainForm form(world.Context);
  // Item 0 of the world's archive, with a two-line Cyrillic comment split by \r.
  return std::make_unique<TCommentDialog>(
      form.CommentQuestion(tNoltItem(world.Archive, 0), "Седмичен архив\rпреди смяната на диска"));
}

std::unique_ptr<QWidget> MakeExitQuestion(TWindowWorld& world) {
  TMainForm form(world.Context);
  // The exit question is the InfoText entry at itExitQuestion, shown with Ok and Cancel.
  return MakeMessageBox(nullptr, QMessageBox::Warning, DisplayText(form.Archiver().InfoText[itExitQuestion]),
                        QMessageBox::Ok | QMessageBox::Cancel);
}

}  // namespace

// Archive is built from Folder, which is declared before it in TWindowWorld, so the temporary
// folder exists first.
TWindowWorld::TWindowWorld() : Archive(Folder / "archive/Data01.zip") {
  // Formats of digits only: a month's name or a "г." would be the locale's
  // language, not the one the window is shown in.
  Context.Locale = QLocale(QLocale::German, QLocale::Germany);
  // Both folders must exist before report.txt is written and before zip creates Data01.zip.
  mkdir((Folder / "source").c_str(), 0700);
  mkdir((Folder / "archive").c_str(), 0700);
  testsupport::WriteFile(Folder / "source/report.txt", "quarterly report");
  // zip -j stores report.txt without its folder path, so the archive lists only the file name.
  testsupport::RunCommand("zip -qj " + testsupport::ShellQuote(Archive) + " " +
                          testsupport::ShellQuote(Folder / "source/report.txt"));
  // Between begin and end lines at kNow, the log has one OK line, one skipped file and an error
  // count of 1, all ended by CRLF.
  testsupport::WriteFile(Folder / "archive/Data01.log",
                         LogBeginLine(kNow) + "\r\n" + Folder / "source/report.txt - 43% OK\r\n" + Folder /
                             "source/locked.txt - Skipping\r\n\r\nFound 1 errors!\r\n" + LogEndLine(kNow) + "\r\n");
  ArchiverSettings settings;
  settings.ArchiveFolder = Folder / "archive/";
  SaveSettings({SettingsFile, Folder.Path(), Kript}, settings, {Folder / "source/*.*"}, {},
               TAutostartEntry::ForThisProgram(), false);
  Context.ArchiverOptions.Now = [] { return kNow; };
  // Free space is 2^34 bytes for any path, so texts about disk space do not depend on the machine.
  Context.ArchiverOptions.FreeBytes = [](const std::string&) { return std::optional<std::int64_t>(std::int64_t{1} << 34); };
  // The update check fails at once, and in the program's words alone: an
  // unreachable server would add the system's reason, which is English in
  // either language.
  for (const char* server : {"Server1", "Server2", "Server3"}) {
    // Each of the three server entries points at port 1 on the loopback address.
    Store.WriteString(update::kUpdateSection, server, "ftp://127.0.0.1:1/");
  }
}

const std::vector<TWindowFactory>& TranslatedWindows() {
  // A function-local static built on the first call. Its order is the index order the built-in
  // text test relies on, and entries ending in true are the ones re-checked after a change of
  // language.
  static const std::vector<TWindowFactory> windows = {
      {"MainForm", [](TWindowWorld& world) { return std::make_unique<TMainForm>(world.Context); }, MainFormTexts, true},
      {"AboutForm", [](TWindowWorld&) { return std::make_unique<TAboutForm>(); }, {}, true},
      {"Form3", [](TWindowWorld&) { return std::make_unique<TForm3>(); }, {}},
      {"WebUpdateForm", MakeCheckedUpdateForm, WebUpdateFormTexts, true},
      {"Form2", MakeSettingsForm, SettingsFormTexts},
      {"Form4", [](TWindowWorld& world) { return MakeViewer(world, world.Archive); }, Form4Texts, true},
      {"Form4Log", [](TWindowWorld& world) { return MakeViewer(world, world.Folder / "archive/Data01.log"); },
       Form4Texts, true},
      {"NewArchiveBox", MakeNewArchiveBox, {}},
      {"CommentBox", MakeCommentBox, {}},
      {"ExitQuestion", MakeExitQuestion, {}},
      {"OverwriteForm", [](TWindowWorld&) { return std::make_unique<TOverwriteForm>(); }, OverwriteFormTexts},
  };
  return windows;
}
